#pragma once

#include "DataProvider.h"
#include "JournalComparison.h"

#include <QString>

// The journals a comparison is fed, a line at a time: what the shell's command and the screen
// compare alike.
namespace ComparisonRun {

// The journal the rules post for the run's totals at `amounts` (as PostingSimulation::run reads
// them), with `rules` (RulesAsOf::packet()) or, when null, the stored ones, fed to `side`. False,
// with `message` in Spanish, where the amounts file is refused or a total would leave 64 bits.
// Raises what the provider raises.
bool simulation(DataProvider *provider, int company, const QString &amounts,
    const DataPacket *rules, JournalComparison &comparison, JournalComparison::Side side,
    QString &message);

// What the ledger file at `path` received (LedgerFile), fed to `side`. False, with `message`,
// where the file is refused or a total would leave 64 bits.
bool ledger(const QString &path, JournalComparison &comparison, JournalComparison::Side side,
    QString &message);

} // namespace ComparisonRun
