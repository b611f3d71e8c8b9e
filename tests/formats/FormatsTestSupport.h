#pragma once
// What the format tests share: a sink that keeps what it is given, records
// written to a file and read back.

#include "formats/Formats.h"
#include "interchange/BankRecords.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qeltest {

struct CollectingSink : qel::interchange::RecordSink {
    std::vector<qel::interchange::TaskRecord> tasks;
    QStringList skips;
    void task(qel::interchange::TaskRecord&& task) override { tasks.push_back(std::move(task)); }
    void skipped(const QString& what) override { skips << what; }
};

CollectingSink readFile(qel::formats::Format format, const QString& path);
void writeFile(qel::formats::Format format, const QString& path,
               const std::vector<qel::interchange::TaskRecord>& tasks);
QString fixture(const char* name);
// `bytes` as the file `name` in `dir`; its path.
QString writtenFile(const QString& dir, const char* name, const QByteArray& bytes);

}  // namespace qeltest
