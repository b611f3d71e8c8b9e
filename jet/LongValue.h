#pragma once
// Long values (Memo, OLE Object): a 12-byte reference in the row, the data
// either inline after it, in one row of a long-value (LVAL) page, or in a
// chain of such rows, each starting with a pointer to the next.
//
// The walk is ours rather than libmdb's so that a damaged chain cannot run
// away: it stops at the declared length, refuses a chain that loops, ends
// early or points outside the file, and refuses a value above `maxBytes`.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

// Bytes of one row of a long-value page, valid until the next page read.
struct LongValueRow {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Reads rows of long-value pages; the libmdb-backed one lives with the reader.
struct LongValueSource {
    virtual ~LongValueSource() = default;
    // The row `pointer` names (page number times 256 plus row number).
    // Throws EJetError saying why it cannot.
    virtual LongValueRow row(uint32_t pointer) = 0;
};

constexpr size_t kLongValueReferenceSize = 12;

// Reads the whole value that `reference` (the field's bytes in the row,
// `referenceSize` of them) refers to. Throws EJetError saying what is wrong.
std::string readLongValue(LongValueSource& source, const uint8_t* reference, size_t referenceSize, uint64_t maxBytes);

// Finds row `row` of a long-value page of `pageSize` bytes whose row count is
// at `rowCountOffset`. Throws EJetError naming `pageNumber` when the page is
// not a long-value page or the row's bounds are damaged.
LongValueRow longValuePageRow(const uint8_t* page, size_t pageSize, size_t rowCountOffset, uint32_t pageNumber,
                              unsigned row);

}  // namespace qel
