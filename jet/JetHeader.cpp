#include "jet/JetHeader.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "jet/JetError.h"
#include "jet/JetText.h"
#include "jet/LittleEndian.h"
#include "jet/Rc4.h"
#include "rtl/SecureWipe.h"

namespace qel {

namespace {

constexpr size_t kVersionOffset = 0x14;
constexpr size_t kObscuredStart = 0x18;
constexpr uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};

// Offsets inside the deciphered area, counted from the start of the page.
constexpr size_t kPasswordOffset = 0x42;
// A little-endian double counting days. It lies beyond the password field, which takes at most 40
// bytes and so ends at 0x6A.
constexpr size_t kCreationDateOffset = 0x72;

// After the page type (0) and three bytes that vary.
constexpr size_t kSignatureOffset = 4;
// The explicit length makes the final NUL part of the signature; built from the literal alone, the
// view would stop before it.
constexpr std::string_view kJetSignature("Standard Jet DB\0", 16);
constexpr std::string_view kAceSignature("Standard ACE DB\0", 16);

// Compares in time independent of where the texts first differ.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

JetFileKind jetFileKind(const uint8_t* start, size_t size) {
    // The size test (4 + 16 = 20 bytes) comes first, so that start[0] and the signature are read
    // only when present.
    if (size < kSignatureOffset + kJetSignature.size() || start[0] != 0) return JetFileKind::Other;
    const std::string_view signature(reinterpret_cast<const char*>(start) + kSignatureOffset, kJetSignature.size());
    if (signature == kJetSignature) return JetFileKind::Jet;
    if (signature == kAceSignature) return JetFileKind::Ace;
    return JetFileKind::Other;
}

JetHeader parseJetHeader(const uint8_t* page, size_t size, const std::string& fileName) {
    const JetFileKind kind = jetFileKind(page, size);
    if (kind == JetFileKind::Ace)
        throw EJetError("\"" + fileName +
                        "\" is an Access 2007 or later database (.accdb format); only Jet 3 and "
                        "Jet 4 (.mdb) files can be opened");
    if (kind != JetFileKind::Jet || size < kJetHeaderBytes)
        throw EJetError("\"" + fileName + "\" is not a Jet database (.mdb): its first page has no Jet signature");

    JetHeader header;
    switch (page[kVersionOffset]) {
        case 0:
            header.version = 3;
            header.pageSize = 2048;
            break;
        case 1:
            header.version = 4;
            header.pageSize = 4096;
            break;
        default:
            throw EJetError("\"" + fileName + "\" has Jet format version " + std::to_string(page[kVersionOffset]) +
                            "; only Jet 3 and Jet 4 (.mdb) files can be opened");
    }
    return header;
}

PasswordCheck checkDatabasePassword(const uint8_t* page, size_t size, const JetHeader& header, const std::string& given,
                                    const std::string& fileName) {
    if (size < kJetHeaderBytes) throw EJetError("\"" + fileName + "\": the header page is incomplete");

    // Decipher the obscured area of a copy of the header.
    uint8_t plain[kJetHeaderBytes];
    std::memcpy(plain, page, kJetHeaderBytes);
    // For version 4 the area ends at 0x18 + 128, exactly the end of the copy; for version 3 it is
    // two bytes shorter.
    const size_t obscured = header.version == 4 ? 128 : 126;
    rc4Apply(kHeaderKey, sizeof kHeaderKey, plain + kObscuredStart, obscured);

    std::string stored;
    if (header.version == 4) {
        const double days = std::trunc(readLeDouble(plain + kCreationDateOffset));
        // Tested before the cast below, since converting a NaN or an out-of-range double to
        // int32_t is undefined.
        if (!std::isfinite(days) || days < -2147483648.0 || days > 2147483647.0) {
            WipeBytes(plain, 0, sizeof plain);
            throw EJetError("\"" + fileName + "\" is damaged: the creation date in its header is not a date");
        }
        // The whole days, as four little-endian bytes, repeat over the field. Day 36526 is 0x8EAE,
        // so bytes 0 and 1 are XORed with AE and 8E, bytes 2 and 3 with 0, and byte 4 with AE
        // again. A negative day count keeps its two's complement bits.
        const uint32_t mask = uint32_t(int32_t(days));
        uint8_t field[40];
        for (size_t i = 0; i < sizeof field; ++i)
            field[i] = uint8_t(plain[kPasswordOffset + i] ^ (mask >> (8 * (i % 4))));
        size_t length = 0;  // in bytes, up to the first NUL character
        while (length + 1 < sizeof field && (field[length] | field[length + 1]) != 0) length += 2;
        stored = utf16leToUtf8(field, length);
        WipeBytes(field, 0, sizeof field);
    } else {
        // Version 3 stores one byte per character with no date mask; 20 characters fill the field
        // without a terminator.
        const uint8_t* field = plain + kPasswordOffset;
        size_t length = 0;
        while (length < 20 && field[length] != 0) ++length;
        stored = latin1ToUtf8(field, length);
    }
    WipeBytes(plain, 0, sizeof plain);

    PasswordCheck result = PasswordCheck::NoPassword;
    if (!stored.empty()) result = sameText(stored, given) ? PasswordCheck::Matches : PasswordCheck::Wrong;
    WipeText(stored);
    return result;
}

}  // namespace qel
