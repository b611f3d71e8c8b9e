// The "looks like text" rule on any page: true exactly when at most 2 % of the
// bytes are control bytes other than tab, line feed, form feed and carriage
// return, counted here plainly.

#include <string_view>

#include "pages/PageText.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t control = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r') || b == 0x7F) ++control;
    }
    const bool expected = control * 100 <= size * 2;
    FUZZ_CHECK(qel::looksLikeText(std::string_view(reinterpret_cast<const char*>(data), size)) == expected);
    return 0;
}
