#pragma once

// What a user's session of the maintenance screen holds, below the screen: a connection to the
// application server and the rule dataset, with the twelve fields of the rule record as the
// screen declares them (labels, widths, key flags). Each session has its own server instance,
// hence its own database connection, as each running screen does.

#include "DataSet.h"
#include "Exceptions.h"
#include "RaisedError.h"
#include "RuleRecord.h"
#include "VNmIcimpDmr.h"

#include <QDateTime>

#include <memory>

namespace Reliability {

inline const QString rulesStatement = QStringLiteral(" SELECT * FROM NM_ICIMP N ");
inline const QString conflictMessage = QStringLiteral(
    "El registro fue modificado o eliminado por otro usuario. Vuelva a leerlo e intente de nuevo.");

inline void addRuleFields(DataSet &dataSet)
{
    const ProviderFlags key = ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::InKey;
    const ProviderFlags plain = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    for (const RuleRecord::ColumnDefinition &column : RuleRecord::columns)
        dataSet.addField({ column.field.toString(), column.type, column.width, FieldKind::Data,
            column.required, column.type == FieldType::String, column.label.toString(),
            column.key ? key : plain });
}

// The key and values of a rule a test types in.
struct TypedRule {
    int company = 1;
    int item = 1;
    int expense = 1;
    QString type = QStringLiteral("C");
    QString account = QStringLiteral("510506");
    QString counterAccount = QStringLiteral("250505");
    QString remark;
};

inline TypedRule typedRule(
    int company, int item, int expense, const QString &type, const QString &remark = {})
{
    TypedRule rule;
    rule.company = company;
    rule.item = item;
    rule.expense = expense;
    rule.type = type;
    rule.remark = remark;
    return rule;
}

class RuleSession {
public:
    // Raises EDatabaseError when the database cannot be opened.
    explicit RuleSession(const ConnectionSettings &settings)
        : m_server(std::make_unique<VNmIcimpDmr>(settings))
    {
        addRuleFields(m_rules);
        m_rules.setProvider(m_server->provider(QStringLiteral("DtsPNmIcimp")));
        m_rules.setCommandText(rulesStatement);
        m_rules.setTableName(QStringLiteral("NM_ICIMP"));
    }

    VNmIcimpDmr &server() { return *m_server; }
    DataSet &rules() { return m_rules; }

    // Starts an insert and types `rule` into it, stamped as the screen stamps a new rule.
    void typeNewRule(const TypedRule &rule, const QString &user = QStringLiteral("PRUEBA"))
    {
        m_rules.insert();
        m_rules.fieldByName(QStringLiteral("cod_empr"))->setAsInteger(rule.company);
        m_rules.fieldByName(QStringLiteral("cod_conc"))->setAsInteger(rule.item);
        m_rules.fieldByName(QStringLiteral("cod_gast"))->setAsInteger(rule.expense);
        m_rules.fieldByName(QStringLiteral("tip_conc"))->setAsString(rule.type);
        m_rules.fieldByName(QStringLiteral("cod_cuen"))->setAsString(rule.account);
        m_rules.fieldByName(QStringLiteral("cod_ctrp"))->setAsString(rule.counterAccount);
        m_rules.fieldByName(QStringLiteral("obs_erva"))->setAsString(rule.remark);
        m_rules.fieldByName(QStringLiteral("act_usua"))->setAsString(user);
        m_rules.fieldByName(QStringLiteral("act_hora"))
            ->setAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        m_rules.fieldByName(QStringLiteral("act_esta"))->setAsString(QStringLiteral("A"));
    }

    // Positions the dataset on the rule with this key; false when it holds none.
    bool locateRule(int company, int item, int expense, const QString &type)
    {
        return m_rules.locate(QStringLiteral("cod_empr;cod_conc;cod_gast;tip_conc"),
            QVariantList { company, item, expense, type });
    }

    // Every row of `table` in key order, read through the lookup provider: what is in the
    // database now, as another user would read it.
    QList<QVariantList> rowsOf(const QString &table, const QString &order)
    {
        return m_server->provider(QStringLiteral("DtsPTemporal"))
            ->execute(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order), {})
            .rowLists();
    }
    QList<QVariantList> rulesOf(int company)
    {
        return m_server->provider(QStringLiteral("DtsPTemporal"))
            ->execute(
                QStringLiteral(
                    "SELECT * FROM NM_ICIMP WHERE COD_EMPR = :C ORDER BY COD_CONC, COD_GAST, TIP_CONC"),
                { { QStringLiteral("C"), FieldType::SmallInt, company } })
            .rowLists();
    }
    QList<QVariantList> allRules()
    {
        return rowsOf(
            QStringLiteral("NM_ICIMP"), QStringLiteral("COD_EMPR, COD_CONC, COD_GAST, TIP_CONC"));
    }

private:
    std::unique_ptr<VNmIcimpDmr> m_server;
    DataSet m_rules;
};

using VardelTest::errorOf;

} // namespace Reliability
