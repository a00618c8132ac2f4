#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The record rules as functions of what they are told, free of screens, statements and globals:
// who checks, stamps or names a rule says for which company, item type and user, answers the
// masters' questions through a MasterLookup and tells the rules of the item through ItemRules.
// Every writer of rules (the screen, the import and the copy, the restore, the masters' load) and
// the check of the stored rules ask this one decision; each fetches what it asks with its own
// statements.

// For whom and when the rules act.
struct RuleContext {
    int company = 0; // every master is asked for this company, never for the rule's own
    QString itemTypeLetter; // the item type the rule is taken as; may be none of the four
    QString userCode;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};

// The expense master's row of a code.
struct ExpenseRow {
    QString name; // null when the master holds none
    QString type; // "G" general, "P" particular, anything else neither
};

// The masters a rule's codes must exist in and its names come from. A row that does not exist,
// or that the masters do not offer (a code of 0 or below), is nullopt; a row without a name
// answers a null text.
class MasterLookup {
public:
    virtual ~MasterLookup() = default;
    virtual std::optional<ExpenseRow> expense(int company, int code) = 0;
    virtual std::optional<QString> accountName(int company, const QString &code) = 0;
    virtual std::optional<QString> conceptName(int company, int code) = 0;
    virtual std::optional<QString> beneficiaryName(int company, int code, const QString &indicator)
        = 0;
};

// The codes of a rule as the checks ask for them: an empty number is 0, an empty account the
// empty text.
struct RuleCodes {
    int item = 0;
    int expense = 0;
    QString account;
    QString counterAccount;
};

// What identifies a rule.
struct RuleKey {
    int company = 0;
    int item = 0;
    int expense = 0;
    QString letter;

    friend bool operator==(const RuleKey &, const RuleKey &) = default;
};

enum class RuleField { Item, Expense, Account, CounterAccount };

// Why a write of a rule is refused, or what is wrong with a stored rule.
enum class RuleFault {
    ExpenseMissing, // a code missing from its master (or one the master does not offer)
    AccountMissing,
    CounterAccountMissing,
    ItemMissing,
    CounterAccountEmpty, // no counter-account, and the chart answers no empty code
    GeneralBesideOthers, // a general expense beside other rules of the item
    ParticularBesideGeneral, // a particular expense beside a rule of the item with a general one
    RepeatedKey, // an edit moves the rule onto another rule's key
};

struct Refusal {
    RuleFault fault;
    RuleField field; // the field the user corrects
    QString message; // as the screen refuses its own post
};

enum class WriteKind { Insert, Edit, Delete };

// A write of one rule as a writer proposes it: the rule as the write leaves it (a deletion: as it
// stands), and the key an edit finds it under.
struct ProposedWrite {
    WriteKind kind = WriteKind::Insert;
    RuleKey key;
    QString account;
    QString counterAccount; // the empty text for none
    std::optional<RuleKey> before; // an edit's stored key; nullopt or `key` when it stays

    bool movesKey() const { return kind == WriteKind::Edit && before && *before != key; }
    RuleCodes codes() const { return { key.item, key.expense, account, counterAccount }; }
};

// Another rule of the item a write concerns (the context's company, the written letter and item),
// stored or to be written before it, as the decision weighs it.
struct ItemRule {
    // nullopt where the writer's statement does not return it: such a rule is never the one the
    // edit moves (the statement has left that out) and counts for the question it was asked for.
    std::optional<int> expense;
    QString expenseType; // "G", "P", anything else neither; empty where not known
};

// Which of the item's other rules a decision needs to see.
enum class ItemQuestion {
    AnyRule, // every one
    GeneralExpense, // those with a general expense
    SameKey, // the one under the written key
};

// The other rules of an item, as each writer fetches them.
class ItemRules {
public:
    virtual ~ItemRules() = default;
    // The other rules of `write`'s item that may answer `question`; more may come (the decision
    // keeps those that do), and the rule an edit moves may come or not. Asked only when the
    // decision needs them, at most twice a write.
    virtual QList<ItemRule> rules(const ProposedWrite &write, ItemQuestion question) = 0;
};

