/*
 * Turns the simulation's results into table cells. header() gives the titles, the row() overload
 * for each result type gives the matching cells, and amountColumns() tells which of those cells
 * hold amounts. Only position ties the three together, so a column added or moved in one must be
 * changed in the others, for both readers. The reader picks the money format and, in the journal
 * alone, adds a column.
 */
#include "SimulationTables.h"

#include "Money.h"
#include "SimulationTerms.h"

namespace {

template <std::size_t N> QStringList titles(const std::array<QStringView, N> &titles)
{
    QStringList list;
    for (QStringView title : titles)
        list << title.toString();
    return list;
}

// A null type gives an empty letter cell.
QString letterOf(const ItemType *type)
{
    return type ? type->letterText() : QString();
}

// A name the master lacks is an empty cell, not an empty text.
QVariant nameOf(const QString &name)
{
    return name.isNull() ? QVariant() : QVariant(name);
}

// Picks the formatter once, so that all the amounts of a row read alike.
QString (*amountFor(SimulationTables::Reader reader))(qint64)
{
    return reader == SimulationTables::Reader::Person ? &Money::spanish : &Money::format;
}

} // namespace

namespace SimulationTables {

QStringList header(Table table, Reader reader)
{
    switch (table) {
    case Table::Journal: {
        // The :: is needed because the local list already hides the helper's name in its own
        // initializer. Index 5 puts the name right after the account, as row() does.
        QStringList titles = ::titles(SimulationTerms::journalTitles);
        if (reader == Reader::Person)
            titles.insert(5, SimulationTerms::accountNameTitle.toString());
        return titles;
    }
    case Table::Accounts:
        return titles(SimulationTerms::accountTitles);
    case Table::Expenses:
        return titles(SimulationTerms::expenseTitles);
    case Table::Findings:
        return titles(SimulationTerms::findingTitles);
    }
    return {};
}

QList<qsizetype> amountColumns(Table table, Reader reader)
{
    switch (table) {
    case Table::Journal:
        // The name at 5 moves debit and credit one column right.
        return reader == Reader::Person ? QList<qsizetype> { 6, 7 } : QList<qsizetype> { 5, 6 };
    case Table::Accounts:
    case Table::Expenses:
        // Code and name come first, then debit, credit and balance.
        return { 2, 3, 4 };
    case Table::Findings:
        return { 5 };
    }
    return {};
}

QVariantList row(const JournalLine &line, Reader reader)
{
    // A line of no item (an adjustment's) leaves the item empty.
    const QVariant item = line.type ? QVariant(line.itemCode) : QVariant();
    if (reader == Reader::Person)
        return { line.line, letterOf(line.type), item, line.expenseCode, line.account,
            nameOf(line.accountName), Money::spanish(line.debit), Money::spanish(line.credit) };
    return { line.line, letterOf(line.type), item, line.expenseCode, line.account,
        Money::format(line.debit), Money::format(line.credit) };
}

QVariantList row(const AccountTotal &total, Reader reader)
{
    const auto amount = amountFor(reader);
    return { total.account, nameOf(total.name), amount(total.debit), amount(total.credit),
        amount(total.balance()) };
}

QVariantList row(const ExpenseTotal &total, Reader reader)
{
    const auto amount = amountFor(reader);
    return { total.expense, nameOf(total.name), amount(total.debit), amount(total.credit),
        amount(total.balance()) };
}

QVariantList row(const SimulationFinding &finding, Reader reader)
{
    // The item code goes in as it is, without the journal's test of the type.
    return { finding.code, finding.line, letterOf(finding.type), finding.itemCode,
        finding.expenseCode, amountFor(reader)(finding.cents), finding.message };
}

} // namespace SimulationTables
