#pragma once
// Whether a deciphered page looks like text: the test that KeyEvidence.h
// weighs, page by page, to judge the content key prefix.
//
// A page looks like text when at most 2 % of its bytes are control bytes other
// than tab, line feed, form feed and carriage return (0x00-0x08, 0x0B,
// 0x0E-0x1F, 0x7F). Bytes from 0x80 up are never counted, so pages in any
// 8-bit code page or in UTF-8 pass. About 11 % of random bytes (29 values of
// 256) are such control bytes. An empty page looks like text.

#include <cstddef>
#include <string_view>

namespace qel {

// How many of the 256 byte values count as control bytes.
constexpr unsigned ControlByteValues = 29;

size_t controlByteCount(std::string_view page);
bool looksLikeText(std::string_view page);
// The same test on a page of `size` bytes holding `control` control bytes.
constexpr bool looksLikeText(size_t control, size_t size) {
    return control * 50 <= size;
}

}  // namespace qel
