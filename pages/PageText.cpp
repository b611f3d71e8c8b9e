#include "pages/PageText.h"

#include <algorithm>
#include <cstdint>

namespace qel {

namespace {

// A control byte other than tab, line feed, form feed and carriage return:
// branch-free, so that the loop below runs on whole vectors.
inline unsigned isControl(unsigned char b) {
    const unsigned low = b < 0x20;
    const unsigned allowed = (b == '\t') | (b == '\n') | (b == '\f') | (b == '\r');
    return (low & (allowed ^ 1u)) | unsigned(b == 0x7F);
}

}  // namespace

size_t controlByteCount(std::string_view page) {
    // Counted in byte-wide lanes, 255 bytes at a time so that no lane overflows.
    const auto* bytes = reinterpret_cast<const unsigned char*>(page.data());
    const size_t size = page.size();
    size_t control = 0;
    for (size_t from = 0; from < size; from += 255) {
        const size_t to = std::min(size, from + 255);
        uint8_t inChunk = 0;
        for (size_t i = from; i < to; ++i) inChunk = uint8_t(inChunk + isControl(bytes[i]));
        control += inChunk;
    }
    return control;
}

bool looksLikeText(std::string_view page) {
    return looksLikeText(controlByteCount(page), page.size());
}

}  // namespace qel
