/*
 * Turns a finished comparison into text, CSV or JSON. cells() fixes the order of a line's ten
 * columns, and the text and CSV forms both build on it, differing in how amounts are written. JSON
 * goes its own way through sideJson() and linesJson(), with named keys in place of positions. In
 * all three, a side that lacks the line is kept apart from a side whose amounts are zero.
 */
#include "ComparisonListing.h"

#include "AsOfTerms.h"
#include "ListingText.h"
#include "Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Must keep the order of cells(), since headings and values are matched by position alone.
QStringList titles()
{
    QStringList list;
    for (QStringView title : AsOfTerms::lineTitles)
        list << title.toString();
    return list;
}

QString amount(qint64 cents, SimulationTables::Reader reader)
{
    return reader == SimulationTables::Reader::Person ? Money::spanish(cents)
                                                      : Money::format(cents);
}

// An absent side still takes three cells, or the columns after it would shift left. Empty cells
// also tell "no such line" from a line of zero amounts.
QVariantList sideCells(const PostedTotals &totals, SimulationTables::Reader reader)
{
    if (!totals.present)
        return { QVariant(), QVariant(), QVariant() };
    return { amount(totals.debit, reader), amount(totals.credit, reader),
        amount(totals.balance(), reader) };
}

// A null cell becomes an empty string, so rows keep their length.
QStringList texts(const QVariantList &cells)
{
    QStringList list;
    for (const QVariant &cell : cells)
        list << (cell.isNull() ? QString() : cell.toString());
    return list;
}

// The amounts (from the fourth column) line up on the right.
QString table(const QList<QStringList> &rows)
{
    // All rows are measured before any is written, as one long cell widens its column for every
    // row.
    QList<qsizetype> widths;
    for (const QStringList &row : rows)
        ListingText::widen(widths, row);
    QString text;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Columns 0 to 2 are the account, its name and the expense; from 3 on come the
            // amounts, then the "*" where a row has one.
            line += c >= 3 ? row.at(c).rightJustified(widths[c])
                           : row.at(c).leftJustified(widths[c]);
            if (c + 1 < row.size())
                line += QStringLiteral("  ");
        }
        // Line breaks inside a name would split the row. Each is replaced one character for one,
        // after padding, so the columns stay aligned; trimming then drops the blanks left by an
        // empty last cell.
        text += line.replace(u'\r', u' ').replace(u'\n', u' ').trimmed() + u'\n';
    }
    return text;
}

// Starts with a blank line to part it from what precedes. The rows get an eleventh cell for the
// "*", which the title row lacks, so the rows of one table differ in length.
QString section(QStringView title, const QList<ComparedLine> &lines)
{
    QList<QStringList> rows { titles() };
    for (const ComparedLine &line : lines)
        rows << (texts(ComparisonListing::cells(line, SimulationTables::Reader::Person))
            << (line.differs() ? QStringLiteral("*") : QString()));
    return u'\n' + title.toString() + u'\n' + table(rows);
}

// Amounts are strings with a decimal point, not JSON numbers, so a reader that parses numbers as
// floating point cannot alter the cents.
QJsonValue sideJson(const PostedTotals &totals)
{
    if (!totals.present)
        return QJsonValue::Null;
    return QJsonObject { { QStringLiteral("debit"), Money::format(totals.debit) },
        { QStringLiteral("credit"), Money::format(totals.credit) },
        { QStringLiteral("balance"), Money::format(totals.balance()) } };
}

// A null name gives JSON null, while an empty but not null one gives "". The expense is a number
// or null, so expense 0 stays distinct from no expense.
QJsonArray linesJson(const QList<ComparedLine> &lines)
{
    QJsonArray array;
    for (const ComparedLine &line : lines)
        array.append(QJsonObject {
            { QStringLiteral("account"), line.account },
            { QStringLiteral("name"),
                line.accountName.isNull() ? QJsonValue() : QJsonValue(line.accountName) },
            { QStringLiteral("expense"), line.expense ? QJsonValue(*line.expense) : QJsonValue() },
            { QStringLiteral("first"), sideJson(line.first) },
            { QStringLiteral("second"), sideJson(line.second) },
            { QStringLiteral("difference"), Money::format(line.difference()) },
            { QStringLiteral("differs"), line.differs() },
        });
    return array;
}

} // namespace

