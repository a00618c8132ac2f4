#pragma once

// The record-rules data module tied to an application server on a test database, as the
// maintenance form ties it, with a general-purpose dataset of its own. The server is wrapped so
// that a test can count and read every request the rules send, provider by provider.

#include "AppServer.h"
#include "CountingProvider.h"
#include "DNmIcimp.h"
#include "Exceptions.h"
#include "Field.h"
#include "RaisedError.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <unordered_map>

namespace RulesTest {

using Request = ProviderRequest;

// Every request the counting server received, in order.
inline QList<Request> &requestLog()
{
    static QList<Request> log;
    return log;
}

inline int requestsTo(const QString &provider)
{
    int count = 0;
    for (const Request &request : requestLog())
        count += request.provider == provider ? 1 : 0;
    return count;
}

class CountingServer : public AppServer {
public:
    CountingServer()
        : m_server(ConnectionSettings::fromLoginGlobals())
    { }

    DataProvider *provider(const QString &name) override
    {
        DataProvider *inner = m_server.provider(name);
        const QString key = name.toUpper();
        auto found = m_providers.find(key);
        if (found == m_providers.end())
            found = m_providers
                        .emplace(key, std::make_unique<CountingProvider>(inner, key, &requestLog()))
                        .first;
        return found->second.get();
    }

    QStringList providerNames() const override { return m_server.providerNames(); }
    VNmIcimpDmr &server() { return m_server; }

private:
    VNmIcimpDmr m_server;
    std::unordered_map<QString, std::unique_ptr<CountingProvider>> m_providers;
};

inline const QString countingClassId = QStringLiteral("{6A1F0C7E-3B52-4D8E-9E21-7C5B0A9D4F13}");
inline const QString countingProgramId = QStringLiteral("VNmIcimp.CountingServer");

inline void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + QStringLiteral(": ") + query.lastError().text());
}

// Masters of companies 1 and 2, small enough to read at a glance:
//   concepts (company 1)      1 SUELDO BÁSICO, 8 COMISIONES, 0 and -1 (never found)
//   beneficiaries (company 1) 7 SENA (A), 8 CESANTÍAS (P), 9 FONDO DE EMPLEADOS (O), 0 (A)
//   expenses (company 1)      1 general "G"; 10 and 20 particular "P"; 30 of an unknown type "X"; 0
//   accounts (company 1)      510506, 250505
//   company 2                 only the account 510506 (another name) and the expense 10
inline void seedMasters(Database &database)
{
    run(database,
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, "
                       "'ANDINAS', 900123456, 'ANDES')"));
    run(database,
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (2, "
                       "'CEDROS', 800456789, 'CEDROS')"));
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 1, 'SUELDO BÁSICO', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 8, 'COMISIONES', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 0, 'CONCEPTO CERO', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, -1, 'CONCEPTO NEGATIVO', 'D')"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 7, 'SENA', 'A', NULL)"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 8, 'CESANTÍAS', 'P', NULL)"));
    run(database,
        QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 9, 'FONDO DE EMPLEADOS', 'O', NULL)"));
    run(database,
        QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 0, 'BENEFICIARIO CERO', 'A', NULL)"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 1, 'GASTOS GENERALES', 'G')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 10, 'ADMINISTRACIÓN', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 20, 'VENTAS', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 30, 'SIN CLASE', 'X')"));
    run(database, QStringLiteral("INSERT INTO NM_GACON VALUES (1, 0, 'GASTO CERO', 'P')"));
    run(database, QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '510506', 'SUELDOS')"));
    run(database,
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '250505', 'SALARIOS POR PAGAR')"));
    run(database, QStringLiteral("INSERT INTO NM_CTACO VALUES (2, '510506', 'SUELDOS CEDROS')"));
    run(database,
        QStringLiteral("INSERT INTO NM_GACON VALUES (2, 10, 'ADMINISTRACIÓN CEDROS', 'P')"));
}

// A stored rule of company 1; an empty counter-account is stored as null.
inline void storeRule(Database &database, int item, int expense, const QString &letter,
    const QString &account = QStringLiteral("510506"),
    const QString &counterAccount = QStringLiteral("250505"))
{
    const QString counter
        = counterAccount.isEmpty() ? QStringLiteral("NULL") : u'\'' + counterAccount + u'\'';
    run(database,
        QStringLiteral(
            "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
            "OBS_ERVA, "
            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, '%2', %3, %4, '%5', 'GUARDADA', 'ANTES', "
            "'2024-02-01 08:00:00.000', 'A')")
            .arg(item)
            .arg(account, counter)
            .arg(expense)
            .arg(letter));
}

// What a user types into a rule; an empty text leaves the field as it is, "-" clears it.
struct Typed {
    QString item;
    QString expense;
    QString account;
    QString counterAccount;
    QString remark;
};

inline void setTyped(Field *field, const QString &text)
{
    if (text == u"-")
        field->clear();
    else if (!text.isEmpty())
        field->setAsString(text);
}

using VardelTest::errorOf;

struct Session {
    // Company 1, user "PRUEBA", letter `letter`.
    explicit Session(
        const VardelTest::TestDatabase &database, const QString &letter = QStringLiteral("C"))
    {
        database.applyToLoginGlobals();
        ServerRegistry::registerClass(
            countingClassId, countingProgramId, [] { return std::make_unique<CountingServer>(); });
        HostApplication::instance()->setTag(1);
        gStCodiUsua = QStringLiteral("PRUEBA");
        gStTipoConc = letter;
        connection.setServerGUID(countingClassId);
        connection.setServerName(countingProgramId);
        rules.setRemoteServer(&connection);
        general.setRemoteServer(&connection);
        general.setProviderName(QStringLiteral("DtsPGeneral"));
        rules.setGeneralDataSet(&general);
        rules.QryNmIcimp->open();
        requestLog().clear();
    }
    ~Session()
    {
        rules.setRemoteServer(nullptr);
        general.setRemoteServer(nullptr);
        gStTipoConc.clear();
        HostApplication::instance()->setTag(0);
        requestLog().clear();
    }

    Field *field(const char *name) const
    {
        return rules.QryNmIcimp->fieldByName(QString::fromLatin1(name));
    }

    void type(const Typed &typed)
    {
        setTyped(field("cod_conc"), typed.item);
        setTyped(field("cod_gast"), typed.expense);
        setTyped(field("cod_cuen"), typed.account);
        setTyped(field("cod_ctrp"), typed.counterAccount);
        setTyped(field("obs_erva"), typed.remark);
    }

    // Starts a new rule and types it in.
    void typeNew(const Typed &typed)
    {
        rules.QryNmIcimp->append();
        type(typed);
    }

    // Puts the stored rule with this key into edit mode and types `typed` over it.
    void typeOver(int item, int expense, const QString &letter, const Typed &typed)
    {
        if (!rules.QryNmIcimp->locate(QStringLiteral("cod_empr;cod_conc;cod_gast;tip_conc"),
                QVariantList { 1, item, expense, letter }))
            throw Exception(
                QStringLiteral("no stored rule %1/%2/%3").arg(item).arg(expense).arg(letter));
        rules.QryNmIcimp->edit();
        type(typed);
    }

    SDCOMConnection connection;
    TDtmNmIcimp rules;
    SClientDataSet general;
};

} // namespace RulesTest
