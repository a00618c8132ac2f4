/*
 * Turns amount lines into journal lines and running totals under one company's rules. post() loads
 * the rules on first use, resolves the line, works out the new sums on copies, stores them, and
 * then calls the journal sink. Lines without a single rule, or posted on one side, pass through
 * found(), which hands on each finding and keeps or counts it. result() copies the totals gathered
 * so far, adds names and sorts them, and omittedNotes() words the counts of findings not kept.
 */
#include "PostingSimulation.h"

#include "BatchMasterLookup.h"
#include "FindingTerms.h"
#include "Money.h"
#include "PostingRules.h"
#include "SimulationTerms.h"

#include <QHash>

#include <algorithm>
#include <limits>

// What accumulates from one post() to the next. `masters` serves both the indexing of the rules
// and the names of accounts and expenses.
struct PostingSimulation::Totals {
    explicit Totals(DataProvider *provider)
        : masters(provider)
    { }

    BatchMasterLookup masters;
    QHash<QString, AccountTotal> accounts;
    QHash<int, ExpenseTotal> expenses;
    QList<SimulationFinding> findings;
    SimulationResult::Omitted omitted;
    qint64 debit = 0;
    qint64 credit = 0;
    int lines = 0;
    int postedLines = 0;
};

namespace {

// Adds `value` to `sum`; false, leaving it, where the sum would leave 64 bits.
bool addTo(qint64 &sum, qint64 value)
{
    const std::optional<qint64> result = Money::add(sum, value);
    if (result)
        sum = *result;
    return result.has_value();
}

// The starting value for an account not posted to yet; it carries its code, which result() needs
// to look up the name.
AccountTotal accountTotal(const QString &account)
{
    AccountTotal total;
    total.account = account;
    return total;
}

ExpenseTotal expenseTotal(int expense)
{
    ExpenseTotal total;
    total.expense = expense;
    return total;
}

// The part common to all findings; post() adds the message and, depending on the code, the account
// or the rules' expenses.
SimulationFinding findingOf(const AmountLine &line, QStringView code)
{
    SimulationFinding finding;
    finding.code = code.toString();
    finding.line = line.line;
    finding.type = line.type;
    finding.itemCode = line.itemCode;
    finding.expenseCode = line.expenseCode;
    finding.cents = line.cents;
    return finding;
}

JournalLine journalLine(const AmountLine &line, const QString &account, qint64 debit, qint64 credit,
    BatchMasterLookup &masters, int company)
{
    // The chart is read once, with the rules' first line; every later name comes from it.
    const std::optional<QString> name = masters.accountName(company, account);
    return { line.line, line.type, line.itemCode, line.expenseCode, account, debit, credit,
        name ? *name : QString() };
}

} // namespace

PostingSimulation::PostingSimulation(DataProvider *provider, int company)
    : m_provider(provider)
    , m_company(company)
    , m_totals(std::make_unique<Totals>(provider))
{ }

// An empty `rules` means the stored ones, which load() then reads through the provider.
PostingSimulation::PostingSimulation(
    DataProvider *provider, int company, std::optional<DataPacket> rules)
    : PostingSimulation(provider, company)
{
    m_givenRules = std::move(rules);
}

// Defined here because the unique_ptr members need the complete PostingRules and Totals to delete
// them.
PostingSimulation::~PostingSimulation() = default;

void PostingSimulation::load()
{
    // m_rules is set only once the rules are built, so if reading them throws, the next post()
    // tries again.
    if (m_rules)
        return;
    m_rules = m_givenRules
        ? std::make_unique<PostingRules>(*m_givenRules, m_totals->masters, m_company)
        : std::make_unique<PostingRules>(m_provider, m_totals->masters, m_company);
    // The rules are indexed by now, so the packet's memory can go.
    m_givenRules.reset();
}

// The sink comes first and gets the finding whether it is kept or not. With 1000 already kept, the
// 1001st only raises its code's counter.
void PostingSimulation::found(const SimulationFinding &finding, const FindingSink &findings)
{
    if (findings)
        findings(finding);
    Totals &totals = *m_totals;
    if (totals.findings.size() < SimulationResult::keptFindings) {
        totals.findings << finding;
        return;
    }
    if (finding.code == FindingTerms::oneSidedCode)
        ++totals.omitted.oneSided;
    else if (finding.code == FindingTerms::ambiguousCode)
        ++totals.omitted.ambiguous;
    else
        ++totals.omitted.noRule;
}

