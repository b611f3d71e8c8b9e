#pragma once
// The browser engine dies at start (a trap, no message) when the process may
// open too few files. Before it starts, the soft limit is raised toward the
// hard one where it is lower than the viewer needs; a limit that stays too low
// is reported in words, for a message box, instead of a crash.

#include <QString>

namespace qel::viewer {

// Open files the viewer needs, with room to spare (the engine alone wants about 60).
constexpr long NeededOpenFiles = 128;

// Empty when the limit is enough (raised if need be); otherwise what is wrong and what to do.
QString openFileLimitProblem();

}  // namespace qel::viewer
