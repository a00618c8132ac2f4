/*
 * Decides whether a rule's codes exist, which names they show and what audit stamp a change
 * carries, using only the context and the MasterLookup passed in. Both the check and the naming
 * take the company from the context and resolve the item through itemName, so they ask the same
 * master for a given item type. No state is kept between calls.
 */
#include "RuleCore.h"

#include "ItemType.h"
#include "RuleMessages.h"

namespace {

AuditStamp stamp(const RuleContext &context, const char *operation)
{
    return { context.userCode, context.clock(), QString::fromLatin1(operation) };
}

std::optional<QString> itemName(int company, int item, const ItemType &type, MasterLookup &masters)
{
    // Any master other than Concepts means the beneficiaries, where the type's indicator completes
    // the key.
    return type.master == ItemMaster::Concepts
        ? masters.conceptName(company, item)
        : masters.beneficiaryName(company, item, type.beneficiaryIndicator());
}

} // namespace

namespace RuleCore {

AuditStamp insertionStamp(const RuleContext &context)
{
    return stamp(context, "A");
}

AuditStamp editStamp(const RuleContext &context)
{
    return stamp(context, "M");
}

std::optional<Refusal> firstMissingCode(
    const RuleCodes &codes, const RuleContext &context, MasterLookup &masters, ExpenseRow *expense)
{
    const int company = context.company;
    // The row is kept until the end, so handing the expense back costs no second request.
    const std::optional<ExpenseRow> expenseRow = masters.expense(company, codes.expense);
    if (!expenseRow)
        return Refusal { RuleField::Expense, RuleMessages::expenseMissing.toString() };
    if (!masters.accountName(company, codes.account))
        return Refusal { RuleField::Account, RuleMessages::accountMissing.toString() };
    // An empty counter-account is looked up as the empty code, like any other.
    if (!masters.accountName(company, codes.counterAccount))
        return Refusal { RuleField::CounterAccount,
            RuleMessages::counterAccountMissing.toString() };
    const ItemType *type = ItemTypes::find(context.itemTypeLetter);
    // An unknown letter gives a null type, which skips the item check instead of refusing the
    // rule.
    if (type && type->isCheckedAgainstMaster() && !itemName(company, codes.item, *type, masters))
        return Refusal { RuleField::Item, type->missingMessage.toString() };
    // Written only after the last check, so a refusal leaves the caller's row untouched.
    if (expense)
        *expense = *expenseRow;
    return std::nullopt;
}

RuleNames names(const NamedCodes &codes, const RuleContext &context, MasterLookup &masters)
{
    const int company = context.company;
    RuleNames names;
    // A code without a row becomes an empty text, while an absent code leaves nullopt and sends no
    // request.
    if (codes.expense)
        names.expense = masters.expense(company, *codes.expense).value_or(ExpenseRow {}).name;
    if (codes.account)
        names.account = masters.accountName(company, *codes.account).value_or(QString());
    if (codes.counterAccount)
        names.counterAccount
            = masters.accountName(company, *codes.counterAccount).value_or(QString());
    if (!codes.item)
        return names;
    if (const ItemType *type = ItemTypes::find(context.itemTypeLetter))
        names.item = itemName(company, *codes.item, *type, masters).value_or(QString());
    return names;
}

} // namespace RuleCore
