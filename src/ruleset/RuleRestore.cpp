/*
 * Works out what putting a rule back to an earlier version would do, and hands back a plan without
 * applying any change itself. plan() looks up the rule as stored now, turns the version into a
 * proposed edit or insert, and reads the rules of the item once. A version equal to the stored
 * rule ends there as Same, with the faults it keeps; any other goes to RuleCore::decide, which
 * refuses it or lets it through. The column list `restored` ties the query to the comparison, as
 * both walk it in the same order.
 */
#include "RuleRestore.h"

#include "BatchMasterLookup.h"
#include "ClashingRules.h"
#include "DataProvider.h"
#include "HistoryTerms.h"
#include "RuleCore.h"
#include "RuleRecord.h"

namespace {

using RuleRecord::Column;

QList<ParamValue> keyParams(const HistoryKey &key)
{
    // The names must match the placeholders in storedRule().
    return { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
        { QStringLiteral("P_TIP_CONC"), FieldType::String, key.itemType },
        { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
        { QStringLiteral("P_COD_GAST"), FieldType::SmallInt, key.expense } };
}

// The columns a version puts back, besides the key, in the order the statement reads them.
constexpr Column restored[]
    = { Column::Account, Column::CounterAccount, Column::Beneficiary, Column::Remarks };

QString storedRule()
{
    // Built from `restored`, so that value i of the row belongs to restored[i]; plan() compares
    // them by that position.
    QStringList names;
    for (Column column : restored)
        names << RuleRecord::of(column).name.toString();
    return QStringLiteral("SELECT %1 FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR AND TIP_CONC = "
                          ":P_TIP_CONC AND COD_CONC = :P_COD_CONC AND COD_GAST = :P_COD_GAST")
        .arg(names.join(QStringLiteral(", ")));
}

// A value as the version holds it (the history's text; null for none), and a stored one alike.
QString versionText(const RuleVersion &version, Column column)
{
    // An empty text becomes null, so that isNull() alone means "no value" in sameValue().
    const QString value = version.values.value(RuleRecord::of(column).name.toString());
    return value.isEmpty() ? QString() : value;
}

bool sameValue(Column column, const QString &fromVersion, const QVariant &stored)
{
    // A stored null, an empty text and one of spaces only all count as no value, and equal only a
    // version without one.
    if (stored.isNull() || stored.toString().trimmed().isEmpty())
        return fromVersion.isNull();
    if (fromVersion.isNull())
        return false;
    // Compared as numbers, since the same value may be spelled in two ways: "12.50" equals a
    // stored 12.5, though the texts differ.
    if (RuleRecord::of(column).type == FieldType::Float)
        return fromVersion.toDouble() == stored.toDouble();
    return fromVersion == stored.toString().trimmed();
}

QString codeText(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// The stored rules of the restored rule's item, read once, with their expenses' types.
class StoredItemRules : public ItemRules {
public:
    // `key` is the key the rule will have once restored, not the one it has now, so the rules read
    // are those it would join.
    StoredItemRules(DataProvider *provider, const RuleKey &key)
    {
        const DataPacket packet = provider->execute(ClashingRules::statement(),
            { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, key.company },
                { QStringLiteral("P_COD_CONC"), FieldType::SmallInt, key.item },
                { QStringLiteral("P_TIP_CONC"), FieldType::String, key.letter } });
        for (qsizetype r = 0; r < packet.rowCount(); ++r)
            m_rules << ClashingRules::fromRow(packet.row(r).toList(), key.letter);
    }

    // Both arguments are ignored: whatever is asked, the answer is the rows read by the
    // constructor.
    QList<ItemRule> rules(const ProposedWrite &, ItemQuestion) override
    {
        QList<ItemRule> rules;
        for (const ClashingRule &rule : std::as_const(m_rules))
            rules << ItemRule { rule.expense, rule.expenseType };
        return rules;
    }
    const QList<ClashingRule> &stored() const { return m_rules; }

private:
    QList<ClashingRule> m_rules;
};

} // namespace

RuleRestore::RuleRestore(DataProvider *provider)
    : m_provider(provider)
{ }

RestorePlan RuleRestore::plan(
    const RuleVersion &version, const std::optional<HistoryKey> &current, const QString &letter)
{
    // Stays empty when there is no current key or its row is gone; the restore is then an insert.
    std::optional<QVariantList> stored;
    if (current) {
        const DataPacket packet = m_provider->execute(storedRule(), keyParams(*current));
        if (packet.rowCount() > 0)
            stored = packet.row(0).toList();
    }
    ProposedWrite write;
    write.kind = stored ? WriteKind::Edit : WriteKind::Insert;
    write.key = { version.key.company, version.key.item, version.key.expense, letter };
    write.account = codeText(versionText(version, Column::Account));
    write.counterAccount = codeText(versionText(version, Column::CounterAccount));
    // The current key may differ from the version's, as when the rule was moved to another expense
    // since; the edit then moves it back.
    if (stored)
        write.before
            = RuleKey { current->company, current->item, current->expense, current->itemType };
    const RuleContext context { version.key.company, letter, QString() };
    BatchMasterLookup masters(m_provider);
    StoredItemRules others(m_provider, write.key);

    RestorePlan plan;
    // Tested before the rule core decides, so that a restore that changes nothing is not refused.
    // A restore that moves the key is a write even if all four columns are equal.
    if (stored && !write.movesKey()) {
        bool same = true;
        for (qsizetype i = 0; i < qsizetype(std::size(restored)); ++i)
            same = same && sameValue(restored[i], versionText(version, restored[i]), stored->at(i));
        if (same) {
            QList<ItemRule> besides;
            // The rule must not be weighed against itself: with expenses 10 and 20 stored,
            // restoring 20 leaves only 10.
            for (const ClashingRule &rule : others.stored())
                if (rule.expense != write.key.expense)
                    besides << ItemRule { rule.expense, rule.expenseType };
            QStringList kept;
            for (const StoredFault &fault :
                RuleCore::storedFaults(write.codes(), besides, context, masters))
                kept << HistoryTerms::keptFault(fault.code, fault.message);
            plan.outcome = RestorePlan::Outcome::Same;
            plan.message = HistoryTerms::sameVersion(kept);
            return plan;
        }
    }
    if (const std::optional<Refusal> refusal = RuleCore::decide(write, context, masters, others)) {
        plan.outcome = RestorePlan::Outcome::Refused;
        plan.message = RuleCore::toolsMessage(*refusal);
        QList<ClashingRule> clashing;
        // Names the rules behind the refusal; the list stays empty when none of them clashes.
        for (const ClashingRule &rule : others.stored())
            if (RuleCore::clashesWith(*refusal, write, context, { rule.expense, rule.expenseType }))
                clashing << rule;
        plan.details = ClashingRules::details(letter, write.key.item, clashing);
        return plan;
    }
    plan.outcome = stored ? RestorePlan::Outcome::Edit : RestorePlan::Outcome::Insert;
    return plan;
}
