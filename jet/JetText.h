#pragma once
// Text as Jet 4 stores it: UTF-16LE, or "compressed" (a FF FE mark, then runs of
// one-byte Latin-1 characters and two-byte UTF-16LE characters, a zero byte
// switching between them). Converted to UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

std::string jet4TextToUtf8(const uint8_t* data, size_t size);

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string utf16leToUtf8(const uint8_t* data, size_t size);

// One byte per character, each byte its own code point (Latin-1).
std::string latin1ToUtf8(const uint8_t* data, size_t size);

}  // namespace qel
