/*
 * Builds repeatable row values by running the seed, table and Id through a 64-bit mixer, one input
 * at a time. Page length and page text use different salts, 1 and 2, so the two draws are
 * separate. No state is kept between calls.
 */
#include "bench/bench_pages.h"

namespace bench {

namespace {

uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

const char* const kWords[] = {
    "resistor", "current", "voltage", "prime",  "number",   "table", "period", "element", "melting",
    "point",    "status",  "code",    "answer", "question", "value", "unit",   "ohm",     "ampere",
    "the",      "of",      "and",     "is",     "a",        "in",    "which",  "when",    "given",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

}  // namespace

uint64_t RowHash(uint64_t seed, PageTable table, int32_t id, uint64_t salt) {
    uint64_t h = SplitMix(seed);
    h = SplitMix(h ^ static_cast<uint64_t>(table));
    h = SplitMix(h ^ static_cast<uint32_t>(id));
    return SplitMix(h ^ salt);
}

size_t PageLength(uint64_t seed, PageTable table, int32_t id, size_t minBytes, size_t maxBytes) {
    if (maxBytes <= minBytes) return minBytes;
    // The + 1 makes maxBytes reachable: for 100 to 103 the remainder is 0 to 3, giving 100 up to
    // 103.
    return minBytes + RowHash(seed, table, id, 1) % (maxBytes - minBytes + 1);
}

std::string PageText(uint64_t seed, PageTable table, int32_t id, size_t length) {
    const std::string title = (table == PageTable::Tasks ? "Task " : "Answer ") + std::to_string(id);
    const std::string tail = "</p></body></html>\n";
    std::string page =
        "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title + "</h1><p>";
    uint64_t state = RowHash(seed, table, id, 2);
    while (page.size() + tail.size() < length) {
        state = SplitMix(state);
        page += kWords[state % kWordCount];
        page += (state >> 32) % 9 == 0 ? ". " : " ";
    }
    // The last word may overshoot, so the front is cut to leave room for the tail. A length of 10
    // is below the tail's 19 bytes: the front becomes empty and the final resize keeps the tail's
    // first 10 bytes.
    if (page.size() + tail.size() > length) page.resize(length > tail.size() ? length - tail.size() : 0);
    page += tail;
    page.resize(length);
    return page;
}

}  // namespace bench
