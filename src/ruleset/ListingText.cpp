/*
 * Lays out rows of text as an aligned table or as CSV. The whole-listing functions are built on
 * the single-line ones, so a caller can also write row by row, provided widen() has seen every row
 * before alignedLine() pads the first.
 */
#include "ListingText.h"

#include "SpreadsheetText.h"

namespace {

QString csvField(const QString &value, bool numberColumn)
{
    // Only a real number in a number column escapes the guard; other text there is still guarded.
    const QString field = numberColumn && SpreadsheetText::isNumber(value)
        ? value
        : SpreadsheetText::guarded(value);
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r')
        && !field.contains(u'\n'))
        return field;
    QString quoted = field;
    // Inner quotes are doubled: say "hi" becomes "say ""hi""".
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

namespace ListingText {

QString aligned(const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows)
        widen(widths, row);
    QString listing;
    for (const QStringList &row : rows)
        listing += alignedLine(row, widths);
    return listing;
}

void widen(QList<qsizetype> &widths, const QStringList &row)
{
    if (widths.size() < row.size())
        widths.resize(row.size(), 0);
    for (qsizetype c = 0; c < row.size(); ++c)
        widths[c] = qMax(widths[c], row.at(c).size());
}

QString alignedLine(const QStringList &row, const QList<qsizetype> &widths)
{
    QString line;
    // The last cell is not padded, and a column without a width counts as 0.
    for (qsizetype c = 0; c < row.size(); ++c)
        line += c + 1 < row.size() ? row.at(c).leftJustified(widths.value(c)) + QStringLiteral("  ")
                                   : row.at(c);
    // Line breaks become blanks one for one, so the measured widths still hold.
    return line.replace(u'\r', u' ').replace(u'\n', u' ').trimmed() + u'\n';
}

QString csv(const QList<QStringList> &rows, const QList<qsizetype> &numberColumns)
{
    QString listing;
    for (const QStringList &row : rows)
        listing += csvLine(row, numberColumns);
    return listing;
}

QString csvLine(const QStringList &row, const QList<qsizetype> &numberColumns)
{
    QStringList fields;
    for (qsizetype c = 0; c < row.size(); ++c)
        fields << csvField(row.at(c), numberColumns.contains(c));
    return fields.join(u',') + QStringLiteral("\r\n");
}

} // namespace ListingText
