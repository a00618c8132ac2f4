#pragma once

#include "RuleHistory.h"

#include <QString>
#include <QStringList>

#include <optional>

class DataProvider;

// What putting a version of a rule back would do, before the screen posts it.
struct RestorePlan {
    enum class Outcome {
        Insert, // the rule is gone: it is created again
        Edit, // the stored rule takes the version's values (and key)
        Same, // the stored rule is the version: nothing to write
        Refused, // the write breaks a rule: nothing is written
    };
    Outcome outcome = Outcome::Refused;
    QString message; // Refused: why, in the tools' words; Same: that nothing is written
    QString details; // Refused: the rules it clashes with; empty for none
};

// A restore is a write of one rule like any other, weighed by the rule core as the screen weighs
// its post, but told in the words of the tools: a version that is the stored rule is no write and
// is never refused for a fault the stored rule has (the plan names it); a version that empties the
// counter-account is refused as empty. It costs one statement for the stored rule, one for the
// rules of its item and one per master asked.
class RuleRestore {
public:
    // `provider` runs any statement with bound parameters (the server's general-purpose
    // provider); not owned. Raises what it raises.
    explicit RuleRestore(DataProvider *provider);

    // `version` put back as a rule of item type `letter`, over the rule stored under `current`
    // (nullopt, or a key no rule has: the rule is created again).
    RestorePlan plan(const RuleVersion &version, const std::optional<HistoryKey> &current,
        const QString &letter);

private:
    DataProvider *m_provider;
};
