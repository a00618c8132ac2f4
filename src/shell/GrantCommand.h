#pragma once

#include "AccessLevel.h"
#include "ShellOptions.h"

#include <QString>
#include <QStringList>

// `vardel grant`: a login role of a PostgreSQL server given one of the module's levels.
struct GrantOptions {
    QString database; // --db as given
    DatabaseLogin login;
    QString role; // --role, as the server's catalog spells it
    AccessLevel level = AccessLevel::Read; // --level
};

// Parses the command line (program name first, then "grant"). On Help, `message` holds the help
// text; on Error, what is wrong (a SQLite file too: it has no roles).
ParseResult parseGrantOptions(
    const QStringList &arguments, GrantOptions &options, QString &message);

// Makes the role a member of the level's group role and of no other level's. Returns 0 with
// `report` saying what changed, or 1 with `message` set when the server refuses or the database
// cannot be opened. `password` is the role's that runs the command; never shown.
int runGrant(
    const GrantOptions &options, const QString &password, QString &report, QString &message);

// The whole command as main() runs it. Returns the exit status: 0 given, 1 refused, 2 a usage
// error.
int grantCommand(const QStringList &arguments);
