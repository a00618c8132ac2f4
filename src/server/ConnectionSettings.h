#pragma once

#include "SqlDialect.h"

#include <QString>

// Where the module's database is, as the login hands it over. The protocol is read here and
// nowhere else: everything past this point asks the dialect it names.
struct ConnectionSettings {
    QString protocol; // "sqlite" or "postgresql" (case-insensitive; empty means sqlite)
    QString server; // SQLite: the database file; PostgreSQL: host[:port] or a socket folder
    QString database; // PostgreSQL: the database name
    QString user; // PostgreSQL: the role
    QString password; // PostgreSQL: the role's password; never logged or shown

    static ConnectionSettings
    fromLoginGlobals(); // gStProtocolo, gStParSrv, gStAliasCnx, gStParUsu, gStParPas

    // The engine the protocol names ("postgres" too, blanks around it ignored). Raises
    // EDatabaseError quoting a protocol it does not know.
    SqlBackend backend() const;
    // The protocol text that names `backend`, as a login hands it over.
    static QString protocolName(SqlBackend backend);
    // The dialect of that engine; raises as backend() does.
    const SqlDialect &dialect() const { return SqlDialect::of(backend()); }
};
