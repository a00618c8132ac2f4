/*
 * Redraws a single progress line as batches complete.
 */
#include "TerminalUpgradeProgress.h"

#include "HistoryTerms.h"

TerminalUpgradeProgress::TerminalUpgradeProgress(std::FILE *out, bool isTerminal)
    : m_out(out)
    , m_isTerminal(isTerminal)
{ }

void TerminalUpgradeProgress::baselineWritten(qint64 done, qint64 total)
{
    if (!m_isTerminal || total == 0)
        return;
    const QByteArray line = HistoryTerms::baselineProgress(done, total).toLocal8Bit();
    std::fprintf(m_out, "\r%s%s", line.constData(), done >= total ? "\n" : "");
    // An unfinished line has no newline, so a buffered stream could hold it back.
    std::fflush(m_out);
}
