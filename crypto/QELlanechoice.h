#pragma once
// The choice of how many independent chains a cipher interleaves, for the
// library's own use: which count is fastest depends on the processor.

#include <cstddef>

// QEL_BLOWFISH_LANES from the environment when it names one of Counts; else the
// count whose Work ran fastest here. Each count's Work is timed several times,
// the counts in turns, and each keeps its best time, so that a moment in which
// the processor served something else does not decide.
int ChooseLanes(const int* Counts, size_t N, void (*Work)(int Lanes));
