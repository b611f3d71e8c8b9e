#pragma once
// RowScan: one forward pass over some fields of a table's rows, in table order,
// for bulk readers such as the command-line tool. It hands out views of the
// values instead of copies, so an engine can serve rows without allocating for
// each one. A view is valid until the next call to next().

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::data {

struct ValueView {
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    int64_t integer = 0;     // Integer (booleans too)
    double real = 0;         // Real
    std::string_view bytes;  // Text (UTF-8) and Blob

    bool isNull() const { return type == Type::Null; }
};

class RowScan {
public:
    virtual ~RowScan() = default;
    // Moves to the next row: false after the last. Throws DataError.
    virtual bool next() = 0;
    // The i-th of the fields the scan was opened for, on the current row.
    virtual ValueView value(int i) const = 0;
};

}  // namespace qel::data
