// Browsing the rules as the maintenance screen does: the main dataset opened for one company
// (the base form's company condition around the data module's statement) and one tab (the
// tab's filter and letter), then every row walked, reading its four names, each of which the
// record rules look up on the server as the row becomes current.
//
//   bench_browse sqlite FILE
//   bench_browse postgresql SOCKET_FOLDER DATABASE ROLE
//
// Prints one line: rows walked, seconds from opening to the last row, the statements the server
// sent meanwhile (the connection's opening included), and the process's peak memory in
// megabytes. Its floor, the browse statement of the screen run by the database's own
// command-line program over the same data, is timed by bench/run.

#include "BenchDatabase.h"
#include "DNmIcimp.h"
#include "DataSet.h"
#include "Field.h"
#include "SDCOMConnection.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakMemoryKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (!useDatabase(arguments.mid(1))) {
        std::fprintf(
            stderr, "usage: bench_browse sqlite FILE | postgresql SOCKET_FOLDER DATABASE ROLE\n");
        return 2;
    }
    HostApplication::instance()->setTag(1);
    gStTipoConc = QStringLiteral("C");

    try {
        SDCOMConnection connection;
        connectToServer(connection);
        TDtmNmIcimp module;
        module.setRemoteServer(&connection);
        // The base form's company list, which the company initials are looked up in.
        SClientDataSet companies;
        companies.setRemoteServer(&connection);
        companies.setProviderName(QStringLiteral("DtsPGeneral"));
        companies.setCommandText(
            QStringLiteral("SELECT COD_EMPR, NOM_EMPR, INI_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
        module.setCompanyDataSet(&companies);

        QElapsedTimer clock;
        clock.start();
        companies.open();
        SClientDataSet *rules = module.QryNmIcimp;
        rules->setCommandText(
            QStringLiteral("SELECT * FROM (%1) FRM WHERE FRM.COD_EMPR = :FRM_COD_EMPR")
                .arg(rules->commandText().trimmed()));
        rules->params().byName(QStringLiteral("FRM_COD_EMPR")).setAsSmallInt(1);
        rules->setFilter(QStringLiteral("tip_conc = 'C'"));
        rules->open();
        const Field *names[] = { rules->fieldByName(QStringLiteral("DtfNmbGasto")),
            rules->fieldByName(QStringLiteral("DtfNmbCuenta")),
            rules->fieldByName(QStringLiteral("DtfNmbContrapa")),
            rules->fieldByName(QStringLiteral("DtfNmConcepto")) };
        qint64 rows = 0;
        qint64 characters = 0;
        for (rules->first(); !rules->eof(); rules->next()) {
            for (const Field *name : names)
                characters += name->asString().size();
            ++rows;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (characters == 0) {
            std::fprintf(stderr, "no name was found: the data set is not the benchmark's\n");
            return 1;
        }
        auto *server = qobject_cast<VNmIcimpDmr *>(connection.appServer());
        if (!server) {
            std::fprintf(stderr, "the module's application server did not answer\n");
            return 1;
        }
        std::printf("rows=%lld seconds=%.4f statements=%llu peak_mb=%.1f\n", rows, seconds,
            static_cast<unsigned long long>(server->database().statementsRun()),
            double(peakMemoryKb()) / 1024);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
