/*
 * Splits a range of indexes into near-equal contiguous shares, runs them on threads and carries
 * the first failure back to the caller.
 */
#include "pagewrite/ParallelRows.h"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace qel {

void forEachShare(int jobs, size_t count, const std::function<void(size_t begin, size_t end)>& work) {
    // There are never more shares than items, so no thread gets an empty range.
    const size_t shares = std::min(count, size_t(jobs < 1 ? 1 : jobs));
    if (shares <= 1) {
        if (count > 0) work(0, count);
        return;
    }
    std::mutex mutex;
    std::exception_ptr error;
    const auto run = [&](size_t share) {
        try {
            // One share ends where the next begins, so no index is lost or doubled: 10 items in 4
            // shares give 0-2, 2-5, 5-7 and 7-10, ends excluded.
            work(count * share / shares, count * (share + 1) / shares);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!error) error = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (size_t share = 1; share < shares; ++share) threads.emplace_back(run, share);
    run(0);
    for (std::thread& thread : threads) thread.join();
    if (error) std::rethrow_exception(error);
}

int allCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(cores);
}

}  // namespace qel
