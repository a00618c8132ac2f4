// The account lookup over a chart of 100,000 accounts, as a user meets it: opening the dialog
// (the empty run, the full run on show, the titles, the chooser, the modal show and the close)
// and one keystroke of the incremental search. Beside them their floors: the same SELECT
// through the sqlite3 C API, reading every row; and a plain scan of the same 100,000 names for
// the first one starting with the typed text in any letter case.
//
//   bench_lookup [BENCHMARK OPTIONS]
//   bench_lookup --postgresql HOST:PORT DATABASE ROLE CONTROL_PORT
//
// The second form opens the same lookup once over a PostgreSQL server reached through
// bench/delay_proxy.py, in a screen whose connection is already open (its companies read first,
// untimed), and prints the opening's milliseconds, the statements the proxy saw and the rows.

#include "BenchDatabase.h"
#include "DLLUFORM.h"
#include "Database.h"
#include "LookupMessages.h"
#include "ProxyCount.h"
#include "RatioReporter.h"
#include "SDCOMConnection.h"
#include "TVPField.h"
#include "TVsCmbCodigo.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int rowCount = 100000;
const char *const statement
    = "select cod_cuen, nom_cuen\r\nfrom nm_ctaco\r\nwhere cod_empr = 1\r\n";

QString databaseFile;

QString accountName(int row)
{
    return QStringLiteral("CUENTA AUXILIAR NÚMERO %1").arg(row, 6, 10, QLatin1Char('0'));
}

// Two texts typed in turn, each found only near the end of the chart: every keystroke scans
// almost all the rows.
const QString searches[] = { QStringLiteral("cuenta auxiliar número 09999"),
    QStringLiteral("cuenta auxiliar número 09998") };

void createDatabase()
{
    Database::open({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} }, InitialData::None);
    sqlite3 *db = nullptr;
    sqlite3_open(databaseFile.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO NM_CTACO (COD_EMPR, COD_CUEN, NOM_CUEN) VALUES (1, ?, ?)",
        -1, &insert, nullptr);
    for (int row = 0; row < rowCount; ++row) {
        const QByteArray code = QString::number(100000 + row).toUtf8();
        const QByteArray name = accountName(row).toUtf8();
        sqlite3_bind_text(insert, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void openFloor(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, statement, -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
            ++rows;
        }
        sqlite3_finalize(select);
    }
    if (rows != std::int64_t(state.iterations()) * rowCount)
        state.SkipWithError("the select did not read every account");
    sqlite3_close(db);
}

// Rungs between floor and lookup: the server's provider alone, then a client dataset opening
// through it, show where the time of the opening goes.
void openProvider(benchmark::State &state)
{
    VNmIcimpDmr server({ QStringLiteral("sqlite"), databaseFile, {}, {}, {} });
    DataProvider *provider = server.provider(QStringLiteral("DtsPTemporal"));
    qsizetype rows = 0;
    for (auto _ : state)
        rows = provider->execute(QString::fromLatin1(statement), {}).rowCount();
    if (rows != rowCount)
        state.SkipWithError("the provider did not return every account");
}

void openDataSet(benchmark::State &state)
{
    gStProtocolo = QStringLiteral("sqlite");
    gStParSrv = databaseFile;
    SDCOMConnection connection;
    connection.setServerGUID(VNmIcimpDmr::classId());
    connection.setServerName(VNmIcimpDmr::programId());
    SClientDataSet dataSet;
    dataSet.setRemoteServer(&connection);
    dataSet.setProviderName(QStringLiteral("DtsPTemporal"));
    dataSet.setCommandText(QString::fromLatin1(statement));
    for (auto _ : state) {
        dataSet.close();
        dataSet.open();
    }
    if (dataSet.recordCount() != rowCount)
        state.SkipWithError("the dataset did not hold every account");
}

// The lookup button of the account field, as the maintenance form fills it for company 1.
struct Lookup {
    Lookup()
    {
        connection.setServerGUID(VNmIcimpDmr::classId());
        connection.setServerName(VNmIcimpDmr::programId());
        button.setObjectName(QStringLiteral("VPFldcod_cuen"));
        button.setRemoteServer(&connection);
        button.setSql({ QStringLiteral("select cod_cuen, nom_cuen"),
            QStringLiteral("from nm_ctaco"), QStringLiteral("where cod_empr = 1") });
        button.setVariables({ QStringLiteral("cod_cuen") });
        button.setDestino({ QStringLiteral("cod_cuen") });
        button.setTitulo(QStringLiteral(" Lista de Cuentas Contables"));
        button.setTitulos({ QStringLiteral("Código"), QStringLiteral("Nombre") });
        connection.open();
    }

