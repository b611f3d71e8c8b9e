#pragma once
// Opening a Jet 3 / Jet 4 database (.mdb) for reading: the one entry point the
// viewer uses.
//
// The file is opened for reading only and never changed. The header and the
// database password are checked here; the tables are then read by libmdb in the
// helper program qel-jet-reader under time and memory limits (see
// IsolatedRun.h), so a damaged or hostile file gives an EJetError, never a
// crash or a hang. The helper lies beside the running program (the build
// tree), or in the install's libexec directory (see jetReaderProgram).

#include <optional>
#include <string>
#include <vector>

#include "jet/IsolatedRun.h"
#include "jet/JetSnapshot.h"
#include "jet/MdbReader.h"

namespace qel {

struct JetOpenOptions {
    std::vector<std::string> tables;  // tables to read, in this order; empty: every user table
    JetContentLimits content;
    std::optional<IsolationLimits> isolation;  // empty: limitsForFileSize() of the file
    std::string readerProgram;                 // empty: jetReaderProgram()
};

inline constexpr const char* kJetReaderName = "qel-jet-reader";

// The helper for the running program (whichever program uses this library):
// jetReaderProgramFor the running program's directory.
std::string jetReaderProgram();

// The helper beside a program in `programDirectory` when it is there, else the
// installed one (<prefix>/libexec/qel-viewer for a program in <prefix>/bin) when
// that is there; else the path beside, which the error then names.
std::string jetReaderProgramFor(const std::string& programDirectory);

// Sets how many seconds reading one Jet file may take, for a file too large
// for the usual limit.
inline constexpr const char* kJetSecondsVariable = "QEL_JET_SECONDS";

// Limits for reading a file of `bytes`. libmdb loops forever on some damaged
// files; the time bounds how long the viewer waits before saying so: 10 s and
// 1 s more per 8 MiB, at most 60 s, or the seconds kJetSecondsVariable gives
// (throws EJetError when that is not a positive whole number). What the
// helper sends back is bounded by content.maxSnapshotBytes.
IsolationLimits limitsForFileSize(uint64_t bytes, const JetContentLimits& content);

// The most memory the snapshot of a file of `bytes` may take: what the file's
// values can fill, a value taking more room in memory than in the file (64 MiB
// and 16 times its size), within `limits`. Keeps a helper that sends more than
// any such file holds from filling the caller's memory.
uint64_t snapshotBytesFor(uint64_t bytes, const JetContentLimits& limits);

// Reads the file at `path` into a snapshot. `password` is compared with the
// database password stored in the file; a file without one opens whatever
// `password` is. Throws EJetError naming the file and the fault: unreadable,
// not a Jet 3/4 database, truncated, wrong password, a table missing, damaged
// content. Messages never contain either password.
JetSnapshot openJetDatabase(const std::string& path, const std::string& password, const JetOpenOptions& options = {});

// True when the file is a Jet 3/4 database protected by a database password;
// false for anything else, a file that cannot be read included (opening it
// says why). Tells whether to ask the user for the password.
bool jetFileHasPassword(const std::string& path);

}  // namespace qel
