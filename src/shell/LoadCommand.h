#pragma once

#include "ShellOptions.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// `vardel load`: one master of a company loaded from a CSV or XLSX file, with its preview.
struct LoadOptions {
    enum class Format { Text, Json };

    QString database; // --db as given
    DatabaseLogin login;
    QString master; // --master: one of MasterTables::names()
    int company = 0; // --company; unused for the companies
    QString file; // the file loaded
    bool dryRun = false; // --dry-run
    Format format = Format::Text; // --format
};

// Parses the command line (program name first, then "load"). On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseLoadOptions(const QStringList &arguments, LoadOptions &options, QString &message);

// Reads the file, checks and loads its lines, and writes the preview to `output`, line by line as
// they are checked. Returns 0 when the rows were written (or, on a dry run, would be), 1 when a
// line or the file is refused (nothing written), and 1 with `message` set when the file cannot be
// read or the database cannot be opened or fails. `password` is the PostgreSQL role's; never
// shown.
int runLoad(
    const LoadOptions &options, const QString &password, QIODevice &output, QString &message);
