#pragma once
// Files for the Jet tests: the fixtures in tests/fixtures/jet, scratch copies to
// damage, and the few page facts needed to damage them on purpose.

#include "tests/support/SampleSecrets.h"

#include <cstdint>
#include <string>
#include <vector>

// The sample fixture (sample.mdb) opens with SampleJetPassword (SampleSecrets.h).
namespace qeltest {

std::string jetData(const std::string& name);  // path of a fixture

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

// A fresh directory for this test's files, removed with its contents at exit.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path(const std::string& name) const { return FDir + "/" + name; }

private:
    std::string FDir;
};

uint32_t getLe32(const std::string& bytes, size_t offset);
void putLe32(std::string& bytes, size_t offset, uint32_t value);

// Where one multi-page long value of a Jet 4 file lives: the 12-byte reference
// in its row, and the file offsets of each chain link's next-pointer.
struct LongValueChain {
    size_t reference = 0;                // file offset of the reference
    std::vector<size_t> linkOffsets;     // file offset of each link (its next-pointer first)
    std::vector<uint32_t> linkPointers;  // page * 256 + row of each link
};

// Finds the one long value of `declaredLength` bytes stored as a chain in an
// unencoded Jet 4 file; fails the test when there is not exactly one.
LongValueChain findLongValueChain(const std::string& file, uint32_t declaredLength);

}  // namespace qeltest
