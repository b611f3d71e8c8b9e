// The Jet header check and the database password check on any first page and
// any given password: errors are EJetError only, and a file without a password
// takes every password.

#include <algorithm>
#include <string>
#include <vector>

#include "jet/JetError.h"
#include "jet/JetHeader.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace qel;

// Input: the file's first bytes (up to the header area), then the password given.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t headSize = std::min(size, kJetHeaderBytes);
    // A buffer of exactly the bytes the file has, so that ASan sees reads past them.
    const std::vector<uint8_t> head(data, data + headSize);
    const std::string given(reinterpret_cast<const char*>(data) + headSize, size - headSize);

    const JetFileKind kind = jetFileKind(head.data(), head.size());
    JetHeader header;
    try {
        header = parseJetHeader(head.data(), head.size(), "fuzz.mdb");
    } catch (const EJetError&) {
        return 0;
    }
    FUZZ_CHECK(kind == JetFileKind::Jet);
    FUZZ_CHECK((header.version == 3 && header.pageSize == 2048) || (header.version == 4 && header.pageSize == 4096));
    try {
        const PasswordCheck check = checkDatabasePassword(head.data(), head.size(), header, given, "fuzz.mdb");
        const PasswordCheck none = checkDatabasePassword(head.data(), head.size(), header, std::string(), "fuzz.mdb");
        FUZZ_CHECK((check == PasswordCheck::NoPassword) == (none == PasswordCheck::NoPassword));
        FUZZ_CHECK(none != PasswordCheck::Matches);
    } catch (const EJetError&) {
    }
    return 0;
}
