#include "jet/JetSnapshot.h"

#include <cstring>

#include "jet/JetError.h"

namespace qel {

const char* jetTypeName(JetType type) {
    switch (type) {
        case JetType::Boolean:
            return "Yes/No";
        case JetType::Byte:
            return "Byte";
        case JetType::Integer:
            return "Integer";
        case JetType::LongInteger:
            return "Long Integer";
        case JetType::Currency:
            return "Currency";
        case JetType::Single:
            return "Single";
        case JetType::Double:
            return "Double";
        case JetType::DateTime:
            return "Date/Time";
        case JetType::Binary:
            return "Binary";
        case JetType::Text:
            return "Text";
        case JetType::Ole:
            return "OLE Object";
        case JetType::Memo:
            return "Memo";
        case JetType::ReplicationId:
            return "Replication ID";
        case JetType::Numeric:
            return "Decimal";
        case JetType::Complex:
            return "Complex";
        case JetType::Unknown:
            // Leaves the switch for the common return, which also serves a number outside the
            // enumeration.
            break;
    }
    return "Unknown";
}

JetValue JetValue::make(Kind kind, int64_t i, double d, std::string b) {
    JetValue v;
    v.kind = kind;
    v.integer = i;
    v.real = d;
    v.bytes = std::move(b);
    return v;
}

bool JetValue::operator==(const JetValue& other) const {
    // Reals compare by bit pattern so that a value equals its own copy, NaN included.
    return kind == other.kind && integer == other.integer && std::memcmp(&real, &other.real, sizeof real) == 0 &&
           bytes == other.bytes;
}

bool sameJetName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Bytes outside A to Z pass unchanged whatever the locale, so non-ASCII letters in UTF-8
        // must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int JetTable::columnIndex(std::string_view columnName) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (sameJetName(columns[i].name, columnName)) return int(i);
    return -1;
}

const JetTable* JetSnapshot::findTable(std::string_view tableName) const {
    for (const JetTable& t : tables)
        if (sameJetName(t.name, tableName)) return &t;
    return nullptr;
}

void SnapshotBudget::account(const JetValue& value) {
    // The fixed part counts for nulls too, so a table of empty fields still uses up the budget.
    // Reaching the limit exactly is allowed.
    FUsed += sizeof(JetValue) + value.bytes.size();
    if (FUsed > FLimit)
        throw EJetError("the tables hold more than " + std::to_string(FLimit >> 20) +
                        " MiB, the most the viewer keeps in memory");
}

}  // namespace qel
