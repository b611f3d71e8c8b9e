// The GIFT reader on any file: it reads it or refuses it with a FormatError
// naming where; what it reads comes back the same through Moodle XML.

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
    checkStreamReader(data, size, readGift);
    return 0;
}
