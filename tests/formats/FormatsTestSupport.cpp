#include "FormatsTestSupport.h"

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
    for (TaskRecord task : tasks) writer->task(std::move(task));
    writer->finish();
}

QString fixture(const char* name) {
    return QStringLiteral(QEL_FORMATS_FIXTURES "/") + QLatin1String(name);
}

}  // namespace qeltest
