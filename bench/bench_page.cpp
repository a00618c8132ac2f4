// Scrolling the grid a page at a time, as a user of a branch office sees it: the rules of one
// company and tab opened as bench_browse opens them, over a PostgreSQL server reached through
// bench/delay_proxy.py, then pages of 16 rows walked (each row made current, its four names
// read), each page one user action (the event loop turns between two). Counted, not timed: the
// statements the proxy saw reach the server during each page.
//
//   bench_page HOST:PORT DATABASE ROLE CONTROL_PORT [PAGES]
//
// Prints one line: the whole opening's milliseconds and statements, from the connection to the
// first page's names; the first page's milliseconds and statements; the median of the next pages,
// each new to the user (scrolling down); and the median of the same pages scrolled back up,
// seen before and unchanged.

#include "BenchDatabase.h"
#include "DNmIcimp.h"
#include "DataSet.h"
#include "Field.h"
#include "ProxyCount.h"
#include "SDCOMConnection.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rowsPerPage = 16;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5
        || !useDatabase(
            { QStringLiteral("postgresql"), arguments.at(1), arguments.at(2), arguments.at(3) })) {
        std::fprintf(stderr, "usage: bench_page HOST:PORT DATABASE ROLE CONTROL_PORT [PAGES]\n");
        return 2;
    }
    const int controlPort = arguments.at(4).toInt();
    const int pages = arguments.size() > 5 ? arguments.at(5).toInt() : 8;
    HostApplication::instance()->setTag(1);
    gStTipoConc = QStringLiteral("C");

    try {
        // The whole opening, as a user waits for it: the connection, the database's check, the
        // companies, the rules and the first page's names.
        const long beforeOpening = statementsSoFar(controlPort);
        QElapsedTimer opening;
        opening.start();
        SDCOMConnection connection;
        connectToServer(connection);
        TDtmNmIcimp module;
        module.setRemoteServer(&connection);
        SClientDataSet companies;
        companies.setRemoteServer(&connection);
        companies.setProviderName(QStringLiteral("DtsPGeneral"));
        companies.setCommandText(
            QStringLiteral("SELECT COD_EMPR, NOM_EMPR, INI_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
        module.setCompanyDataSet(&companies);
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
        if (rules->recordCount() < rowsPerPage * (pages + 1)) {
            std::fprintf(stderr, "too few rules for %d pages\n", pages + 1);
            return 1;
        }

        qint64 characters = 0;
        // One page: a user action, then each of its rows made current with its names read.
        auto page = [&](bool down, double *milliseconds, long *statements) {
            QCoreApplication::processEvents();
            const long before = statementsSoFar(controlPort);
            QElapsedTimer clock;
            clock.start();
            for (int row = 0; row < rowsPerPage; ++row) {
                if (down)
                    rules->next();
                else
                    rules->prior();
                for (const Field *name : names)
                    characters += name->asString().size();
            }
            *milliseconds = double(clock.nsecsElapsed()) / 1e6;
            *statements = statementsSoFar(controlPort) - before;
        };

        rules->first();
        double firstMilliseconds = 0;
        long firstStatements = 0;
        page(true, &firstMilliseconds, &firstStatements);
        const double openMilliseconds = double(opening.nsecsElapsed()) / 1e6;
        const long openStatements = statementsSoFar(controlPort) - beforeOpening;
        std::vector<double> newTimes, newCounts, seenTimes, seenCounts;
        for (int i = 0; i < pages; ++i) {
            double milliseconds = 0;
            long statements = 0;
            page(true, &milliseconds, &statements);
            newTimes.push_back(milliseconds);
            newCounts.push_back(double(statements));
        }
        for (int i = 0; i < pages; ++i) {
            double milliseconds = 0;
            long statements = 0;
            page(false, &milliseconds, &statements);
            seenTimes.push_back(milliseconds);
            seenCounts.push_back(double(statements));
        }
        if (characters == 0) {
            std::fprintf(stderr, "no name was found: the data set is not the benchmark's\n");
            return 1;
        }
        std::printf("open_ms=%.2f open_statements=%ld first_page_ms=%.2f first_statements=%ld "
                    "new_page_ms=%.2f new_statements=%.0f seen_page_ms=%.2f "
                    "seen_statements=%.0f\n",
            openMilliseconds, openStatements, firstMilliseconds, firstStatements, median(newTimes),
            median(newCounts), median(seenTimes), median(seenCounts));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