bool PostingSimulation::post(const AmountLine &line, const JournalSink &sink,
    const FindingSink &findings, SimulationError &error)
{
    // Outside the error path: what the provider raises here leaves the totals untouched.
    load();
    Totals &totals = *m_totals;
    const Resolution resolution = m_rules->resolve(*line.type, line.itemCode, line.expenseCode);
    const QStringView ofItem = line.type->ofItem;
    // The messages are read by people: the amount as money.
    const QString amount = Money::spanish(line.cents);
    // An unresolved line is no error: it counts in `lines` but not in `postedLines`, yields a
    // finding and lets the run go on.
    if (!resolution.rule) {
        SimulationFinding finding = findingOf(line,
            resolution.isAmbiguous() ? FindingTerms::ambiguousCode : FindingTerms::noRuleCode);
        if (resolution.isAmbiguous()) {
            for (const PostingRule *rule : resolution.candidates)
                finding.ruleExpenses << rule->expense;
            finding.message = SimulationTerms::ambiguous(
                ofItem, line.itemCode, line.expenseCode, finding.ruleExpenses, amount);
        } else {
            finding.message
                = SimulationTerms::noRule(ofItem, line.itemCode, line.expenseCode, amount);
        }
        ++totals.lines;
        found(finding, findings);
        return true;
    }

    const PostingRule &rule = *resolution.rule;
    // PostingRules leaves the counter-account null when the stored one is blank.
    const bool oneSided = rule.counterAccount.isNull();
    // A negative amount goes the other way round: its magnitude is credited to the account.
    if (line.cents == std::numeric_limits<qint64>::min()) {
        // This value has no positive twin in 64 bits, so negating it below would overflow.
        error = { line.line, 0, SimulationTerms::totalTooLarge(line.line, amount), false };
        return false;
    }
    const qint64 value = line.cents < 0 ? -line.cents : line.cents;
    const bool reversed = line.cents < 0;

    // The sums change on copies, kept only when none overflows: a refused line leaves every
    // total as it was.
    AccountTotal account = totals.accounts.value(rule.account, accountTotal(rule.account));
    // Where both accounts are the same, `counter` refers to `account`, so both sides add up in one
    // copy. With two copies, the second would lack what the first had gained.
    AccountTotal otherAccount;
    const bool sameAccount = rule.counterAccount == rule.account;
    AccountTotal &counter = sameAccount ? account : otherAccount;
    if (!oneSided && !sameAccount)
        counter = totals.accounts.value(rule.counterAccount, accountTotal(rule.counterAccount));
    ExpenseTotal expense = totals.expenses.value(line.expenseCode, expenseTotal(line.expenseCode));
    qint64 debit = totals.debit;
    qint64 credit = totals.credit;
    // For -500 cents the account, the journal total and the expense are credited 500 here, and the
    // counter-account side below debits 500. The chain stops at the first overflow, leaving the
    // copies half changed, which is harmless since they are then dropped.
    bool fits = addTo(reversed ? account.credit : account.debit, value)
        && addTo(reversed ? credit : debit, value)
        && addTo(reversed ? expense.credit : expense.debit, value);
    if (!oneSided)
        fits = fits && addTo(reversed ? counter.debit : counter.credit, value)
            && addTo(reversed ? debit : credit, value)
            && addTo(reversed ? expense.debit : expense.credit, value);
    if (!fits) {
        error = { line.line, 0, SimulationTerms::totalTooLarge(line.line, amount), false };
        return false;
    }
    // From here on the line is accepted; nothing below refuses it.
    totals.accounts.insert(rule.account, account);
    if (!oneSided && !sameAccount)
        totals.accounts.insert(rule.counterAccount, counter);
    totals.expenses.insert(line.expenseCode, expense);
    totals.debit = debit;
    totals.credit = credit;

    ++totals.lines;
    ++totals.postedLines;
    // Names are looked up here only when someone takes the journal, the rule's account first and
    // its counter-account second.
    if (sink) {
        sink(journalLine(line, rule.account, reversed ? 0 : value, reversed ? value : 0,
            totals.masters, m_company));
        if (!oneSided)
            sink(journalLine(line, rule.counterAccount, reversed ? value : 0, reversed ? 0 : value,
                totals.masters, m_company));
    }
    // The line has been posted and is also a finding: its amount stands on one side alone, so the
    // totals differ by it unless another line makes up for it.
    if (oneSided) {
        SimulationFinding finding = findingOf(line, FindingTerms::oneSidedCode);
        finding.account = rule.account;
        // The message names the expense of the rule, which for a general rule may differ from the
        // line's; the finding's expenseCode keeps the line's.
        finding.message
            = SimulationTerms::oneSided(ofItem, line.itemCode, rule.expense, rule.account, amount);
        found(finding, findings);
    }
    return true;
}

// Takes nothing out of the totals, so it may be called between lines as well as at the end.
SimulationResult PostingSimulation::result()
{
    Totals &totals = *m_totals;
    SimulationResult result;
    result.company = m_company;
    result.lines = totals.lines;
    result.postedLines = totals.postedLines;
    result.totalDebit = totals.debit;
    result.totalCredit = totals.credit;
    result.findings = totals.findings;
    result.omitted = totals.omitted;
    // Names are asked only for what was posted: a run with no posted line costs no statement.
    for (const AccountTotal &total : std::as_const(totals.accounts)) {
        // Named on a copy: the running totals stay without names.
        AccountTotal named = total;
        const std::optional<QString> name = totals.masters.accountName(m_company, total.account);
        named.name = name ? *name : QString();
        result.accounts << named;
    }
    for (const ExpenseTotal &total : std::as_const(totals.expenses)) {
        ExpenseTotal named = total;
        const std::optional<ExpenseRow> expense = totals.masters.expense(m_company, total.expense);
        named.name = expense ? expense->name : QString();
        result.expenses << named;
    }
    // A QHash has no fixed order; sorting makes the listing the same from run to run.
    std::sort(result.accounts.begin(), result.accounts.end(),
        [](const AccountTotal &a, const AccountTotal &b) { return a.account < b.account; });
    std::sort(result.expenses.begin(), result.expenses.end(),
        [](const ExpenseTotal &a, const ExpenseTotal &b) { return a.expense < b.expense; });
    return result;
}

QStringList SimulationResult::omittedNotes() const
{
    if (omitted.total() == 0)
        return {};
    // With 1000 findings kept and 3 more without a rule, this gives two notes: the first 1000 are
    // shown, and 3 more of that code.
    QStringList notes { SimulationTerms::firstFindingsShown(int(findings.size())) };
    const struct {
        int count;
        QStringView code;
    } counts[] = {
        { omitted.noRule, FindingTerms::noRuleCode },
        { omitted.oneSided, FindingTerms::oneSidedCode },
        { omitted.ambiguous, FindingTerms::ambiguousCode },
    };
    for (const auto &count : counts)
        if (count.count > 0)
            notes << SimulationTerms::moreFindings(count.count, count.code);
    return notes;
}
