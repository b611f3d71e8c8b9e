// Base64 codec: RFC 4648 alphabet, "=" padding, one line without breaks.
//
// The decoder is deliberately literal rather than validating. Every character takes
// one position, so groups always start at every fourth character (a CR LF inside the
// text shifts all later groups). "=" decodes as the value 255 wherever it stands and
// takes part in the arithmetic; only the third and fourth positions decide whether a
// group yields one, two or three bytes, and decoding goes on after a padded group.
// One to three characters after the last whole group are ignored. Nothing is ever
// reported as an error.
//
// A character outside the alphabet (space, CR, LF, "-", "_", NUL, any byte from 128
// up) decodes as 0, the value of "A", in every group including the first. No value
// carries over from one group to the next, so the bytes of a group depend only on
// its own four characters.

#include "QELbase64.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr uint8_t kPadValue = 255;  // no symbol has it; bit 7 set marks a pad

// Largest Count whose encoded length, 4 * ceil(Count / 3), still fits in int32_t.
constexpr int32_t kMaxEncodeCount = 1610612733;

// Two symbols for every 12-bit value: one lookup per half of a three-byte group.
struct SymbolPair {
    char c[2];
};

constexpr std::array<SymbolPair, 4096> MakePairTable() {
    std::array<SymbolPair, 4096> table{};
    for (int i = 0; i < 4096; ++i) table[i] = SymbolPair{{kAlphabet[i >> 6], kAlphabet[i & 63]}};
    return table;
}

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
    std::array<uint8_t, 256> table{};  // everything outside the alphabet stays 0
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    table[static_cast<uint8_t>(kPad)] = kPadValue;
    return table;
}

constexpr std::array<SymbolPair, 4096> kPairs = MakePairTable();
constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

// Encodes Count bytes into exactly 4 * ceil(Count / 3) characters.
void EncodeBytes(const uint8_t* in, char* out, size_t count) {
    // Two groups (six bytes, eight symbols) per step: four table lookups, one store.
    const uint8_t* const pairsEnd = in + count / 6 * 6;
    while (in != pairsEnd) {
        const uint64_t bits = uint64_t{in[0]} << 40 | uint64_t{in[1]} << 32 | uint64_t{in[2]} << 24 |
                              uint64_t{in[3]} << 16 | uint64_t{in[4]} << 8 | in[5];
        char symbols[8];
        std::memcpy(symbols, kPairs[bits >> 36].c, 2);
        std::memcpy(symbols + 2, kPairs[bits >> 24 & 0xFFF].c, 2);
        std::memcpy(symbols + 4, kPairs[bits >> 12 & 0xFFF].c, 2);
        std::memcpy(symbols + 6, kPairs[bits & 0xFFF].c, 2);
        std::memcpy(out, symbols, 8);
        in += 6;
        out += 8;
    }
    if (count % 6 >= 3) {
        const uint32_t bits = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
        std::memcpy(out, kPairs[bits >> 12].c, 2);
        std::memcpy(out + 2, kPairs[bits & 0xFFF].c, 2);
        in += 3;
        out += 4;
    }
    switch (count % 3) {
        case 1:
            out[0] = kAlphabet[in[0] >> 2];
            out[1] = kAlphabet[(in[0] & 0x03) << 4];
            out[2] = kPad;
            out[3] = kPad;
            break;
        case 2:
            out[0] = kAlphabet[in[0] >> 2];
            out[1] = kAlphabet[(in[0] & 0x03) << 4 | in[1] >> 4];
            out[2] = kAlphabet[(in[1] & 0x0F) << 2];
            out[3] = kPad;
            break;
        default:
            break;
    }
}

// Decodes the whole groups of four among Count characters; returns the bytes written.
size_t DecodeChars(const uint8_t* in, uint8_t* out, size_t count) {
    uint8_t* const outStart = out;
    const uint8_t* const wholeEnd = in + count / 4 * 4;
    for (; in != wholeEnd; in += 4) {
        const uint32_t v0 = kDecode[in[0]], v1 = kDecode[in[1]];
        const uint32_t v2 = kDecode[in[2]], v3 = kDecode[in[3]];
        // Values are at most 255, so or-ing the shifted values gives each output byte
        // exactly as (v0 << 2 | v1 >> 4), (v1 << 4 | v2 >> 2), (v2 << 6 | v3), cut to
        // eight bits, also when a pad (255) stands in the first or second position.
        const uint32_t bits = v0 << 18 | v1 << 12 | v2 << 6 | v3;
        out[0] = static_cast<uint8_t>(bits >> 16);
        if (((v2 | v3) & 0x80) == 0) {
            out[1] = static_cast<uint8_t>(bits >> 8);
            out[2] = static_cast<uint8_t>(bits);
            out += 3;
        } else if (v2 == kPadValue) {
            out += 1;
        } else {
            out[1] = static_cast<uint8_t>(bits >> 8);
            out += 2;
        }
    }
    return static_cast<size_t>(out - outStart);
}

}  // namespace

// A negative Count is treated as 0. A Count above kMaxEncodeCount has no representable
// result and is refused before anything is read or written.
int32_t Base64Encode(const void* Input, void* Output, int32_t Count) {
    if (Count <= 0) return 0;
    if (Count > kMaxEncodeCount) throw std::length_error("Base64Encode: Count too large for a 32-bit result");
    EncodeBytes(static_cast<const uint8_t*>(Input), static_cast<char*>(Output), static_cast<size_t>(Count));
    return 4 * ((Count + 2) / 3);
}

std::string Base64EncodeText(const std::string& Text) {
    std::string encoded;
    encoded.resize((Text.size() + 2) / 3 * 4);
    EncodeBytes(reinterpret_cast<const uint8_t*>(Text.data()), encoded.data(), Text.size());
    return encoded;
}

// A negative Count is treated as 0.
int32_t Base64Decode(const void* Input, void* Output, int32_t Count) {
    if (Count < 4) return 0;
    return static_cast<int32_t>(
        DecodeChars(static_cast<const uint8_t*>(Input), static_cast<uint8_t*>(Output), static_cast<size_t>(Count)));
}

std::string Base64DecodeText(const std::string& Text) {
    std::string decoded;
    decoded.resize(Text.size() / 4 * 3);
    const size_t written = DecodeChars(reinterpret_cast<const uint8_t*>(Text.data()),
                                       reinterpret_cast<uint8_t*>(decoded.data()), Text.size());
    decoded.resize(written);
    return decoded;
}
