/*
 * Turns a posting simulation into text or JSON piece by piece, so a caller can write each journal
 * line as it comes instead of holding the whole journal. Both forms take the same path: an
 * opening, one call per journal line, the totals from the finished SimulationResult, then the
 * findings and an ending. The functions share no state and check no order, so the caller must keep
 * it: the JSON is well formed only when its pieces are joined in turn. SimulationTables chooses
 * the cells of the text, while the members of the JSON are named here.
 */
#include "SimulationListing.h"

#include "FindingTerms.h"
#include "Money.h"
#include "SimulationTables.h"
#include "SimulationTerms.h"
#include "TabularMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

using SimulationTables::Reader;

// The journal's columns are as wide as their widest possible value, so that lines can be
// written before the widest one is known: a line number, a letter, two codes of 16 bits, an
// account of 16 characters and two amounts of 64 bits as money. The account's name comes last,
// where its length moves no other column.
constexpr std::array<qsizetype, 7> journalWidths { 9, 4, 8, 6, 16, 26, 26 };
// Counted from 0 before fixedLine moves it; after the move the two amounts are cells 5 and 6, over
// the two widths of 26.
constexpr qsizetype journalNameColumn = 5; // in the person's journal row

QString cellText(const QVariant &cell)
{
    return cell.isNull() ? QString() : cell.toString();
}

// `cells` in the order of the person's journal row.
QString fixedLine(QStringList cells)
{
    cells.move(journalNameColumn, cells.size() - 1);
    QString line;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        // The cell beyond the seven widths is the name, added without padding. It starts at
        // position 109: 95 for the widths and seven gaps of 2.
        if (c >= qsizetype(journalWidths.size())) {
            line += cells.at(c);
            break;
        }
        // Justifying never cuts: a cell longer than its width stays whole and pushes the rest of
        // its line to the right.
        const qsizetype width = journalWidths[std::size_t(c)];
        // Amounts line up on the right, where their commas meet.
        line += c >= 5 ? cells.at(c).rightJustified(width) : cells.at(c).leftJustified(width);
        if (c + 1 < cells.size())
            line += QStringLiteral("  ");
    }
    // Without a name the line would end in padding, which the trim removes.
    return line.trimmed() + u'\n';
}

// An aligned table: a title row, then the rows; the columns `right` names line up on the right.
QString table(const QStringList &titles, const QList<QVariantList> &rows, qsizetype firstRight)
{
    QList<QStringList> cells { titles };
    for (const QVariantList &row : rows) {
        QStringList line;
        for (const QVariant &cell : row)
            line << cellText(cell);
        cells << line;
    }
    // There is one width per title, so a row may have fewer cells than the titles but never more:
    // an extra cell would index past the end.
    QList<qsizetype> widths(titles.size(), 0);
    for (const QStringList &row : cells)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = qMax(widths[c], row.at(c).size());
    QString text;
    for (const QStringList &row : cells) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            line += c >= firstRight ? row.at(c).rightJustified(widths[c])
                                    : row.at(c).leftJustified(widths[c]);
            if (c + 1 < row.size())
                line += QStringLiteral("  ");
        }
        // Each line break becomes one blank, so a row stays on one line and the widths measured
        // above still hold. The trim strips the left side too, so `firstRight` must be at least 1:
        // a right-aligned first column would lose its padding.
        text += line.replace(u'\r', u' ').replace(u'\n', u' ').trimmed() + u'\n';
    }
    return text;
}

QString heading(QStringView title)
{
    return u'\n' + title.toString() + u'\n';
}

// A JSON string, for the few texts of a journal line written by hand.
QByteArray jsonString(const QString &text)
{
    QByteArray quoted = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            quoted += QByteArray("\\u00") + QByteArray::number(int(c), 16).rightJustified(2, '0');
        else
            quoted += c;
    }
    return quoted + '"';
}

QByteArray compact(const QJsonValue &value)
{
    // A document holds an array or an object; a lone value is written inside an array.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Dropping the first and last byte removes the brackets of the wrapping array: [{"line":3}]
    // becomes {"line":3}.
    return array.mid(1, array.size() - 2);
}

} // namespace

