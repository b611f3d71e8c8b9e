/*
 * Reads and writes whole files, provides a scratch directory, and locates a long value's chain
 * inside the raw bytes of a Jet 4 file. A test can load a file into a string, find the offsets to
 * damage, change them with putLe32() and write the result to a scratch path. The chain search
 * works on bytes alone, without the database reader under test.
 */
#include "tests/support/JetTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qeltest {

std::string jetData(const std::string& name) {
    return std::string(QEL_JET_DATA_DIR) + "/" + name;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-jet-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
    FDir = pattern;
}

ScratchDir::~ScratchDir() {
    // Takes the error instead of letting remove_all() throw out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
}

uint32_t getLe32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    // Starts at the highest byte: 78 56 34 12 gives 0x12345678. at() throws when the offset runs
    // past the end.
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes.at(offset + size_t(i)));
    return v;
}

void putLe32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + size_t(i)) = char(uint8_t(value >> (8 * i)));
}

namespace {

constexpr size_t kPage = 4096;      // Jet 4
constexpr size_t kRowCount = 0x0C;  // row count offset on a Jet 4 data page

bool isLongValuePage(const std::string& file, size_t page) {
    return (page + 1) * kPage <= file.size() && file[page * kPage] == 1 &&
           file.compare(page * kPage + 4, 4, "LVAL") == 0;
}

// File offset of row `row` of page `page`.
size_t rowOffset(const std::string& file, size_t page, unsigned row) {
    const size_t base = page * kPage;
    // The two-byte row offsets follow the two-byte row count, so row 0's entry is at 0x0E and row
    // 1's at 0x10. The mask drops the top three bits: 0x4FF0 becomes 0x0FF0.
    const unsigned lo = uint8_t(file[base + kRowCount + 2 + row * 2]);
    const unsigned hi = uint8_t(file[base + kRowCount + 3 + row * 2]);
    return base + ((lo | (hi << 8)) & 0x1FFF);
}

}  // namespace

LongValueChain findLongValueChain(const std::string& file, uint32_t declaredLength) {
    std::vector<LongValueChain> found;
    // Tries every byte offset after the first page, as long as a whole 12-byte reference still
    // fits.
    for (size_t at = kPage; at + 12 <= file.size(); ++at) {
        if (getLe32(file, at) != declaredLength) continue;  // flags 00: a chain
        // The low byte is the row and the rest the page: 0x0503 is row 3 of page 5.
        const uint32_t first = getLe32(file, at + 4);
        if (!isLongValuePage(file, first >> 8)) continue;
        LongValueChain chain;
        chain.reference = at;
        // A next-pointer of 0 ends the chain; the limit of 100 links stops one that loops.
        for (uint32_t p = first; p != 0 && chain.linkPointers.size() < 100;) {
            if (!isLongValuePage(file, p >> 8)) break;
            chain.linkPointers.push_back(p);
            chain.linkOffsets.push_back(rowOffset(file, p >> 8, p & 0xFF));
            p = getLe32(file, chain.linkOffsets.back());
        }
        found.push_back(chain);
    }
    EXPECT_EQ(found.size(), 1u) << "long values of " << declaredLength << " bytes stored as a chain";
    return found.empty() ? LongValueChain{} : found.front();
}

}  // namespace qeltest
