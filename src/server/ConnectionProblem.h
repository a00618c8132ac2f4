#pragma once

#include "Exceptions.h"

#include <QString>

// Why a connection to a database server was not made, as far as a user can act on it.
enum class ConnectionProblem {
    None,
    PasswordNeeded, // the server asks for a password and none was given
    WrongPassword, // the password is not the role's (or the role has no password login there)
    Unreachable, // no server answers at that address, or it does not take connections now
    DatabaseMissing, // the server has no database of that name
    RoleRefused, // the role does not exist, may not log in, or may not connect from here
    NoRights, // the role may not use the database or its tables
    Other,
};

// A connection that failed for `problem`; the message says so in Spanish, the details hold what
// the client library said.
class EConnectionError : public EDatabaseError {
public:
    EConnectionError(ConnectionProblem problem, QString message, QString details = {});
    ConnectionProblem problem() const { return m_problem; }

private:
    ConnectionProblem m_problem;
};

// The messages of each problem. `role` is the role that tried (empty: the client's default
// login), `database` the database as messages name it ("la base de datos ... del servidor ..."),
// `server` the host or socket folder, `name` the database's name.
namespace ConnectionTerms {
QString message(ConnectionProblem problem, const QString &role, const QString &database,
    const QString &server, const QString &name);
// What the connection dialog says when the server asks for the password of `role`.
QString passwordPrompt(const QString &role, const QString &database);
} // namespace ConnectionTerms
