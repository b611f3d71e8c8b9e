#pragma once
// Work on the rows of one batch spread over several threads: the calling
// thread and jobs - 1 others each take one contiguous share. Each share gets
// its own worker state (a cipher of its own), made in its thread. The first
// exception thrown in any share is rethrown here once every thread is done.

#include <cstddef>
#include <functional>

namespace qel {

void forEachShare(int jobs, size_t count, const std::function<void(size_t begin, size_t end)>& work);

// All cores, as the bulk commands use them by default.
int allCores();

}  // namespace qel
