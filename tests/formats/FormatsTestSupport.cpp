/*
 * Runs a format's reader or writer from start to finish for the tests, turning a file into
 * collected records or records into a file, and supplies the paths of fixtures and of files made
 * on the spot.
 */
#include "FormatsTestSupport.h"

#include <QDir>
#include <QFile>

namespace qeltest {

using namespace qel::formats;
using namespace qel::interchange;

CollectingSink readFile(Format format, const QString& path) {
    CollectingSink sink;
    readFormat(format, path, sink);
    return sink;
}

void writeFile(Format format, const QString& path, const std::vector<TaskRecord>& tasks) {
    const auto writer = writeFormat(format, path);
    // Copied on purpose: the writer may empty the record it is handed, and callers compare their
    // own tasks with the result afterwards.
    for (TaskRecord task : tasks) writer->task(std::move(task));
    writer->finish();
}

QString fixture(const char* name) {
    return QStringLiteral(QEL_FORMATS_FIXTURES "/") + QLatin1String(name);
}

QString writtenFile(const QString& dir, const char* name, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

}  // namespace qeltest
