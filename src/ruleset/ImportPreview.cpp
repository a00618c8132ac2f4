/*
 * Folds checked lines one at a time into the preview's counts, its bounded listing and the rules
 * to write.
 */
#include "ImportPreview.h"

void ImportPreview::add(const PreviewLine &line)
{
    ++lineCount;
    ++m_counts[std::size_t(line.outcome)];
    m_warnings += int(line.warnings.size());
    if (lines.size() < heldLines)
        lines << line;
    if (line.outcome == LineOutcome::Refused) {
        // Later lines cannot refill it, since the refusal count never falls.
        writes = {};
    } else if (count(LineOutcome::Refused) == 0
        && (line.outcome == LineOutcome::New || line.outcome == LineOutcome::Changed)) {
        PreviewLine written = line;
        written.incoming = {};
        written.warnings = {};
        writes << std::move(written);
    }
}
