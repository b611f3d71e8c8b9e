#pragma once
// Stand-in for the batch decipherer (pages/BatchDecipherer.h, same interface):
// the one-row recipe, row after row. Replaced once the batch path is in.

#include "PageCipher.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel {

struct PendingPage {
    int32_t id;
    const void* stored;
    size_t size;
    void* page;  // room for size bytes; may equal stored
};

class RowByRowDecipherer {
public:
    explicit RowByRowDecipherer(std::string_view prefix) : FDecipherer(prefix) {}
    void decipher(const PendingPage* rows, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            FDecipherer.decipher(rows[i].id, rows[i].stored, rows[i].page, rows[i].size);
    }

private:
    PageDecipherer FDecipherer;
};

}  // namespace qel
