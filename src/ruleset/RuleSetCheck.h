#pragma once

#include "FindingTerms.h"
#include "ItemType.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DataProvider;

// One thing the check found. A value the finding does not concern, or that the rule does not
// hold, is absent: nullopt for a code, a null text otherwise. A name is absent, too, where the
// master has no row for the code.
struct Finding {
    Severity severity = Severity::Error;
    QString code; // one of FindingTerms' codes
    QString itemType; // the item type's letter
    std::optional<int> itemCode;
    QString itemName;
    std::optional<int> expenseCode;
    QString expenseName;
    QString account;
    QString counterAccount;
    QString message;
};

// The check of the stored rules of one company: broken rules, doubtful ones, and payroll items
// the rules leave without an entry. It costs a fixed number of statements whatever the number of
// rules (a few per item type, and one per master for the names), and holds only the rows that
// are findings: never a row per item and expense of the company.
class RuleSetCheck {
public:
    // How many particular expenses without rule a check names one by one at most: those of the
    // items in the order of the findings, as long as all of an item's fit; each later item is
    // one finding, without expense, that counts them.
    static constexpr int namedExpenseGaps = 1000;

    // `provider` runs any statement with bound parameters (the server's general-purpose
    // provider); not owned. The check raises what the provider raises.
    explicit RuleSetCheck(DataProvider *provider);

    // The findings of `company` about the item types `only` names, or every type when null;
    // errors first, then warnings, then coverage, each by item type (in the order of the tabs),
    // item and expense.
    QList<Finding> run(int company, const ItemType *only = nullptr);

    // Told after each statement how many of `total` have run; false stops the check.
    using Progress = std::function<bool(int done, int total)>;
    // As run, told of its progress; nothing when `progress` stopped it, so that no caller
    // takes the findings of a part of the rules for those of all.
    std::optional<QList<Finding>> run(int company, const ItemType *only, const Progress &progress);

    // Reads the rules from `table` (a table with NM_ICIMP's columns the provider's statements
    // reach, such as the rules as of an instant) instead of the stored ones; the masters stay the
    // stored ones. A name of ours, never outside input.
    void setRuleTable(const QString &table) { m_ruleTable = table; }

private:
    DataProvider *m_provider;
    QString m_ruleTable;
};

namespace RuleSetFindings {

// How many of `findings` are of `severity`.
int count(const QList<Finding> &findings, Severity severity);

} // namespace RuleSetFindings
