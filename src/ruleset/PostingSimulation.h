#pragma once

#include "DataProvider.h"
#include "ItemType.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PostingRules;

// The journal a payroll run would post, made from the run's totals and one company's stored
// rules before anything is posted. Amounts are whole cents (Money); nothing is ever rounded.

// One line of the run's totals: what the payroll owes for an item in a cost center.
struct AmountLine {
    int line = 0; // where it stands in the amounts file (the header is line 1)
    const ItemType *type = nullptr; // never null in a line the amounts file gave
    int itemCode = 0;
    int expenseCode = 0;
    qint64 cents = 0; // negative: the entry goes the other way round
};

// One side of an entry: an account debited or credited with an amount line's amount. A resolved
// amount line gives two (the rule's account, then its counter-account), or one where the rule has
// no counter-account.
struct JournalLine {
    int line = 0; // the amount line it comes from
    const ItemType *type = nullptr;
    int itemCode = 0;
    int expenseCode = 0;
    QString account;
    qint64 debit = 0; // exactly one of debit and credit is nonzero (both zero for an amount of 0)
    qint64 credit = 0;
    QString accountName; // from the chart; null where the chart has no such account
};

// An amount line the journal leaves out or posts on one side only. `code` is one of
// FindingTerms' simulation codes: noRuleCode (not posted), oneSidedCode (debit only) or
// ambiguousCode (not posted).
struct SimulationFinding {
    QString code;
    int line = 0;
    const ItemType *type = nullptr;
    int itemCode = 0;
    int expenseCode = 0;
    qint64 cents = 0; // the amount line's amount
    QString account; // oneSidedCode: the account posted alone
    QList<int> ruleExpenses; // ambiguousCode: the expenses of the rules that all answer the line
    QString message; // in Spanish, naming the item, the expense and, where ambiguous, the rules
};

struct AccountTotal {
    QString account;
    QString name; // from the chart; null where the chart has no such account
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance() const { return debit - credit; }
};

// The amounts posted for the amount lines of one expense code (cost center).
struct ExpenseTotal {
    int expense = 0;
    QString name; // from the expense master; null where it has no such expense
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance() const { return debit - credit; }
};

struct SimulationResult {
    // How many findings a result keeps, the first ones by line: the others are counted, and go
    // as they are made to whoever lists them all (PostingSimulation's finding sink).
    static constexpr int keptFindings = 1000;

    // The findings beyond the kept ones, by code.
    struct Omitted {
        int noRule = 0;
        int oneSided = 0;
        int ambiguous = 0;
        int total() const { return noRule + oneSided + ambiguous; }
    };

    int company = 0;
    int lines = 0; // amount lines read
    int postedLines = 0; // of them, those that gave journal lines
    QList<AccountTotal> accounts; // by account code
    QList<ExpenseTotal> expenses; // by expense code; only expenses some line posted to
    QList<SimulationFinding> findings; // by line; at most keptFindings
    Omitted omitted;
    qint64 totalDebit = 0;
    qint64 totalCredit = 0;
    // The character between the amounts file's fields, as TableSource says ('\0' for a workbook,
    // a header of one field, or lines posted one by one).
    char separator = '\0';

    qint64 difference() const { return totalDebit - totalCredit; }
    bool balanced() const { return totalDebit == totalCredit; }
    int findingCount() const { return int(findings.size()) + omitted.total(); }
    // Every line posted on both sides and the journal balances: the run can be posted as is.
    bool isClean() const { return findingCount() == 0 && balanced(); }
    // What a listing of the kept findings adds after them, in Spanish: that only the first are
    // shown, then a line per code counting the others ("… y 20.799.000 líneas más sin regla").
    // Empty when every finding is kept.
    QStringList omittedNotes() const;
};

// Why a simulation did not finish. `line` (and `column` where it applies) place a refusal of the
// amounts file; both 0 otherwise.
struct SimulationError {
    int line = 0;
    int column = 0;
    QString message; // the whole text to show, in Spanish
    bool cancelled = false; // the progress callback stopped it
};

