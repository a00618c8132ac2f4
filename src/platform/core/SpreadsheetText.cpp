/*
 * Decides which cells need an apostrophe before they go into a CSV file, and takes it off again on
 * reading.
 */
#include "SpreadsheetText.h"

namespace {

bool startsFormula(QChar character)
{
    return character == u'=' || character == u'+' || character == u'-' || character == u'@'
        || character == u'\t' || character == u'\r';
}

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

} // namespace

namespace SpreadsheetText {

bool readsAsFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u'\'')
        ++i;
    return i < text.size() && startsFormula(text.at(i));
}

// Numbers are not exempt: "-2.50" becomes "'-2.50" unless the caller asks isNumber() first.
QString guarded(const QString &text)
{
    return readsAsFormula(text) ? u'\'' + text : text;
}

// "'=1" was written as "''=1" and comes back as "'=1"; "'abc" keeps its apostrophe.
QString unguarded(const QString &cell)
{
    return cell.startsWith(u'\'') && readsAsFormula(cell) ? cell.mid(1) : cell;
}

bool isNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    if (i == text.size() || !isDigit(text.at(i)))
        return false;
    for (; i < text.size(); ++i) {
        if (isDigit(text.at(i)))
            continue;
        // Each separator needs a digit after it, so "1,,2" and "5." fail; group lengths are not
        // checked, so "1.2.3" passes.
        const bool separator = text.at(i) == u'.' || text.at(i) == u',';
        if (!separator || i + 1 == text.size() || !isDigit(text.at(i + 1)))
            return false;
    }
    return true;
}

} // namespace SpreadsheetText
