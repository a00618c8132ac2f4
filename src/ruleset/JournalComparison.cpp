/*
 * Adds up two journals as their lines arrive and pairs the totals at the end. Each accepted line
 * goes into three sums: by account and expense, by account, and for its whole side. result() picks
 * one of the two maps, according to whether both sides carry expenses, and turns it into sorted
 * lines. The comparison object is left as it was, so more lines may be added and result() called
 * again.
 */
#include "JournalComparison.h"

#include "Money.h"
#include "RuleCore.h"

#include <algorithm>

namespace {

// Works out both sums before storing either, so an overflow leaves `totals` untouched.
bool addTo(PostedTotals &totals, qint64 debit, qint64 credit)
{
    const std::optional<qint64> newDebit = Money::add(totals.debit, debit);
    const std::optional<qint64> newCredit = Money::add(totals.credit, credit);
    if (!newDebit || !newCredit)
        return false;
    totals.present = true;
    totals.debit = *newDebit;
    totals.credit = *newCredit;
    return true;
}

QList<ComparedLine> picked(const QList<ComparedLine> &lines, bool (ComparedLine::*which)() const)
{
    QList<ComparedLine> chosen;
    for (const ComparedLine &line : lines)
        if ((line.*which)())
            chosen << line;
    return chosen;
}

bool inBothSides(const ComparedLine &line)
{
    return line.first.present && line.second.present;
}

} // namespace

QList<ComparedLine> ComparisonResult::inBoth() const
{
    QList<ComparedLine> chosen;
    for (const ComparedLine &line : lines)
        if (inBothSides(line))
            chosen << line;
    return chosen;
}

QList<ComparedLine> ComparisonResult::onlyInFirst() const
{
    return picked(lines, &ComparedLine::onlyFirst);
}

QList<ComparedLine> ComparisonResult::onlyInSecond() const
{
    return picked(lines, &ComparedLine::onlySecond);
}

qsizetype ComparisonResult::differing() const
{
    // Debits and credits are compared apart, so 100 debited and 100 credited on one side differs
    // from 0 and 0 on the other, although both balance to 0.
    return std::count_if(
        lines.cbegin(), lines.cend(), [](const ComparedLine &line) { return line.differs(); });
}

void JournalComparison::setCarriesExpense(Side side, bool carries)
{
    m_carries[side == Side::First ? 0 : 1] = carries;
}

bool JournalComparison::add(
    Side side, const QString &account, std::optional<int> expense, qint64 debit, qint64 credit)
{
    // Kept per expense where the line has one, since whether the other side has them is known only
    // at the end; per account as well, for a comparison without them.
    const Key key { account.trimmed(), expense.value_or(0), expense.has_value() };
    const Key ofAccount { key.account, 0, false };
    // All three sums are made on copies and stored only once none has overflowed; this is what
    // keeps a refused line from being half counted.
    Totals totals = m_totals.value(key);
    Totals accountTotals = m_accounts.value(ofAccount);
    const bool first = side == Side::First;
    PostedTotals sideTotal = m_sideTotals[first ? 0 : 1];
    if (!addTo(first ? totals.first : totals.second, debit, credit)
        || !addTo(first ? accountTotals.first : accountTotals.second, debit, credit)
        || !addTo(sideTotal, debit, credit))
        return false;
    m_totals.insert(key, totals);
    m_accounts.insert(ofAccount, accountTotals);
    m_sideTotals[first ? 0 : 1] = sideTotal;
    return true;
}

ComparisonResult JournalComparison::result(MasterLookup *masters, int company) const
{
    ComparisonResult result;
    // Both maps are always filled, so the choice can wait until here. If one side has no expenses,
    // account 10 with expenses 1 and 2 becomes a single line holding their sum.
    result.byExpense = m_carries[0] && m_carries[1];
    const QHash<Key, Totals> &totals = result.byExpense ? m_totals : m_accounts;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        ComparedLine line;
        line.account = it.key().account;
        if (it.key().hasExpense)
            line.expense = it.key().expense;
        line.first = it->first;
        line.second = it->second;
        result.lines << line;
    }
    // A QHash has no dependable order, so the sort makes the listing repeatable. Accounts compare
    // as text, which puts "10" before "9".
    std::sort(
        result.lines.begin(), result.lines.end(), [](const ComparedLine &a, const ComparedLine &b) {
            const bool bothA = inBothSides(a);
            const bool bothB = inBothSides(b);
            if (bothA != bothB)
                return bothA;
            if (a.account != b.account)
                return a.account < b.account;
            return a.expense.value_or(0) < b.expense.value_or(0);
        });
    for (ComparedLine &line : result.lines) {
        if (masters) {
            const std::optional<QString> name = masters->accountName(company, line.account);
            // An account the chart lacks gets a null name, not an error.
            line.accountName = name ? *name : QString();
        }
    }
    result.firstTotal = m_sideTotals[0];
    result.secondTotal = m_sideTotals[1];
    return result;
}
