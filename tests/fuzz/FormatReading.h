#pragma once
// What the format readers' harnesses share: a sink that keeps the tasks, and the
// property every reader keeps: it reads or refuses with a FormatError naming
// where, every skipped question is named, and what it read comes back the same
// through Moodle XML.

#include "formats/Formats.h"
#include "formats/Readers.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzScratch.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace qeltest {

struct KeepingSink : qel::interchange::RecordSink {
    std::vector<qel::interchange::TaskRecord> tasks;
    void task(qel::interchange::TaskRecord&& task) override { tasks.push_back(std::move(task)); }
    void skipped(const QString& what) override { FUZZ_CHECK(!what.isEmpty()); }
};

inline void checkReader(const QString& file, const std::function<void(qel::interchange::RecordSink&)>& read) {
    KeepingSink sink;
    try {
        read(sink);
    } catch (const qel::formats::FormatError& error) {
        FUZZ_CHECK(error.file() == file || error.file().startsWith(file + QLatin1Char('/')));
        FUZZ_CHECK(!error.problem().isEmpty());
        return;
    }
    static QTemporaryDir dir(scratchRoot() + QStringLiteral("/qel-fuzz-formats-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("back.xml"));
    {
        const auto writer = qel::formats::writeFormat(qel::formats::Format::Moodle, path);
        for (auto task : sink.tasks) writer->task(std::move(task));
        writer->finish();
    }
    KeepingSink back;
    qel::formats::readFormat(qel::formats::Format::Moodle, path, back);
    FUZZ_CHECK(back.tasks.size() == sink.tasks.size());
    for (size_t i = 0; i < sink.tasks.size(); ++i) {
        FUZZ_CHECK(back.tasks[i].answers.size() == sink.tasks[i].answers.size());
        for (size_t a = 0; a < sink.tasks[i].answers.size(); ++a)
            FUZZ_CHECK(back.tasks[i].answers[a].isRight == sink.tasks[i].answers[a].isRight);
    }
}

// The input as a file named "input" given to a reader of a stream.
inline void checkStreamReader(
    const uint8_t* data, size_t size,
    const std::function<void(QIODevice&, const QString&, qel::interchange::RecordSink&)>& read) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    const QString file = QStringLiteral("input");
    checkReader(file, [&](qel::interchange::RecordSink& sink) { read(buffer, file, sink); });
}

}  // namespace qeltest
