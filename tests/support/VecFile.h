#pragma once
// Reader of the known-answer files (tests/fixtures/vectors/*.vec):
//   # comment
//   [section]
//   Key = 00FF...
//   In = ...
// A blank line ends a record. Values are kept as written; Hex() decodes them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VecRecord {
    std::string section;
    int line = 0;  // line of the record's first field, for failure messages
    std::map<std::string, std::string> fields;

    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    const std::string& Text(const std::string& key) const;
    std::vector<uint8_t> Hex(const std::string& key) const;
    std::string Where() const;  // "file.vec:12 [section]"
    std::string file;
};

// Reads QEL_VECTORS_DIR/<name>; throws std::runtime_error on a malformed file.
std::vector<VecRecord> ReadVecFile(const std::string& name);
// Only the records of one section.
std::vector<VecRecord> ReadVecSection(const std::string& name, const std::string& section);

std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const void* data, size_t size);
inline std::string ToHex(const std::vector<uint8_t>& v) {
    return ToHex(v.data(), v.size());
}
