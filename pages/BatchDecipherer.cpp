/*
 * Collects non-empty rows into groups of up to eight, derives each row's key from the prefix and
 * its id, keys one cipher per row in a single InitMany call, then deciphers the pages one by one.
 * The ciphers are created once and reused by every group.
 */
#include "pages/BatchDecipherer.h"

#include "crypto/QELblowfish.h"
#include "crypto/QELcrypt2.h"
#include "pages/PageCipher.h"
#include "pages/RowKey.h"

namespace qel {

static_assert(BatchDecipherer::Lanes == TQEL_blowfish::InitLanes, "one row per interleaved key schedule");

BatchDecipherer::BatchDecipherer(std::string_view contentKeyPrefix) : FPrefix(contentKeyPrefix) {
    for (auto& cipher : FCiphers) cipher = std::make_unique<TQEL_blowfish>(nullptr);
}

BatchDecipherer::~BatchDecipherer() {
    WipeBytes(FPrefix.data(), 0, FPrefix.size());
}

void BatchDecipherer::decipher(const StoredPage* rows, size_t count) {
    // Called only for its throw, so an oversized row stops the batch before a page is written.
    for (size_t i = 0; i < count; ++i) pageByteCount(rows[i].size);
    const StoredPage* group[Lanes];
    size_t filled = 0;
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].size == 0) continue;
        group[filled++] = &rows[i];
        if (filled == Lanes) {
            decipherGroup(group, filled);
            filled = 0;
        }
    }
    // For example, 19 non-empty rows run as groups of 8, 8 and 3.
    if (filled > 0) decipherGroup(group, filled);
}

void BatchDecipherer::decipherGroup(const StoredPage* const rows[], size_t count) {
    char keys[Lanes][RowKeyLength];
    const void* keyOf[Lanes] = {};
    TQEL_blowfish* ciphers[Lanes] = {};
    for (size_t i = 0; i < count; ++i) {
        rowKey(FPrefix, rows[i]->id, keys[i]);
        keyOf[i] = keys[i];
        ciphers[i] = FCiphers[i].get();
    }
    TQEL_blowfish::InitMany(ciphers, keyOf, RowKeyBits, count);
    WipeBytes(keys, 0, sizeof keys);
    for (size_t i = 0; i < count; ++i)
        decipherKeyedPage(*ciphers[i], rows[i]->stored, rows[i]->page, uint32_t(rows[i]->size));
}

}  // namespace qel
