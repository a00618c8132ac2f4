/*
 * Counts the lines of a preview by outcome, and its warnings one by one: two on a line count
 * twice.
 */
#include "ImportPreview.h"

#include <algorithm>

int ImportPreview::count(LineOutcome outcome) const
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
        [outcome](const PreviewLine &line) { return line.outcome == outcome; }));
}

int ImportPreview::warningCount() const
{
    int warnings = 0;
    for (const PreviewLine &line : lines)
        warnings += int(line.warnings.size());
    return warnings;
}
