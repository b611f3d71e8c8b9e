#pragma once
// Deciphers many stored rows at once with the stored-content recipe
// (PageCipher.h): the same bytes as PageDecipherer::decipher row by row, but the
// Blowfish key schedules of several rows run interleaved. A schedule is a long
// serial chain that costs more than deciphering a 4 KiB page; chains of
// different rows overlap in the processor, so a batch of rows keys several
// times faster than one row after another.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TQEL_blowfish;

namespace qel {

struct StoredPage {
    int32_t id;
    const void* stored;
    size_t size;
    void* page;  // room for size bytes; may equal stored
};

class BatchDecipherer {
public:
    // The prefix is copied and wiped again on destruction.
    explicit BatchDecipherer(std::string_view contentKeyPrefix);
    ~BatchDecipherer();
    BatchDecipherer(const BatchDecipherer&) = delete;
    BatchDecipherer& operator=(const BatchDecipherer&) = delete;

    // Deciphers every row; the same bytes as PageDecipherer::decipher row by
    // row. Rows of size 0 are left alone. A size beyond 4 GiB - 1 throws
    // std::length_error before any row is deciphered. Keys and ciphers are
    // wiped after every group of rows. Not thread-safe: one per worker thread.
    void decipher(const StoredPage* rows, size_t count);

    // Rows keyed at once.
    static constexpr size_t Lanes = 8;

private:
    // Deciphers up to Lanes rows, none of them empty.
    void decipherGroup(const StoredPage* const rows[], size_t count);

    std::string FPrefix;
    std::unique_ptr<TQEL_blowfish> FCiphers[Lanes];
};

}  // namespace qel
