#pragma once

#include <QByteArray>
#include <QString>

// 8-bit text of the Windows-1252 code page, the code page text fields and the database's
// character columns hold. Conversions never replace a character: callers check first.
namespace CodePage {

// True when `character` has a Windows-1252 byte (the five bytes the code page leaves unassigned
// map to the control characters of the same number, as Windows maps them).
bool isWindows1252(QChar character);

// Index of the first character of `text` without a Windows-1252 byte; -1 when there is none.
qsizetype firstNonWindows1252(const QString &text);

// One byte per character; a character without a byte becomes '?'; check with
// firstNonWindows1252() first where that matters.
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);

// What a text from outside the code page (a name the server holds, say) becomes in it: composed
// first (NFC, so that a letter and its combining accent become the one letter the code page
// has), then every character still without a byte, a surrogate pair included, becomes one '?'.
// Never refuses; keep refusing where a user types the text.
QString converted(const QString &text);

} // namespace CodePage
