#pragma once

#include "ItemType.h"
#include "RuleMessages.h"

#include <QList>
#include <QString>
#include <QVariant>

// The rules a refused rule clashes with, as the refusal's details name them: read by the screen
// after its checks refuse and by the server after its rollback, with the same statement; which of
// them clash is the rule core's to say.

// A stored rule of the refused rule's company, item and letter.
struct ClashingRule {
    int expense = 0;
    QString expenseName; // empty when the master has none
    QString expenseType; // "G" general, "P" particular, anything else neither
    QString account;
    QString counterAccount; // empty for none
    QString itemName; // empty when the master has none
};

namespace ClashingRules {

// The rules of company P_COD_EMPR, item P_COD_CONC and letter P_TIP_CONC, in expense order,
// with the columns fromRow() reads.
inline QString statement()
{
    return QStringLiteral(
        "SELECT A.COD_GAST, G.NOM_GAST, G.TIP_GAST, A.COD_CUEN, A.COD_CTRP, C.NOM_CONC, "
        "B.NOM_PROV FROM NM_ICIMP A "
        "LEFT JOIN NM_GACON G ON G.COD_EMPR = A.COD_EMPR AND G.COD_GAST = A.COD_GAST "
        "LEFT JOIN NM_CONCE C ON C.COD_EMPR = A.COD_EMPR AND C.COD_CONC = A.COD_CONC "
        "LEFT JOIN NM_BEPRO B ON B.COD_EMPR = A.COD_EMPR AND B.COD_PROV = A.COD_CONC "
        "AND B.IND_PROV = A.TIP_CONC "
        "WHERE A.COD_EMPR = :P_COD_EMPR AND A.COD_CONC = :P_COD_CONC AND A.TIP_CONC = :P_TIP_CONC "
        "ORDER BY A.COD_GAST");
}

// A row of statement(); a concept is named from the concepts, any other item from the
// beneficiaries of its letter.
inline ClashingRule fromRow(const QVariantList &row, const QString &letter)
{
    const ItemType *type = ItemTypes::find(letter);
    const bool namedInConcepts = type && type->master == ItemMaster::Concepts;
    auto text = [&row](int column) { return row.value(column).toString().trimmed(); };
    return ClashingRule { row.value(0).toInt(), text(1), text(2), text(3), text(4),
        text(namedInConcepts ? 5 : 6) };
}

// The details of a refusal of a rule of item `item` and letter `letter`: one line per clashing
// rule, with the item, the expense, the account and the counter-account; empty for none.
inline QString details(const QString &letter, int item, const QList<ClashingRule> &rules)
{
    if (rules.isEmpty())
        return {};
    const ItemType *type = ItemTypes::find(letter);
    const QString ofItem = (type ? *type : ItemTypes::all.back()).ofItem.toString();
    auto named = [](const QString &code, const QString &name) {
        return name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(code, name);
    };
    QStringList lines { rules.size() == 1 ? QStringLiteral("Regla con la que choca:")
                                          : QStringLiteral("Reglas con las que choca:") };
    for (const ClashingRule &rule : rules)
        lines << QStringLiteral("- Regla %1 %2 con el gasto %3: cuenta contable %4, %5.")
                     .arg(ofItem, named(QString::number(item), rule.itemName),
                         named(QString::number(rule.expense), rule.expenseName), rule.account,
                         RuleMessages::counterAccountPhrase(rule.counterAccount));
    return lines.join(u'\n');
}

} // namespace ClashingRules
