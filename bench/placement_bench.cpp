// CBC decryption of 4 KiB with the cipher object and the caller's stack frame
// at several distances modulo 4 KiB: the processor may hold a load back behind
// a store whose address has the same low twelve bits, so code that spills to
// the stack can run at different speeds depending on where things lie. The
// same source is built into components_bench and into placement_bench, a
// program of its own, so that bench/ratios.py --placement compares the routine
// across alignments and across programs.

#include <alloca.h>

#include <memory>
#include <new>

#include "bench/bench_support.h"
#include "crypto/QELblowfish.h"

using namespace bench;

namespace {

constexpr size_t kBytes = 4 << 10;
constexpr int kOffsets[] = {0, 1024, 2048, 3072};

// Runs fn with the stack pointer `depth` bytes further down.
template <class Fn>
[[gnu::noinline]] void AtDepth(size_t depth, Fn&& fn) {
    auto* pad = static_cast<volatile char*>(alloca(depth + 1));
    pad[0] = 0;
    fn();
}

void PlacedCbcDecrypt(benchmark::State& state) {
    const size_t objectOffset = static_cast<size_t>(state.range(0));
    const size_t stackOffset = static_cast<size_t>(state.range(1));
    // An arena aligned to 4 KiB; the cipher lies objectOffset bytes into it.
    struct alignas(4096) Arena {
        unsigned char bytes[2 * 4096 + sizeof(TQEL_blowfish)];
    };
    auto arena = std::make_unique<Arena>();
    auto* bf = new (arena->bytes + objectOffset) TQEL_blowfish(nullptr);
    bf->Init(BenchKey().data(), 256, nullptr);
    bf->CipherMode = cmCBC;
    const Bytes plain = RandomBytes(kBytes, 11);
    Bytes cipher(kBytes), out(kBytes);
    bf->EncryptCBC(plain.data(), cipher.data(), kBytes);
    for (auto _ : state) {
        AtDepth(stackOffset, [&] {
            bf->Reset();
            bf->Decrypt(cipher.data(), out.data(), kBytes);
        });
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBytes);
    CheckSame(state, out.data(), plain.data(), kBytes);
    bf->~TQEL_blowfish();
}

const bool registered = [] {
    for (int object : kOffsets)
        for (int stack : kOffsets)
            benchmark::RegisterBenchmark("BM_CbcDecryptPlaced/ours", PlacedCbcDecrypt)->Args({object, stack});
    return true;
}();

}  // namespace
