// A page read in its own encoding (encodings/PageEncoding.h), any bytes under any
// fallback code page (the first byte chooses it): the text is valid UTF-8; a
// page read in a single-byte code page gives its bytes back when written in
// it again, and one of valid UTF-8 without a declaration is read as it stands; bytes past the first 1024 never change
// what a page declares; and the searchable text is valid UTF-8 too.

#include "encodings/PageEncoding.h"
#include "search/HtmlText.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArrayView>

#include <optional>
#include <string>
#include <string_view>

using namespace qel;

namespace {

bool validUtf8(std::string_view text) {
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    constexpr Encoding Fallbacks[] = {Encoding::Windows1252, Encoding::Windows1251, Encoding::Koi8R, Encoding::Utf8};
    const Encoding fallback = Fallbacks[data[0] % 4];
    const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::optional<Encoding> declared = declaredEncoding(page);
    const bool byteOrderMark =
        page.substr(0, 2) == "\xFF\xFE" || page.substr(0, 2) == "\xFE\xFF" || page.substr(0, 3) == "\xEF\xBB\xBF";
    if (!byteOrderMark) FUZZ_CHECK(declaredEncoding(page.substr(0, 1024)) == declared);

    const Encoding encoding = pageEncoding(page, fallback);
    std::string scratch;
    const std::string_view text = asUtf8(page, encoding, scratch);
    FUZZ_CHECK(validUtf8(text));
    if (encoding != Encoding::Utf8 && isFallbackEncoding(encoding)) FUZZ_CHECK(fromUtf8(text, encoding) == page);
    // Valid UTF-8 is read as it stands; invalid bytes (a fallback of UTF-8) become U+FFFD.
    if (!declared && encoding == Encoding::Utf8 && validUtf8(page)) FUZZ_CHECK(text == page);

    FUZZ_CHECK(validUtf8(pageText(page, fallback)));
    return 0;
}
