#pragma once
// Whether a deciphered page looks like text: the check that tells a wrong
// content key prefix (or damaged content) from a real page.
//
// A page is suspect when more than 2 % of its bytes are control bytes other
// than tab, line feed, form feed and carriage return (0x00-0x08, 0x0B,
// 0x0E-0x1F, 0x7F). Bytes from 0x80 up are never counted, so pages in any
// 8-bit code page or in UTF-8 pass. Bytes deciphered under a wrong key are
// close to random, and about 11 % of random bytes are such control bytes, so a
// wrong key is caught on all but the shortest pages (a page of a few bytes
// may pass by chance). An empty page looks like text.

#include <string_view>

namespace qel {

bool looksLikeText(std::string_view page);

}  // namespace qel
