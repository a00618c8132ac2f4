#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A list of strings as one comma text.
//
// Splitting: entries are separated by a comma or by any run of characters up to U+0020
// (blanks and control characters), which are also skipped around each entry. An entry that
// begins with a double quote runs to the matching closing quote and may hold commas and
// blanks; a doubled quote inside it stands for one quote, and the quotes are removed. An
// unclosed quote runs to the end of the text. Two commas in a row give an empty entry, and so
// does a comma at the end.
QStringList splitCommaText(QStringView text);

// Joining: entries separated by commas; an entry holding a character up to U+0020, a comma or
// a double quote is enclosed in double quotes with its quotes doubled. A list of one empty
// entry gives "\"\"" so that it splits back to one entry; an empty list gives an empty text.
QString joinCommaText(const QStringList &entries);
