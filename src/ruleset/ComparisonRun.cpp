/*
 * Feeds one side of a JournalComparison either from a simulated posting or from a ledger file.
 * Both paths pass their lines through a Feed, which remembers the first overflow and writes its
 * message. Success therefore takes two things: the source was read to its end and no total
 * overflowed. Lines accepted before a failure are already in the comparison, so a caller should
 * not use it after false.
 */
#include "ComparisonRun.h"

#include "LedgerFile.h"
#include "Money.h"
#include "PostingSimulation.h"
#include "SimulationTerms.h"

namespace {

// Adds a line unless an earlier one overflowed; false, with `message` set, at the first that
// does.
class Feed {
public:
    // Keeps references to the comparison and the message, so both must outlive the feed.
    Feed(JournalComparison &comparison, JournalComparison::Side side, QString &message)
        : m_comparison(comparison)
        , m_side(side)
        , m_message(message)
    { }

    bool add(
        const QString &account, std::optional<int> expense, qint64 debit, qint64 credit, int line)
    {
        if (m_overflow)
            return false;
        if (m_comparison.add(m_side, account, expense, debit, credit))
            return true;
        m_overflow = true;
        // Names the debit unless it is zero, and then the credit: debit 0 and credit 1500 cents
        // report the 1500.
        m_message = SimulationTerms::totalTooLarge(line, Money::format(debit ? debit : credit));
        return false;
    }
    bool overflowed() const { return m_overflow; }

private:
    JournalComparison &m_comparison;
    JournalComparison::Side m_side;
    QString &m_message;
    bool m_overflow = false;
};

} // namespace

namespace ComparisonRun {

bool simulation(DataProvider *provider, int company, const QString &amounts,
    const DataPacket *rules, JournalComparison &comparison, JournalComparison::Side side,
    QString &message)
{
    // Each simulated line is passed with its expense code; a ledger may lack them, so ledger()
    // asks the file.
    comparison.setCarriesExpense(side, true);
    Feed feed(comparison, side, message);
    SimulationError error;
    const std::optional<SimulationResult> result = PostingSimulation::run(
        provider, company, amounts,
        [&feed](const JournalLine &line) {
            // This callback returns nothing and so cannot stop the run: after an overflow the
            // remaining lines still arrive and the feed ignores them.
            feed.add(line.account, line.expenseCode, line.debit, line.credit, line.line);
        },
        {}, {}, error, rules);
    // After an overflow the message already names the line at fault and must not be overwritten. A
    // result may exist even then, which is why the return tests both.
    if (!result && !feed.overflowed())
        message = error.message;
    return result && !feed.overflowed();
}

bool ledger(const QString &path, JournalComparison &comparison, JournalComparison::Side side,
    QString &message)
{
    Feed feed(comparison, side, message);
    SimulationError error;
    // Whether this side carries expenses is known only once the reader reports it, through the
    // first callback.
    const bool read = LedgerFile::read(
        path, [&](bool hasExpense) { comparison.setCarriesExpense(side, hasExpense); },
        [&feed](const LedgerLine &line) {
            // Unlike in simulation(), the feed's answer goes back to the reader, so an overflow is
            // reported at the line that caused it.
            return feed.add(line.account, line.expense, line.debit, line.credit, line.line);
        },
        error);
    if (!read && !feed.overflowed())
        message = error.message;
    return read && !feed.overflowed();
}

} // namespace ComparisonRun
