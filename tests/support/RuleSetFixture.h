#pragma once

// A small rule set of one company with nothing wrong with it, for the tests of the checks that
// run over whole rule sets: each test adds the one fault it is about.

#include "Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace RuleSetTest {

// Fails the current test when the statement does not run.
inline void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        QFAIL(qPrintable(statement + QStringLiteral(": ") + query.lastError().text()));
}

// Where the history says the writes of `company`'s rules came from, each origin once, in order.
inline QStringList historyOrigins(Database &database, int company)
{
    QSqlQuery query(database.connection());
    QStringList origins;
    if (!query.exec(QStringLiteral("SELECT ORI_HIST FROM NM_ICIMP_HIST WHERE COD_EMPR = %1 ORDER "
                                   "BY SEC_HIST")
                        .arg(company)))
        return { query.lastError().text() };
    while (query.next())
        if (const QString origin = query.value(0).toString();
            origins.isEmpty() || origins.constLast() != origin)
            origins << origin;
    return origins;
}

// A rule of the company as another program would store it; a null `counterAccount` stores none.
inline QString ruleInsert(int company, int item, int expense, const char *letter,
    const char *account, const char *counterAccount)
{
    const QString counter = counterAccount
        ? QStringLiteral("'%1'").arg(QLatin1String(counterAccount))
        : QStringLiteral("NULL");
    return QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, "
                          "TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, %2, '%3', %4, %5, "
                          "'%6', 'PRUEBA', '2024-03-01 10:15:00.000', 'A')")
        .arg(QString::number(company), QString::number(item), QLatin1String(account), counter,
            QString::number(expense), QLatin1String(letter));
}

// The companies 1 and 2, and the masters of a company whose rules leave nothing to say:
//   concepts       1 SUELDO BÁSICO (general expense 1), 2 HORAS EXTRA (particular 10 and 20)
//   beneficiaries  7 SENA (A), 8 CESANTÍAS (P), 9 FONDO DE EMPLEADOS (O), each general
//   expenses       1 ADMINISTRACIÓN "G"; 10 VENTAS and 20 PRODUCCIÓN "P"
//   accounts       51 (the group of 510506), 510506, 250505
// and company 2, whose only concept has no rule: nothing of it belongs to company 1's check.
inline void seedCleanMasters(Database &database)
{
    const QStringList statements = {
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, "
                       "'EMPRESA DE PRUEBA S.A.S.', 900100200, 'PRUEBA')"),
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (2, "
                       "'SEGUNDA EMPRESA DE PRUEBA S.A.S.', 900100201, 'SEGUNDA')"),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 1, 'SUELDO BÁSICO', 'D')"),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 2, 'HORAS EXTRA', 'D')"),
        QStringLiteral("INSERT INTO NM_CONCE VALUES (2, 5, 'PRIMA', 'D')"),
        QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 7, 'SENA', 'A', 800)"),
        QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 8, 'CESANTÍAS', 'P', 801)"),
        QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 9, 'FONDO DE EMPLEADOS', 'O', 802)"),
        QStringLiteral("INSERT INTO NM_GACON VALUES (1, 1, 'ADMINISTRACIÓN', 'G')"),
        QStringLiteral("INSERT INTO NM_GACON VALUES (1, 10, 'VENTAS', 'P')"),
        QStringLiteral("INSERT INTO NM_GACON VALUES (1, 20, 'PRODUCCIÓN', 'P')"),
        QStringLiteral("INSERT INTO NM_GACON VALUES (2, 10, 'VENTAS', 'P')"),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '51', 'GASTOS OPERACIONALES')"),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '510506', 'SUELDOS')"),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '250505', 'SALARIOS POR PAGAR')"),
    };
    for (const QString &statement : statements)
        run(database, statement);
}

// Those masters with a rule for each of company 1's items.
inline void seedCleanSet(Database &database)
{
    seedCleanMasters(database);
    const QStringList statements = {
        ruleInsert(1, 1, 1, "C", "510506", "250505"),
        ruleInsert(1, 2, 10, "C", "510506", "250505"),
        ruleInsert(1, 2, 20, "C", "510506", "250505"),
        ruleInsert(1, 7, 1, "A", "510506", "250505"),
        ruleInsert(1, 8, 1, "P", "510506", "250505"),
        ruleInsert(1, 9, 1, "O", "510506", "250505"),
    };
    for (const QString &statement : statements)
        run(database, statement);
}

} // namespace RuleSetTest
