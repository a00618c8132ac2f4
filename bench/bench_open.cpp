// Opening the module's database as the screen's application server does, once: on a database
// made before the rules' history this is the upgrade a user waits for at the first opening (the
// history's objects, its baseline of every rule and the baseline's seals, under the schema's
// lock); on any other it is the check that nothing is missing. bench/run times the first on a
// fresh copy of a database made before the history, and runs the second, untimed, before every
// timed path, so that no other figure holds a first opening.
//
//   bench_open sqlite FILE
//   bench_open postgresql SOCKET_FOLDER DATABASE ROLE
//
// Prints one line: seconds the opening took, the statements the server sent meanwhile, and the
// process's peak memory in megabytes.

#include "BenchDatabase.h"
#include "Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!useDatabase(application.arguments().mid(1))) {
        std::fprintf(
            stderr, "usage: bench_open sqlite FILE | postgresql SOCKET_FOLDER DATABASE ROLE\n");
        return 2;
    }
    try {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<Database> database
            = Database::open(ConnectionSettings::fromLoginGlobals(), InitialData::None);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("seconds=%.4f statements=%llu peak_mb=%.1f\n", seconds,
            static_cast<unsigned long long>(database->statementsRun()),
            double(usage.ru_maxrss) / 1024);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
