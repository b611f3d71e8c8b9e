#include "jet/SnapshotWire.h"

#include <cstring>

#include "jet/JetError.h"
#include "jet/LittleEndian.h"

namespace qel {

namespace {

constexpr std::string_view kMagic = "QJS1";
constexpr std::string_view kEnd = "END.";

class Writer {
public:
    void u8(uint8_t v) { FOut += char(v); }
    void u32(uint32_t v) {
        // Low byte first, as readLe32 expects: 258 goes out as 02 01 00 00.
        for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        u64(bits);
    }
    void count(size_t n) {
        // Without this check the cast below would drop the high bits and the reader would take the
        // wrong number of elements.
        if (n > UINT32_MAX) throw EJetError("a snapshot part is too large to pass on");
        u32(uint32_t(n));
    }
    void str(std::string_view s) {
        count(s.size());
        FOut += s;
    }
    void raw(std::string_view s) { FOut += s; }
    std::string take() { return std::move(FOut); }

private:
    std::string FOut;
};

class Reader {
public:
    explicit Reader(std::string_view in) : FIn(in) {}

    const uint8_t* take(size_t n) {
        // FPos never passes FIn.size(), so the subtraction cannot wrap; comparing FPos + n instead
        // could overflow for a huge n.
        if (FIn.size() - FPos < n) throw EJetError("the snapshot data is cut short");
        const auto* p = reinterpret_cast<const uint8_t*>(FIn.data() + FPos);
        FPos += n;
        return p;
    }
    uint8_t u8() { return *take(1); }
    uint32_t u32() { return readLe32(take(4)); }
    uint64_t u64() { return readLe64(take(8)); }
    double f64() { return readLeDouble(take(8)); }
    std::string str() {
        const uint32_t n = u32();
        // take checks n against the remaining bytes before the string is built, so a false length
        // throws without allocating for it.
        return std::string(reinterpret_cast<const char*>(take(n)), n);
    }
    void expect(std::string_view marker) {
        if (std::memcmp(take(marker.size()), marker.data(), marker.size()) != 0)
            throw EJetError("the snapshot data is malformed");
    }
    bool atEnd() const { return FPos == FIn.size(); }

private:
    std::string_view FIn;
    size_t FPos = 0;
};

// The kind byte goes first and decides what follows: nothing for Null, one byte for Boolean, eight
// for numbers and dates, a counted string for Text and Bytes. readValue mirrors this.
void writeValue(Writer& w, const JetValue& v) {
    w.u8(uint8_t(v.kind));
    switch (v.kind) {
        case JetValue::Kind::Null:
            break;
        case JetValue::Kind::Boolean:
            w.u8(uint8_t(v.integer));
            break;
        case JetValue::Kind::Integer:
        case JetValue::Kind::Currency:
            w.u64(uint64_t(v.integer));
            break;
        case JetValue::Kind::Real:
        case JetValue::Kind::DateTime:
            w.f64(v.real);
            break;
        case JetValue::Kind::Text:
        case JetValue::Kind::Bytes:
            w.str(v.bytes);
            break;
    }
}

JetValue readValue(Reader& r) {
    using Kind = JetValue::Kind;
    switch (Kind(r.u8())) {
        case Kind::Null:
            return JetValue::null();
        case Kind::Boolean:
            return JetValue::boolean(r.u8() != 0);
        case Kind::Integer:
            return JetValue::integral(int64_t(r.u64()));
        case Kind::Currency:
            return JetValue::currency(int64_t(r.u64()));
        case Kind::Real:
            return JetValue::floating(r.f64());
        case Kind::DateTime:
            return JetValue::dateTime(r.f64());
        case Kind::Text:
            return JetValue::text(r.str());
        case Kind::Bytes:
            return JetValue::binary(r.str());
    }
    throw EJetError("the snapshot data holds an unknown value kind");
}

}  // namespace

std::string serializeSnapshot(const JetSnapshot& snapshot) {
    Writer w;
    w.raw(kMagic);
    w.u8(uint8_t(snapshot.jetVersion));
    w.count(snapshot.tables.size());
    for (const JetTable& t : snapshot.tables) {
        w.str(t.name);
        w.count(t.columns.size());
        for (const JetColumn& c : t.columns) {
            w.str(c.name);
            w.u8(uint8_t(c.type));
        }
        w.count(t.rows.size());
        // No value count is written per row: the reader takes as many values as there are columns,
        // so every row must hold exactly t.columns.size() values or whatever follows is misread.
        for (const auto& row : t.rows)
            for (const JetValue& v : row) writeValue(w, v);
    }
    w.raw(kEnd);
    return w.take();
}

JetSnapshot deserializeSnapshot(std::string_view bytes, uint64_t maxSnapshotBytes) {
    Reader r(bytes);
    SnapshotBudget budget(maxSnapshotBytes);
    r.expect(kMagic);
    JetSnapshot snapshot;
    snapshot.jetVersion = r.u8();
    // Counts are not trusted for reserving: every element read consumes bytes,
    // so a false count runs into the end of the data instead.
    for (uint32_t tables = r.u32(); tables > 0; --tables) {
        JetTable t;
        t.name = r.str();
        for (uint32_t columns = r.u32(); columns > 0; --columns) {
            JetColumn c;
            c.name = r.str();
            const uint8_t type = r.u8();
            if (type > uint8_t(JetType::Unknown)) throw EJetError("the snapshot data holds an unknown column type");
            c.type = JetType(type);
            t.columns.push_back(std::move(c));
        }
        const uint32_t rows = r.u32();
        // A row without columns would consume no bytes, so a false count could add up to four
        // billion empty rows before the data ran out.
        if (rows > 0 && t.columns.empty()) throw EJetError("the snapshot data holds rows without columns");
        for (uint32_t left = rows; left > 0; --left) {
            std::vector<JetValue> row;
            row.reserve(t.columns.size());
            for (size_t i = 0; i < t.columns.size(); ++i) {
                row.push_back(readValue(r));
                budget.account(row.back());
            }
            t.rows.push_back(std::move(row));
        }
        snapshot.tables.push_back(std::move(t));
    }
    r.expect(kEnd);
    if (!r.atEnd()) throw EJetError("the snapshot data has bytes after its end");
    return snapshot;
}

}  // namespace qel
