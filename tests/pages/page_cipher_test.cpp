// The page engine's stored-content recipe (key = lowercase hex MD5 of the
// prefix and the row's Id, vector derived from the key, CBC with the short-tail
// rule) against stored records and against a plain reference over OpenSSL.

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/md5.h>

#include <cstring>
#include <random>

#include "crypto/QELblowfish.h"
#include "pages/PageCipher.h"
#include "tests/support/SampleSecrets.h"
#include "tests/support/VecFile.h"

namespace {

// Writes the high half of each byte first, so 0x3F becomes "3f" and 16 digest bytes become 32
// characters. The case of the letters matters, because these characters are themselves the cipher
// key.
std::string LowerHexKey(const uint8_t digest[16]) {
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 16; ++i) {
        key += digits[digest[i] >> 4];
        key += digits[digest[i] & 15];
    }
    return key;
}

// The same recipe written out over OpenSSL's MD5 and Blowfish block.
std::vector<uint8_t> DecipherWithOpenSsl(const std::string& prefix, int32_t id, const std::vector<uint8_t>& stored) {
    // The Id is appended in decimal with its sign and no separator: Id -5 adds "-5" to the prefix.
    const std::string text = prefix + std::to_string(id);
    uint8_t digest[16];
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    const std::string key = LowerHexKey(digest);
    BF_KEY bk;
    // The key is the 32 hex characters, not the 16 digest bytes they stand for.
    BF_set_key(&bk, 32, reinterpret_cast<const uint8_t*>(key.data()));
    // The starting vector is not stored anywhere: it is a block of eight zeros enciphered under
    // the row's own key.
    uint8_t cv[8] = {};
    BF_ecb_encrypt(cv, cv, &bk, BF_ENCRYPT);
    std::vector<uint8_t> page(stored.size());
    size_t i = 0;
    // Each block is deciphered and then XORed with the stored block before it, or with the vector
    // for the first. cv takes the stored bytes, not the plain ones, once the XOR is done.
    for (; i + 8 <= stored.size(); i += 8) {
        uint8_t d[8];
        BF_ecb_encrypt(&stored[i], d, &bk, BF_DECRYPT);
        for (int j = 0; j < 8; ++j) page[i + j] = d[j] ^ cv[j];
        std::memcpy(cv, &stored[i], 8);
    }
    // A tail of 1 to 7 bytes has no block of its own. The last stored block is enciphered once
    // more and its first bytes are XORed over the tail: for 13 bytes, i stops at 8 and five bytes
    // of cv are used. A page shorter than 8 bytes uses the vector, enciphered a second time.
    if (i < stored.size()) {
        BF_ecb_encrypt(cv, cv, &bk, BF_ENCRYPT);
        for (size_t j = i; j < stored.size(); ++j) page[j] = stored[j] ^ cv[j - i];
    }
    return page;
}

}  // namespace

std::vector<uint8_t> Decipher(const std::string& prefix, int32_t id, const std::vector<uint8_t>& stored) {
    std::vector<uint8_t> page(stored.size());
    qel::PageDecipherer(prefix).decipher(id, stored.data(), page.data(), stored.size());
    return page;
}

TEST(Recipe, StoredRecordsGiveTheirKeysAndPagesBothWays) {
    // One cipher object serves all records, so each row also proves that keying works again after
    // the previous row's wipe.
    TQEL_blowfish bf(nullptr);
    for (const auto& rec : ReadVecFile("records.vec")) {
        const int32_t id = static_cast<int32_t>(std::stol(rec.Text("Id")));
        char key[qel::RowKeyLength];
        qel::rowKey(rec.Text("Prefix"), id, key);
        // The key is a plain char array, so its length is passed explicitly instead of relying on
        // a terminator.
        EXPECT_EQ(std::string(key, sizeof key), rec.Text("Key")) << rec.Where();

        const auto stored = rec.Hex("Cipher");
        std::vector<uint8_t> page(stored.size());
        qel::decipherPage(bf, key, stored.data(), page.data(), static_cast<uint32_t>(stored.size()));
        EXPECT_EQ(ToHex(page), rec.Text("Plain")) << rec.Where();
        EXPECT_FALSE(bf.Initialized()) << "the cipher is wiped after every row";

        // The way back starts from the page just deciphered and must give the stored bytes
        // exactly. This works because key and vector depend on nothing but the prefix and the Id.
        qel::PageDecipherer pages(rec.Text("Prefix"));
        std::vector<uint8_t> back(page.size());
        pages.encipher(id, page.data(), back.data(), page.size());
        EXPECT_EQ(ToHex(back), ToHex(stored)) << rec.Where();
    }
}

TEST(Recipe, MatchesAReferenceOverOpenSslForEveryLengthUpTo100) {
    std::mt19937 rng(42);
    const std::string prefix = qeltest::SampleKeyPrefix;
    // The last entry is INT32_MIN, written as a subtraction because 2147483648 doesn't fit an int.
    // The list covers the longest decimal forms and the minus sign.
    const int32_t ids[] = {0, 1, -5, 7, 2147483647, -2147483647 - 1};
    // Lengths 0 to 100 pass through every tail length from 0 to 7 many times, with none to twelve
    // whole blocks in front.
    for (size_t len = 0; len <= 100; ++len) {
        std::vector<uint8_t> stored(len);
        for (auto& b : stored) b = static_cast<uint8_t>(rng());
        const int32_t id = ids[len % 6];
        ASSERT_EQ(ToHex(Decipher(prefix, id, stored)), ToHex(DecipherWithOpenSsl(prefix, id, stored)))
            << "length " << len << " id " << id;
    }
}

TEST(Recipe, EncipheringThenDecipheringGivesThePageInPlace) {
    qel::PageDecipherer pages(qeltest::SampleKeyPrefix);
    for (size_t len : {0, 1, 7, 8, 9, 65536}) {
        std::string page(len, '\0');
        // The letters repeat every 26 bytes, which isn't a multiple of 8, so neighbouring blocks
        // differ and a mix-up of blocks would be noticed.
        for (size_t i = 0; i < len; ++i) page[i] = static_cast<char>('a' + i % 26);
        std::string area = page;
        pages.encipher(-12, area.data(), area.data(), area.size());
        // An empty page has nothing to change, so only longer ones must differ. Without this
        // check, a pair of calls that did nothing would pass.
        if (len > 0) {
            EXPECT_NE(area, page);
        }
        pages.decipher(-12, area.data(), area.data(), area.size());
        EXPECT_EQ(area, page) << "length " << len;
    }
}
