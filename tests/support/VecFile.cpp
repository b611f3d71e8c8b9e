/*
 * Parses text files of test vectors into records of named fields. Lines of the form "name = value"
 * collect in one record until a blank line, a section header or the end of the file closes it.
 * Values stay text until a caller asks for bytes, so bad hex is reported then and not while
 * reading. Missing files, fields and sections throw, so a test cannot pass by running on no
 * vectors.
 */
#include "tests/support/VecFile.h"

#include <fstream>
#include <stdexcept>

const std::string& VecRecord::Text(const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) throw std::runtime_error(Where() + ": no field " + key);
    return it->second;
}

std::vector<uint8_t> VecRecord::Hex(const std::string& key) const {
    return FromHex(Text(key));
}

std::string VecRecord::Where() const {
    return file + ":" + std::to_string(line) + " [" + section + "]";
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hex length: " + hex);
    auto nibble = [&](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        throw std::runtime_error("not hex: " + hex);
    };
    std::vector<uint8_t> out(hex.size() / 2);
    // The first digit of a pair is the high half: "1F" gives 1 << 4 | 15 = 31.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

std::string ToHex(const void* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::vector<VecRecord> ReadVecFile(const std::string& name) {
    std::ifstream in(std::string(QEL_VECTORS_DIR) + "/" + name);
    if (!in) throw std::runtime_error("cannot open vector file " + name);
    std::vector<VecRecord> records;
    VecRecord current;
    std::string section, line;
    int lineNo = 0;
    // Skips a record without fields, so repeated blank lines add nothing.
    auto flush = [&] {
        if (!current.fields.empty()) records.push_back(current);
        current = VecRecord{};
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            flush();
            continue;
        }
        if (line[0] == '#') continue;
        if (line[0] == '[') {
            flush();
            // Kept outside the record because it applies to all records up to the next header,
            // across blank lines.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto eq = line.find(" =");
        if (eq == std::string::npos) throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": no '='");
        std::string value = line.substr(eq + 2);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        // The first field fixes the place that Where() reports for the record.
        if (current.fields.empty()) {
            current.line = lineNo;
            current.section = section;
            current.file = name;
        }
        // A name repeated within a record replaces the earlier value.
        current.fields[line.substr(0, eq)] = value;
    }
    // Stores the last record when no blank line follows it.
    flush();
    if (records.empty()) throw std::runtime_error("no records in " + name);
    return records;
}

std::vector<VecRecord> ReadVecSection(const std::string& name, const std::string& section) {
    std::vector<VecRecord> out;
    for (auto& r : ReadVecFile(name))
        if (r.section == section) out.push_back(r);
    if (out.empty()) throw std::runtime_error("no section [" + section + "] in " + name);
    return out;
}
