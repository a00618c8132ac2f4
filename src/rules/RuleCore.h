#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The record rules as functions of what they are told, free of screens and globals: who
// checks, stamps or names a rule says for which company, item type and user, and answers the
// masters' questions through a MasterLookup.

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

enum class RuleField { Item, Expense, Account, CounterAccount };

struct Refusal {
    RuleField field; // the field the user corrects
    QString message;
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

// The first master the rule's codes are missing from, asked in this order: expense, account,
// counter-account, item (the item only for an item type checked against its master). nullopt
// when every code exists; `expense` then holds the expense's row.
std::optional<Refusal> firstMissingCode(const RuleCodes &codes, const RuleContext &context,
    MasterLookup &masters, ExpenseRow *expense = nullptr);

// The names of the expense, the account, the counter-account and the item, asked in that order.
RuleNames names(const NamedCodes &codes, const RuleContext &context, MasterLookup &masters);

} // namespace RuleCore
