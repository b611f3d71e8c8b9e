#pragma once
// The viewer holds the database password and the content key prefix in its
// memory. A core file would keep them on disk, and another program of the
// same user could read them through /proc: the process is made non-dumpable
// (no core file, its memory and /proc files closed to others). A crash still
// says what happened: a short report (the signal and the call stack's return
// addresses, never memory contents) goes to the error output before the
// process ends as it would have.

namespace qel::viewer {

// First thing in main(), before any secret is read and before any thread exists.
void protectProcess();

}  // namespace qel::viewer
