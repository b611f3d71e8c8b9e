// Outside text made harmless to a terminal (cli/TerminalText.h terminalSafe),
// any bytes: no control character is left (C0 but the tab, DEL, the two-byte
// C1 characters), each escape takes the place of exactly what it stands for,
// valid UTF-8 stays valid, and the text's own form of a Qt string gives the
// same.

#include "cli/TerminalText.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>

using namespace qel;

namespace {

bool isC1(unsigned char lead, unsigned char next) {
    return lead == 0xc2 && next >= 0x80 && next <= 0x9f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string safe = terminalSafe(text);

    size_t expected = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = data[i];
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            expected += 4;  // \xHH
        } else if (i + 1 < size && isC1(byte, data[i + 1])) {
            expected += 6;  // \u00HH
            ++i;
        } else {
            ++expected;
        }
    }
    FUZZ_CHECK(safe.size() == expected);
    for (size_t i = 0; i < safe.size(); ++i) {
        const auto byte = static_cast<unsigned char>(safe[i]);
        FUZZ_CHECK(byte >= 0x20 || byte == '\t');
        FUZZ_CHECK(byte != 0x7f);
        FUZZ_CHECK(i + 1 >= safe.size() || !isC1(byte, static_cast<unsigned char>(safe[i + 1])));
    }
    if (QByteArrayView(data, qsizetype(size)).isValidUtf8()) {
        FUZZ_CHECK(QByteArrayView(safe.data(), qsizetype(safe.size())).isValidUtf8());
        FUZZ_CHECK(terminalSafe(QString::fromUtf8(text.data(), qsizetype(size))) == safe);
    }
    return 0;
}
