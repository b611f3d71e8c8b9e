#pragma once
// Base64 (RFC 4648 alphabet, "=" padding, one line) over byte areas and texts.

#include <cstdint>
#include <string>

// Writes exactly 4 * ((Count + 2) / 3) characters to Output and returns that number.
// A Count whose result would not fit in 32 bits throws std::length_error.
int32_t Base64Encode(const void* Input, void* Output, int32_t Count);
std::string Base64EncodeText(const std::string& Text);
// Decodes whole groups of four characters; returns the bytes written, at most 3 * (Count / 4).
int32_t Base64Decode(const void* Input, void* Output, int32_t Count);
std::string Base64DecodeText(const std::string& Text);
