/*
 * Indexes one company's posting rules by item and finds those that answer an amount line. The
 * provider constructor runs the query and hands its packet to the other, which does the indexing;
 * resolve() then works from memory. The pointers it returns lead into m_rules, which is filled
 * during construction alone, so they must not outlive this object.
 */
#include "PostingRules.h"

#include "DataProvider.h"
#include "RuleCore.h"

#include <algorithm>
#include <limits>

PostingRules::PostingRules(DataProvider *provider, MasterLookup &masters, int company)
    : PostingRules(
        provider->execute(
            QStringLiteral("SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP FROM "
                           "NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR"),
            { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } }),
        masters, company)
{ }

PostingRules::PostingRules(const DataPacket &packet, MasterLookup &masters, int company)
{
    m_rules.reserve(packet.rowCount());
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        const PacketRow row = packet.row(r);
        // No screen stores another letter; a rule no item type names posts nothing.
        const ItemType *type = ItemTypes::find(row.at(0).toString());
        if (!type)
            continue;
        PostingRule rule;
        rule.expense = row.at(2).toInt();
        rule.account = row.at(3).toString();
        const QString counterAccount = row.at(4).toString();
        // A counter-account of blanks is as good as none.
        if (!counterAccount.trimmed().isEmpty())
            rule.counterAccount = counterAccount;
        const std::optional<ExpenseRow> expense = masters.expense(company, rule.expense);
        // The position the rule takes when appended below.
        const int index = int(m_rules.size());
        ItemRules &item = m_items[key(*type, row.at(1).toInt())];
        if (expense && expense->type == u"G")
            item.general << index;
        // General rules are entered here as well, so resolve() may meet one twice. A later rule
        // for the same item and expense replaces the earlier one here.
        item.byExpense.insert(rule.expense, index);
        m_rules << rule;
    }
}

PostingRules::~PostingRules() = default;

quint32 PostingRules::key(const ItemType &type, int item)
{
    // The type goes in the upper 16 bits, the item in the lower. Item 65537 would share the key of
    // item 1, hence the range check in resolve().
    return quint32(ItemTypes::indexOf(type)) << 16 | quint16(item);
}

Resolution PostingRules::resolve(const ItemType &type, int item, int expense) const
{
    Resolution resolution;
    if (item < std::numeric_limits<qint16>::min() || item > std::numeric_limits<qint16>::max())
        return resolution; // no rule has such a code
    const auto found = m_items.constFind(key(type, item));
    if (found == m_items.cend())
        return resolution;
    // With a general rule and one for expense 20, a line of expense 20 gets two candidates and no
    // rule; a line of expense 30 gets the general one.
    QList<int> indexes = found->general;
    const auto particular = found->byExpense.constFind(expense);
    if (particular != found->byExpense.cend() && !indexes.contains(*particular))
        indexes << *particular;
    for (int index : indexes)
        resolution.candidates << &m_rules[index];
    std::sort(resolution.candidates.begin(), resolution.candidates.end(),
        [](const PostingRule *a, const PostingRule *b) { return a->expense < b->expense; });
    if (resolution.candidates.size() == 1)
        resolution.rule = resolution.candidates.first();
    return resolution;
}
