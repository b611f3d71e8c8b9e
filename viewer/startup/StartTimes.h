#pragma once
// With QEL_VIEWER_TIMING=1 the viewer writes when it reached the points of its
// start that its users feel, for the start-up benchmark
// (bench/postgres/start_bench): one line each on the standard output, with the
// time on the system's monotonic clock in milliseconds.
//   exposed <window id> <ms>  the window is on the screen and can take input
//   shown <ms>                after the first key released in the tasks grid,
//                             both panes have loaded their pages

class TForm1;

namespace qel::viewer {

// Whether QEL_VIEWER_TIMING=1 is set.
bool startTimesWanted();
// Watches the form from now on (call it before showing the form).
void reportStartTimes(TForm1& form);

}  // namespace qel::viewer
