// qel-jet-reader: reads tables of a Jet file through libmdb and writes them as
// a snapshot (SnapshotWire.h) to standard output. Started by openJetDatabase,
// which gives it its limits; libmdb runs here so that whatever a damaged file
// makes it do stays in this process.
//
// Arguments after the limits: <file> <max value bytes> <max snapshot bytes> [table...]

#include <cstdlib>
#include <stdexcept>

#include "jet/IsolatedRun.h"
#include "jet/MdbReader.h"
#include "jet/SnapshotWire.h"

using namespace qel;

namespace {

uint64_t number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("a limit is not a number: " + text.substr(0, 40));
    return std::stoull(text);
}

std::string readTables(const std::vector<std::string>& arguments) {
    if (arguments.size() < 3) throw std::invalid_argument("expected <file> <max value bytes> <max snapshot bytes>");
    JetContentLimits limits;
    limits.maxValueBytes = number(arguments[1]);
    limits.maxSnapshotBytes = number(arguments[2]);
    const std::vector<std::string> tables(arguments.begin() + 3, arguments.end());
    // libmdb takes its text encoding and debug switches from the environment;
    // the snapshot's text must be UTF-8 and its output quiet.
    unsetenv("MDB_ICONV");
    unsetenv("MDB_OPTS");
    return serializeSnapshot(readJetSnapshot(arguments[0], tables, limits));
}

}  // namespace

int main(int argc, char** argv) {
    return isolatedMain(argc, argv, readTables);
}
