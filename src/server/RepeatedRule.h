#pragma once

#include "ClashingRules.h"
#include "DataProvider.h"
#include "RuleCore.h"

#include <QList>
#include <QString>

#include <optional>

class Database;

// What the user reads when a rule is written under a key another rule holds: the item, the
// expense and the two accounts of the rule that holds it, each code with its name from the
// masters, in the terms of the screen. The same on every engine.
namespace RepeatedRule {

// The key `update` writes into `table`; nothing for another table than NM_ICIMP. `update` is an
// insert, or a change whose unchanged fields keep their old values.
std::optional<RuleKey> keyWritten(const QString &table, const RowUpdate &update);

// The message for `key`, read from the rule stored under it or, when none is (the rule holding
// it was refused with the rest of its change log), from the first of `pending` that writes it.
// Names missing from the masters are left out. Raises EDatabaseError when the database fails.
QString message(Database &database, const RuleKey &key, const QList<RowUpdate> &pending);

// The key `update` replaces: the old key of a change to a rule; nothing for an insert or another
// table than NM_ICIMP.
std::optional<RuleKey> keyReplaced(const QString &table, const RowUpdate &update);

// The details of a refusal of the rule written under `key` for `fault`: the stored rules of its
// item it clashes with, as the rule core says, but the one stored under `replaced` (the rule
// being changed), which is the refused rule itself. Raises EDatabaseError when the database
// fails.
QString clashDetails(Database &database, const RuleKey &key, RuleFault fault,
    const std::optional<RuleKey> &replaced = std::nullopt);

} // namespace RepeatedRule
