// The rules of a company as of an instant, put together from the sealed history, beside the
// floor: one statement over the history that answers the same (each rule's last value of each
// field up to the instant, by a window over the history's rows), stepped through the sqlite3 C
// API. 100,000 rules written with their history, a tenth of them edited and a hundredth deleted
// before the instant, and more edits after it, which neither may count. The verification of the
// seal chain up to the instant, which the commands add, is timed on its own.

#include "Database.h"
#include "HistoryChain.h"
#include "RatioReporter.h"
#include "RuleSetAsOf.h"
#include "SqlProvider.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int concepts = 1000;
constexpr int expenses = 100;
constexpr int ruleCount = concepts * expenses;

QString databaseFile;
QDateTime instant;

void exec(sqlite3 *db, const char *statement)
{
    char *error = nullptr;
    if (sqlite3_exec(db, statement, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", statement, error);
        std::exit(1);
    }
}

void createDatabase()
{
    // The module's schema, then the rows written straight through SQLite: its triggers write
    // the history.
    Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    sqlite3 *db = nullptr;
    sqlite3_open(databaseFile.toUtf8().constData(), &db);
    exec(db, "BEGIN");
    exec(db,
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, 'EMPRESA', "
        "900100200, 'EMP')");
    for (int account = 0; account < 100; ++account)
        exec(db,
            QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '%1', 'CUENTA %1')")
                .arg(510500 + account)
                .toUtf8()
                .constData());
    for (int expense = 1; expense <= expenses; ++expense)
        exec(db,
            QStringLiteral("INSERT INTO NM_GACON VALUES (1, %1, 'CENTRO %1', 'P')")
                .arg(expense)
                .toUtf8()
                .constData());
    for (int item = 1; item <= concepts; ++item)
        exec(db,
            QStringLiteral("INSERT INTO NM_CONCE VALUES (1, %1, 'CONCEPTO %1', 'D')")
                .arg(item)
                .toUtf8()
                .constData());
    sqlite3_stmt *rule = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
        "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, '510599', ?, 'C', 'BENCH', "
        "'2024-01-01 00:00:00.000', 'A')",
        -1, &rule, nullptr);
    for (int n = 0; n < ruleCount; ++n) {
        const QByteArray account = QByteArray::number(510500 + n % 90);
        sqlite3_bind_int(rule, 1, 1 + n / expenses);
        sqlite3_bind_text(rule, 2, account.constData(), int(account.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(rule, 3, 1 + n % expenses);
        sqlite3_step(rule);
        sqlite3_reset(rule);
    }
    sqlite3_finalize(rule);
    exec(db, "COMMIT");
    exec(db, "UPDATE NM_ICIMP SET COD_CUEN = '510595' WHERE COD_CONC % 10 = 0");
    exec(db, "DELETE FROM NM_ICIMP WHERE COD_CONC % 100 = 1");
    sqlite3_close(db);
    // Sealed as the server seals what others wrote.
    const std::unique_ptr<Database> database
        = Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    HistoryChain::verify(*database);
    QThread::msleep(20);
    instant = QDateTime::currentDateTime();
    QThread::msleep(20);
    sqlite3_open(databaseFile.toUtf8().constData(), &db);
    exec(db, "UPDATE NM_ICIMP SET COD_CUEN = '510596' WHERE COD_CONC % 10 = 5");
    sqlite3_close(db);
}

// Each rule's last value of each field up to the instant; a deleted rule's fields end with its
// deletion. No rule of the data changes its key, which the statement would not follow.
constexpr const char *floorStatement
    = "SELECT TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_NUEV FROM (SELECT TIP_CONC, COD_CONC, "
      "COD_GAST, CAM_HIST, VAL_NUEV, OPE_HIST, ROW_NUMBER() OVER (PARTITION BY TIP_CONC, COD_CONC, "
      "COD_GAST, CAM_HIST ORDER BY SEC_HIST DESC) AS N FROM NM_ICIMP_HIST WHERE COD_EMPR = 1 AND "
      "FEC_HIST <= ?) WHERE N = 1 AND OPE_HIST <> 'E'";

void oneStatement(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, floorStatement, -1, &statement, nullptr);
    const QByteArray bound = instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    qint64 fields = 0;
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        fields = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 4));
            ++fields;
        }
        sqlite3_reset(statement);
    }
    state.counters["fields"] = double(fields);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

qint64 fieldsOf(const RulesAsOf &rules)
{
    qint64 fields = 0;
    for (const AsOfRule &rule : rules.rules)
        for (const QString &field : rule.fields)
            fields += !field.isNull();
    return fields;
}

void ruleSetAsOf(benchmark::State &state)
{
    const std::unique_ptr<Database> database
        = Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    SqlProvider provider(*database, QStringLiteral("DtsPGeneral"), {}, {});
    qint64 rules = 0;
    qint64 fields = 0;
    for (auto _ : state) {
        QString error;
        const std::optional<RulesAsOf> found = RuleSetAsOf(&provider).read(1, instant, {}, error);
        if (!found) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        rules = found->rules.size();
        fields = fieldsOf(*found);
    }
    state.counters["rules"] = double(rules);
    state.counters["fields"] = double(fields);
}

void chainUpToTheInstant(benchmark::State &state)
{
    const std::unique_ptr<Database> database
        = Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    SqlProvider provider(*database, QStringLiteral("DtsPGeneral"), {}, {});
    QString error;
    const qint64 upTo = RuleSetAsOf(&provider).read(1, instant, {}, error)->lastSequence;
    for (auto _ : state) {
        const ChainCheck check = HistoryChain::verify(*database, upTo);
        if (check.breaks) {
            state.SkipWithError(qPrintable(check.breaks->message));
            return;
        }
        benchmark::DoNotOptimize(check.rows);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    databaseFile = folder.filePath(QStringLiteral("historia.sqlite"));
    createDatabase();

    benchmark::RegisterBenchmark("RulesAsOf/sqlite3_one_statement", oneStatement)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RulesAsOf/ruleSetAsOf", ruleSetAsOf)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RulesAsOf/chain_up_to_the_instant", chainUpToTheInstant)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio(
        "rules as of an instant", "RulesAsOf/ruleSetAsOf", "RulesAsOf/sqlite3_one_statement", 2);
    return 0;
}
