#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// The console report, plus each benchmark's real and CPU time per iteration (the medians when
// repeated), so that a benchmark can print how far ours is from its floor. A step that waits
// for the disk varies in real time with the machine's load: the CPU ratio shows the work itself.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const Times times { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
            if (run.run_type == Run::RT_Iteration && !m_times.count(run.run_name.str()))
                m_times[run.run_name.str()] = times;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_times[run.run_name.str()] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints ours / floor for two benchmarks by name; nothing when either did not run.
    void printRatio(const std::string &what, const std::string &ours, const std::string &floor,
        double target) const
    {
        const auto found = m_times.find(ours);
        const auto base = m_times.find(floor);
        if (found == m_times.end() || base == m_times.end() || base->second.real <= 0
            || base->second.cpu <= 0)
            return;
        std::printf("%s: %s / %s = %.2f real, %.2f CPU (target: at most %.2f)\n", what.c_str(),
            ours.c_str(), floor.c_str(), found->second.real / base->second.real,
            found->second.cpu / base->second.cpu, target);
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> m_times;
};
