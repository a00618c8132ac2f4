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
// once the whole run has been simulated: a refused file leaves no partial output anywhere.
// Returns 0 when every line posts on both sides and the journal balances, and 1 when not, or
// when the simulation cannot be made, with `message` set (the database cannot be opened or
// answers with an error, the amounts file is refused, the output cannot be written). With
// --format csv the journal alone is the output, so `notes` then holds the balance and the
// findings, a line each, for the standard error. `password` is the PostgreSQL role's; never
// shown.
int runSimulate(const SimulateOptions &options, const QString &password, QIODevice &standardOutput,
    QString &message, QString &notes);
