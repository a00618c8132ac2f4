#pragma once

#include "ShellOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// `vardel check`: the check of one company's stored rules, printed without a screen.
struct CheckOptions {
    enum class Format { Text, Csv, Json };

    QString database; // --db as given
    DatabaseLogin login;
    int company = 0; // --company
    QString tab; // --tab: the one item type checked; empty for every type
    Format format = Format::Text; // --format
};

// Parses the command line (program name first, then "check"). On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseCheckOptions(
    const QStringList &arguments, CheckOptions &options, QString &message);

// Checks the rules and leaves the listing in `output`. Returns 0 when nothing is an error, 1
// when a finding is, and 1 with `message` set when the check cannot be made (the database cannot
// be opened or answers with an error). `password` is the PostgreSQL role's; never shown.
int runCheck(
    const CheckOptions &options, const QString &password, QByteArray &output, QString &message);
