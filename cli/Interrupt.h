#pragma once

namespace qel {
// Ctrl+C (SIGINT) and SIGTERM during long work: the handlers only raise a flag,
// which the work checks between rows, so that it can stop cleanly (no
// half-written file) and say what was done.

void watchInterrupts();
bool interrupted();

struct Interrupted {};

// Throws Interrupted when the flag is raised (a pipeline's stop check).
void throwIfInterrupted();

}  // namespace qel
