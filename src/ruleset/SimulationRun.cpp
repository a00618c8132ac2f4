/*
 * Runs a whole posting simulation over an amounts file, given as a path or as its content. Each
 * line the reader delivers is posted at once, and the sinks are handed on to that call. The result
 * is taken only after the last line, and a failure or a stop returns nullopt, so whatever the
 * sinks received before then belongs to no finished run.
 */
#include "PostingSimulation.h"

#include "AmountFile.h"
#include "SimulationTerms.h"

namespace {

// How often a long run tells its progress, in amount lines.
constexpr int progressEvery = 4096;

template <class Input>
std::optional<SimulationResult> simulate(DataProvider *provider, int company, const Input &input,
    const PostingSimulation::JournalSink &sink, const PostingSimulation::FindingSink &findings,
    const PostingSimulation::Progress &progress, SimulationError &error, const DataPacket *rules)
{
    // `rules` may be null, which gives the simulation no packet; otherwise it gets its own
    // DataPacket and the pointer is not kept.
    PostingSimulation simulation(
        provider, company, rules ? std::optional<DataPacket>(*rules) : std::nullopt);
    bool failed = false;
    bool stopped = false;
    int read = 0;
    TableSource source;
    const bool ok = AmountFile::read(
        input,
        [&](const AmountLine &line) {
            // Returning false ends the reading, for a failed post as for a stop; the two flags
            // tell them apart afterwards.
            if (!simulation.post(line, sink, findings, error)) {
                failed = true;
                return false;
            }
            if (++read % progressEvery == 0 && progress && !progress(read)) {
                stopped = true;
                return false;
            }
            return true;
        },
        error, &source);
    // Checked before the stop, so that the error of a failed read or post is not replaced by the
    // cancellation.
    if (!ok || failed)
        return std::nullopt;
    // The last call tells the final count, even 0, and can still cancel: 10000 lines give 4096,
    // 8192 and 10000, while 8192 lines give 8192 twice.
    if (stopped || (progress && !progress(read))) {
        error = { 0, 0, SimulationTerms::cancelled.toString(), true };
        return std::nullopt;
    }
    SimulationResult result = simulation.result();
    // Only the reader knows the separator, so it is added to the result here.
    result.separator = source.separator;
    return result;
}

} // namespace

std::optional<SimulationResult> PostingSimulation::run(DataProvider *provider, int company,
    const QString &path, const JournalSink &sink, const FindingSink &findings,
    const Progress &progress, SimulationError &error, const DataPacket *rules)
{
    return simulate(provider, company, path, sink, findings, progress, error, rules);
}

std::optional<SimulationResult> PostingSimulation::run(DataProvider *provider, int company,
    const QByteArray &content, const JournalSink &sink, const FindingSink &findings,
    const Progress &progress, SimulationError &error, const DataPacket *rules)
{
    return simulate(provider, company, content, sink, findings, progress, error, rules);
}
