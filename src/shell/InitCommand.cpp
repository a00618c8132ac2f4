/*
 * Reads the options of `vardel init` and carries them out in two steps: parseInitOptions() fills
 * an InitOptions, and runInit() opens the database it names and, when asked, seeds the demo.
 * Opening is what brings in the missing tables, so a run without --demo has nothing further to do.
 * Results go back to the caller as a status with either a report or a message; nothing is printed
 * here.
 */
#include "InitCommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "DemoData.h"
#include "Exceptions.h"

#include <QCommandLineParser>

ParseResult parseInitOptions(const QStringList &arguments, InitOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a new database ready: creates the tables and write guards it lacks and, with "
        "--demo, seeds the demo data (four companies with their masters and rules), the same "
        "rows a new SQLite file receives when the screen opens it. The demo goes only into a "
        "database whose tables are all empty; otherwise nothing is written and the tables "
        "holding rows are named.\n"
        "Exit status: 0 done, 1 refused or the database cannot be opened, 2 on a usage error.\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH (created when missing), or a postgresql:// URI of "
                       "an existing database."),
        QStringLiteral("database"));
    const QCommandLineOption demo(
        QStringLiteral("demo"), QStringLiteral("Seeds the demo data into the empty database."));
    parser.addOptions({ help, db, demo });

    if (const ParseResult result
        = CommandLine::parse(parser, help, arguments, QStringLiteral("init"), message);
        result != ParseResult::Run)
        return result;
    // Checked only after the help request has been dealt with above, so `vardel init --help` works
    // without --db.
    if (!parser.isSet(db)) {
        message = QStringLiteral("init needs --db. See vardel init --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    // Turns the text of --db into the login from which runInit() later builds its connection
    // settings; a text it rejects ends the parse with the message it leaves.
    if (!parseDatabase(options.database, options.login, message))
        return ParseResult::Error;
    options.demo = parser.isSet(demo);
    return ParseResult::Run;
}

int runInit(const InitOptions &options, const QString &password, QString &report, QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        // InitialData::None keeps the opening from adding demo rows, so they can only come from
        // the seeding below, which first looks for existing rows. The pointer owns the database,
        // which is released on every way out of the block.
        const std::unique_ptr<Database> database = Database::open(settings, InitialData::None);
        if (!options.demo) {
            report = QStringLiteral("Listo: %1 tiene todas sus tablas; no se cargaron datos.")
                         .arg(database->description());
            return 0;
        }
        // An empty list means the demo was written; otherwise it names the tables that already
        // hold rows, and nothing was written.
        const QList<TableRowCount> holding = DemoData::seedIntoEmpty(*database);
        if (!holding.isEmpty()) {
            QStringList counts;
            // One phrase per table, singular for exactly one row: counts of 1 and 5 give "tiene 1
            // fila" and "tiene 5 filas", joined with commas in the message.
            for (const TableRowCount &table : holding)
                counts << QStringLiteral("%1 tiene %2 %3")
                              .arg(table.table)
                              .arg(table.rows)
                              .arg(table.rows == 1 ? QStringLiteral("fila")
                                                   : QStringLiteral("filas"));
            message = QStringLiteral(
                "No se cargaron los datos de demostración: %1 ya tiene datos (%2). Solo una base "
                "de datos vacía los recibe; no se escribió nada.")
                          .arg(database->description(), counts.join(QStringLiteral(", ")));
            return 1;
        }
        report = QStringLiteral("Se cargaron los datos de demostración en %1.")
                     .arg(database->description());
        return 0;
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}
