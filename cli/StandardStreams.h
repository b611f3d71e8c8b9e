#pragma once

namespace qel {
// qel may be started with standard input, output or error closed. A file it
// opens later would then take that descriptor and be read as its input or
// written as its output: a closed one is opened on /dev/null at start, and
// whether standard input was closed is remembered, so that reading it says so.

// First thing in main().
void reserveStandardStreams();

bool standardInputWasClosed();

}  // namespace qel
