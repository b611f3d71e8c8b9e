#pragma once

namespace qel {
// What passes between runIsolated and isolatedMain (internal to the two).
//
// argv: program, cpu seconds, extra address space in bytes, the parent's
// process id, then the work's own arguments. Standard output: one kind byte, then the result or the error
// text, then the end of the stream.

constexpr char kReplyResult = 'R';
constexpr char kReplyError = 'E';
constexpr int kLimitArguments = 3;

}  // namespace qel
