// Showing a task in the window, timed from the key release in the tasks grid
// to the return of its handler: the question page deciphered and written to
// ques.htm, the answers narrowed to the task's, every answer deciphered and
// appended to ans.htm, both files closed, both panes pointed at their files.
// The panes load in the event loop, which does not run while displays are
// timed, so loading and rendering the pages are not counted.
//
//   BM_Display1000/show           1 task with 1,000 answers of 4 KiB
//   BM_Display1000/decipher_only  the same 1,001 rows' stored blobs, held in
//                                 memory, through DecryptContent's recipe alone
//   BM_ShowTask/small, /large     the same task (10 answers) among 10,000 and
//                                 among 1,000,000 answers
//   BM_ShowTask/large_read_only   the same on a copy nobody may write, which the
//                                 viewer opens read-only and so without an index
//
// Before every timed display both tables are read again (untimed): the rows
// then come from the database, as for a task shown for the first time, not
// from the table's cache of rows already shown.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/display/bench_form.h"
#include "bench/display/benchmarks.h"
#include "crypto/QELblowfish.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"

using namespace qel::viewer;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimedDisplay(TForm1& form) {
    form.ADOTable2->refresh();
    form.ADOTable1->refresh();
    const Clock::time_point start = Clock::now();
    form.DBGrid1KeyUp(Qt::Key_Down, Qt::NoModifier);
    return SecondsSince(start);
}

void ShowTask(benchmark::State& state, const QString& source, int32_t taskId, CopyState copy) {
    try {
        const QString database = WorkingCopy(source, copy);
        const SharedForm window = GetSharedForm(database);
        TForm1& form = *window.form;
        GoToTask(form, taskId);
        for (auto _ : state) state.SetIterationTime(TimedDisplay(form));

        const QVector<StoredRow> rows = TaskRows(database, taskId);
        const QString wrong =
            CheckPageFiles(window.pageDirectory, rows, window.settings->contentKeyPrefix.toStdString());
        if (!window.errors->isEmpty())
            state.SkipWithError(window.errors->join("; ").toStdString().c_str());
        else if (!wrong.isEmpty())
            state.SkipWithError(wrong.toStdString().c_str());
        else if (form.ADOTable1->loadedRowCount() != rows.size() - 1)
            state.SkipWithError("the answers grid does not list exactly the task's answers");
        state.counters["answers"] = double(rows.size() - 1);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void DecipherOnly(benchmark::State& state, const QString& source, int32_t taskId, CopyState copy) {
    try {
        const QString database = WorkingCopy(source, copy);
        const QVector<StoredRow> rows = TaskRows(database, taskId);
        const SharedForm window = GetSharedForm(database);
        const std::string prefix = window.settings->contentKeyPrefix.toStdString();
        TQEL_blowfish& cipher = *window.form->QEL_blowfish1;  // the very cipher DecryptContent uses
        QByteArray page;
        qint64 bytes = 0;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            for (const StoredRow& row : rows) {
                DecipherRow(cipher, prefix, row, page);
                benchmark::DoNotOptimize(page.data());
                benchmark::ClobberMemory();
            }
            state.SetIterationTime(SecondsSince(start));
        }
        for (const StoredRow& row : rows) bytes += row.content.size();
        state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
        state.counters["answers"] = double(rows.size() - 1);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

using Workload = void (*)(benchmark::State&, const QString&, int32_t, CopyState);

void Register(const char* name, Workload fn, const QString& source, int32_t taskId,
              CopyState copy = CopyState::Cached) {
    benchmark::RegisterBenchmark(name, fn, source, taskId, copy)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterDisplayBenchmarks() {
    const Databases& d = GetDatabases();
    if (!d.display.isEmpty()) {
        Register("BM_Display1000/show", ShowTask, d.display, 1);
        Register("BM_Display1000/decipher_only", DecipherOnly, d.display, 1);
    }
    if (!d.small.isEmpty()) Register("BM_ShowTask/small", ShowTask, d.small, d.taskId);
    if (!d.large.isEmpty()) {
        Register("BM_ShowTask/large", ShowTask, d.large, d.taskId);
        Register("BM_ShowTask/large_read_only", ShowTask, d.large, d.taskId, CopyState::ReadOnly);
    }
}

}  // namespace bench
