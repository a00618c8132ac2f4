#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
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
    QString user; // the user code the writing session gave
    QString role; // the database role that wrote; null where none was recorded
    QString origin; // where the write came from (WriteOrigin); null where none was recorded
    qint64 proposal = 0; // the proposed change the write applied; 0 for a direct write
    QString proposer; // its proposer and approver; empty for a direct write (and the approver
    QString approver; // for a change that needed no approval)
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

// Some rows of a listing and how many it has in all.
struct HistoryPage {
    QList<HistoryEntry> entries;
    qint64 total = 0;
};

// Reads the history of the rules. Every statement binds its values. Rows are read a page at a
// time, one statement each, and named with one statement per master for the whole listing;
// the read*() functions hand them on a row at a time, so that memory stays flat however long
// the history is. Raises what the provider raises.
class RuleHistory {
public:
    // Told each entry in order, its names filled in; false stops the reading.
    using Sink = std::function<bool(const HistoryEntry &entry)>;

    // How many rows a statement reads at a time.
    static constexpr int pageSize = 1000;

    // `provider` runs any statement with bound parameters (the server's general-purpose
    // provider); not owned.
    explicit RuleHistory(DataProvider *provider);

    // The rows of `company` the filter lets through, oldest first.
    void readCompany(int company, const HistoryFilter &filter, const Sink &sink);
    QList<HistoryEntry> ofCompany(int company, const HistoryFilter &filter = {});
    // The newest `limit` of them, oldest first, and how many the filter lets through in all: two
    // statements, whatever the length of the history.
    HistoryPage lastOfCompany(int company, const HistoryFilter &filter, int limit);

    // The history of one rule, oldest first, back to its creation (or its initial state) and
    // through every change of its key. `key` is the key the rule has, or had when it was deleted:
    // the last life of a rule under that key. With `entry`, the life of the rule the history row
    // `entry` belongs to, under `key`, which is that row's key: so a deleted rule's history is
    // reached from any of its rows, even when another rule took its key later. The rows of each
    // key the rule had are read twice: once to find where the life lies, once to hand them on;
    // what stays in memory is a range of rows per key the rule had.
    void readRule(const HistoryKey &key, std::optional<qint64> entry, const Sink &sink);
    QList<HistoryEntry> ofRule(const HistoryKey &key, std::optional<qint64> entry = std::nullopt);

private:
    struct LifePart;
    std::optional<LifePart> lifePart(
        const HistoryKey &key, std::optional<qint64> before, std::optional<qint64> entry);
    // Reads `statement` (which ends before its ORDER BY) page by page after SEC_HIST :P_DESPUES.
    void readPages(
        const QString &statement, const QList<ParamValue> &params, const Sink &sink, bool named);

    DataProvider *m_provider;
};

namespace RuleVersions {

// The rule as it stood after the write of entry `sequence` of one rule's history, handed a row
// at a time, oldest first, as RuleHistory::readRule hands it. A deletion's version is the rule it
// removed, so that it can be created again.
class Finder {
public:
    explicit Finder(qint64 sequence);
    // Takes the next row; true once the version is found (later rows change nothing).
    bool add(const HistoryEntry &entry);
    // Empty while no row of the history is `sequence`.
    RuleVersion version() const;

private:
    void apply(const HistoryEntry &entry);

    qint64 m_sequence;
    RuleVersion m_building;
    std::optional<RuleVersion> m_found;
    std::optional<HistoryEntry> m_last; // the last row of the write being read
    QSet<QString> m_fields; // the fields that write recorded
    QString m_operation; // its operation
    bool m_chosen = false; // it holds `sequence`
};

// The same over a whole history (as RuleHistory::ofRule gives it). Empty when no row of the
// history is `sequence`.
RuleVersion after(const QList<HistoryEntry> &ruleHistory, qint64 sequence);

} // namespace RuleVersions