namespace ComparisonListing {

// Ten cells: account, name and expense at 0 to 2, the first side at 3 to 5, the second at 6 to 8,
// the difference at 9. table() and csv() rely on these positions, so a column added here must be
// followed there.
QVariantList cells(const ComparedLine &line, SimulationTables::Reader reader)
{
    QVariantList row { line.account,
        line.accountName.isNull() ? QVariant() : QVariant(line.accountName),
        line.expense ? QVariant(*line.expense) : QVariant() };
    row << sideCells(line.first, reader) << sideCells(line.second, reader)
        << amount(line.difference(), reader);
    return row;
}

QString text(const ComparisonResult &result, const QString &first, const QString &second)
{
    QString text = AsOfTerms::sides(first, second) + u'\n';
    // Written even when no line is shared, whereas the two sections below appear only if they have
    // lines.
    text += section(
        result.byExpense ? AsOfTerms::byAccountAndExpense : AsOfTerms::byAccount, result.inBoth());
    if (const QList<ComparedLine> only = result.onlyInFirst(); !only.isEmpty())
        text += section(AsOfTerms::onlyLeft, only);
    if (const QList<ComparedLine> only = result.onlyInSecond(); !only.isEmpty())
        text += section(AsOfTerms::onlyRight, only);
    // The totals are dressed as a line so that section() formats and marks them like the others,
    // with the label in the account's place.
    ComparedLine totals;
    totals.account = AsOfTerms::totals.toString();
    totals.first = result.firstTotal;
    totals.second = result.secondTotal;
    // Without this a total not marked present would print as blanks instead of its amounts.
    totals.first.present = totals.second.present = true;
    text += section(AsOfTerms::totals, { totals });
    text += u'\n'
        + (result.agree() ? AsOfTerms::agree.toString() : AsOfTerms::differ(result.differing()))
        + u'\n';
    return text;
}

QString csv(const ComparisonResult &result)
{
    // The added title is the eleventh column, at position 10, matching the cell appended to each
    // row below.
    QList<QStringList> rows { titles() << AsOfTerms::whereTitle.toString() };
    for (const ComparedLine &line : result.lines) {
        const QStringView where = line.onlyFirst() ? AsOfTerms::inFirst
            : line.onlySecond()                    ? AsOfTerms::inSecond
                                                   : AsOfTerms::inBoth;
        rows << (texts(cells(line)) << where.toString());
    }
    // Positions of the number columns: the expense at 2 and the seven amounts at 3 to 9. Account,
    // name and place are left out as texts, even when an account consists of digits.
    return ListingText::csv(rows, { 2, 3, 4, 5, 6, 7, 8, 9 });
}

QByteArray json(const ComparisonResult &result, const QString &first, const QString &second)
{
    // QJsonObject keeps its keys sorted, so the output follows the alphabet and not the order
    // written here.
    const QJsonObject object {
        { QStringLiteral("first"), first },
        { QStringLiteral("second"), second },
        { QStringLiteral("by_expense"), result.byExpense },
        { QStringLiteral("lines"), linesJson(result.inBoth()) },
        { QStringLiteral("only_first"), linesJson(result.onlyInFirst()) },
        { QStringLiteral("only_second"), linesJson(result.onlyInSecond()) },
        { QStringLiteral("first_total"), sideJson(result.firstTotal) },
        { QStringLiteral("second_total"), sideJson(result.secondTotal) },
        { QStringLiteral("differing"), qint64(result.differing()) },
        { QStringLiteral("agree"), result.agree() },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace ComparisonListing
