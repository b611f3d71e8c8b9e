#include "jet/LongValue.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "jet/JetError.h"
#include "jet/LittleEndian.h"

namespace qel {

namespace {

// The low 30 bits of the first word hold the length, the top two the kind of storage.
constexpr uint32_t kLengthMask = 0x3FFFFFFF;
constexpr uint32_t kStorageMask = 0xC0000000;
constexpr uint32_t kInline = 0x80000000;
constexpr uint32_t kSingleRow = 0x40000000;
constexpr uint32_t kChain = 0x00000000;

constexpr uint8_t kDataPageType = 0x01;
constexpr size_t kRowOffsetMask = 0x1FFF;

// The low byte is the row and the rest the page: 0x1203 is page 18 row 3.
std::string describe(uint32_t pointer) {
    return "page " + std::to_string(pointer >> 8) + " row " + std::to_string(pointer & 0xFF);
}

std::string bytes(uint64_t n) {
    return std::to_string(n) + " bytes";
}

}  // namespace

LongValueRow longValuePageRow(const uint8_t* page, size_t pageSize, size_t rowCountOffset, uint32_t pageNumber,
                              unsigned row) {
    const std::string where = "page " + std::to_string(pageNumber);
    if (page[0] != kDataPageType || std::memcmp(page + 4, "LVAL", 4) != 0)
        throw EJetError("a long value points to " + where + ", which is not a long-value page");
    const unsigned rows = readLe16(page + rowCountOffset);
    // The row count is followed by one two-byte offset per row; the whole table must fit in the
    // page before an entry is read.
    const size_t offsetsEnd = rowCountOffset + 2 + size_t(rows) * 2;
    if (row >= rows || offsetsEnd > pageSize)
        throw EJetError("a long value points to row " + std::to_string(row) + " of " + where + ", which has " +
                        std::to_string(rows) + " rows");
    // Rows are stored from the end of the page backwards: a row ends where the previous one starts.
    const size_t start = readLe16(page + rowCountOffset + 2 + row * 2) & kRowOffsetMask;
    // The entry for the previous row lies two bytes before this row's own. In a 4096-byte page
    // with offsets 4000 and 3900, row 0 spans 4000 to 4096 and row 1 spans 3900 to 4000.
    const size_t end = row == 0 ? pageSize : readLe16(page + rowCountOffset + row * 2) & kRowOffsetMask;
    // A start below offsetsEnd would overlap the offset table. An empty row, with start equal to
    // end, is accepted here.
    if (start < offsetsEnd || start > end || end > pageSize)
        throw EJetError("row " + std::to_string(row) + " of long-value " + where + " has damaged bounds");
    return {page + start, end - start};
}

std::string readLongValue(LongValueSource& source, const uint8_t* reference, size_t referenceSize, uint64_t maxBytes) {
    if (referenceSize < kLongValueReferenceSize)
        throw EJetError("its long-value reference is cut short (" + bytes(referenceSize) + ")");
    const uint32_t word = readLe32(reference);
    const uint32_t declared = word & kLengthMask;
    // Refused before anything is allocated or any page is read.
    if (declared > maxBytes)
        throw EJetError("its declared length of " + bytes(declared) + " is above the limit of " + bytes(maxBytes) +
                        " for one value");
    uint32_t pointer = readLe32(reference + 4);

    switch (word & kStorageMask) {
        case kInline: {
            const size_t held = referenceSize - kLongValueReferenceSize;
            // Bytes beyond the declared length are ignored, here and in a single row; only a
            // shortage is an error.
            if (held < declared)
                throw EJetError("its inline long value holds " + bytes(held) + " of the " + bytes(declared) +
                                " it declares");
            return std::string(reinterpret_cast<const char*>(reference + kLongValueReferenceSize), declared);
        }
        case kSingleRow: {
            const LongValueRow row = source.row(pointer);
            if (row.size < declared)
                throw EJetError("its long value at " + describe(pointer) + " holds " + bytes(row.size) + " of the " +
                                bytes(declared) + " it declares");
            return std::string(reinterpret_cast<const char*>(row.data), declared);
        }
        case kChain: {
            std::string value;
            // Reserves at most 1 MiB up front, since the declared length is not yet backed by
            // data; the string grows further as links arrive.
            value.reserve(std::min<size_t>(declared, size_t(1) << 20));
            std::unordered_set<uint32_t> visited;
            // A declared length of 0 gives an empty value without looking at the pointer.
            while (value.size() < declared) {
                if (pointer == 0)
                    throw EJetError("its long-value chain ends after " + bytes(value.size()) + " of the " +
                                    bytes(declared) + " it declares");
                if (!visited.insert(pointer).second)
                    throw EJetError("its long-value chain loops back to " + describe(pointer));
                const LongValueRow row = source.row(pointer);
                // Each link is the next link's pointer followed by at least one byte of data.
                if (row.size <= 4) throw EJetError("its long-value chain has an empty link at " + describe(pointer));
                const uint32_t next = readLe32(row.data);
                // The last link may hold more than is needed. With 5000 bytes declared and 2000 in
                // each link, the takes are 2000, 2000 and 1000, and the pointer in the third link
                // is never followed.
                const size_t take = std::min<size_t>(row.size - 4, declared - value.size());
                value.append(reinterpret_cast<const char*>(row.data + 4), take);
                pointer = next;
            }
            return value;
        }
        // Only both flag bits set together gets here.
        default:
            throw EJetError("its long-value reference has unknown storage flags");
    }
}

}  // namespace qel
