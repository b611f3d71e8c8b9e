// Time to open a Jet file and copy its tables into a snapshot, per MB of file.
//
//   isolated   openJetDatabase: what the viewer does at start-up
//   in_process readJetSnapshot alone: libmdb's reading without the helper process
//
// The "s_per_MB" column is wall-clock seconds per megabyte (10^6 bytes) of file.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "jet/JetDatabase.h"
#include "jet/JetError.h"
#include "jet/MdbReader.h"

using namespace qel;

namespace {

struct JetFile {
    const char* name;
    const char* password;  // the fixture's published test password
    std::vector<std::string> tables;
};

const JetFile kFiles[] = {
    {"sample.mdb", "Qa-Viewer-12", {"t_Tasks", "t_Answers"}},
    {"test2V2000.mdb", "", {"MSP_PROJECTS"}},
};

std::string pathOf(const JetFile& file) {
    return std::string(QEL_JET_DATA_DIR) + "/" + file.name;
}

double megabytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? double(info.st_size) / 1e6 : 0;
}

void reportPerMegabyte(benchmark::State& state, const std::string& path) {
    state.counters["s_per_MB"] = benchmark::Counter(
        megabytes(path), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations() * megabytes(path) * 1e6));
}

void openIsolated(benchmark::State& state, const JetFile& file) {
    const std::string path = pathOf(file);
    JetOpenOptions options;
    options.tables = file.tables;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(openJetDatabase(path, file.password, options));
        } catch (const EJetError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    reportPerMegabyte(state, path);
}

void readInProcess(benchmark::State& state, const JetFile& file) {
    const std::string path = pathOf(file);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(readJetSnapshot(path, file.tables, JetContentLimits{}));
        } catch (const EJetError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    reportPerMegabyte(state, path);
}

const bool kRegistered = [] {
    for (const JetFile& file : kFiles) {
        benchmark::RegisterBenchmark((std::string("JetOpen/isolated/") + file.name).c_str(), openIsolated, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();  // the work happens in the helper, outside this process's CPU time
        benchmark::RegisterBenchmark((std::string("JetOpen/in_process/") + file.name).c_str(), readInProcess, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
