// The per-row recipe on any stored bytes, prefix and Id: the page must equal
// the recipe written out over OpenSSL's MD5 and single Blowfish blocks, and
// deciphering the stored bytes in two calls cut at a block boundary must give
// the same page as one call (the batched and the single-block paths agree).

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/blowfish.h>
#include <openssl/md5.h>

#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "QELblowfish.h"
#include "row_key.h"

namespace {

std::vector<uint8_t> decipherWithOpenSsl(const std::string& prefix, int32_t id, const std::vector<uint8_t>& stored)
{
    const std::string text = prefix + std::to_string(id);
    uint8_t digest[16];
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    char key[32];
    bench::LowerHexKey(digest, key);
    BF_KEY schedule;
    BF_set_key(&schedule, 32, reinterpret_cast<const uint8_t*>(key));
    uint8_t cv[8] = {};
    BF_ecb_encrypt(cv, cv, &schedule, BF_ENCRYPT);
    std::vector<uint8_t> page(stored.size());
    size_t i = 0;
    for (; i + 8 <= stored.size(); i += 8) {
        uint8_t d[8];
        BF_ecb_encrypt(&stored[i], d, &schedule, BF_DECRYPT);
        for (int j = 0; j < 8; ++j) page[i + j] = d[j] ^ cv[j];
        std::copy(&stored[i], &stored[i] + 8, cv);
    }
    if (i < stored.size()) {
        BF_ecb_encrypt(cv, cv, &schedule, BF_ENCRYPT);
        for (int j = 0; i < stored.size(); ++i, ++j) page[i] = stored[i] ^ cv[j];
    }
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string prefix = input.ConsumeBytesAsString(32);
    const auto id = input.ConsumeIntegral<int32_t>();
    const size_t cut = input.ConsumeIntegral<uint16_t>();
    const std::vector<uint8_t> stored = input.ConsumeRemainingBytes<uint8_t>();

    char key[32];
    bench::RowKey(prefix, id, key);
    TQEL_blowfish bf(nullptr);
    std::vector<uint8_t> page(stored.size());
    bf.Init(key, 256, nullptr);
    bf.Decrypt(stored.data(), page.data(), uint32_t(stored.size()));
    FUZZ_CHECK(page == decipherWithOpenSsl(prefix, id, stored));

    const uint32_t first = uint32_t(std::min(cut * 8, stored.size() / 8 * 8));
    std::vector<uint8_t> pieces(stored.size());
    bf.Reset();
    bf.Decrypt(stored.data(), pieces.data(), first);
    bf.Decrypt(stored.data() + first, pieces.data() + first, uint32_t(stored.size() - first));
    FUZZ_CHECK(pieces == page);
    bf.Wipe();
    return 0;
}
