#pragma once

#include "PreviewCommand.h"
#include "ShellOptions.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// `vardel import`: a file of rules checked, previewed and written into one company.
struct ImportOptions {
    QString database; // --db as given
    DatabaseLogin login;
    int company = 0; // --company: the target
    QString file; // the file of rules, CSV or XLSX
    bool dryRun = false; // --dry-run: the preview only
    PreviewFormat format = PreviewFormat::Text; // --format
    QString user = loginUserCode(); // --user: stamped on the written rules
};

// Parses the command line (program name first, then "import"). On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseImportOptions(
    const QStringList &arguments, ImportOptions &options, QString &message);

// Reads the file, checks it and, unless a dry run, writes it; the preview, line by line as it is
// checked, and what the apply said go to `output`. Returns finishPreview()'s status, or 1 with
// `message` set when the file is refused or the database cannot be opened or answers with an
// error. `password` is the PostgreSQL role's; never shown.
int runImport(
    const ImportOptions &options, const QString &password, QIODevice &output, QString &message);

// The whole command as main() runs it: parses, asks for the password, prints. Returns the exit
// status.
int importCommand(const QStringList &arguments);
