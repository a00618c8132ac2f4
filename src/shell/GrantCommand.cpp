#include "GrantCommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "RoleAdministration.h"
#include "TextFunctions.h"

#include <QCommandLineParser>

#include <cstdio>

ParseResult parseGrantOptions(const QStringList &arguments, GrantOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        HelpDescription()
            .paragraph(QStringLiteral("Da a un rol de PostgreSQL uno de los niveles del módulo."))
            .paragraph(QStringLiteral("Los niveles:"))
            .item(QStringLiteral("lectura"),
                QStringLiteral("consulta las reglas, los maestros, las notas y el historial; "
                               "revisa, exporta y simula;"))
            .item(QStringLiteral("edicion"), QStringLiteral("eso, y escribe reglas y notas."))
            .paragraph(QStringLiteral(
                "El rol de inicio de sesión pasa a ser miembro del grupo del nivel "
                "(vardel_lectura o vardel_edicion) y deja de serlo del otro. Los grupos y sus "
                "derechos los prepara antes vardel init; los roles son de todo el servidor, así "
                "que el nivel vale en cada base de datos que vardel init preparó en él. El rol ya "
                "existe (CREATE ROLE nombre LOGIN PASSWORD '...'); su nombre se da como lo guarda "
                "el servidor."))
            .paragraph(QStringLiteral(
                "Lo ejecuta un superusuario, un rol con CREATEROLE o uno con ADMIN OPTION sobre "
                "los grupos. Un archivo SQLite no tiene roles."))
            .paragraph(QStringLiteral("Estado de salida: 0 dado, 1 rechazado o la base de datos no "
                                      "se puede abrir, 2 ante un error de uso."))
            .paragraph(CommandLine::passwordSource())
            .text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: un URI postgresql:// de una base preparada con vardel "
                       "init."),
        QStringLiteral("base"));
    const QCommandLineOption role(QStringLiteral("role"),
        QStringLiteral("El rol de inicio de sesión que recibe el nivel."), QStringLiteral("rol"));
    const QCommandLineOption level(QStringLiteral("level"),
        QStringLiteral("El nivel: lectura o edicion."), QStringLiteral("lectura|edicion"));
    parser.addOptions({ help, db, role, level });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("grant"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.isSet(db) || !parser.isSet(role) || !parser.isSet(level)) {
        message = QStringLiteral("grant necesita --db, --role y --level. Vea vardel grant --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message))
        return ParseResult::Error;
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, QString());
    try {
        if (!settings.dialect().hasRoles()) {
            message = RoleTerms::noRoles(cutPathForMessage(options.login.server));
            return ParseResult::Error;
        }
    } catch (const Exception &error) {
        message = error.message();
        return ParseResult::Error;
    }
    options.role = parser.value(role);
    if (options.role.isEmpty()) {
        message = QStringLiteral("--role: el nombre del rol está vacío");
        return ParseResult::Error;
    }
    const std::optional<AccessLevel> named = AccessLevels::fromName(parser.value(level));
    if (!named) {
        message = QStringLiteral("--level: '%1' no es lectura ni edicion")
                      .arg(cutForMessage(parser.value(level)));
        return ParseResult::Error;
    }
    options.level = *named;
    return ParseResult::Run;
}

int runGrant(
    const GrantOptions &options, const QString &password, QString &report, QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        const std::unique_ptr<Database> database = Database::open(settings, InitialData::None);
        const std::unique_ptr<RoleAdministration> roles = database->dialect().roleAdministration();
        const LevelGrant grant = roles->grantLevel(*database, options.role, options.level);
        report = QStringLiteral("Listo: el rol %1 tiene el nivel %2 (miembro de %3)")
                     .arg(grant.role, AccessLevels::name(options.level),
                         AccessLevels::groupRole(options.level));
        if (!grant.leftGroups.isEmpty())
            report += QStringLiteral(" y dejó de ser miembro de %1")
                          .arg(grant.leftGroups.join(QStringLiteral(", ")));
        report += u'.';
        if (grant.superuser)
            report += QStringLiteral(" Es un superusuario: puede todo, tenga el nivel que tenga.");
        return 0;
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}

int grantCommand(const QStringList &arguments)
{
    GrantOptions options;
    QString message;
    if (const std::optional<int> status
        = CommandLine::statusUnlessRun(parseGrantOptions(arguments, options, message), message))
        return *status;
    QString report;
    const int status = runGrant(options, CommandLine::passwordFor(options.login), report, message);
    if (!message.isEmpty())
        CommandLine::printError(message);
    else
        std::fputs((report + u'\n').toLocal8Bit().constData(), stdout);
    return status;
}
