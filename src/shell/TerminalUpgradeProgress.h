#pragma once

#include "UpgradeProgress.h"

#include <cstdio>

// The terminal's progress while the first opening brings a database up to date: one line on
// `out`, written over at every batch (a carriage return before it) and ended at the last. Only
// where `out` is a terminal: in a pipe or a file it would be noise among the command's messages.
class TerminalUpgradeProgress : public UpgradeProgress {
public:
    TerminalUpgradeProgress(std::FILE *out, bool isTerminal);

    void baselineWritten(qint64 done, qint64 total) override;

private:
    std::FILE *m_out;
    bool m_isTerminal;
};
