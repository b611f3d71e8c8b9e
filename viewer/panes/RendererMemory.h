#pragma once
// The memory of the browser engine's renderers, the processes that run the
// pages. A renderer's data memory (what a page fills: its objects, buffers and
// pictures) is what these look at and limit; the kernel's data limit
// (RLIMIT_DATA) makes allocations past it fail.

#include <QtGlobal>

namespace qel::viewer {

// Sets the data limit of `renderer`, and of the engine process it was forked
// from (the same program, not this one), so that every renderer to come
// starts under the limit rather than from the moment it is seen here.
void limitRendererMemory(qint64 renderer, quint64 bytes);

// The renderer's data memory now; 0 when it cannot be read.
quint64 rendererMemory(qint64 renderer);

}  // namespace qel::viewer
