// Opening the window until it is ready to be shown: TForm1 constructed, the
// database and both tables open, the first batch of keys of each table read.
// No event loop runs and the window is not shown; the settings are read before
// (untimed), as the program reads them before it makes the window.
//
//   BM_OpenWindow/first/<db>       a fresh copy of the generated file, which has
//                                  no index: the first open makes the TaskID index
//   BM_OpenWindow/first_cold/<db>  the same, the copy dropped from the system's
//                                  file cache first: read from the disk
//   BM_OpenWindow/later/<db>       the working copy again, index in place
//
// <db> is small (10,000 answers) or large (1,000,000). The counter answer_keys
// is how many answers the window knows once open: one batch, not the table.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>

#include "bench/display/bench_form.h"
#include "bench/display/benchmarks.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"

using namespace qel::viewer;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

enum class Open { First, FirstCold, Later };

void OpenWindow(benchmark::State& state, const QString& source, Open open) {
    try {
        const QTemporaryDir pages;
        QStringList errors;
        // One window made and closed before timing: the browser engine's start
        // in this process is not part of any open, and the working copy gets
        // its index here.
        const QString working = WorkingCopy(source);
        OpenForm(SettingsFor(working, pages.path()), &errors).reset();
        Settle();
        const QString firstCopy = "first-" + QFileInfo(source).fileName();
        int answerKeys = 0;
        for (auto _ : state) {
            const QString database =
                open == Open::Later
                    ? working
                    : FreshCopy(source, firstCopy, open == Open::FirstCold ? CopyState::Evicted : CopyState::Cached);
            const FormSettings settings = SettingsFor(database, pages.path());
            const Clock::time_point start = Clock::now();
            std::unique_ptr<TForm1> form = OpenForm(settings, &errors);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            answerKeys = form->ADOTable1->loadedRowCount();
            form.reset();
            QCoreApplication::processEvents();  // what the window left to the event loop
        }
        if (!errors.isEmpty()) state.SkipWithError(errors.join("; ").toStdString().c_str());
        state.counters["answer_keys"] = answerKeys;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void Register(const char* name, const QString& source, Open open) {
    benchmark::RegisterBenchmark(name, OpenWindow, source, open)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterOpenBenchmarks() {
    const Databases& d = GetDatabases();
    if (!d.small.isEmpty()) {
        Register("BM_OpenWindow/first/small", d.small, Open::First);
        Register("BM_OpenWindow/first_cold/small", d.small, Open::FirstCold);
        Register("BM_OpenWindow/later/small", d.small, Open::Later);
    }
    if (!d.large.isEmpty()) {
        Register("BM_OpenWindow/first/large", d.large, Open::First);
        Register("BM_OpenWindow/first_cold/large", d.large, Open::FirstCold);
        Register("BM_OpenWindow/later/large", d.large, Open::Later);
    }
}

}  // namespace bench
