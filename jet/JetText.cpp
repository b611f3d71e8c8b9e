#include "jet/JetText.h"
#include "rtl/Utf8.h"

namespace qel {

namespace {

// Appends UTF-16 code units one at a time, pairing surrogates.
class Utf16Decoder {
public:
    explicit Utf16Decoder(std::string& out) : FOut(out) {}
    ~Utf16Decoder() { flush(); }

    void add(char16_t unit) {
        if (FHigh) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                appendUtf8(FOut, 0x10000 + ((char32_t(FHigh) - 0xD800) << 10) + (unit - 0xDC00));
                FHigh = 0;
                return;
            }
            // The held surrogate has no partner: it becomes U+FFFD, and the current unit is then
            // judged by itself.
            flush();
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            FHigh = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            appendUtf8(FOut, 0xFFFD);
        else
            appendUtf8(FOut, unit);
    }

    void flush() {
        if (FHigh) appendUtf8(FOut, 0xFFFD);
        FHigh = 0;
    }

private:
    std::string& FOut;
    char16_t FHigh = 0;
};

}  // namespace

std::string utf16leToUtf8(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size);
    Utf16Decoder decoder(out);
    for (size_t i = 0; i + 1 < size; i += 2) decoder.add(char16_t(data[i] | (data[i + 1] << 8)));
    // Flushed before the return, as the destructor runs only after the result has been formed.
    decoder.flush();
    return out;
}

std::string latin1ToUtf8(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) appendUtf8(out, data[i]);
    return out;
}

std::string jet4TextToUtf8(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xFE) return utf16leToUtf8(data, size);

    std::string out;
    out.reserve(size);
    Utf16Decoder decoder(out);
    bool compressed = true;
    size_t i = 2;
    while (i < size) {
        // Tested only where a character starts, so the zero in a two-byte 41 00 goes with its
        // character. FF FE 41 00 42 30 00 43 gives A, U+3042, C.
        if (data[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            decoder.add(data[i]);
            ++i;
        } else if (i + 1 < size) {
            decoder.add(char16_t(data[i] | (data[i + 1] << 8)));
            i += 2;
        } else {
            break;  // a lone last byte of a two-byte run carries no character
        }
    }
    decoder.flush();
    return out;
}

}  // namespace qel
