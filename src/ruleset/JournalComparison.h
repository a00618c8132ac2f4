#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class MasterLookup;

// What one journal posted to one account (and expense): its debits and credits.
struct PostedTotals {
    bool present = false; // the journal has a line here, even of 0
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 balance() const { return debit - credit; }
    friend bool operator==(const PostedTotals &, const PostedTotals &) = default;
};

// One line of a comparison: an account, with its expense where both journals carry expenses.
struct ComparedLine {
    QString account;
    std::optional<int> expense;
    QString accountName; // from the chart; null where it has none (or none was asked)
    PostedTotals first;
    PostedTotals second;

    // The second's balance less the first's: what the second posted beyond the first.
    qint64 difference() const { return second.balance() - first.balance(); }
    // The two disagree in a cent of debit or credit.
    bool differs() const { return first.debit != second.debit || first.credit != second.credit; }
    bool onlyFirst() const { return first.present && !second.present; }
    bool onlySecond() const { return second.present && !first.present; }
};

struct ComparisonResult {
    bool byExpense = false; // the lines are per account and expense, not per account
    QList<ComparedLine> lines; // by account and expense; those both journals have, then the rest
    PostedTotals firstTotal;
    PostedTotals secondTotal;

    // The lines both journals have, and those only one has, each by account and expense.
    QList<ComparedLine> inBoth() const;
    QList<ComparedLine> onlyInFirst() const;
    QList<ComparedLine> onlyInSecond() const;
    // How many lines differ; the journals agree to the cent when none does.
    qsizetype differing() const;
    bool agree() const { return differing() == 0; }
};

// Two journals compared account by account (and expense by expense where both carry expenses),
// fed a line at a time: it holds a total per account and expense, never the lines, so memory
// stays flat however long the journals are. Amounts are whole cents; every sum is checked.
class JournalComparison {
public:
    enum class Side { First, Second };

    // Whether `side`'s lines carry an expense (a simulation's do; a ledger's where it has the
    // column). Told before its lines; a side that does not makes the comparison per account.
    void setCarriesExpense(Side side, bool carries);

    // Adds a line; false where a total (of its account and expense, its account or its side)
    // would leave 64 bits: then nothing of the line is counted.
    bool add(
        Side side, const QString &account, std::optional<int> expense, qint64 debit, qint64 credit);

    // The lines, named by `masters` (the chart of `company`) when given.
    ComparisonResult result(MasterLookup *masters = nullptr, int company = 0) const;

private:
    struct Key {
        QString account;
        int expense = 0;
        bool hasExpense = false;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.account, key.expense, key.hasExpense);
        }
    };
    struct Totals {
        PostedTotals first;
        PostedTotals second;
    };

    QHash<Key, Totals> m_totals; // per account and expense (none for a line without)
    QHash<Key, Totals> m_accounts; // per account
    PostedTotals m_sideTotals[2];
    bool m_carries[2] = { true, true };
};
