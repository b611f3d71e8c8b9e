#pragma once
// The console report of Google Benchmark, which also keeps every repetition's
// time per iteration, and the table of ratios made from their medians.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // One line per pair whose both sides ran: median times, ratio = time over
    // the reference time (lower is better), the target where there is one.
    void PrintRatios(std::ostream& out) const;

private:
    // The median of the repetitions in seconds; 0 when the benchmark did not run.
    double MedianOf(const std::string& name) const;

    // Seconds per iteration (wall clock) of each repetition, by benchmark name.
    std::map<std::string, std::vector<double>> seconds_;
    // Google Benchmark's own medians, for when the repetitions are not reported.
    std::map<std::string, double> medians_;
};

}  // namespace bench
