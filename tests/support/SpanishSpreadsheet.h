#pragma once

// A table as a spreadsheet program set to Spanish saves it as CSV, for tests of what reads such
// files: a semicolon between fields (the comma being the decimal mark), a field quoted only where
// it holds a semicolon, a quote or a line break, CR LF line ends, and a byte-order mark when the
// text is UTF-8 and the program marks it. Saved as plain CSV, such programs write the code page
// (Windows-1252, Latin-1's letters for Spanish text).

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace VardelTest::SpanishSpreadsheet {

enum class Encoding { Utf8WithMark, Utf8, Windows1252 };

inline QByteArray saved(const QList<QStringList> &rows, Encoding encoding)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList fields;
        for (QString field : row) {
            if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n')
                || field.contains(u'\r'))
                field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
            fields << field;
        }
        text += fields.join(u';') + QStringLiteral("\r\n");
    }
    switch (encoding) {
    case Encoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Windows1252:
        break;
    }
    return text.toLatin1();
}

} // namespace VardelTest::SpanishSpreadsheet
