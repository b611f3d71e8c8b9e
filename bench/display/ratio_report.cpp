/*
 * Gathers the wall-clock times of successful benchmark runs while the normal console output goes
 * on, then writes a Markdown table comparing chosen pairs. ReportRuns fills two maps keyed by
 * function name, one with single repetitions and one with the library's own medians. PrintRatios
 * reads them through MedianOf, so it has something to print only after the runs have been
 * reported.
 */
#include "ratio_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace bench {

namespace {

struct Pair {
    const char* what;
    const char* measured;
    const char* reference;
    double target;  // the highest ratio allowed; 0 when there is none
};

// The names must equal the registered ones letter for letter: one that matches no run gets a time
// of 0, and its row is left out without a message.
const Pair kPairs[] = {
    {"show 1 task, 1,000 answers of 4 KiB / deciphering alone", "BM_Display1000/show", "BM_Display1000/decipher_only",
     1.3},
    {"show a task with 10 answers: 1,000,000 / 10,000 answers", "BM_ShowTask/large", "BM_ShowTask/small", 1.5},
    {"the same, read-only copy of 1,000,000 (no index) / 10,000 answers", "BM_ShowTask/large_read_only",
     "BM_ShowTask/small", 0},
    {"open the window, later opens: 1,000,000 / 10,000 answers", "BM_OpenWindow/later/large",
     "BM_OpenWindow/later/small", 0},
    {"open the window, first open (makes the index): 1,000,000 / 10,000", "BM_OpenWindow/first/large",
     "BM_OpenWindow/first/small", 0},
    {"the same, file not in the system's cache: 1,000,000 / 10,000", "BM_OpenWindow/first_cold/large",
     "BM_OpenWindow/first_cold/small", 0},
};

// Takes a copy, so sorting leaves the stored order alone. Needs at least one value; an even count
// averages the middle two, so 3, 1, 2, 10 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Milliseconds(double seconds) {
    std::ostringstream text;
    // Fewer decimals as times grow: 0.005 s prints as 5.000 ms, 0.25 s as 250.00 ms, 2.5 s as 2500
    // ms.
    text << std::fixed << std::setprecision(seconds < 0.01 ? 3 : seconds < 1 ? 2 : 0) << seconds * 1e3 << " ms";
    return text.str();
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // The adjusted time is per iteration in the run's own unit; 12 ms divided by 1000 gives
        // 0.012 s, so benchmarks with different units can be compared.
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // function_name lacks suffixes such as the manual time mark, which is why it can match the
        // names in kPairs.
        if (run.run_type == Run::RT_Iteration)
            seconds_[run.run_name.function_name].push_back(seconds);
        else if (run.aggregate_name == "median")  // all there is with --benchmark_report_aggregates_only
            medians_[run.run_name.function_name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::MedianOf(const std::string& name) const {
    const auto runs = seconds_.find(name);
    if (runs != seconds_.end()) return Median(runs->second);
    const auto median = medians_.find(name);
    return median != medians_.end() ? median->second : 0;
}

void RatioReporter::PrintRatios(std::ostream& out) const {
    out << "\nLoad average " << LoadAverage()
        << "; medians of the repetitions, wall-clock time per display or open; ratio = time / reference time\n\n"
        << "| measurement | time | reference | ratio | target | |\n|---|---:|---:|---:|---:|---|\n";
    for (const Pair& pair : kPairs) {
        const double time = MedianOf(pair.measured);
        const double base = MedianOf(pair.reference);
        if (time <= 0 || base <= 0) continue;
        const double ratio = time / base;
        char ratioText[32], targetText[32] = "";
        std::snprintf(ratioText, sizeof ratioText, "%.3f", ratio);
        if (pair.target > 0) std::snprintf(targetText, sizeof targetText, "%.2f", pair.target);
        out << "| " << pair.what << " | " << Milliseconds(time) << " | " << Milliseconds(base) << " | " << ratioText
            << " | " << targetText << " | "
            << (pair.target <= 0       ? ""
                : ratio <= pair.target ? "PASS"
                                       : "MISS")
            << " |\n";
    }
}

}  // namespace bench
