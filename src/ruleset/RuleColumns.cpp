/*
 * Maps the header of a rules file to column positions, then uses them to turn each body line into
 * an IncomingRule. read() has to succeed before rule() is called: the positions start as 0, so
 * without it every field would come from the first cell.
 */
#include "RuleColumns.h"

#include "ImportTerms.h"

#include <algorithm>

namespace {

// Gives the size of `all` when the name is unknown, which callers must test before using it as an
// index.
qsizetype indexOf(QStringView column)
{
    return std::find(RuleColumns::all.begin(), RuleColumns::all.end(), column)
        - RuleColumns::all.begin();
}

QString quotedList(auto columns)
{
    QStringList names;
    for (QStringView column : columns)
        names << QStringLiteral("'%1'").arg(column);
    return names.join(QStringLiteral(", "));
}

} // namespace

bool ImportColumns::read(const QStringList &header, QString &error)
{
    // Position 0 is a real column, so absence needs -1. Refilling also lets the same object read
    // another header.
    m_positions.fill(-1);
    for (qsizetype i = 0; i < header.size(); ++i) {
        // Only the comparison uses lower case: " Cuenta " matches index 5, while an error quotes
        // "Cuenta" as the file has it. A blank header cell matches nothing and is refused as
        // unknown.
        const QString name = header.at(i).trimmed().toLower();
        const qsizetype column = indexOf(name);
        if (column == qsizetype(RuleColumns::all.size())) {
            error
                = ImportTerms::unknownColumn(header.at(i).trimmed(), quotedList(RuleColumns::all));
            return false;
        }
        if (m_positions[column] >= 0) {
            error = ImportTerms::repeatedColumn(header.at(i).trimmed());
            return false;
        }
        m_positions[column] = int(i);
    }
    // All missing columns are gathered first, so one message names them together.
    QList<QStringView> missing;
    for (QStringView column : RuleColumns::required)
        if (m_positions[indexOf(column)] < 0)
            missing << column;
    if (!missing.isEmpty()) {
        error = ImportTerms::missingColumns(quotedList(missing));
        return false;
    }
    return true;
}

IncomingRule ImportColumns::rule(int line, const QStringList &cells) const
{
    // Keeps two cases apart: a column absent from the header gives nullopt, while a line too short
    // to reach the column gives an empty text.
    const auto cell = [&](QStringView column) -> std::optional<QString> {
        const int position = m_positions[indexOf(column)];
        if (position < 0)
            return std::nullopt;
        return cells.value(position).trimmed();
    };
    const auto text = [&](QStringView column) { return cell(column).value_or(QString()); };
    IncomingRule rule;
    rule.line = line;
    rule.itemType = text(RuleColumns::itemType);
    rule.item = text(RuleColumns::item);
    rule.expense = text(RuleColumns::expense);
    rule.account = text(RuleColumns::account);
    rule.counterAccount = text(RuleColumns::counterAccount);
    rule.beneficiary = cell(RuleColumns::beneficiary);
    rule.remarks = cell(RuleColumns::remarks);
    rule.itemName = text(RuleColumns::itemName);
    rule.expenseName = text(RuleColumns::expenseName);
    rule.accountName = text(RuleColumns::accountName);
    rule.counterAccountName = text(RuleColumns::counterAccountName);
    return rule;
}
