#pragma once
// Shared pieces of the component benchmarks: naming and registration of the
// ours/peer pairs, input data, and the output checks that keep a pair honest.
//
// Names are "<workload>/<side>[/<bytes>]", side being "ours", "openssl" (one
// OpenSSL call does the work) or "openssl_composed" (the same work built from
// OpenSSL's primitives where OpenSSL has no single call for it). bench/ratios.py
// pairs the sides by workload and size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;
using Fn = void (*)(benchmark::State&);

// Deterministic pseudo-random bytes (the content does not matter to any workload).
inline Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

// The fixed 256-bit key of the single-key workloads: 32 key bytes, as the
// viewer's keys are.
inline const Bytes& BenchKey() {
    static const Bytes key = RandomBytes(32, 7);
    return key;
}

// Registers ours then the peer for each size, so the two run back to back.
inline void RegisterPair(const std::string& workload, const std::string& peer, Fn ours, Fn theirs,
                         const std::vector<int64_t>& sizes) {
    for (int64_t size : sizes) {
        benchmark::RegisterBenchmark((workload + "/ours").c_str(), ours)->Arg(size);
        benchmark::RegisterBenchmark((workload + "/" + peer).c_str(), theirs)->Arg(size);
    }
}

inline void RegisterPair(const std::string& workload, const std::string& peer, Fn ours, Fn theirs) {
    benchmark::RegisterBenchmark((workload + "/ours").c_str(), ours);
    benchmark::RegisterBenchmark((workload + "/" + peer).c_str(), theirs);
}

inline void SetBytes(benchmark::State& state, int64_t perIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * perIteration);
}

// After the timed loop: the last output must equal what the other side gives.
inline void CheckSame(benchmark::State& state, const void* got, const void* expected, size_t n) {
    if (std::memcmp(got, expected, n) != 0) state.SkipWithError("output differs from the reference");
}

inline size_t Size(const benchmark::State& state) {
    return static_cast<size_t>(state.range(0));
}

}  // namespace bench
