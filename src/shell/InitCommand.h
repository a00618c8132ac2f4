#pragma once

#include "ShellOptions.h"

#include <QString>
#include <QStringList>

// `vardel init`: a new database made ready, with the schema only or with the demo data.
struct InitOptions {
    QString database; // --db as given
    DatabaseLogin login;
    bool demo = false; // --demo
};

// Parses the command line (program name first, then "init"). On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseInitOptions(const QStringList &arguments, InitOptions &options, QString &message);

// Creates the tables the database lacks and, with --demo, seeds the demo data when no table holds
// a row. Returns 0 with `report` saying what was done; 1 with `message` set when the demo was
// refused (which tables hold how many rows; nothing written) or the database cannot be opened.
// `password` is the PostgreSQL role's; never shown.
int runInit(const InitOptions &options, const QString &password, QString &report, QString &message);
