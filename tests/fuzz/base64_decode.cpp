// Base64Decode on any text: one to three bytes per group of four, never past
// 3 * (Count / 4); the byte and text forms agree; whatever is encoded decodes back.

#include <string>
#include <vector>

#include "crypto/QELbase64.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t count = int32_t(size);
    const size_t room = 3 * (size / 4);
    // Exactly the promised room, so that ASan sees any write past it.
    std::vector<uint8_t> out(room);
    const int32_t written = Base64Decode(data, out.data(), count);
    FUZZ_CHECK(written >= 0 && size_t(written) <= room);
    // Every whole group of four gives one to three bytes.
    FUZZ_CHECK(size_t(written) >= size / 4);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64DecodeText(text);
    FUZZ_CHECK(decoded == std::string(out.begin(), out.begin() + written));

    // The input taken as bytes: encoding is exactly 4 * ceil(n / 3) characters and reversible.
    const std::string encoded = Base64EncodeText(text);
    FUZZ_CHECK(encoded.size() == 4 * ((size + 2) / 3));
    FUZZ_CHECK(Base64DecodeText(encoded) == text);
    return 0;
}
