#include "InitCommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "DemoData.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "RoleAdministration.h"

#include <QCommandLineParser>

ParseResult parseInitOptions(const QStringList &arguments, InitOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        HelpDescription()
            .paragraph(QStringLiteral("Prepara una base de datos nueva."))
            .paragraph(QStringLiteral(
                "Crea las tablas y las protecciones de escritura que le falten y, con --demo, "
                "carga los datos de demostración (cuatro empresas con sus maestros y sus reglas), "
                "las mismas filas que recibe un archivo SQLite nuevo cuando la pantalla lo abre. "
                "La demostración solo entra en una base de datos cuyas tablas estén todas vacías; "
                "si no, no se escribe nada y se nombran las tablas que tienen filas."))
            .paragraph(QStringLiteral(
                "En PostgreSQL también crea, cuando le faltan al servidor, los dos roles de grupo "
                "de los niveles del módulo, vardel_lectura (lee las reglas, los maestros, las "
                "notas y el historial) y vardel_edicion (eso, y escribe las reglas y las notas), y "
                "da a cada uno exactamente esos derechos sobre las tablas de esta base de datos; "
                "ejecutado otra vez, los deja como deben estar. Lo ejecuta el dueño de la base de "
                "datos; crear los roles necesita CREATEROLE. El rol de un usuario recibe su nivel "
                "con vardel grant (vea vardel grant --help)."))
            .paragraph(QStringLiteral("Estado de salida: 0 hecho, 1 rechazado o la base de datos "
                                      "no se puede abrir, 2 ante un error de uso."))
            .paragraph(CommandLine::passwordSource())
            .text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA (se crea si falta), o un URI postgresql:// de "
                       "una base de datos que existe."),
        QStringLiteral("base"));
    const QCommandLineOption demo(QStringLiteral("demo"),
        QStringLiteral("Carga los datos de demostración en la base de datos vacía."));
    parser.addOptions({ help, db, demo });

    if (const ParseResult result
        = CommandLine::parse(parser, help, arguments, QStringLiteral("init"), message);
        result != ParseResult::Run)
        return result;
    if (!parser.isSet(db)) {
        message = QStringLiteral("init necesita --db. Vea vardel init --help.");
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