    // Runs the lookup; `whileShown` runs once the dialog waits for the user, then it is cancelled.
    void run(const std::function<void()> &whileShown)
    {
        QTimer::singleShot(0, &dialog, [&] {
            whileShown();
            dialog.reject();
        });
        dialog.MostrarCaptura(&button);
    }

    SDCOMConnection connection;
    TCaptura dialog;
    TVPField button;
};

void openLookup(benchmark::State &state)
{
    Lookup lookup;
    int rows = 0;
    for (auto _ : state)
        lookup.run([&] { rows = lookup.dialog.CdsTmp()->recordCount(); });
    if (rows != rowCount)
        state.SkipWithError("the lookup did not list every account");
}

void keystrokeFloor(benchmark::State &state)
{
    QVector<QString> names;
    names.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row)
        names.append(accountName(row));
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString &typed = searches[n++ % 2];
        const auto found = std::find_if(names.cbegin(), names.cend(),
            [&](const QString &name) { return name.startsWith(typed, Qt::CaseInsensitive); });
        benchmark::DoNotOptimize(found);
        if (found == names.cend())
            state.SkipWithError("the scan found no account");
    }
}

void keystroke(benchmark::State &state)
{
    Lookup lookup;
    lookup.run([&] {
        TCaptura &dialog = lookup.dialog;
        dialog.CmbCampos()->setCurrentIndex(1);
        std::int64_t n = 0;
        for (auto _ : state)
            dialog.edtBusqueda()->setText(searches[n++ % 2]);
        const QString reached
            = dialog.CdsTmp()->fieldByName(QStringLiteral("nom_cuen"))->asString();
        if (!reached.startsWith(accountName(99980).left(27)))
            state.SkipWithError("the search did not reach its account");
    });
}

// The first account lookup of a screen already open, over the proxy.
int slowLookup(const QStringList &arguments)
{
    if (arguments.size() != 6
        || !useDatabase(
            { QStringLiteral("postgresql"), arguments.at(2), arguments.at(3), arguments.at(4) })) {
        std::fprintf(
            stderr, "usage: bench_lookup --postgresql HOST:PORT DATABASE ROLE CONTROL_PORT\n");
        return 2;
    }
    const int controlPort = arguments.at(5).toInt();
    try {
        VNmIcimpDmr::registerClass();
        Lookup lookup;
        SClientDataSet companies;
        companies.setRemoteServer(&lookup.connection);
        companies.setProviderName(QStringLiteral("DtsPGeneral"));
        companies.setCommandText(QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE"));
        companies.open();
        QCoreApplication::processEvents();
        const long before = statementsSoFar(controlPort);
        QElapsedTimer clock;
        clock.start();
        int rows = 0;
        lookup.run([&] { rows = lookup.dialog.CdsTmp()->recordCount(); });
        const double milliseconds = double(clock.nsecsElapsed()) / 1e6;
        const long statements = statementsSoFar(controlPort) - before;
        if (rows == 0) {
            std::fprintf(stderr, "the lookup listed no account\n");
            return 1;
        }
        std::printf(
            "lookup_ms=%.2f lookup_statements=%ld rows=%d\n", milliseconds, statements, rows);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Nothing in these lookups is faulty; a message would only stop the run.
    setLookupMessageSink([](LookupMessageKind, const QString &text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (argc > 1 && qstrcmp(argv[1], "--postgresql") == 0)
        return slowLookup(application.arguments());
    QTemporaryDir folder;
    databaseFile = folder.filePath(QStringLiteral("cuentas.sqlite"));
    createDatabase();
    gStProtocolo = QStringLiteral("sqlite");
    gStParSrv = databaseFile;

    benchmark::RegisterBenchmark("OpenAccountLookup/sqlite3_select_floor", openFloor)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenAccountLookup/provider_execute", openProvider)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenAccountLookup/CdsTmp_open", openDataSet)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenAccountLookup/MostrarCaptura", openLookup)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SearchKeystroke/plain_scan_floor", keystrokeFloor)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SearchKeystroke/edtBusquedaChange", keystroke)
        ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printRatio("Opening", "OpenAccountLookup/MostrarCaptura",
        "OpenAccountLookup/sqlite3_select_floor", 2.0);
    reporter.printRatio(
        "Keystroke", "SearchKeystroke/edtBusquedaChange", "SearchKeystroke/plain_scan_floor", 5.0);
    return 0;
}
