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

QString letterOf(const ItemType *type)
{
    return type ? type->letterText() : QString();
}

} // namespace

namespace SimulationTables {

QStringList header(Table table)
{
    switch (table) {
    case Table::Journal:
        return titles(SimulationTerms::journalTitles);
    case Table::Accounts:
        return titles(SimulationTerms::accountTitles);
    case Table::Expenses:
        return titles(SimulationTerms::expenseTitles);
    case Table::Findings:
        return titles(SimulationTerms::findingTitles);
    }
    return {};
}

QList<qsizetype> amountColumns(Table table)
{
    switch (table) {
    case Table::Journal:
        return { 5, 6 };
    case Table::Accounts:
    case Table::Expenses:
        return { 2, 3, 4 };
    case Table::Findings:
        return { 5 };
    }
    return {};
}

QVariantList row(const JournalLine &line)
{
    return { line.line, letterOf(line.type), line.itemCode, line.expenseCode, line.account,
        Money::format(line.debit), Money::format(line.credit) };
}

QVariantList row(const AccountTotal &total)
{
    return { total.account, total.name.isNull() ? QVariant() : QVariant(total.name),
        Money::format(total.debit), Money::format(total.credit), Money::format(total.balance()) };
}

QVariantList row(const ExpenseTotal &total)
{
    return { total.expense, total.name.isNull() ? QVariant() : QVariant(total.name),
        Money::format(total.debit), Money::format(total.credit), Money::format(total.balance()) };
}

QVariantList row(const SimulationFinding &finding)
{
    return { finding.code, finding.line, letterOf(finding.type), finding.itemCode,
        finding.expenseCode, Money::format(finding.cents), finding.message };
}

} // namespace SimulationTables
