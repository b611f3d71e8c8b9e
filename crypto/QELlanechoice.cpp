#include "QELlanechoice.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 7;

int FromEnvironment(const int* Counts, size_t N) {
    const char* value = std::getenv("QEL_BLOWFISH_LANES");
    if (!value) return 0;
    for (size_t i = 0; i < N; ++i)
        if (std::to_string(Counts[i]) == value) return Counts[i];
    return 0;
}

}  // namespace

int ChooseLanes(const int* Counts, size_t N, void (*Work)(int Lanes)) {
    if (const int forced = FromEnvironment(Counts, N)) return forced;
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> best(N, Clock::duration::max());
    for (size_t i = 0; i < N; ++i) Work(Counts[i]);  // code and tables into the caches
    for (int round = 0; round < Rounds; ++round) {
        for (size_t i = 0; i < N; ++i) {
            const auto start = Clock::now();
            Work(Counts[i]);
            const auto took = Clock::now() - start;
            if (took < best[i]) best[i] = took;
        }
    }
    size_t fastest = 0;
    for (size_t i = 1; i < N; ++i)
        if (best[i] < best[fastest]) fastest = i;
    return Counts[fastest];
}
