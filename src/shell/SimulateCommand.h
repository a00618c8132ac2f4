#pragma once

#include "ShellOptions.h"

#include <QString>
#include <QStringList>

class QIODevice;

// `vardel simulate`: the journal a payroll run's totals would post, printed without a screen.
struct SimulateOptions {
    // Pdf: the simulation's listing, written to --out (SimulationPdf).
    enum class Format { Text, Csv, Json, Pdf };

    QString database; // --db as given
    DatabaseLogin login;
    int company = 0; // --company
    QString amounts; // --amounts: the run's totals, CSV or XLSX
    Format format = Format::Text; // --format
    QString out; // --out: the file written instead of the standard output; empty for none
};

// Parses the command line (program name first, then "simulate"). On Help, `message` holds the
// help text; on Error, what is wrong.
ParseResult parseSimulateOptions(
    const QStringList &arguments, SimulateOptions &options, QString &message);

// Simulates the run and writes the results to options.out, or else to `standardOutput`, only
// once the whole run has been simulated: a refused file leaves no partial output anywhere. The
// journal and the findings never stay in memory: they are written as they are made, to the
// --out file's temporary file (replaced only at the end) or to a temporary file copied to
// `standardOutput` at the end. Returns 0 when every line posts on both sides and the journal
// balances, and 1 when not, or when the simulation cannot be made, with `message` set (the
// database cannot be opened or answers with an error, the amounts file is refused, the output
// cannot be written). With --format csv (the journal alone) and pdf (a file for people), the
// balance and a line per finding go to `standardError` once the run is done. `password` is the
// PostgreSQL role's; never shown.
int runSimulate(const SimulateOptions &options, const QString &password, QIODevice &standardOutput,
    QIODevice &standardError, QString &message);
