// Importing a file's worth of rules into an empty company, checks included, beside the floor of
// inserting the same rows with one prepared statement in one transaction through the sqlite3 C
// API:
//
//   ruleImport        the import's check (the target's stored rules and its four masters, one
//                     statement each; every line through the rule core, the repeated keys and
//                     the general/particular expense rule) and its apply (one transaction of
//                     inserts through the server's provider, the database's expense guards
//                     firing on each)
//   sqlite3_insert    one prepared INSERT of the same 10,000 rows in one transaction (the guards
//                     fire on these too)
//
// The rules are read from memory: the file's parsing is not part of either figure. Before each
// iteration, untimed, the company's rules are deleted again; before the import's, through the
// server, whose commit seals the history rows written since the last seal, so that the import
// seals its own rows only, as it would in use.

#include "Database.h"
#include "RatioReporter.h"
#include "RuleImport.h"
#include "VNmIcimpDmr.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int items = 1000;
constexpr int expenses = 10; // particular ones: each item gets a rule for every one
constexpr int accounts = 100;
constexpr int ruleCount = items * expenses;

QString databaseFile;

void check(int result, int expected, const char *what, sqlite3 *db)
{
    if (result != expected) {
        std::fprintf(stderr, "%s: sqlite3 error %d: %s\n", what, result, sqlite3_errmsg(db));
        std::exit(1);
    }
}

QByteArray accountCode(int n)
{
    return QByteArray::number(510500 + n % accounts);
}

QByteArray counterAccountCode(int n)
{
    return QByteArray::number(250500 + (n * 7) % accounts);
}

sqlite3 *openFile()
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK, "open", db);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void createDatabase()
{
    Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    sqlite3 *db = openFile();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (1, 'PRIMERA', 1, "
        "'UNO')",
        nullptr, nullptr, nullptr);
    const auto insertAll = [db](const char *text, int count) {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(db, text, -1, &statement, nullptr), SQLITE_OK, text, db);
        for (int n = 1; n <= count; ++n) {
            sqlite3_bind_int(statement, 1, n);
            check(sqlite3_step(statement), SQLITE_DONE, text, db);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    };
    insertAll("INSERT INTO NM_CONCE VALUES (1, ?1, 'CONCEPTO DE NÓMINA ' || ?1, 'D')", items);
    insertAll("INSERT INTO NM_GACON VALUES (1, ?1, 'CENTRO DE COSTO ' || ?1, 'P')", expenses);
    insertAll("INSERT INTO NM_CTACO VALUES (1, 510500 + ?1 - 1, 'CUENTA ' || ?1)", accounts);
    insertAll("INSERT INTO NM_CTACO VALUES (1, 250500 + ?1 - 1, 'CONTRAPARTIDA ' || ?1)", accounts);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void deleteRules(sqlite3 *db)
{
    check(sqlite3_exec(db, "DELETE FROM NM_ICIMP", nullptr, nullptr, nullptr), SQLITE_OK, "delete",
        db);
}

QList<IncomingRule> fileRules()
{
    QList<IncomingRule> rules;
    rules.reserve(ruleCount);
    for (int n = 0; n < ruleCount; ++n) {
        IncomingRule rule;
        rule.line = n + 2;
        rule.itemType = QStringLiteral("C");
        rule.item = QString::number(1 + n / expenses);
        rule.expense = QString::number(1 + n % expenses);
        rule.account = QString::fromLatin1(accountCode(n));
        rule.counterAccount = QString::fromLatin1(counterAccountCode(n));
        rule.remarks = QStringLiteral("IMPORTADA");
        rules << rule;
    }
    return rules;
}

void importFloor(benchmark::State &state)
{
    sqlite3 *db = openFile();
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
              "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
              "NIT_BENE, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, ?, ?, 'C', "
              "NULL, 'IMPORTADA', 'BENCH', '2025-06-02 09:45:00.000', 'A')",
              -1, &insert, nullptr),
        SQLITE_OK, "insert", db);
    for (auto _ : state) {
        state.PauseTiming();
        deleteRules(db);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int n = 0; n < ruleCount; ++n) {
            const QByteArray account = accountCode(n);
            const QByteArray counterAccount = counterAccountCode(n);
            sqlite3_bind_int(insert, 1, 1 + n / expenses);
            sqlite3_bind_text(
                insert, 2, account.constData(), int(account.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, counterAccount.constData(), int(counterAccount.size()),
                SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, 1 + n % expenses);
            check(sqlite3_step(insert), SQLITE_DONE, "insert", db);
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "commit", db);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void importRules(benchmark::State &state)
{
    const QList<IncomingRule> rules = fileRules();
    VNmIcimpDmr server({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} });
    RuleImport import(server.provider(QStringLiteral("DtsPGeneral")));
    ImportTarget target;
    target.company = 1;
    target.userCode = QStringLiteral("BENCH");
    // Another connection, as another user's: it deletes the imported rules again, and its commit
    // seals the history rows of the delete (and those the floor's inserts left), so that no
    // timed import pays for rows it did not write.
    const std::unique_ptr<Database> other
        = Database::open(ConnectionSettings { QStringLiteral("sqlite"), databaseFile, {}, {}, {} },
            InitialData::None);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Transaction transaction(*other);
            other->run(QStringLiteral("DELETE FROM NM_ICIMP"));
            transaction.commit();
        }
        state.ResumeTiming();
        const std::optional<ImportPreview> preview = import.check(target, rules);
        if (!preview || preview->count(LineOutcome::New) != ruleCount) {
            state.SkipWithError("the preview does not insert every rule");
            break;
        }
        if (import.apply(*preview).status != ApplyResult::Status::Applied) {
            state.SkipWithError("the import was not applied");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    databaseFile = folder.filePath(QStringLiteral("importar.sqlite"));
    createDatabase();

    benchmark::RegisterBenchmark("ImportRules/sqlite3_insert", importFloor)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("ImportRules/ruleImport", importRules)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printRatio("Importing 10,000 rules", "ImportRules/ruleImport/iterations:5",
        "ImportRules/sqlite3_insert/iterations:5", 3.0);
    return 0;
}