namespace SimulationListing {

QString textJournalHeading()
{
    // The titles pass through fixedLine as the journal lines do, so both must have the person's
    // columns in the same order.
    return SimulationTerms::journalHeading.toString() + u'\n'
        + fixedLine(SimulationTables::header(SimulationTables::Table::Journal, Reader::Person));
}

QString textJournalLine(const JournalLine &line)
{
    QStringList cells;
    for (const QVariant &cell : SimulationTables::row(line, Reader::Person))
        cells << cellText(cell);
    return fixedLine(cells);
}

QString textTotals(const SimulationResult &result)
{
    using SimulationTables::Table;
    QList<QVariantList> accounts;
    for (const AccountTotal &total : result.accounts)
        accounts << SimulationTables::row(total, Reader::Person);
    QList<QVariantList> expenses;
    for (const ExpenseTotal &total : result.expenses)
        expenses << SimulationTables::row(total, Reader::Person);
    // Unlike the journal, these tables are built whole, because their widths depend on all their
    // rows. From column 2 on they align right. The titles are asked for without a reader and the
    // rows for a person, so both must agree in their columns.
    QString text = heading(SimulationTerms::accountsHeading)
        + table(SimulationTables::header(Table::Accounts), accounts, 2)
        + heading(SimulationTerms::expensesHeading)
        + table(SimulationTables::header(Table::Expenses), expenses, 2);

    // The total debit takes the place of the title row, so that its amount is measured and aligned
    // with the other two: three plain lines, with no titles above them.
    text += heading(SimulationTerms::balanceHeading)
        + table({ SimulationTerms::totalDebit.toString(), Money::spanish(result.totalDebit) },
            { { SimulationTerms::totalCredit.toString(), Money::spanish(result.totalCredit) },
                { SimulationTerms::difference.toString(), Money::spanish(result.difference()) } },
            1)
        + (result.balanced() ? SimulationTerms::balanced : SimulationTerms::unbalanced).toString()
        + u'\n';

    // The heading is written in either case; when there are findings the text stops right after
    // it, and the caller has to add their table before textSummary().
    text += heading(SimulationTerms::findingsHeading);
    if (result.findingCount() == 0)
        text += SimulationTerms::noFindings.toString() + u'\n';
    return text;
}

QStringList textFindingTitles()
{
    return SimulationTables::header(SimulationTables::Table::Findings);
}

QStringList textFindingCells(const SimulationFinding &finding)
{
    // The cells are left without padding, since their widths are known only once all the findings
    // are.
    QStringList cells;
    for (const QVariant &cell : SimulationTables::row(finding, Reader::Person))
        cells << cellText(cell);
    return cells;
}

QString textSummary(const SimulationResult &result)
{
    QString text = u'\n'
        + SimulationTerms::summary(result.lines, result.postedLines, result.findingCount()) + u'\n';
    // An empty note means there is nothing to say of the separator, and no line is written for it.
    if (const QString note = TabularMessages::separatorNote(result.separator); !note.isEmpty())
        text += note + u'\n';
    return text;
}

QByteArray jsonHead()
{
    // Leaves both the object and the journal's array open; jsonTotals() closes the array and
    // jsonTail() the object.
    return "{\n\"journal\": [";
}

QByteArray jsonJournalLine(const JournalLine &line, bool first)
{
    // The comma goes before each line but the first, so no line needs to know whether another
    // follows. Written by hand, the members keep this order; only the two texts need escaping.
    return (first ? "\n" : ",\n") + QByteArray("{\"line\": ") + QByteArray::number(line.line)
        + ", \"item_type\": " + jsonString(line.type->letterText())
        + ", \"item_code\": " + QByteArray::number(line.itemCode) + ", \"expense_code\": "
        + QByteArray::number(line.expenseCode) + ", \"account\": " + jsonString(line.account)
        + ", \"debit\": \"" + Money::format(line.debit).toLatin1() + "\", \"credit\": \""
        + Money::format(line.credit).toLatin1() + "\"}";
}

QByteArray jsonTotals(const SimulationResult &result)
{
    QJsonArray accounts;
    // A null name is turned into a JSON null explicitly, because a null QString would be written
    // as "". An empty name stays "".
    for (const AccountTotal &total : result.accounts)
        accounts.append(QJsonObject {
            { QStringLiteral("account"), total.account },
            { QStringLiteral("name"), total.name.isNull() ? QJsonValue() : QJsonValue(total.name) },
            { QStringLiteral("debit"), Money::format(total.debit) },
            { QStringLiteral("credit"), Money::format(total.credit) },
        });
    // Starts by closing the journal's array, which is valid even if no line was written, and ends
    // with the findings' array open. A separator of zero is written as null. The totals per
    // expense have no place in the JSON.
    return "\n],\n\"accounts\": " + compact(accounts) + ",\n\"total_debit\": \""
        + Money::format(result.totalDebit).toLatin1() + "\",\n\"total_credit\": \""
        + Money::format(result.totalCredit).toLatin1() + "\",\n\"difference\": \""
        + Money::format(result.difference()).toLatin1()
        + "\",\n\"balanced\": " + (result.balanced() ? "true" : "false") + ",\n\"separator\": "
        + (result.separator ? jsonString(QString(QChar(result.separator))) : QByteArray("null"))
        + ",\n\"findings\": [";
}

QByteArray jsonFinding(const SimulationFinding &finding, bool first)
{
    // QJsonObject sorts its keys, so a finding is written from "amount" to "message", not in the
    // order given here. A finding without an item type has "" as its letter.
    const QJsonObject object {
        { QStringLiteral("code"), finding.code },
        { QStringLiteral("line"), finding.line },
        { QStringLiteral("item_type"), finding.type ? finding.type->letterText() : QString() },
        { QStringLiteral("item_code"), finding.itemCode },
        { QStringLiteral("expense_code"), finding.expenseCode },
        { QStringLiteral("amount"), Money::format(finding.cents) },
        { QStringLiteral("message"), finding.message },
    };
    return (first ? QByteArray() : QByteArray(",")) + compact(object);
}

QByteArray jsonTail()
{
    return "]\n}\n";
}

} // namespace SimulationListing
