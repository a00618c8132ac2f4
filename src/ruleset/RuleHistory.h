#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class DataProvider;
struct ParamValue;

// What identifies a rule: its company, item type, item code and expense code.
struct HistoryKey {
    int company = 0;
    QString itemType; // the letter
    int item = 0;
    int expense = 0;

    friend bool operator==(const HistoryKey &, const HistoryKey &) = default;
};

// One row of the history (NM_ICIMP_HIST): one field of one write. Values are the stored
// canonical texts, null where the field held none; a name is the master's name of a code
// (account, counter-account, expense, item), null for a field without a master, empty for a code
// the master does not hold.
struct HistoryEntry {
    qint64 sequence = 0;
    QDateTime time;
    QString user;
    QString operation; // HistoryTerms: "A", "M", "E", "L"
    HistoryKey key; // the rule's key after the write; for a deletion, the key it had
    QString field; // the column of NM_ICIMP, as CAM_HIST stores it
    QString oldValue;
    QString newValue;
    QString oldName;
    QString newName;
};

// The rows of the company's history a listing asks for: every condition that is set must hold.
struct HistoryFilter {
    std::optional<QDate> since; // from the start of this day
    std::optional<QDate> until; // to the end of this day
    QString user; // exactly this user; empty for any
    QString itemType; // this letter; empty for any
    QString field; // this column of NM_ICIMP; empty for any
};

// A rule's fields as they stood after one write: the column of NM_ICIMP, as the history names
// it, to its canonical text (null where the field held none). Fields no write ever recorded are
// absent.
struct RuleVersion {
    HistoryKey key;
    QHash<QString, QString> values;

    bool isEmpty() const { return values.isEmpty(); }
};

// Reads the history of the rules. Every statement binds its values; a listing costs one
// statement for the rows (one per key a rule had, for a rule's history) and one per master for
// the names of its codes. Raises what the provider raises.
class RuleHistory {
public:
    // `provider` runs any statement with bound parameters (the server's general-purpose
    // provider); not owned.
    explicit RuleHistory(DataProvider *provider);

    // The rows of `company` the filter lets through, oldest first.
    QList<HistoryEntry> ofCompany(int company, const HistoryFilter &filter = {});

    // The history of one rule, oldest first, back to its creation (or its initial state) and
    // through every change of its key. `key` is the key the rule has, or had when it was deleted:
    // the last life of a rule under that key. With `entry`, the life of the rule the history row
    // `entry` belongs to, under `key`, which is that row's key: so a deleted rule's history is
    // reached from any of its rows, even when another rule took its key later.
    QList<HistoryEntry> ofRule(const HistoryKey &key, std::optional<qint64> entry = std::nullopt);

private:
    QList<HistoryEntry> rowsOf(const QString &statement, const QList<ParamValue> &params);
    void addNames(QList<HistoryEntry> &entries);

    DataProvider *m_provider;
};

namespace RuleVersions {

// The rule as it stood after the write of entry `sequence` of `ruleHistory` (one rule's history,
// oldest first, as RuleHistory::ofRule gives it). A deletion's version is the rule it removed, so
// that it can be created again. Empty when no row of the history is `sequence`.
RuleVersion after(const QList<HistoryEntry> &ruleHistory, qint64 sequence);

} // namespace RuleVersions
