// Bulk deciphering alone, rows already in memory: OpenSSL's recipe row after
// row on one thread (the reference) against BatchDecipherer on one thread and
// on two, each thread with its own decipherer and pages. Throughput is rows per
// second of wall time over all threads (items_per_second).
//
// Workloads: 256 rows of 4 KiB (the large database's answers), and 256 rows of
// 40 to 1,200 bytes, where the key schedule is nearly all the work.
// qel_ratios.py runs this and prints the ratios to the reference.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/qel/openssl_recipe.h"
#include "pages/BatchDecipherer.h"

namespace {

// A made-up prefix for measuring only; it enciphers nothing real.
const std::string kPrefix = "bench-prefix-not-a-secret-0123ab";
constexpr int kRows = 256;

struct Rows {
    std::vector<int32_t> ids;
    std::vector<std::vector<uint8_t>> stored;
};

const Rows& MakeRows(bool short_pages) {
    static Rows rows[2];
    Rows& r = rows[short_pages];
    if (r.ids.empty()) {
        std::mt19937 rng(short_pages ? 11 : 12);
        for (int i = 0; i < kRows; ++i) {
            r.ids.push_back(static_cast<int32_t>(rng()));
            r.stored.emplace_back(short_pages ? 40 + rng() % 1161 : 4096);
            for (auto& b : r.stored.back()) b = static_cast<uint8_t>(rng());
        }
    }
    return r;
}

std::vector<std::vector<uint8_t>> PagesFor(const Rows& rows) {
    std::vector<std::vector<uint8_t>> pages;
    for (const auto& s : rows.stored) pages.emplace_back(s.size());
    return pages;
}

void Reference(benchmark::State& state) {
    const Rows& rows = MakeRows(state.range(0) != 0);
    auto pages = PagesFor(rows);
    bench::OpenSslRecipe recipe(kPrefix);
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i)
            recipe.decipher(rows.ids[i], rows.stored[i].data(), pages[i].data(), rows.stored[i].size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Batch(benchmark::State& state) {
    const Rows& rows = MakeRows(state.range(0) != 0);
    auto pages = PagesFor(rows);
    std::vector<qel::StoredPage> batch;
    for (int i = 0; i < kRows; ++i)
        batch.push_back({rows.ids[i], rows.stored[i].data(), rows.stored[i].size(), pages[i].data()});
    qel::BatchDecipherer decipherer(kPrefix);

    // The batch must give the reference's bytes.
    decipherer.decipher(batch.data(), batch.size());
    bench::OpenSslRecipe recipe(kPrefix);
    for (int i = 0; i < kRows; ++i) {
        std::vector<uint8_t> expected(rows.stored[i].size());
        recipe.decipher(rows.ids[i], rows.stored[i].data(), expected.data(), expected.size());
        if (expected != pages[i]) {
            state.SkipWithError("the batch's page differs from the reference's");
            return;
        }
    }
    for (auto _ : state) {
        decipherer.decipher(batch.data(), batch.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// range(0): 0 = pages of 4 KiB, 1 = short pages.
BENCHMARK(Reference)->Name("BM_Rows/reference")->ArgName("short")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Batch)->Name("BM_Rows/batch")->ArgName("short")->Arg(0)->Arg(1)->UseRealTime()->Threads(1)->Threads(2);

}  // namespace

BENCHMARK_MAIN();
