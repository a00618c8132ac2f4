#pragma once

#include "PreviewCommand.h"
#include "ShellOptions.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

// `vardel copy`: one company's rules copied into another, through the import's check and preview.
struct CopyOptions {
    QString database; // --db as given
    DatabaseLogin login;
    int from = 0; // --from: the source company
    int to = 0; // --to: the target company
    QStringList tabs; // --tab: the letters of the item types copied; empty for every type
    QString map; // --map: the map of codes; empty for none
    bool replace = false; // --replace
    bool dryRun = false; // --dry-run
    PreviewFormat format = PreviewFormat::Text; // --format
    QString user = loginUserCode(); // --user
};

// Parses the command line (program name first, then "copy"). On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseCopyOptions(const QStringList &arguments, CopyOptions &options, QString &message);

// Reads the map, checks the copy and, unless a dry run, writes it; as runImport().
int runCopy(
    const CopyOptions &options, const QString &password, QIODevice &output, QString &message);

// The whole command as main() runs it: parses, asks for the password, prints. Returns the exit
// status.
int copyCommand(const QStringList &arguments);
