/*
 * Gives a PostgreSQL login role one access level and reports the group memberships that changed.
 * read() turns away a database whose dialect has no roles, then a missing role name or an unknown
 * level, and stores the rest. run() relies on those checks: it opens the database, asks its
 * dialect for the role administration and lets that make the change. The sentence it prints is
 * built from the result of the grant.
 */
#include "AccessLevel.h"
#include "CommandLine.h"
#include "Database.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "RoleAdministration.h"
#include "Subcommand.h"
#include "TextFunctions.h"

#include <QCommandLineParser>
#include <QIODevice>

namespace {

// `vardel grant`: a login role of a PostgreSQL server given one of the module's levels: made a
// member of the level's group role and of no other level's. Exits with 0 given, 1 when the server
// refuses or the database cannot be opened; a SQLite file, which has no roles, is a usage error.
class GrantCommand : public Subcommand {
public:
    // The base class is given a text of this command's own for the database, because only a server
    // with roles gets past read().
    GrantCommand()
        : Subcommand(QStringLiteral("Base de datos: un URI postgresql:// de una base preparada con "
                                    "vardel init."))
    { }

    void describe(HelpDescription &description) const override
    {
        description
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
                                      "se puede abrir, 2 ante un error de uso."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_role, m_level });
    }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        // All three options are required, since a level has no default on the command line; the
        // initial value of m_given is not a fallback.
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_role) || !parser.isSet(m_level)) {
            message
                = QStringLiteral("grant necesita --db, --role y --level. Vea vardel grant --help.");
            return false;
        }
        if (!readExistingDatabase(parser, message))
            return false;
        try {
            // The settings are built only to ask their dialect about roles, hence the empty
            // password. This way a database without roles is refused as a usage error in read()
            // instead of failing later in run().
            if (!CommandLine::connectionSettings(login(), QString()).dialect().hasRoles()) {
                message = RoleTerms::noRoles(cutPathForMessage(login().server));
                return false;
            }
        } catch (const Exception &error) {
            // An Exception raised while the settings are built becomes an ordinary refusal of the
            // command line, with its own text as the message.
            message = error.message();
            return false;
        }
        m_roleName = parser.value(m_role);
        // An option given with an empty value still counts as set, so the test at the top does not
        // catch it.
        if (m_roleName.isEmpty()) {
            message = QStringLiteral("--role: el nombre del rol está vacío");
            return false;
        }
        const std::optional<AccessLevel> named = AccessLevels::fromName(parser.value(m_level));
        // The name must be one that AccessLevels knows; the rejected text is shortened before it
        // is quoted, as it can be of any length.
        if (!named) {
            message = QStringLiteral("--level: '%1' no es lectura ni edicion")
                          .arg(cutForMessage(parser.value(m_level)));
            return false;
        }
        m_given = *named;
        return true;
    }

    // The message parameter is unnamed because nothing here sets it: the method has no failure
    // return, and an exception from the calls below passes through to the caller.
    int run(CommandSession &session, QString &) override
    {
        const std::unique_ptr<Database> database = session.openDatabase();
        // Used without a null check, as read() has already refused dialects without roles.
        const std::unique_ptr<RoleAdministration> roles = database->dialect().roleAdministration();
        const LevelGrant grant = roles->grantLevel(*database, m_roleName, m_given);
        // The role is named as the grant returned it, not as it was typed. For a role caja moved
        // from edicion to lectura, the report names vardel_lectura as the group joined and
        // vardel_edicion as the one left.
        QString report
            = QStringLiteral("Listo: el rol %1 tiene el nivel %2 (miembro de %3)")
                  .arg(grant.role, AccessLevels::name(m_given), AccessLevels::groupRole(m_given));
        // A role that was in no other level's group gets no such clause.
        if (!grant.leftGroups.isEmpty())
            report += QStringLiteral(" y dejó de ser miembro de %1")
                          .arg(grant.leftGroups.join(QStringLiteral(", ")));
        // The full stop waits until here so that the sentence ends properly with or without the
        // clause above.
        report += u'.';
        // Said because the level does not limit a superuser, whom PostgreSQL exempts from
        // permission checks.
        if (grant.superuser)
            report += QStringLiteral(" Es un superusuario: puede todo, tenga el nivel que tenga.");
        session.output().write((report + u'\n').toLocal8Bit());
        return 0;
    }

private:
    const QCommandLineOption m_role { QStringLiteral("role"),
        QStringLiteral("El rol de inicio de sesión que recibe el nivel."), QStringLiteral("rol") };
    const QCommandLineOption m_level { QStringLiteral("level"),
        QStringLiteral("El nivel: lectura o edicion."), QStringLiteral("lectura|edicion") };

    QString m_roleName; // --role, as the server's catalog spells it
    AccessLevel m_given = AccessLevel::Read; // --level
};

} // namespace

std::unique_ptr<Subcommand> grantCommand()
{
    return std::make_unique<GrantCommand>();
}
