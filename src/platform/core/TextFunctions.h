#pragma once

#include <QString>
#include <QStringView>

// Trimming: removes every leading and trailing character whose code is U+0020 or lower (blanks
// and control characters), and nothing else; QString::trimmed() would also take U+00A0 and the
// other Unicode blanks and keep most control characters.
QString Trim(QStringView text);
QStringView TrimView(QStringView text);

// Upper case of the letters a to z only; every other character is left as it is.
QString UpperCaseAscii(QStringView text);

// Outside input quoted in a message, cut to a readable length: at most `maximum` characters
// (a character pair of UTF-16 is never split), followed by "…" when it was longer. Text
// within the length comes back whole.
QString cutForMessage(QStringView text, qsizetype maximum = 60);

// A file or folder name quoted in a message: in the system's separators, cut as above but
// longer, so that a real path stays whole.
QString cutPathForMessage(const QString &path);

// The character of `text` that starts at `index`, to quote it: both halves of a UTF-16
// character pair (an emoji, say), otherwise the one unit.
QStringView characterAt(QStringView text, qsizetype index);

// A whole number as the department reads counts and amounts: the digits in groups of three
// separated by points ("999", "1.234", "1.073.741.824"). Written out rather than through the
// locale, which leaves a first group of four digits unseparated ("1073.741.824").
QString spanishNumber(qint64 number);

// A count and its noun, the noun agreeing with it: "1 regla", "0 reglas", "1.234 reglas".
QString spanishCount(qint64 count, QStringView singular, QStringView plural);

// A cell's text on one line of a table or a grid: each line break (CR LF, CR or LF) shown as "⏎".
QString onOneLine(QStringView text);
