// The per-row recipe of the page engine on any stored bytes, prefix and Id:
// the page must equal the recipe written out over OpenSSL's MD5 and single
// Blowfish blocks; the engine's two forms (PageDecipherer, and decipherPage on
// a cipher of the caller's, in place) give the same page; enciphering the page
// gives the stored bytes back; and deciphering in two calls cut at a block
// boundary gives the same page as one call (batched and single-block paths).

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/blowfish.h>
#include <openssl/md5.h>

#include <string>

#include "crypto/QELblowfish.h"
#include "pages/PageCipher.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

std::string decipherWithOpenSsl(const std::string& prefix, int32_t id, const std::string& stored) {
    const std::string text = prefix + std::to_string(id);
    uint8_t digest[16];
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    static const char digits[] = "0123456789abcdef";
    uint8_t key[32];
    for (int i = 0; i < 16; ++i) {
        key[2 * i] = uint8_t(digits[digest[i] >> 4]);
        key[2 * i + 1] = uint8_t(digits[digest[i] & 15]);
    }
    BF_KEY schedule;
    BF_set_key(&schedule, 32, key);
    uint8_t cv[8] = {};
    BF_ecb_encrypt(cv, cv, &schedule, BF_ENCRYPT);
    std::string page(stored.size(), '\0');
    size_t i = 0;
    for (; i + 8 <= stored.size(); i += 8) {
        uint8_t c[8], d[8];
        std::copy(stored.begin() + i, stored.begin() + i + 8, c);
        BF_ecb_encrypt(c, d, &schedule, BF_DECRYPT);
        for (int j = 0; j < 8; ++j) page[i + j] = char(d[j] ^ cv[j]);
        std::copy(c, c + 8, cv);
    }
    if (i < stored.size()) {
        BF_ecb_encrypt(cv, cv, &schedule, BF_ENCRYPT);
        for (int j = 0; i < stored.size(); ++i, ++j) page[i] = char(stored[i] ^ cv[j]);
    }
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string prefix = input.ConsumeBytesAsString(32);
    const auto id = input.ConsumeIntegral<int32_t>();
    const size_t cut = input.ConsumeIntegral<uint16_t>();
    const std::string stored = input.ConsumeRemainingBytesAsString();

    qel::PageDecipherer engine(prefix);
    const std::string page = engine.decipher(id, stored);
    FUZZ_CHECK(page == decipherWithOpenSsl(prefix, id, stored));
    FUZZ_CHECK(engine.encipher(id, page) == stored);

    char key[qel::RowKeyLength];
    qel::rowKey(prefix, id, key);
    TQEL_blowfish bf(nullptr);
    std::string inPlace = stored;
    qel::decipherPage(bf, key, inPlace.data(), inPlace.data(), uint32_t(inPlace.size()));
    FUZZ_CHECK(inPlace == page);
    FUZZ_CHECK(!bf.Initialized());  // wiped after use

    const uint32_t first = uint32_t(std::min(cut * 8, stored.size() / 8 * 8));
    std::string pieces(stored.size(), '\0');
    bf.Init(key, 256, nullptr);
    bf.Decrypt(stored.data(), pieces.data(), first);
    bf.Decrypt(stored.data() + first, pieces.data() + first, uint32_t(stored.size() - first));
    bf.Wipe();
    FUZZ_CHECK(pieces == page);
    return 0;
}
