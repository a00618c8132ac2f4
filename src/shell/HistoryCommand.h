#pragma once

#include "HistoryListing.h"
#include "RuleHistory.h"
#include "ShellOptions.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// `vardel history`: the field-level history of one company's rules, printed without a screen.
struct HistoryOptions {
    using Format = HistoryListing::Format;

    QString database; // --db as given
    DatabaseLogin login;
    int company = 0; // --company
    std::optional<QDate> since; // --since: from the start of this day
    std::optional<QDate> until; // --until: to the end of this day
    std::optional<HistoryKey> rule; // --rule TYPE:ITEM:EXPENSE, in the company
    Format format = Format::Text; // --format
    bool verify = false; // --verify: walks the seal chain instead of listing
};

// Parses the command line (program name first, then "history"). On Help, `message` holds the
// help text; on Error, what is wrong.
ParseResult parseHistoryOptions(
    const QStringList &arguments, HistoryOptions &options, QString &message);

// Reads the history a page at a time and writes the listing to `standardOutput` as it reads it,
// so that memory stays flat however long the history is: csv and json row by row, text (whose
// columns are as wide as their widest cell) once the last row is read, its rows waiting in a
// temporary file meanwhile. Returns 0, or 1 with `message` set when it cannot be read (the
// database cannot be opened or answers with an error; csv and json may then have written the
// rows before) or written. `password` is the PostgreSQL role's; never shown.
int runHistory(const HistoryOptions &options, const QString &password, QIODevice &standardOutput,
    QString &message);

// Walks the history's seal chain and leaves in `output` that it holds (0) or the first row where
// it breaks (1); 1 with `message` set when it cannot be walked.
int runHistoryVerify(
    const HistoryOptions &options, const QString &password, QByteArray &output, QString &message);

// The whole command as main() runs it: parses, asks for the password, prints. Returns the exit
// status: 0 done, 1 the history cannot be read, 2 a usage error.
int historyCommand(const QStringList &arguments);
