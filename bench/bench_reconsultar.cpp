// Re-querying a master by key, as the record rules do for every code of a rule, beside the
// floor: the same lookup through one reused prepared statement of the sqlite3 C API, each
// lookup in its own implicit read transaction (as ours must be: a read transaction held open
// would hide other users' changes). Two masters of 100,000 rows: the accounts (a text key) and
// the expenses (integer keys). Between floor and ReConsultar, two rungs show where the time
// goes: Qt's reused statement, and the server's provider without the dataset.

#include "Database.h"
#include "Field.h"
#include "RatioReporter.h"
#include "SDCOMConnection.h"
#include "Ugnlibre.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

// 100,000 is 2^5 times 5^5, and rowFor relies on it sharing no factor with its multiplier, so
// check that before changing the count.
constexpr int rowCount = 100000;
// Four companies share the expense rows, which keeps the largest code at 25,000, within the 16-bit
// range of the SmallInt key field.
constexpr int expensesPerCompany = 25000;

// Set by main before createDatabase runs. Every rung then opens its own connection to this file.
QString databaseFile;

// The key of lookup `n`: spread over the whole table, the same sequence for every rung.
int rowFor(std::int64_t n)
{
    // 7919 is a prime that does not divide the row count, so the first 100,000 lookups touch each
    // row exactly once before the sequence repeats. For example, n = 13 gives 102947 % 100000 =
    // row 2947. The product is formed in 64 bits, and only the remainder is narrowed to int.
    return int((n * 7919) % rowCount);
}

QString accountCode(int row)
{
    // The codes run from 100000 to 199999, all six digits long, so every text key has the same
    // length.
    return QString::number(100000 + row);
}

int expenseCompany(int row)
{
    // Together with expenseCode this maps each row to a unique pair: row 24999 is company 1, code
    // 25000; row 25000 is company 2, code 1; and row 99999 is company 4, code 25000.
    return 1 + row / expensesPerCompany;
}

int expenseCode(int row)
{
    return 1 + row % expensesPerCompany;
}

// One master as all four rungs see it. The markers of floorStatement, the entries of params and
// the list returned by values must agree in number and order, because the rungs pair them by
// position.
struct Master {
    const char *name;
    const char *provider;
    QStringList statement; // the dataset's statement (empty: the provider's own)
    QString floorStatement; // the same lookup with positional markers
    // The name must stay second, after the code: reConsultarLookup reads the field at index 1, and
    // the other rungs read column 1 of the floor statement.
    QList<FieldDefinition> fields;
    QList<QPair<QString, FieldType>> params;
    // A plain function pointer, so the lambdas given to it cannot capture anything.
    QVariantList (*values)(int row);
};

QList<Master> masters()
{
    const FieldDefinition account { QStringLiteral("COD_CUEN"), FieldType::String, 16,
        FieldKind::Data, true, true, {}, {} };
    const FieldDefinition accountName { QStringLiteral("NOM_CUEN"), FieldType::String, 60,
        FieldKind::Data, true, true, {}, {} };
    const FieldDefinition expense { QStringLiteral("COD_GAST"), FieldType::SmallInt, 0,
        FieldKind::Data, true, false, {}, {} };
    const FieldDefinition expenseName { QStringLiteral("NOM_GAST"), FieldType::String, 40,
        FieldKind::Data, true, true, {}, {} };
    const FieldDefinition expenseType { QStringLiteral("TIP_GAST"), FieldType::String, 1,
        FieldKind::Data, true, true, {}, {} };
    return {
        { "Accounts", "DtsPNmIccco",
            { QStringLiteral("SELECT COD_CUEN, NOM_CUEN"), QStringLiteral("FROM NM_CTACO"),
                QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
                QStringLiteral("  AND COD_CUEN = :P_COD_CUEN") },
            QStringLiteral(
                "SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\nWHERE COD_EMPR = ?\r\n  AND COD_CUEN = ?\r\n"),
            { account, accountName },
            { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt },
                { QStringLiteral("P_COD_CUEN"), FieldType::String } },
            [](int row) {
                // createDatabase stores every account under company 1, so only the code varies
                // here, unlike the expenses, whose company changes with the row.
                return QVariantList { 1, accountCode(row) };
            } },
        { "Expenses", "DtsPNmIcgco", {},
            QStringLiteral(
                "SELECT COD_GAST, NOM_GAST, TIP_GAST FROM NM_GACON WHERE COD_EMPR = ? AND COD_GAST = ?"),
            { expense, expenseName, expenseType },
            { { QStringLiteral("CODEMPR"), FieldType::SmallInt },
                { QStringLiteral("CODGAST"), FieldType::SmallInt } },
            [](int row) {
                return QVariantList { expenseCompany(row), expenseCode(row) };
            } },
    };
}

