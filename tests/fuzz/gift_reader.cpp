// The GIFT reader on any file: it reads it or refuses it with a FormatError
// naming where; what it reads comes back the same through Moodle XML.

#include <QBuffer>
#include <QCoreApplication>

#include "tests/fuzz/FormatReading.h"

using namespace qeltest;
using namespace qel;
using namespace qel::formats;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    const QString file = QStringLiteral("input");
    checkReader(file, [&](interchange::RecordSink& sink) { readGift(buffer, file, sink); });
    return 0;
}
