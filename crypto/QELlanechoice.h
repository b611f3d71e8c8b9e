#pragma once
// How many independent chains the Blowfish loops interleave on this processor.

// QEL_BLOWFISH_LANES from the environment when it is "4" or "8". Otherwise 8 on
// AMD's processors, and 4 on every other. Eight lanes keep sixteen halves in
// sixteen registers, so some go to the stack: AMD's cores (measured: Zen 5)
// take that well and gain from the wider overlap, while a core that issues
// fewer instructions per cycle, or that holds loads back behind the spills'
// stores, does better with four, which hardly spill.
int ChooseLanes();
