/*
 * Makes a database ready for use and reports what was done. run() opens the database, has
 * prepareLevels() set up the group roles where the dialect has roles, and then either stops there
 * or asks DemoData to seed the demo rows. The text from prepareLevels() is kept and closes the
 * report of both successful outcomes, while a refused demo goes out through `message` with status
 * 1. The levels are dealt with before the demo is considered, so they have been prepared by the
 * time a demo is refused.
 */
#include "CommandLine.h"
#include "Database.h"
#include "DemoData.h"
#include "HelpText.h"
#include "RoleAdministration.h"
#include "Subcommand.h"

#include <QCommandLineParser>
#include <QIODevice>

namespace {

// The levels' group roles made ready, and what the report says of them.
QString prepareLevels(Database &database)
{
    // A dialect without roles gives a null pointer here; that is the SQLite case, and it is
    // reported as a plain fact, not as an error.
    const std::unique_ptr<RoleAdministration> roles = database.dialect().roleAdministration();
    if (!roles)
        return QStringLiteral("Un archivo SQLite no tiene roles: no hay niveles que preparar.");
    // Only the roles made by this call come back, so a repeated run can give an empty list. With
    // one name in it, say vardel_edicion, the report opens with "Se creó en el servidor el rol
    // vardel_edicion."; with more, the plural sentence names both groups; with none, `made` stays
    // empty and the report starts at the sentence on rights.
    const QStringList created = roles->prepareLevels(database);
    const QString groups = QStringLiteral("%1 y %2").arg(
        AccessLevels::groupRole(AccessLevel::Read), AccessLevels::groupRole(AccessLevel::Edit));
    QString made;
    if (created.size() == 1)
        made = QStringLiteral("Se creó en el servidor el rol %1. ").arg(created.first());
    else if (!created.isEmpty())
        made = QStringLiteral("Se crearon en el servidor los roles %1. ").arg(groups);
    // The final arg() belongs to the literal alone, since a member call binds tighter than +, so
    // the role names already placed in `made` are not searched for markers again.
    return made
        + QStringLiteral("Los roles %1 tienen sus derechos sobre las tablas de esta base de "
                         "datos; cada usuario recibe su nivel con vardel grant --db BASE --role "
                         "ROL --level lectura|edicion.")
              .arg(groups);
}

// `vardel init`: a new database made ready, with the schema only or with the demo data. Creates
// the tables the database lacks and, with --demo, seeds the demo data when no table holds a row;
// exits with 1 when the demo was refused (which tables hold how many rows; nothing written) or
// the database cannot be opened.
class InitCommand : public Subcommand {
public:
    // The base class takes the help text of --db, which here has to say that a missing SQLite file
    // is created.
    InitCommand()
        : Subcommand(QStringLiteral("Base de datos: sqlite:RUTA (se crea si falta), o un URI "
                                    "postgresql:// de una base de datos que existe."))
    { }

    void describe(HelpDescription &description) const override
    {
        description.paragraph(QStringLiteral("Prepara una base de datos nueva."))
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
                                      "no se puede abrir, 2 ante un error de uso."));
    }

    void declare(QCommandLineParser &parser) const override { parser.addOption(m_demo); }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (!parser.isSet(databaseOption())) {
            message = QStringLiteral("init necesita --db. Vea vardel init --help.");
            return false;
        }
        // Reads the database without demanding that it exist, unlike the import command's
        // readExistingDatabase(): a missing SQLite file is a normal starting point here.
        if (!readDatabase(parser, message))
            return false;
        m_seedDemo = parser.isSet(m_demo);
        return true;
    }

    int run(CommandSession &session, QString &message) override
    {
        // No later step in this method creates tables, so the reports below rely on the opened
        // database having its schema. The pointer keeps the database open until the method
        // returns.
        const std::unique_ptr<Database> database = session.openDatabase();
        const QString levels = prepareLevels(*database);
        QString report;
        if (!m_seedDemo) {
            report = QStringLiteral("Listo: %1 tiene todas sus tablas; no se cargaron datos.\n%2")
                         .arg(database->description(), levels);
            // The report is converted to the locale's encoding, as the terminal expects; a
            // character that encoding lacks is replaced.
            session.output().write((report + u'\n').toLocal8Bit());
            return 0;
        }
        // The returned list is the verdict: empty means the demo rows were seeded, and otherwise
        // it names the tables whose rows stood in the way.
        const QList<TableRowCount> holding = DemoData::seedIntoEmpty(*database);
        if (!holding.isEmpty()) {
            QStringList counts;
            // Builds one phrase per table, with the noun agreeing with the count: 1 gives "1 fila"
            // and 3 gives "3 filas". The phrases are then joined with commas inside the
            // parentheses of the message.
            for (const TableRowCount &table : holding)
                counts << QStringLiteral("%1 tiene %2 %3")
                              .arg(table.table)
                              .arg(table.rows)
                              .arg(table.rows == 1 ? QStringLiteral("fila")
                                                   : QStringLiteral("filas"));
            // Both values go into a single arg() call, which replaces the markers in one pass, so
            // a percent sign in the database's description cannot be taken for a marker.
            message = QStringLiteral(
                "No se cargaron los datos de demostración: %1 ya tiene datos (%2). Solo una base "
                "de datos vacía los recibe; no se escribió nada.")
                          .arg(database->description(), counts.join(QStringLiteral(", ")));
            return 1;
        }
        report = QStringLiteral("Se cargaron los datos de demostración en %1.\n%2")
                     .arg(database->description(), levels);
        session.output().write((report + u'\n').toLocal8Bit());
        return 0;
    }

private:
    const QCommandLineOption m_demo { QStringLiteral("demo"),
        QStringLiteral("Carga los datos de demostración en la base de datos vacía.") };

    bool m_seedDemo = false; // --demo
};

} // namespace

std::unique_ptr<Subcommand> initCommand()
{
    return std::make_unique<InitCommand>();
}
