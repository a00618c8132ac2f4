#pragma once

#include "ShellOptions.h"
#include "TableReader.h"

#include <QString>
#include <QStringList>

// `vardel export`: one company's rules written to a CSV or XLSX file without a screen.
struct ExportOptions {
    QString database; // --db as given
    DatabaseLogin login;
    int company = 0; // --company
    QString tab; // --tab: the one item type written; empty for every type
    TableFormat format = TableFormat::Csv; // --format
    QString out; // --out
};

// Parses the command line (program name first, then "export"). On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseExportOptions(
    const QStringList &arguments, ExportOptions &options, QString &message);

// Writes the file. Returns 0 with `report` saying how many rules were written, or 1 with
// `message` set when the file cannot be made (the database cannot be opened or answers with an
// error, the file cannot be written). `password` is the PostgreSQL role's; never shown.
int runExport(
    const ExportOptions &options, const QString &password, QString &report, QString &message);

// The whole command as main() runs it: parses, asks for the password, writes. Returns the exit
// status: 0 written, 1 the file cannot be made, 2 a usage error.
int exportCommand(const QStringList &arguments);
