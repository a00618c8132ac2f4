#pragma once

#include "RuleRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// The columns of a file of rules, as an export writes them and an import reads them: the rule
// record's, with the masters' names beside the codes.
namespace RuleColumns {

constexpr QStringView fileColumnOf(RuleRecord::Column column)
{
    return RuleRecord::of(column).fileColumn;
}

inline constexpr QStringView itemType = fileColumnOf(RuleRecord::Column::ItemType);
inline constexpr QStringView item = fileColumnOf(RuleRecord::Column::Item);
inline constexpr QStringView itemName = u"nombre_concepto";
inline constexpr QStringView expense = fileColumnOf(RuleRecord::Column::Expense);
inline constexpr QStringView expenseName = u"nombre_gasto";
inline constexpr QStringView account = fileColumnOf(RuleRecord::Column::Account);
inline constexpr QStringView accountName = u"nombre_cuenta";
inline constexpr QStringView counterAccount = fileColumnOf(RuleRecord::Column::CounterAccount);
inline constexpr QStringView counterAccountName = u"nombre_contrapartida";
inline constexpr QStringView beneficiary = fileColumnOf(RuleRecord::Column::Beneficiary);
inline constexpr QStringView remarks = fileColumnOf(RuleRecord::Column::Remarks);
inline constexpr QStringView user = fileColumnOf(RuleRecord::Column::User);
inline constexpr QStringView time = fileColumnOf(RuleRecord::Column::Time);
inline constexpr QStringView operation = fileColumnOf(RuleRecord::Column::Operation);

// Every column, in the order an export writes them.
inline constexpr std::array<QStringView, 14> all { itemType, item, itemName, expense, expenseName,
    account, accountName, counterAccount, counterAccountName, beneficiary, remarks, user, time,
    operation };
// The record's columns a file carries, in the order it lists them (the names aside): what an export
// reads of each stored rule, and an import of the rules it compares the lines with.
inline constexpr std::array<RuleRecord::Column, 10> recordColumns { RuleRecord::Column::ItemType,
    RuleRecord::Column::Item, RuleRecord::Column::Expense, RuleRecord::Column::Account,
    RuleRecord::Column::CounterAccount, RuleRecord::Column::Beneficiary,
    RuleRecord::Column::Remarks, RuleRecord::Column::User, RuleRecord::Column::Time,
    RuleRecord::Column::Operation };
// Their names in the table, for a statement's column list.
inline QString recordColumnList()
{
    QStringList names;
    for (RuleRecord::Column column : recordColumns)
        names << RuleRecord::of(column).name.toString();
    return names.join(QStringLiteral(", "));
}
// The columns an import cannot do without.
inline constexpr std::array<QStringView, 5> required { itemType, item, expense, account,
    counterAccount };

// The widths of the rule's text fields, in characters of 8-bit text.
inline constexpr int accountWidth = RuleRecord::width(RuleRecord::Column::Account);
inline constexpr int remarksWidth = RuleRecord::width(RuleRecord::Column::Remarks);
// The widest cell a file of rules holds: the names an export writes beside the codes, the chart
// of accounts' being the longest. A longer cell fills no column and refuses the file as it is
// read.
inline constexpr int widestCell = 60;

} // namespace RuleColumns

// A rule as it comes in, every cell the text as read, trimmed. An optional column the file does
// not have is nullopt: an import then leaves that field of a stored rule as it is. The audit
// columns are never read: an import stamps its own user and time.
struct IncomingRule {
    int line = 0; // the file's line (the header being line 1), or the rule's place in a copy
    QString itemType;
    QString item;
    QString expense;
    QString account;
    QString counterAccount;
    std::optional<QString> beneficiary;
    std::optional<QString> remarks;
    // The names beside the codes: information, compared with the masters' names.
    QString itemName;
    QString expenseName;
    QString accountName;
    QString counterAccountName;
    // A reason to refuse the line found before it is checked (a copy's code without a
    // translation); null for none.
    QString refusal;
};

// Where each column of a file's header stands.
class ImportColumns {
public:
    // Reads `header` (names in any order, matched trimmed and case-insensitively). False, with
    // `error` the Spanish reason, for an unknown or repeated column or a missing required one.
    bool read(const QStringList &header, QString &error);

    // The rule of a body line: `cells` in the header's order (missing ones read as empty).
    IncomingRule rule(int line, const QStringList &cells) const;

private:
    // The position of each column of RuleColumns::all in the file; -1 where it has none.
    std::array<int, RuleColumns::all.size()> m_positions {};
};
