#pragma once
// Made-up page content for generated databases: each row's page length and text
// follow from the seed, the table and the row's Id alone, so a generated row can
// be checked later without storing its plain page anywhere.

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

enum class PageTable : uint64_t { Tasks = 1, Answers = 2 };

// A well-mixed 64-bit value for (seed, table, id, salt).
uint64_t RowHash(uint64_t seed, PageTable table, int32_t id, uint64_t salt);

// A length in [minBytes, maxBytes].
size_t PageLength(uint64_t seed, PageTable table, int32_t id, size_t minBytes, size_t maxBytes);

// An HTML page of exactly `length` bytes (cut short when `length` is below the
// size of its frame).
std::string PageText(uint64_t seed, PageTable table, int32_t id, size_t length);

}  // namespace bench
