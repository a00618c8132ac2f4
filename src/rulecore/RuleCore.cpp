/*
 * Decides whether an imputation rule may be written and which faults a stored one shows. It reads
 * no data itself: master names come through MasterLookup and the item's other rules through
 * ItemRules. decide() first asks that the codes exist, then that the rule may stand beside the
 * others, and gives back the first refusal. storedFaults() makes related checks on a stored rule
 * but collects what it finds. Both rest on firstMissingCode(), while counts() is the one test of
 * whether another rule is in the way, shared by decide() and clashesWith().
 */
#include "RuleCore.h"

#include "CodePage.h"
#include "FindingTerms.h"
#include "ItemType.h"
#include "RuleMessages.h"
#include "RuleRecord.h"
#include "TextFunctions.h"

#include <algorithm>

namespace {

AuditStamp stamp(const RuleContext &context, const char *operation)
{
    return { context.userCode, context.clock(), QString::fromLatin1(operation) };
}

// The item type says which master holds the code, concepts or beneficiaries; nullopt means that
// master does not know it.
std::optional<QString> itemName(int company, int item, const ItemType &type, MasterLookup &masters)
{
    return type.master == ItemMaster::Concepts
        ? masters.conceptName(company, item)
        : masters.beneficiaryName(company, item, type.beneficiaryIndicator());
}

Refusal refusal(RuleFault fault, RuleField field, QStringView message)
{
    return { fault, field, message.toString() };
}

// The expense of the rule an edit moves away from, when that rule is of the written item: it is
// the written rule itself, still stored under its old key.
std::optional<int> movedExpense(const ProposedWrite &write, const RuleContext &context)
{
    // Example: moving a rule of item 10 from expense 5 to 7 gives 5. Moving it from item 10 to
    // item 12 gives nullopt, since the old rule is not among item 12's.
    if (!write.movesKey())
        return std::nullopt;
    const RuleKey &before = *write.before;
    if (before.company != context.company || before.letter != write.key.letter
        || before.item != write.key.item)
        return std::nullopt;
    return before.expense;
}

// Tells whether an existing rule stands in the way of the write. A rule without an expense counts
// for every question, as nothing shows that it is harmless. For the two expense questions the rule
// being moved is skipped, or it would clash with itself: in a move from expense 5 to 7, the stored
// rule with 5 is the written one.
bool counts(ItemQuestion question, const ProposedWrite &write, const RuleContext &context,
    const ItemRule &rule)
{
    if (!rule.expense)
        return true;
    if (question == ItemQuestion::SameKey)
        return *rule.expense == write.key.expense;
    // An int never equals an empty optional, so nothing is skipped when no rule is being moved.
    if (*rule.expense == movedExpense(write, context))
        return false;
    return question == ItemQuestion::AnyRule || rule.expenseType == u"G";
}

bool anyCounts(ItemQuestion question, const ProposedWrite &write, const RuleContext &context,
    ItemRules &others)
{
    // The question lets the lookup narrow its rows, but counts() tests each one again, so extra
    // rows do no harm.
    const QList<ItemRule> rules = others.rules(write, question);
    return std::any_of(rules.cbegin(), rules.cend(),
        [&](const ItemRule &rule) { return counts(question, write, context, rule); });
}

// Type G must be the item's only rule, and type P may not join a G. With a P rule stored, a G is
// refused while a second P passes; a type other than these two is not restricted here.
std::optional<Refusal> expenseRule(const ProposedWrite &write, const QString &expenseType,
    const RuleContext &context, ItemRules &others)
{
    if (expenseType == u"G" && anyCounts(ItemQuestion::AnyRule, write, context, others))
        return refusal(
            RuleFault::GeneralBesideOthers, RuleField::Expense, RuleMessages::generalExpenseTaken);
    if (expenseType == u"P" && anyCounts(ItemQuestion::GeneralExpense, write, context, others))
        return refusal(RuleFault::ParticularBesideGeneral, RuleField::Expense,
            RuleMessages::particularExpenseTaken);
    return std::nullopt;
}

// Maps a clash back to the question that found it. The default serves GeneralBesideOthers; for
// faults that are no clash the answer means nothing, so clashesWith() asks isClash() first.
ItemQuestion questionOf(RuleFault fault)
{
    switch (fault) {
    case RuleFault::ParticularBesideGeneral:
        return ItemQuestion::GeneralExpense;
    case RuleFault::RepeatedKey:
        return ItemQuestion::SameKey;
    default:
        return ItemQuestion::AnyRule;
    }
}

const ItemType &typeOrOther(const RuleContext &context)
{
    const ItemType *type = ItemTypes::find(context.itemTypeLetter);
    return type ? *type : ItemTypes::of(ItemKind::Other);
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

// Checks length before characters and reports only the first problem. A code exactly as long as
// the column passes.
std::optional<QString> userCodeRefusal(const QString &code)
{
    const RuleRecord::ColumnDefinition &user = RuleRecord::of(RuleRecord::Column::User);
    const QString label = user.label.toString();
    if (code.size() > user.width)
        return RuleMessages::userCodeTooLong(code, label, user.width);
    if (const qsizetype bad = CodePage::firstNonWindows1252(code); bad >= 0)
        return RuleMessages::userCodeNotWindows1252(code, characterAt(code, bad), label);
    return std::nullopt;
}

// Stops at the first code not found, in the order expense, account, counter-account, item;
// missingCode() relies on the account coming before the counter-account. The row behind `expense`
// is filled only when nothing is missing, and the pointer may be null.
std::optional<Refusal> firstMissingCode(
    const RuleCodes &codes, const RuleContext &context, MasterLookup &masters, ExpenseRow *expense)
{
    const int company = context.company;
    const std::optional<ExpenseRow> expenseRow = masters.expense(company, codes.expense);
    if (!expenseRow)
        return refusal(RuleFault::ExpenseMissing, RuleField::Expense, RuleMessages::expenseMissing);
    if (!masters.accountName(company, codes.account))
        return refusal(RuleFault::AccountMissing, RuleField::Account, RuleMessages::accountMissing);
    // An empty counter-account is looked up as the empty code, like any other: the screen
    // refuses it as missing, the tools say it is empty.
    if (!masters.accountName(company, codes.counterAccount))
        return refusal(codes.counterAccount.trimmed().isEmpty() ? RuleFault::CounterAccountEmpty
                                                                : RuleFault::CounterAccountMissing,
            RuleField::CounterAccount, RuleMessages::counterAccountMissing);
    const ItemType *type = ItemTypes::find(context.itemTypeLetter);
    // An unknown letter, or a type not checked against a master, lets any item code through.
    if (type && type->isCheckedAgainstMaster() && !itemName(company, codes.item, *type, masters))
        return refusal(RuleFault::ItemMissing, RuleField::Item, type->missingMessage);
    if (expense)
        *expense = *expenseRow;
    return std::nullopt;
}

std::optional<Refusal> decide(const ProposedWrite &write, const RuleContext &context,
    MasterLookup &masters, ItemRules &others)
{
    // A deletion is let through without a lookup, so a rule whose codes are gone can still be
    // removed.
    if (write.kind == WriteKind::Delete)
        return std::nullopt;
    ExpenseRow expense;
    if (std::optional<Refusal> missing
        = firstMissingCode(write.codes(), context, masters, &expense))
        return missing;
    if (write.kind == WriteKind::Insert)
        return expenseRule(write, expense.type, context, others);
    // An edit that keeps its key cannot create a new clash, so having its codes found is enough.
    if (!write.movesKey())
        return std::nullopt;
    // Asked before the expense rule, so a move onto an occupied key is reported as a repeated rule
    // and not as an expense clash.
    if (anyCounts(ItemQuestion::SameKey, write, context, others))
        return refusal(RuleFault::RepeatedKey, RuleField::Expense, RuleMessages::duplicateRule);
    // Moving a rule to another expense or item can break the expense rule as an insert can.
    return expenseRule(write, expense.type, context, others);
}

QString toolsMessage(const Refusal &refusal)
{
    return refusal.fault == RuleFault::CounterAccountEmpty
        ? FindingTerms::noCounterAccount.toString()
        : refusal.message;
}

bool isClash(RuleFault fault)
{
    return fault == RuleFault::GeneralBesideOthers || fault == RuleFault::ParticularBesideGeneral
        || fault == RuleFault::RepeatedKey;
}

// Uses the same test that led decide() to refuse, so the rules it picks out are those that caused
// the refusal.
bool clashesWith(const Refusal &refusal, const ProposedWrite &write, const RuleContext &context,
    const ItemRule &candidate)
{
    return isClash(refusal.fault) && counts(questionOf(refusal.fault), write, context, candidate);
}

std::optional<StoredFault> missingCode(
    const RuleCodes &codes, const RuleContext &context, MasterLookup &masters)
{
    RuleCodes asked = codes;
    std::optional<Refusal> missing = firstMissingCode(asked, context, masters);
    if (missing && missing->fault == RuleFault::CounterAccountEmpty) {
        // A rule without one is told so by a fault of its own; the account was found, and
        // standing in for the counter-account it lets the item be asked.
        asked.counterAccount = asked.account;
        missing = firstMissingCode(asked, context, masters);
    }
    if (!missing)
        return std::nullopt;
    return StoredFault { missing->fault, FindingTerms::masterCode.toString(), missing->message };
}

// No fault when the master itself has an account under the empty code.
std::optional<StoredFault> emptyCounterAccount(
    const RuleCodes &codes, const RuleContext &context, MasterLookup &masters)
{
    if (!codes.counterAccount.trimmed().isEmpty()
        || masters.accountName(context.company, codes.counterAccount))
        return std::nullopt;
    return StoredFault { RuleFault::CounterAccountEmpty,
        FindingTerms::noCounterAccountCode.toString(), FindingTerms::noCounterAccount.toString() };
}

// Any entry in `others` is enough for the fault, so the caller must leave the examined rule itself
// out of the list.
std::optional<StoredFault> generalBesideOthers(
    const QString &expenseType, const QList<ItemRule> &others, const RuleContext &context)
{
    if (expenseType != u"G" || others.isEmpty())
        return std::nullopt;
    return StoredFault { RuleFault::GeneralBesideOthers,
        FindingTerms::generalBesideOthersCode.toString(),
        FindingTerms::generalBesideOthers(typeOrOther(context).ofItem) };
}

// At most one fault comes from each check. A rule with an empty counter-account and an unknown
// item gives two: the missing item first, then the empty counter-account.
QList<StoredFault> storedFaults(const RuleCodes &codes, const QList<ItemRule> &others,
    const RuleContext &context, MasterLookup &masters)
{
    QList<StoredFault> faults;
    if (std::optional<StoredFault> fault = missingCode(codes, context, masters))
        faults << *fault;
    if (std::optional<StoredFault> fault = emptyCounterAccount(codes, context, masters))
        faults << *fault;
    // An expense not found falls back to a default row instead of stopping, as missingCode() has
    // already reported it.
    const QString expenseType
        = masters.expense(context.company, codes.expense).value_or(ExpenseRow {}).type;
    if (std::optional<StoredFault> fault = generalBesideOthers(expenseType, others, context))
        faults << *fault;
    return faults;
}

// Looks up only the codes that are set and leaves a name empty when its code is unknown; unlike
// firstMissingCode(), one miss does not stop the rest.
RuleNames names(const NamedCodes &codes, const RuleContext &context, MasterLookup &masters)
{
    const int company = context.company;
    RuleNames names;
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
