// display_bench: the display of a task and the opening of the window on the
// generated databases. The ratios and their targets (bench/targets.json) are
// made from its JSON report by display_runs.py.
//
//   display_bench --db-dir DIR [--task N] [--scratch DIR] [Google Benchmark options]
//
// The window is built off screen; its browser panes exist but never load,
// since no event loop runs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <iostream>
#include <stdexcept>

#include "bench/display/bench_form.h"
#include "bench/display/benchmarks.h"

namespace {

const char kUsage[] =
    "usage: display_bench [--db-dir DIR] [--display-db F] [--small-db F] [--large-db F] [--prefix-file F]\n"
    "                     [--task N] [--scratch DIR] [--settle-ms N] [Google Benchmark options]\n"
    "  --db-dir DIR    display.sqlite, ratio.sqlite, large.sqlite and bench.ini in DIR (gen_large_db's presets)\n"
    "  --task N        the task shown in the small and the large database (default 500)\n"
    "  --scratch DIR   where the working copies go (default: a temporary directory)\n"
    "  --settle-ms N   event loop run after a window is made, before timing (default 2000)\n"
    "The generated files are copied before the viewer opens them and stay as they are.\n";

}  // namespace

int main(int argc, char** argv) {
    // The browser engine's sandbox needs privileges this program does not ask for.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    bench::Databases databases;
    try {
        databases = bench::TakeOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n" << kUsage;
        return 2;
    }
    if (databases.prefixFile.isEmpty() || (databases.display + databases.small + databases.large).isEmpty()) {
        std::cerr << kUsage;
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    bench::SetDatabases(databases);
    bench::RegisterDisplayBenchmarks();
    bench::RegisterOpenBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    bench::CloseSharedForms();
    benchmark::Shutdown();
    return 0;
}
