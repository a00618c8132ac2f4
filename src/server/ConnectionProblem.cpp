/*
 * Carries the reason for a failed connection and words it for the user. message() chooses a text
 * by problem, and passwordPrompt() asks for the password; both take the role's wording from
 * roleText() and supply the article themselves. None gives an empty text, while Other gives a
 * general sentence without a cause.
 */
#include "ConnectionProblem.h"

#include "TextFunctions.h"

EConnectionError::EConnectionError(ConnectionProblem problem, QString message, QString details)
    : EDatabaseError(std::move(message), std::move(details))
    , m_problem(problem)
{ }

namespace {

// "rol \"clerk1\"", for "el", "del" or "al" before it.
QString roleText(const QString &role)
{
    // An empty role is described instead of quoted, so no message shows a pair of empty quotation
    // marks.
    return role.isEmpty() ? QStringLiteral("rol del usuario de este equipo")
                          : QStringLiteral("rol \"%1\"").arg(cutForMessage(role));
}

} // namespace

namespace ConnectionTerms {

QString message(ConnectionProblem problem, const QString &role, const QString &database,
    const QString &server, const QString &name)
{
    const QString who = roleText(role);
    switch (problem) {
    case ConnectionProblem::None:
        return {};
    case ConnectionProblem::PasswordNeeded:
        // Here and in the cases below, the values go in through a single arg() call, so a %1 or %2
        // inside a name stays as it is instead of being replaced by the next value.
        return QStringLiteral("No se puede conectar con %1: el servidor pide la contraseña del "
                              "%2 y no se dio ninguna.")
            .arg(database, who);
    case ConnectionProblem::WrongPassword:
        // The text allows for a missing role as well, because PostgreSQL answers a password login
        // the same way in both cases.
        return QStringLiteral("No se puede conectar con %1: la contraseña no es la del %2 (o el "
                              "rol no existe en el servidor). Escríbala de nuevo.")
            .arg(database, who);
    case ConnectionProblem::Unreachable:
        return QStringLiteral(
            "No se puede conectar con %1: el servidor no responde, no acepta conexiones ahora o "
            "no existe. Revise el nombre del servidor y el puerto, y que el servidor esté en "
            "marcha.")
            .arg(database);
    case ConnectionProblem::DatabaseMissing:
        return QStringLiteral("El servidor \"%1\" no tiene la base de datos \"%2\": revise su "
                              "nombre, o pida al administrador que la cree.")
            .arg(cutForMessage(server), cutForMessage(name));
    case ConnectionProblem::RoleRefused:
        return QStringLiteral(
            "El servidor \"%1\" no deja entrar al %2: el rol no existe, no puede iniciar sesión o "
            "no puede conectarse a esa base de datos desde este equipo. Pida al administrador que "
            "cree el rol o le abra el acceso.")
            .arg(cutForMessage(server), who);
    case ConnectionProblem::NoRights:
        // The command needs something after --role: "clerk1" gives --role clerk1, and an empty
        // role leaves ROL as the word to replace.
        return QStringLiteral(
            "El %1 no tiene derechos sobre %2: necesita el nivel lectura para consultar las reglas, "
            "o edicion para modificarlas. El administrador se lo da con vardel grant --role %3 "
            "--level lectura (o edicion).")
            .arg(who, database, role.isEmpty() ? QStringLiteral("ROL") : cutForMessage(role));
    case ConnectionProblem::Other:
        break;
    }
    // Other ends here, as would a value outside the enumeration. With no default label, compilers
    // can warn when a new problem has no case.
    return QStringLiteral("No se puede conectar con %1.").arg(database);
}

QString passwordPrompt(const QString &role, const QString &database)
{
    // Descriptions start in lower case to fit inside a sentence; here one opens it, so "la base de
    // datos" becomes "La base de datos". An empty text stays empty.
    return QStringLiteral("%1 pide la contraseña del %2: escríbala y pulse Conectar.")
        .arg(database.left(1).toUpper() + database.mid(1), roleText(role));
}

} // namespace ConnectionTerms
