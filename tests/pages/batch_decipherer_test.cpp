// The batch path gives the same bytes as the one-row recipe: on the stored
// records, and on random rows of every kind of length and Id in batches whose
// sizes are not multiples of the lanes.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <stdexcept>

#include "crypto/QELblowfish.h"
#include "pages/BatchDecipherer.h"
#include "pages/PageCipher.h"
#include "tests/support/SampleSecrets.h"
#include "tests/support/VecFile.h"

namespace {

struct Row {
    int32_t id;
    std::vector<uint8_t> stored;
};

// Builds a new PageDecipherer for each call, so the expected bytes can't depend on neighbouring
// rows or on anything an earlier row left behind.
std::vector<uint8_t> OneRow(const std::string& prefix, const Row& row) {
    std::vector<uint8_t> page(row.stored.size());
    qel::PageDecipherer(prefix).decipher(row.id, row.stored.data(), page.data(), page.size());
    return page;
}

// Pages through the batch path, into separate buffers or in place.
std::vector<std::vector<uint8_t>> Batch(qel::BatchDecipherer& batch, const std::vector<Row>& rows, bool inPlace) {
    std::vector<std::vector<uint8_t>> pages;
    std::vector<qel::StoredPage> stored;
    // Separate output starts as 0xEE, so a byte the batch fails to write shows up as a mismatch.
    // In-place output starts as a copy of the stored bytes, which leaves the caller's rows
    // unchanged for a second run.
    for (const Row& row : rows) pages.push_back(inPlace ? row.stored : std::vector<uint8_t>(row.stored.size(), 0xEE));
    // Pointers are taken only after the loop above has made every page. In place, the source and
    // target of an entry are the same buffer.
    for (size_t i = 0; i < rows.size(); ++i)
        stored.push_back(
            {rows[i].id, inPlace ? pages[i].data() : rows[i].stored.data(), rows[i].stored.size(), pages[i].data()});
    batch.decipher(stored.data(), stored.size());
    return pages;
}

}  // namespace

// Records are grouped by prefix because a BatchDecipherer is built for one prefix. Both maps are
// filled in the same pass, so index i in rows and in expected means the same record.
TEST(BatchDecipherer, StoredRecordsInOneBatchGiveTheirPages) {
    std::map<std::string, std::vector<Row>> byPrefix;
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& rec : ReadVecFile("records.vec")) {
        byPrefix[rec.Text("Prefix")].push_back({static_cast<int32_t>(std::stol(rec.Text("Id"))), rec.Hex("Cipher")});
        expected[rec.Text("Prefix")].push_back(rec.Text("Plain"));
    }
    // Without this an empty record file would pass, as the loops below would have nothing to
    // compare.
    ASSERT_FALSE(byPrefix.empty());
    for (const auto& [prefix, rows] : byPrefix) {
        qel::BatchDecipherer batch(prefix);
        const auto pages = Batch(batch, rows, false);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Two independent checks: the recorded plain text catches an error shared by both
            // paths, while the one-row result catches a difference between them.
            EXPECT_EQ(ToHex(pages[i]), expected[prefix][i]) << "Id " << rows[i].id;
            EXPECT_EQ(pages[i], OneRow(prefix, rows[i])) << "Id " << rows[i].id;
        }
    }
}

TEST(BatchDecipherer, RandomRowsMatchTheOneRowRecipe) {
    // The fixed seed gives the same rows on every run, so a failure can be repeated from the batch
    // and row numbers in its message.
    std::mt19937 rng(7);
    const std::string prefix = qeltest::SampleKeyPrefix;
    qel::BatchDecipherer batch(prefix);  // one instance for every batch, as a worker keeps it
    const int32_t edgeIds[] = {INT32_MIN, INT32_MAX, 0, -1, 1};
    // Batch sizes around the lane count and beyond; short pages are frequent.
    for (size_t batchSize : {1, 2, 3, 4, 5, 7, 8, 9, 13, 31}) {
        std::vector<Row> rows(batchSize);
        for (size_t i = 0; i < batchSize; ++i) {
            const size_t kind = rng() % 4;
            // A quarter of the rows get 0 to 16 bytes, which covers empty rows, lone tails and one
            // or two 8-byte blocks. Another quarter get 0 to 199 bytes and the remaining half 0 to
            // 9000, so rows of very different length share a batch and finish at different times.
            const size_t len = kind == 0 ? rng() % 17 : kind == 1 ? rng() % 200 : rng() % 9001;
            // In batches of five or more the first five rows take the edge Ids and the rest random
            // ones. In a batch of 7, rows 0 to 4 get INT32_MIN, INT32_MAX, 0, -1 and 1, and rows 5
            // and 6 are random.
            rows[i].id = i < 5 && batchSize >= 5 ? edgeIds[i] : static_cast<int32_t>(rng());
            rows[i].stored.resize(len);
            for (auto& b : rows[i].stored) b = static_cast<uint8_t>(rng());
        }
        for (bool inPlace : {false, true}) {
            const auto pages = Batch(batch, rows, inPlace);
            for (size_t i = 0; i < batchSize; ++i)
                ASSERT_EQ(pages[i], OneRow(prefix, rows[i]))
                    << "batch " << batchSize << " row " << i << " Id " << rows[i].id << " length "
                    << rows[i].stored.size() << (inPlace ? " in place" : "");
        }
    }
}

