#pragma once

#include "DataProvider.h"
#include "HistoryTerms.h"
#include "RuleHistory.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// A company's rules as they stood at an instant: every write the history recorded at or before
// it, applied in the order written. A rule's fields are the history's canonical texts; its stamp
// (user, time, operation) is that of the last write to it, none for a rule the history's initial
// state holds unchanged.
struct AsOfRule {
    HistoryKey key;
    // The history's fields (HistoryTerms::fields, in their order) as canonical texts, the key's
    // included; null where the field holds none.
    std::array<QString, HistoryTerms::fields.size()> fields;
    QString user; // the stamp; all three empty for the initial state unchanged
    QDateTime time;
    QString operation;

    // The same as a version of the rule: its fields and stamp by column.
    RuleVersion version() const;
};

struct RulesAsOf {
    int company = 0;
    QDateTime instant;
    qint64 lastSequence = 0; // the last row of the history they rest on
    QList<AsOfRule> rules; // by the tabs' order of item types, item and expense

    // The rules as the columns of RuleColumns::recordColumns, each typed as the table's: what an
    // export or a simulation reads of the stored rules.
    DataPacket packet() const;
};

// Puts a company's rules together from the sealed history. It costs a statement for the
// history's first row, one for the last row at the instant, and one per page of the company's
// rows up to it; what stays in memory is the rules, never the history. Raises what the provider
// raises.
class RuleSetAsOf {
public:
    // Whether the seal chain holds up to the row `upTo`: the break's message, naming the row,
    // when it does not; nullopt when it holds.
    using ChainCheck = std::function<std::optional<QString>(qint64 upTo)>;

    // How many rows a statement reads at a time.
    static constexpr int pageSize = 5000;

    // `provider` runs any statement with bound parameters (the server's general-purpose
    // provider); not owned.
    explicit RuleSetAsOf(DataProvider *provider);

    // The rules of `company` at `instant` (to the millisecond). Nothing, with `error` in Spanish,
    // when the history is empty, when `instant` lies before its first row (the message names that
    // row's date), or when `chain` finds the chain broken up to the instant. An instant still to
    // come holds too the approved changes that wait (NM_ICIMP_PROP) whose date it reaches: the
    // rules as they will be. Without `chain`
    // nothing is verified: only for rows no trigger sealed, as a test's.
    std::optional<RulesAsOf> read(
        int company, const QDateTime &instant, const ChainCheck &chain, QString &error);

    // The instant "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" names: the last millisecond of that day
    // or second, so that every write within it counts. Nothing for any other text.
    static std::optional<QDateTime> parseInstant(const QString &text);

private:
    DataProvider *m_provider;
};
