#include "InitCommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "DemoData.h"
#include "Exceptions.h"
#include "RoleAdministration.h"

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
        "On PostgreSQL it also makes the server's two group roles of the module's levels when "
        "they are missing, vardel_lectura (reads the rules, masters, notes and history) and "
        "vardel_edicion (that, and writes the rules and notes), and gives each exactly those "
        "rights on this database's tables; run again, it makes them right. It is run by the "
        "database's owner; creating the roles needs CREATEROLE. A user's role gets a level "
        "with vardel grant --help.\n"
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
    if (!parser.isSet(db)) {
        message = QStringLiteral("init needs --db. See vardel init --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!parseDatabase(options.database, options.login, message))
        return ParseResult::Error;
    options.demo = parser.isSet(demo);
    return ParseResult::Run;
}

namespace {

// The levels' group roles made ready, and what the report says of them.
QString prepareLevels(Database &database)
{
    const std::unique_ptr<RoleAdministration> roles = database.dialect().roleAdministration();
    if (!roles)
        return QStringLiteral("Un archivo SQLite no tiene roles: no hay niveles que preparar.");
    const QStringList created = roles->prepareLevels(database);
    const QString groups = QStringLiteral("%1 y %2").arg(
        AccessLevels::groupRole(AccessLevel::Read), AccessLevels::groupRole(AccessLevel::Edit));
    QString made;
    if (created.size() == 1)
        made = QStringLiteral("Se creó en el servidor el rol %1. ").arg(created.first());
    else if (!created.isEmpty())
        made = QStringLiteral("Se crearon en el servidor los roles %1. ").arg(groups);
    return made
        + QStringLiteral("Los roles %1 tienen sus derechos sobre las tablas de esta base de "
                         "datos; cada usuario recibe su nivel con vardel grant --db BASE --role "
                         "ROL --level lectura|edicion.")
              .arg(groups);
}

} // namespace

int runInit(const InitOptions &options, const QString &password, QString &report, QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        const std::unique_ptr<Database> database = Database::open(settings, InitialData::None);
        const QString levels = prepareLevels(*database);
        if (!options.demo) {
            report = QStringLiteral("Listo: %1 tiene todas sus tablas; no se cargaron datos.\n%2")
                         .arg(database->description(), levels);
            return 0;
        }
        const QList<TableRowCount> holding = DemoData::seedIntoEmpty(*database);
        if (!holding.isEmpty()) {
            QStringList counts;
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
        report = QStringLiteral("Se cargaron los datos de demostración en %1.\n%2")
                     .arg(database->description(), levels);
        return 0;
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}
