// DecryptText on any text under any key: as many bytes out as the Base64 text
// holds, and enciphering them again under the same start gives the same bytes
// back (8-bit cipher feedback, whatever CipherMode says).

#include <fuzzer/FuzzedDataProvider.h>

#include "crypto/QELbase64.h"
#include "crypto/QELblowfish.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string key = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(1, 56));
    const auto mode = input.ConsumeIntegral<uint8_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    TQEL_blowfish bf(nullptr);
    if (key.empty()) {
        try {
            bf.DecryptText(text);
            FUZZ_CHECK(!"an uninitialised cipher deciphered");
        } catch (const EQEL_blockcipher&) {
        }
        return 0;
    }
    bf.Init(key.data(), uint32_t(key.size() * 8), nullptr);
    bf.CipherMode = TQEL_ciphermode(mode);
    const std::string plain = bf.DecryptText(text);
    const std::string cipherBytes = Base64DecodeText(text);
    FUZZ_CHECK(plain.size() == cipherBytes.size());

    bf.Reset();
    const std::string again = bf.EncryptText(plain);
    FUZZ_CHECK(Base64DecodeText(again) == cipherBytes);
    bf.Reset();
    FUZZ_CHECK(bf.DecryptText(again) == plain);
    return 0;
}
