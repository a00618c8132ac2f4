#pragma once

// A known history of company 1's rules, stored as rows of the history table as the database's
// triggers write them, for the tests of what reads it: the listing, the command and the screen.
// Some of it (a rule moved to another key, then its old key taken by a new rule) takes many
// writes to make for real; the tests of real writes are beside these.

#include "Database.h"
#include "RuleSetFixture.h"

#include <QStringList>

namespace HistoryTest {

// A row of the history; a null value is stored as NULL, a null role as none recorded.
inline QString row(int sequence, const char *time, const char *user, const char *operation,
    const char *letter, int item, int expense, const char *field, const char *oldValue,
    const char *newValue, const char *role = nullptr)
{
    auto text = [](const char *value) {
        return value ? QStringLiteral("'%1'").arg(QLatin1String(value)) : QStringLiteral("NULL");
    };
    return QStringLiteral("INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, ROL_HIST, "
                          "OPE_HIST, COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_ANTE, "
                          "VAL_NUEV) VALUES (%1, '%2', '%3', %4, '%5', 1, '%6', %7, %8, '%9', %10, "
                          "%11)")
        .arg(QString::number(sequence), QLatin1String(time), QLatin1String(user), text(role),
            QLatin1String(operation), QLatin1String(letter), QString::number(item),
            QString::number(expense), QLatin1String(field), text(oldValue), text(newValue));
}

// The writes, oldest first, numbered above what the database's own writes of a test reach; the
// first three from before the history recorded roles, the others by the roles nomina_ana and
// nomina_luis:
//   1001-1002  ANA  creates C 2/10 with account 510506, counter-account 250505 (1 March)
//   1003       ANA  creates A 7/1 with account 510506 (1 March)
//   1004       LUIS changes C 2/10's account to 51 (5 March)
//   1005       ANA  moves C 2/10 to expense 20 (10 March)
//   1006       LUIS gives C 2/20 a remark (12 March)
//   1007-1008  ANA  deletes A 7/1 (15 March)
//   1009       ANA  creates a new C 2/10 with account 250505 (20 March)
inline QStringList knownWrites()
{
    const char *ana = "nomina_ana";
    const char *luis = "nomina_luis";
    return {
        row(1001, "2024-03-01 10:00:00.000", "ANA", "A", "C", 2, 10, "COD_CUEN", nullptr, "510506"),
        row(1002, "2024-03-01 10:00:00.000", "ANA", "A", "C", 2, 10, "COD_CTRP", nullptr, "250505"),
        row(1003, "2024-03-01 11:00:00.000", "ANA", "A", "A", 7, 1, "COD_CUEN", nullptr, "510506"),
        row(1004, "2024-03-05 09:00:00.000", "LUIS", "M", "C", 2, 10, "COD_CUEN", "510506", "51",
            luis),
        row(1005, "2024-03-10 09:00:00.000", "ANA", "M", "C", 2, 20, "COD_GAST", "10", "20", ana),
        row(1006, "2024-03-12 09:00:00.000", "LUIS", "M", "C", 2, 20, "OBS_ERVA", nullptr, "AJUSTE",
            luis),
        row(1007, "2024-03-15 09:00:00.000", "ANA", "E", "A", 7, 1, "COD_CUEN", "510506", nullptr,
            ana),
        row(1008, "2024-03-15 09:00:00.000", "ANA", "E", "A", 7, 1, "COD_GAST", "1", nullptr, ana),
        row(1009, "2024-03-20 09:00:00.000", "ANA", "A", "C", 2, 10, "COD_CUEN", nullptr, "250505",
            ana),
    };
}

inline void seedKnownWrites(Database &database)
{
    for (const QString &statement : knownWrites())
        RuleSetTest::run(database, statement);
}

} // namespace HistoryTest