// The simulation of one company's run, fed an amount line at a time. It holds the company's
// rules, the totals and the first findings, never the journal nor every finding: each journal
// line and each finding goes to its sink as it is made, so memory stays flat in the number of
// lines.
//
// The rules come from two statements whatever the number of lines: one for the company's rules,
// one for its expenses (general or particular); the names of accounts and expenses from one more
// each at finish(). `provider` runs any statement with bound parameters (the server's
// general-purpose provider); not owned. Whatever the provider raises propagates.
class PostingSimulation {
public:
    using JournalSink = std::function<void(const JournalLine &line)>;
    using FindingSink = std::function<void(const SimulationFinding &finding)>;

    PostingSimulation(DataProvider *provider, int company);
    // Over `rules` instead of the stored ones (as PostingRules takes them: the rules as of an
    // instant); the masters still come from `provider`.
    PostingSimulation(DataProvider *provider, int company, std::optional<DataPacket> rules);
    ~PostingSimulation();
    PostingSimulation(const PostingSimulation &) = delete;
    PostingSimulation &operator=(const PostingSimulation &) = delete;

    // Resolves `line` against the rules (read at the first line), hands its journal lines to
    // `sink` (may be empty) and adds them to the totals. A line resolves to the item's rule for a
    // general expense when it has one, otherwise to its rule for the line's expense, otherwise to
    // none; where the stored rules give more than one answer, to none, as ambiguous. A finding
    // the line makes goes to `findings` (may be empty). False, with `error` set, where a total
    // would leave 64 bits: then nothing of the line is counted.
    bool post(const AmountLine &line, const JournalSink &sink, const FindingSink &findings,
        SimulationError &error);
    bool post(const AmountLine &line, const JournalSink &sink, SimulationError &error)
    {
        return post(line, sink, {}, error);
    }

    // The totals, with the names of the accounts and expenses, and the findings so far.
    SimulationResult result();

    // Told every few thousand amount lines and at the end how many have been read; false stops.
    using Progress = std::function<bool(int linesRead)>;

    // Reads the amounts file at `path` (CSV or XLSX, told apart by content; AmountFile) and
    // simulates it. Nothing, with `error` set, when the file is refused, a total would overflow
    // or `progress` stopped it (then error.cancelled): no caller takes part of a run for all of it.
    // Every finding goes to `findings` as it is made, the kept ones too.
    // With `rules`, over them instead of the stored ones (as the constructor takes them).
    static std::optional<SimulationResult> run(DataProvider *provider, int company,
        const QString &path, const JournalSink &sink, const FindingSink &findings,
        const Progress &progress, SimulationError &error, const DataPacket *rules = nullptr);
    // The same over the file's bytes.
    static std::optional<SimulationResult> run(DataProvider *provider, int company,
        const QByteArray &content, const JournalSink &sink, const FindingSink &findings,
        const Progress &progress, SimulationError &error, const DataPacket *rules = nullptr);
    // Without a finding sink: only the result's first findings are seen, the rest counted.
    static std::optional<SimulationResult> run(DataProvider *provider, int company,
        const QString &path, const JournalSink &sink, const Progress &progress,
        SimulationError &error)
    {
        return run(provider, company, path, sink, {}, progress, error);
    }
    static std::optional<SimulationResult> run(DataProvider *provider, int company,
        const QByteArray &content, const JournalSink &sink, const Progress &progress,
        SimulationError &error)
    {
        return run(provider, company, content, sink, {}, progress, error);
    }

private:
    void load();
    void found(const SimulationFinding &finding, const FindingSink &findings);

    struct Totals;
    DataProvider *m_provider;
    int m_company;
    std::unique_ptr<PostingRules> m_rules;
    std::unique_ptr<Totals> m_totals;
    std::optional<DataPacket> m_givenRules;
};
