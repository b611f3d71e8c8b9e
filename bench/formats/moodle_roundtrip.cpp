// One side of the Moodle XML measurement (moodle_ratios.py): "write FILE"
// exports generated tasks (the pages gen_large_db makes, the same seed and
// lengths) through the format writer, "read FILE" reads them back through the
// streaming reader into a sink that counts and drops them. The script times each
// run as a process of its own, with its peak memory; the program prints the
// seconds of its phase (making up the pages is not counted).

#include "bench/bench_main.h"
#include "bench/bench_pages.h"
#include "formats/Formats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace qel;

namespace {

struct Counting : interchange::RecordSink {
    long tasks = 0;
    long answers = 0;
    void task(interchange::TaskRecord&& task) override {
        ++tasks;
        answers += long(task.answers.size());
    }
    void skipped(const QString&) override {}
};

QByteArray page(bench::PageTable table, int32_t id, size_t minBytes, size_t maxBytes) {
    const std::string text = bench::PageText(1, table, id, bench::PageLength(1, table, id, minBytes, maxBytes));
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: moodle_roundtrip write|read FILE [TASKS ANSWERS-PER-TASK]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int tasks = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int answersPerTask = argc > 4 ? std::atoi(argv[4]) : 10;
    return bench::runReportingErrors("moodle_roundtrip", [&] {
        if (std::strcmp(argv[1], "write") == 0) {
            std::chrono::steady_clock::duration spent{};
            const auto timedCall = [&](auto&& call) {
                const auto start = std::chrono::steady_clock::now();
                call();
                spent += std::chrono::steady_clock::now() - start;
            };
            std::unique_ptr<formats::FormatWriter> writer;
            timedCall([&] { writer = formats::writeFormat(formats::Format::Moodle, path); });
            int32_t answerId = 0;
            for (int32_t id = 1; id <= tasks; ++id) {
                interchange::TaskRecord task;
                task.id = id;
                task.caption = QStringLiteral("Task %1").arg(id);
                task.score = 1;
                task.page = page(bench::PageTable::Tasks, id, 400, 8000);
                for (int a = 0; a < answersPerTask; ++a) {
                    ++answerId;
                    task.answers.push_back(interchange::AnswerRecord{
                        answerId, {}, a == 0, page(bench::PageTable::Answers, answerId, 40, 1200)});
                }
                timedCall([&] { writer->task(std::move(task)); });
            }
            timedCall([&] { writer->finish(); });
            std::printf("seconds %.6f\n", std::chrono::duration<double>(spent).count());
            return;
        }
        Counting sink;
        const auto start = std::chrono::steady_clock::now();
        formats::readFormat(formats::Format::Moodle, path, sink);
        std::printf("seconds %.6f\n%ld tasks, %ld answers\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), sink.tasks,
                    sink.answers);
    });
}
