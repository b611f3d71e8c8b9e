#pragma once
// A read-only in-memory copy of some tables of a Jet database: tables by name,
// columns in field order, rows in the order libmdb returns them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The column types of Jet 3 / Jet 4, as the table definition states them.
enum class JetType : uint8_t {
    Boolean,
    Byte,
    Integer,      // 16 bit
    LongInteger,  // 32 bit
    Currency,
    Single,
    Double,
    DateTime,
    Binary,  // short fixed binary
    Text,
    Ole,  // OLE object / long binary
    Memo,
    ReplicationId,  // GUID
    Numeric,        // decimal
    Complex,        // attachment / multi-value reference (a 32-bit id)
    Unknown,
};

const char* jetTypeName(JetType type);

// One field value. The kind says which member holds it.
struct JetValue {
    enum class Kind : uint8_t { Null, Boolean, Integer, Currency, Real, DateTime, Text, Bytes };

    Kind kind = Kind::Null;
    int64_t integer = 0;  // Boolean (0 or 1), Integer, Currency (in units of 1/10,000)
    double real = 0;      // Real; DateTime as days since 1899-12-30, the fraction being the time of day
    std::string bytes;    // Text (UTF-8) or Bytes (raw)

    static JetValue null() { return {}; }
    static JetValue boolean(bool b) { return make(Kind::Boolean, b ? 1 : 0, 0, {}); }
    static JetValue integral(int64_t i) { return make(Kind::Integer, i, 0, {}); }
    static JetValue currency(int64_t tenThousandths) { return make(Kind::Currency, tenThousandths, 0, {}); }
    static JetValue floating(double d) { return make(Kind::Real, 0, d, {}); }
    static JetValue dateTime(double days) { return make(Kind::DateTime, 0, days, {}); }
    static JetValue text(std::string utf8) { return make(Kind::Text, 0, 0, std::move(utf8)); }
    static JetValue binary(std::string raw) { return make(Kind::Bytes, 0, 0, std::move(raw)); }

    bool isNull() const { return kind == Kind::Null; }
    bool operator==(const JetValue& other) const;

private:
    static JetValue make(Kind kind, int64_t i, double d, std::string b);
};

struct JetColumn {
    std::string name;
    JetType type = JetType::Unknown;
};

struct JetTable {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::vector<JetValue>> rows;  // each row has one value per column

    // Index of the column with this name (compared as Jet does: ASCII letters
    // ignore case), or -1.
    int columnIndex(std::string_view columnName) const;
};

struct JetSnapshot {
    int jetVersion = 0;  // 3 or 4
    std::vector<JetTable> tables;

    // The table with this name (ASCII letters ignore case), or nullptr.
    const JetTable* findTable(std::string_view tableName) const;
};

// Jet compares object names without regard to the case of ASCII letters.
bool sameJetName(std::string_view a, std::string_view b);

// The memory a snapshot's values take, counted as they are added, both where
// the helper reads them and where its parent rebuilds them from the wire.
class SnapshotBudget {
public:
    explicit SnapshotBudget(uint64_t limitBytes) : FLimit(limitBytes) {}
    // Throws EJetError once the values counted take more than the limit.
    void account(const JetValue& value);

private:
    uint64_t FLimit;
    uint64_t FUsed = 0;
};

}  // namespace qel
