// What every figure of a benchmark program must name, added to Google
// Benchmark's context (printed with the results, and in the JSON report the
// scripts read): the processor model, the build, and the Blowfish lane counts
// this process interleaves.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "crypto/QELblowfish.h"

namespace {

std::string ProcessorModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    return "unknown";
}

std::string LaneCount() {
    const char* forced = std::getenv("QEL_BLOWFISH_LANES");
    return std::to_string(TQEL_blowfish::LaneCount()) +
           (forced ? std::string(" (QEL_BLOWFISH_LANES=") + forced + ")" : " (chosen for the processor)");
}

const bool added = [] {
    benchmark::AddCustomContext("processor", ProcessorModel());
    benchmark::AddCustomContext("build", QEL_BENCH_BUILD);
    benchmark::AddCustomContext("blowfish_lanes", LaneCount());
    return true;
}();

}  // namespace