// A fault a stored rule has, as the check names it.
struct StoredFault {
    RuleFault fault;
    QString code; // the check's code (FindingTerms)
    QString message; // the check's words
};

// Who changed a rule, when, and how: "A" an insertion, "M" a modification.
struct AuditStamp {
    QString user;
    QDateTime time;
    QString operation;
};

// The codes a rule is named by; nullopt for an empty code, which is named without a question.
struct NamedCodes {
    std::optional<int> item;
    std::optional<int> expense;
    std::optional<QString> account;
    std::optional<QString> counterAccount;
};

// The names of NamedCodes: nullopt where the code was empty (or, for the item, the item type is
// none of the four), empty text where the master has no such row or no name.
struct RuleNames {
    std::optional<QString> item;
    std::optional<QString> expense;
    std::optional<QString> account;
    std::optional<QString> counterAccount;
};

namespace RuleCore {

AuditStamp insertionStamp(const RuleContext &context);
AuditStamp editStamp(const RuleContext &context);

// Why `code` cannot be stamped on a rule as its user (too long for the audit field, or a
// character 8-bit text cannot carry); nullopt when it can.
std::optional<QString> userCodeRefusal(const QString &code);

// Whether `write` may go, asked in the screen's order; the first refusal when not:
//  1. the masters: expense, account, counter-account (an empty one looked up as the empty code,
//     which refuses it as empty unless the chart answers it), item (for an item type checked
//     against its master);
//  2. an insertion: a general expense beside any other rule of the item, a particular one beside
//     a rule with a general expense;
//  3. an edit that moves the key: a rule under the new key, then the expense rule as for an
//     insertion, the moved rule itself not counted.
// An edit that keeps its key meets the masters only; a deletion is never refused. Raises what
// `masters` and `others` raise.
std::optional<Refusal> decide(const ProposedWrite &write, const RuleContext &context,
    MasterLookup &masters, ItemRules &others);

// The first master the codes are missing from, as decide() asks them; `expense` then holds the
// expense's row when every code exists.
std::optional<Refusal> firstMissingCode(const RuleCodes &codes, const RuleContext &context,
    MasterLookup &masters, ExpenseRow *expense = nullptr);

// A refusal in the words of the tools that write rules without the screen (import, copy,
// restore, the masters' load): the screen's, but an empty counter-account is told as empty.
QString toolsMessage(const Refusal &refusal);

// Whether a refusal for `fault` is about other rules of the item, which its details name.
bool isClash(RuleFault fault);

// Whether `candidate`, a rule of the refused write's item, is one the write clashes with for
// `refusal` (a clash): what the refusal's details name.
bool clashesWith(const Refusal &refusal, const ProposedWrite &write, const RuleContext &context,
    const ItemRule &candidate);

// What the check says of a stored rule: the first code missing from its master (an empty
// counter-account passed over, the item still asked), an empty counter-account, and a general
// expense beside `others` (every other stored rule of its item). In that order; each as the check
// names it.
std::optional<StoredFault> missingCode(
    const RuleCodes &codes, const RuleContext &context, MasterLookup &masters);
std::optional<StoredFault> emptyCounterAccount(
    const RuleCodes &codes, const RuleContext &context, MasterLookup &masters);
std::optional<StoredFault> generalBesideOthers(
    const QString &expenseType, const QList<ItemRule> &others, const RuleContext &context);
// All three.
QList<StoredFault> storedFaults(const RuleCodes &codes, const QList<ItemRule> &others,
    const RuleContext &context, MasterLookup &masters);

// The names of the expense, the account, the counter-account and the item, asked in that order.
RuleNames names(const NamedCodes &codes, const RuleContext &context, MasterLookup &masters);

} // namespace RuleCore
