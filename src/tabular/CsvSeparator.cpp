/*
 * Picks a header's separator by counting the candidates that stand outside quotes, and answers
 * smaller questions about quotes and separators for the CSV reader. Nothing is remembered between
 * calls: whoever reads a record line by line passes what endsQuoted returned for one line as
 * `quoted` for the next.
 */
#include "CsvSeparator.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<char, 3> candidates { ',', ';', '\t' };

bool isCandidate(char c)
{
    return std::find(candidates.begin(), candidates.end(), c) != candidates.end();
}

} // namespace

namespace CsvSeparator {

bool isBlank(QByteArrayView line)
{
    // An empty line is blank too, since all_of holds over no bytes.
    return std::all_of(
        line.begin(), line.end(), [](char c) { return isCandidate(c) || c == '\r' || c == '\n'; });
}

bool endsQuoted(QByteArrayView text, bool quoted)
{
    for (const char c : text)
        if (c == '"')
            quoted = !quoted;
    return quoted;
}

int separatorsBefore(QByteArrayView text, qsizetype end, char separator, bool quoted)
{
    int count = 0;
    for (const char c : text.first(std::min(end, text.size()))) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == separator)
            ++count;
    }
    return count;
}

Found find(QByteArrayView header)
{
    std::array<int, candidates.size()> counts {};
    bool quoted = false;
    for (const char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            for (std::size_t k = 0; k < candidates.size(); ++k)
                counts[k] += c == candidates[k] ? 1 : 0;
    }
    // On a tie this is the earliest in `candidates`, not in the header; the second pass below puts
    // that right.
    const auto most = std::max_element(counts.begin(), counts.end());
    Found found;
    if (*most == 0)
        return found;
    found.separator = candidates[std::size_t(most - counts.begin())];
    found.fields = *most + 1;
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (candidates[k] != found.separator && counts[k] == *most)
            found.rival = candidates[k];
    if (!found.rival)
        return found;
    // Split by whichever comes first, the field where the other one stands.
    char first = '\0';
    // For "a;b,c" both counts are 1: the semicolon comes first and moves `column` to 2, the comma
    // ends the loop, and field 2, "b,c", is the one reported.
    int column = 1;
    quoted = false;
    for (const char c : header) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != found.separator && c != found.rival))
            continue;
        if (!first)
            first = c;
        if (c != first)
            break;
        ++column;
    }
    found.rival = first == found.separator ? found.rival : found.separator;
    found.separator = first;
    found.column = column;
    return found;
}

} // namespace CsvSeparator
