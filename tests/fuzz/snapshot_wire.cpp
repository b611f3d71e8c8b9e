// The snapshot wire parser on any bytes: it accepts them whole or throws
// EJetError; what it accepts, written again, reads back the same.

#include <string>
#include <string_view>
#include <vector>

#include "jet/JetError.h"
#include "jet/SnapshotWire.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace qel;

// Values of a one-byte wire form may take 56 bytes each: bounded like the parent bounds them.
constexpr uint64_t kMaxSnapshotBytes = uint64_t(256) << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that ASan sees reads past its end.
    const std::vector<char> bytes(data, data + size);
    JetSnapshot snapshot;
    try {
        snapshot = deserializeSnapshot(std::string_view(bytes.data(), bytes.size()), kMaxSnapshotBytes);
    } catch (const EJetError&) {
        return 0;
    }
    const std::string written = serializeSnapshot(snapshot);
    const std::string again = serializeSnapshot(deserializeSnapshot(written, kMaxSnapshotBytes));
    FUZZ_CHECK(again == written);
    return 0;
}