TEST(BatchDecipherer, EmptyRowsAreLeftAloneAndNoRowsIsNothing) {
    qel::BatchDecipherer batch("prefix");
    // A null array is accepted as long as the count is zero.
    batch.decipher(nullptr, 0);
    // Empty rows stand first, in the middle and last, around one row of a full block plus one byte
    // and one row of a single byte. Skipping an empty row must not shift the result of its
    // neighbours.
    std::vector<Row> rows = {{1, {}}, {2, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, {}}, {4, {9}}, {5, {}}};
    const auto pages = Batch(batch, rows, false);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(pages[i], OneRow("prefix", rows[i])) << "row " << i;
}

// The second row claims 2^32 bytes, one more than 32 bits can hold, over a buffer of only 16. The
// refusal therefore has to come from the length alone, before any data is read. The valid first
// row shares the output page, which must still be all zeros after the throw.
TEST(BatchDecipherer, AnOversizedRowIsRefusedBeforeAnyRowIsTouched) {
    qel::BatchDecipherer batch("prefix");
    std::vector<uint8_t> stored(16, 0x41), page(16, 0);
    const qel::StoredPage rows[] = {{1, stored.data(), stored.size(), page.data()},
                                    {2, stored.data(), size_t{1} << 32, page.data()}};
    EXPECT_THROW(batch.decipher(rows, 2), std::length_error);
    EXPECT_EQ(page, std::vector<uint8_t>(16, 0));
}

TEST(BlowfishInitMany, KeysEveryInstanceAsInitDoesAndRefusesABadKeySize) {
    std::mt19937 rng(3);
    for (size_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17}) {
        std::vector<std::unique_ptr<TQEL_blowfish>> many, one;
        std::vector<std::vector<uint8_t>> keys;
        std::vector<TQEL_blowfish*> ptrs;
        std::vector<const void*> keyPtrs;
        for (size_t i = 0; i < count; ++i) {
            // Key lengths run from 1 to 56 bytes, 56 being Blowfish's usual maximum of 448 bits.
            keys.emplace_back(1 + rng() % 56);
            for (auto& b : keys.back()) b = static_cast<uint8_t>(rng());
        }
        // InitMany takes one bit count for all keys, so the first key sets the length and the loop
        // below cuts the others or pads them with zeros to match.
        const uint32_t bits = static_cast<uint32_t>(keys[0].size() * 8);
        for (size_t i = 0; i < count; ++i) {
            keys[i].resize(keys[0].size());
            many.push_back(std::make_unique<TQEL_blowfish>(nullptr));
            one.push_back(std::make_unique<TQEL_blowfish>(nullptr));
            ptrs.push_back(many.back().get());
            // The pointer is taken after the resize, which may move the key's bytes, and after the
            // loop above has stopped growing the list.
            keyPtrs.push_back(keys[i].data());
            // The reference instance is keyed alone through Init with the same key and bit count,
            // so the two sets differ only in how they were keyed.
            one.back()->Init(keys[i].data(), bits, nullptr);
        }
        TQEL_blowfish::InitMany(ptrs.data(), keyPtrs.data(), bits, count);
        // 1000 bytes make 125 whole blocks. Chaining carries a difference in key schedule or
        // starting vector through to the blocks that follow.
        std::vector<uint8_t> in(1000);
        for (auto& b : in) b = static_cast<uint8_t>(rng());
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(many[i]->Initialized());
            std::vector<uint8_t> a(in.size()), b(in.size());
            many[i]->EncryptCBC(in.data(), a.data(), static_cast<uint32_t>(in.size()));
            one[i]->EncryptCBC(in.data(), b.data(), static_cast<uint32_t>(in.size()));
            ASSERT_EQ(a, b) << "count " << count << " instance " << i << " key bits " << bits;
        }
    }
    TQEL_blowfish a(nullptr), b(nullptr);
    TQEL_blowfish* both[] = {&a, &b};
    const uint8_t key[8] = {};
    const void* keysOf[] = {key, key};
    // One instance is keyed first, to show that a refused InitMany also clears a key set earlier.
    // The 4 bits passed below are less than one byte of key.
    a.Init(key, 64, nullptr);
    EXPECT_THROW(TQEL_blowfish::InitMany(both, keysOf, 4, 2), EQEL_cipher);
    EXPECT_FALSE(a.Initialized());
    EXPECT_FALSE(b.Initialized());
}