void createDatabase()
{
    // The module's schema, then the rows written straight through SQLite (fast).
    Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    // The Database returned by the open above is a discarded temporary, already destroyed here, so
    // this handle writes to the file alone.
    sqlite3 *db = nullptr;
    sqlite3_open(databaseFile.toUtf8().constData(), &db);
    // One transaction around all 200,000 inserts. Without it SQLite would commit each row
    // separately, which is far slower.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *account = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO NM_CTACO (COD_EMPR, COD_CUEN, NOM_CUEN) VALUES (1, ?, ?)",
        -1, &account, nullptr);
    sqlite3_stmt *expense = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO NM_GACON (COD_EMPR, COD_GAST, NOM_GAST, TIP_GAST) VALUES (?, ?, ?, 'P')", -1,
        &expense, nullptr);
    for (int row = 0; row < rowCount; ++row) {
        const QByteArray code = accountCode(row).toUtf8();
        const QByteArray name = QStringLiteral("CUENTA AUXILIAR NÚMERO %1").arg(row).toUtf8();
        sqlite3_bind_text(account, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(account, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(account);
        // A statement that has been stepped must be reset before it can take new values. The next
        // pass overwrites all its bindings.
        sqlite3_reset(account);
        const QByteArray expenseName = QStringLiteral("CENTRO DE COSTO %1").arg(row).toUtf8();
        sqlite3_bind_int(expense, 1, expenseCompany(row));
        sqlite3_bind_int(expense, 2, expenseCode(row));
        sqlite3_bind_text(
            expense, 3, expenseName.constData(), int(expenseName.size()), SQLITE_TRANSIENT);
        sqlite3_step(expense);
        sqlite3_reset(expense);
    }
    // Both statements are finalized before the close, since sqlite3_close refuses a connection
    // that still has open statements.
    sqlite3_finalize(account);
    sqlite3_finalize(expense);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void floorLookup(benchmark::State &state, const Master &master)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *lookup = nullptr;
    sqlite3_prepare_v2(db, master.floorStatement.toUtf8().constData(), -1, &lookup, nullptr);
    std::int64_t n = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        const QVariantList values = master.values(rowFor(n++));
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so this buffer has to
        // live until the stepping ends. There is one buffer, which is enough for one text key per
        // master; a second text key would overwrite the first.
        QByteArray text;
        for (int i = 0; i < int(values.size()); ++i) {
            if (values.at(i).metaType().id() == QMetaType::QString) {
                text = values.at(i).toString().toUtf8();
                // SQLite numbers its markers from 1, while the value list starts at 0.
                sqlite3_bind_text(lookup, i + 1, text.constData(), int(text.size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_int(lookup, i + 1, values.at(i).toInt());
            }
        }
        // Stepping on until no row is left completes the statement, and with it the implicit read
        // transaction of this lookup.
        while (sqlite3_step(lookup) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(lookup, 1));
            ++found;
        }
        sqlite3_reset(lookup);
    }
    // Each key matches one row, so the totals must be equal. A miss would otherwise pass for a
    // fast lookup.
    if (found != n)
        state.SkipWithError("a lookup found no row");
    sqlite3_finalize(lookup);
    sqlite3_close(db);
}

void qtQueryLookup(benchmark::State &state, const Master &master)
{
    {
        // The connection and the query live in this inner block so that both are gone before
        // removeDatabase is called; Qt warns about a connection still in use otherwise.
        QSqlDatabase connection
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rung"));
        connection.setDatabaseName(databaseFile);
        connection.open();
        QSqlQuery query(connection);
        // Forward-only spares Qt from caching rows for backward moves, keeping this rung close to
        // the floor.
        query.setForwardOnly(true);
        query.prepare(master.floorStatement);
        std::int64_t n = 0;
        for (auto _ : state) {
            const QVariantList values = master.values(rowFor(n++));
            for (int i = 0; i < int(values.size()); ++i)
                query.bindValue(i, values.at(i));
            query.exec();
            while (query.next())
                benchmark::DoNotOptimize(query.value(1).toString());
            // Releases the result but keeps the query prepared, so the next pass only binds and
            // executes.
            query.finish();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rung"));
}

void providerLookup(benchmark::State &state, const Master &master)
{
    VNmIcimpDmr server({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} });
    DataProvider *provider = server.provider(QString::fromLatin1(master.provider));
    QString text;
    // Every line ends in CR LF, the last one included, which for the accounts gives the floor's
    // text except for the named markers. The expenses have no lines, so the text stays empty.
    for (const QString &line : master.statement)
        text += line + QLatin1String("\r\n");
    std::int64_t n = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        // The keys are built inside the timed loop in every rung, so that cost weighs on all of
        // them alike.
        const QVariantList values = master.values(rowFor(n++));
        QList<ParamValue> params;
        for (int i = 0; i < int(values.size()); ++i)
            params.append({ master.params.at(i).first, master.params.at(i).second, values.at(i) });
        found += provider->execute(text, params).rowCount();
    }
    if (found != n)
        state.SkipWithError("a lookup found no row");
}

void reConsultarLookup(benchmark::State &state, const Master &master)
{
    gStProtocolo = QStringLiteral("sqlite");
    gStParSrv = databaseFile;
    SDCOMConnection connection;
    connection.setServerGUID(VNmIcimpDmr::classId());
    connection.setServerName(VNmIcimpDmr::programId());
    // Set up as the record rules set up their master datasets.
    SClientDataSet dataSet;
    dataSet.setRemoteServer(&connection);
    dataSet.setProviderName(QString::fromLatin1(master.provider));
    if (!master.statement.isEmpty())
        dataSet.setSql(master.statement);
    for (const auto &[name, type] : master.params) {
        // A parameter the dataset already holds only receives its type; one it lacks is added.
        // This covers masters with and without a statement of their own.
        if (Param *param = dataSet.params().find(name))
            param->setDataType(type);
        else
            dataSet.params().add(name, type, 0);
    }
    for (const FieldDefinition &definition : master.fields)
        dataSet.addField(definition);
    // Fetched once, so the loop times reading the name and not finding the field.
    Field *name = dataSet.fields().at(1);
    std::int64_t n = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        DtmGnLibre->ReConsultar(&dataSet, master.values(rowFor(n++)));
        found += dataSet.recordCount();
        benchmark::DoNotOptimize(name->asString());
    }
    if (found != n)
        state.SkipWithError("a lookup found no row");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The folder and the database in it are deleted when this object goes out of scope, so it has
    // to outlive all the runs.
    QTemporaryDir folder;
    databaseFile = folder.filePath(QStringLiteral("maestros.sqlite"));
    createDatabase();

    const QList<Master> all = masters();
    const std::pair<const char *, void (*)(benchmark::State &, const Master &)> rungs[] = {
        { "sqlite3_reused_statement", floorLookup },
        { "QSqlQuery_reused_statement", qtQueryLookup },
        { "provider_execute", providerLookup },
        { "ReConsultar", reConsultarLookup },
    };
    // Builds names such as AccountsByKey/ReConsultar. The ratios after the run look results up by
    // these names, so a change to the pattern or to a rung's name must be made in both places.
    for (const Master &master : all)
        for (const auto &[rung, function] : rungs)
            benchmark::RegisterBenchmark(
                (std::string(master.name) + "ByKey/" + rung).c_str(), function, master)
                ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const Master &master : all) {
        const std::string prefix = std::string(master.name) + "ByKey/";
        reporter.printRatio(
            master.name, prefix + "ReConsultar", prefix + "sqlite3_reused_statement", 1.5);
    }
    return 0;
}
