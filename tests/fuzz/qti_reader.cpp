// The QTI reader on any file: a content package when it starts as a zip does,
// else a single item. It reads it or refuses it with a FormatError naming where;
// what it reads comes back the same through Moodle XML.

#include <QCoreApplication>
#include <QFile>

#include "tests/fuzz/FormatReading.h"

using namespace qeltest;
using namespace qel;
using namespace qel::formats;

namespace {
QTemporaryDir* workDir = nullptr;  // removed when the fuzzer exits
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir dir(scratchRoot() + QStringLiteral("/qel-fuzz-qti-XXXXXX"));
    workDir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (bytes.startsWith("PK")) {
        const QString path = workDir->filePath(QStringLiteral("package.zip"));
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
        file.close();
        checkReader(path, [&](interchange::RecordSink& sink) { readFormat(Format::QtiPackage, path, sink); });
        return 0;
    }
    checkStreamReader(data, size, [](QIODevice& device, const QString& file, interchange::RecordSink& sink) {
        readQtiItem(
            device, file, [](const QString&) { return std::nullopt; }, sink);
    });
    return 0;
}
