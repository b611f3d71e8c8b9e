#include "jet/MdbReader.h"

#include "jet/JetError.h"
#include "jet/JetText.h"
#include "jet/LittleEndian.h"
#include "jet/LongValue.h"

// glib first: libmdb's header includes it inside extern "C", which its C++ parts reject.
#include <glib.h>
#include <mdbtools.h>

#include <cstring>
#include <memory>

namespace qel {

namespace {

// Keeps the offset within the page and drops the flag bits that libmdb leaves above it in a row's
// start.
constexpr int kRowOffsetMask = 0x1FFF;

// unique_ptr calls its deleter only for a non-null pointer, so a failed open or table read needs
// no special handling.
struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableDefFree {
    void operator()(MdbTableDef* def) const { mdb_free_tabledef(def); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using TableDef = std::unique_ptr<MdbTableDef, TableDefFree>;

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// A name from a fixed-size libmdb buffer, which a damaged file may leave unterminated.
std::string nameOf(const char* buffer, size_t capacity) {
    return std::string(buffer, strnlen(buffer, capacity));
}

JetType typeOf(int mdbType) {
    switch (mdbType) {
        case MDB_BOOL:
            return JetType::Boolean;
        case MDB_BYTE:
            return JetType::Byte;
        case MDB_INT:
            return JetType::Integer;
        case MDB_LONGINT:
            return JetType::LongInteger;
        case MDB_MONEY:
            return JetType::Currency;
        case MDB_FLOAT:
            return JetType::Single;
        case MDB_DOUBLE:
            return JetType::Double;
        case MDB_DATETIME:
            return JetType::DateTime;
        case MDB_BINARY:
            return JetType::Binary;
        case MDB_TEXT:
            return JetType::Text;
        case MDB_OLE:
            return JetType::Ole;
        case MDB_MEMO:
            return JetType::Memo;
        case MDB_REPID:
            return JetType::ReplicationId;
        case MDB_NUMERIC:
            return JetType::Numeric;
        case MDB_COMPLEX:
            return JetType::Complex;
        // A type not listed is kept rather than refused; decode then stores its raw bytes.
        default:
            return JetType::Unknown;
    }
}

// Bytes a fixed-size value of this type needs in the row (0: any size).
size_t fixedSize(JetType type) {
    switch (type) {
        case JetType::Byte:
            return 1;
        case JetType::Integer:
            return 2;
        case JetType::LongInteger:
        case JetType::Complex:
        case JetType::Single:
            return 4;
        case JetType::Currency:
        case JetType::Double:
        case JetType::DateTime:
            return 8;
        case JetType::ReplicationId:
            return 16;
        case JetType::Numeric:
            return 17;
        // Types of variable length, and Boolean, which has no bytes of its own. Long values have
        // their reference size checked in readLongValue.
        default:
            return 0;
    }
}

// Needs 16 bytes at p, which decode has checked through fixedSize. Stored bytes 01 to 10 (hex)
// give {04030201-0605-0807-090A-0B0C0D0E0F10}.
std::string guidText(const uint8_t* p) {
    static const char hex[] = "0123456789ABCDEF";
    // The first three groups are little-endian, the rest in stored order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[p[order[i]] >> 4];
        s += hex[p[order[i]] & 15];
    }
    return s + "}";
}

// Long-value rows read through libmdb's second page buffer, which leaves the
// current data page in place.
class MdbLongValueSource : public LongValueSource {
public:
    explicit MdbLongValueSource(MdbHandle* mdb) : FMdb(mdb) {}

    LongValueRow row(uint32_t pointer) override {
        const uint32_t page = pointer >> 8;
        // Pointers 0 to 255 name page 0, which holds the file header and no rows.
        if (page == 0) throw EJetError("a long value points to the header page");
        // The call returns the number of bytes read, so a partly read page is refused as well.
        if (mdb_read_alt_pg(FMdb, page) != FMdb->fmt->pg_size)
            throw EJetError("a long value points to page " + std::to_string(page) + ", beyond the end of the file");
        // The result points into alt_pg_buf, which the next call overwrites.
        return longValuePageRow(FMdb->alt_pg_buf, size_t(FMdb->fmt->pg_size), FMdb->fmt->row_count_offset, page,
                                pointer & 0xFF);
    }

private:
    MdbHandle* FMdb;
};

// Copies one table. It borrows the handle, the definition, the limits and the budget, which must
// all outlive it, and it moves libmdb's current row as it works.
class TableCopier {
public:
    TableCopier(MdbHandle* mdb, MdbTableDef* def, const JetContentLimits& limits, SnapshotBudget& budget)
        : FMdb(mdb), FDef(def), FLimits(limits), FBudget(budget), FLongValues(mdb) {}

    JetTable copy() {
        JetTable table;
        table.name = nameOf(FDef->name, sizeof FDef->name);
        // Indexing up to num_cols is valid because readJetSnapshot has checked that the column
        // array has exactly that length.
        for (unsigned i = 0; i < FDef->num_cols; ++i) {
            const MdbColumn* col = column(i);
            table.columns.push_back({nameOf(col->name, sizeof col->name), typeOf(col->col_type)});
        }

        // One entry per column, filled anew for each row; entry i belongs to column i.
        std::vector<MdbField> fields(FDef->num_cols);
        mdb_rewind_table(FDef);
        while (mdb_fetch_row(FDef)) {
            const size_t rowNumber = table.rows.size() + 1;
            // libmdb has cracked the row into its bound columns; crack it once more
            // to learn which fields are null, which the bindings do not tell.
            int start = 0;
            size_t size = 0;
            // After a fetch cur_row is already one past the row returned, hence the - 1. A value
            // of 0 would ask for row -1 and is refused first.
            if (FDef->cur_row == 0 || mdb_find_row(FMdb, int(FDef->cur_row) - 1, &start, &size) != 0 ||
                mdb_crack_row(FDef, start & kRowOffsetMask, size, fields.data()) < 0)
                throw EJetError(where(table, rowNumber) + " cannot be decoded");

            std::vector<JetValue> row;
            row.reserve(table.columns.size());
            for (size_t i = 0; i < table.columns.size(); ++i) {
                try {
                    row.push_back(decode(*column(unsigned(i)), table.columns[i].type, fields[i]));
                } catch (const EJetError& e) {
                    // decode and readLongValue say only what is wrong with a value; the table, row
                    // and field are added here, where they are known.
                    throw EJetError(where(table, rowNumber) + ", field " + quoted(table.columns[i].name) + ": " +
                                    e.what());
                }
                // Outside the try, so that exceeding the budget is not reported as a fault of this
                // field.
                FBudget.account(row.back());
            }
            table.rows.push_back(std::move(row));
        }
        // libmdb ends a table quietly at the first page it cannot read; the
        // row count kept in the table definition tells rows lost that way.
        if (table.rows.size() < FDef->num_rows)
            throw EJetError("table " + quoted(table.name) + " declares " + std::to_string(FDef->num_rows) +
                            " rows, but only " + std::to_string(table.rows.size()) +
                            " can be read: the file is truncated or damaged");
        // Reached with at least as many rows as declared; a surplus is accepted.
        return table;
    }

private:
    const MdbColumn* column(unsigned i) const {
        return static_cast<const MdbColumn*>(g_ptr_array_index(FDef->columns, i));
    }

    static std::string where(const JetTable& table, size_t rowNumber) {
        return "table " + quoted(table.name) + ", row " + std::to_string(rowNumber);
    }

    std::string text(const uint8_t* p, size_t n) const {
        if (FMdb->f->jet_version != MDB_VER_JET3) return jet4TextToUtf8(p, n);
        // Jet 3 text is in the database's code page; libmdb knows which.
        std::string out(n * 4 + 1, '\0');
        // The buffer allows four output bytes for each input byte, plus one for the terminator.
        const int length = mdb_unicode2ascii(FMdb, reinterpret_cast<const char*>(p), n, out.data(), out.size());
        // A negative result gives empty text; otherwise the length is capped so that the
        // terminator's place is never part of the text.
        out.resize(length < 0 ? 0 : std::min(size_t(length), out.size() - 1));
        return out;
    }

    // Turns one cracked field into a value. The order matters: Boolean, then null, then the page
    // bounds, then the size the type needs, so that the reads in the switch stay inside the field.
    JetValue decode(const MdbColumn& col, JetType type, const MdbField& field) {
        // A Yes/No value lives in the null mask: set means Yes.
        if (type == JetType::Boolean) return JetValue::boolean(!field.is_null);
        // Must come after the Boolean case, for which the null flag means No and not a missing
        // value.
        if (field.is_null) return JetValue::null();

        const size_t pageSize = size_t(FMdb->fmt->pg_size);
        // The signs are tested first, because a negative number cast to size_t would become huge
        // and could wrap the sum.
        if (field.start < 0 || field.siz < 0 || size_t(field.start) + size_t(field.siz) > pageSize)
            throw EJetError("its bytes lie outside the page");
        // Points into the current data page. It stays valid while long values are read, because
        // those use the other buffer.
        const uint8_t* p = FMdb->pg_buf + field.start;
        const size_t n = size_t(field.siz);
        if (n < fixedSize(type))
            throw EJetError("a " + std::string(jetTypeName(type)) + " value needs " + std::to_string(fixedSize(type)) +
                            " bytes, the row holds " + std::to_string(n));

        switch (type) {
            case JetType::Byte:
                return JetValue::integral(p[0]);
            case JetType::Integer:
                // The cast restores the sign: FF FF reads as 65535 and becomes -1. The 32-bit case
                // below works the same way.
                return JetValue::integral(int16_t(readLe16(p)));
            case JetType::LongInteger:
            case JetType::Complex:
                return JetValue::integral(int32_t(readLe32(p)));
            case JetType::Currency:
                // Already in units of 1/10,000, so 12.5 is stored as 125000 and stays exact.
                return JetValue::currency(int64_t(readLe64(p)));
            case JetType::Single:
                return JetValue::floating(readLeFloat(p));
            case JetType::Double:
                return JetValue::floating(readLeDouble(p));
            case JetType::DateTime:
                return JetValue::dateTime(readLeDouble(p));
            case JetType::Text:
                return JetValue::text(text(p, n));
            case JetType::ReplicationId:
                return JetValue::text(guidText(p));
            case JetType::Numeric: {
                // libmdb takes the offset in its page buffer rather than a pointer. The string it
                // returns belongs to the caller and comes from glib's allocator, hence g_free; a
                // null result becomes empty text.
                std::unique_ptr<char, decltype(&g_free)> s(
                    mdb_numeric_to_string(FMdb, field.start, col.col_scale, col.col_prec), &g_free);
                return JetValue::text(s ? s.get() : "");
            }
            case JetType::Memo: {
                // The limit applies to the stored bytes. The UTF-8 text made from them can be
                // longer, and it is that text the budget counts.
                const std::string raw = readLongValue(FLongValues, p, n, FLimits.maxValueBytes);
                return JetValue::text(text(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
            }
            case JetType::Ole:
                return JetValue::binary(readLongValue(FLongValues, p, n, FLimits.maxValueBytes));
            // Binary and Unknown arrive here and keep their bytes as stored.
            default:
                return JetValue::binary(std::string(reinterpret_cast<const char*>(p), n));
        }
    }

    MdbHandle* FMdb;
    MdbTableDef* FDef;
    const JetContentLimits& FLimits;
    SnapshotBudget& FBudget;
    MdbLongValueSource FLongValues;
};

// Lists the user tables in catalog order. The entries still belong to the catalog, so the pointers
// are good only while the handle is open.
std::vector<MdbCatalogEntry*> userTables(MdbHandle* mdb) {
    std::vector<MdbCatalogEntry*> tables;
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry && entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) tables.push_back(entry);
    }
    return tables;
}

// Never returns null: a missing name throws. System tables are not in the list, so asking for one
// also reports no such table.
MdbCatalogEntry* findTable(const std::vector<MdbCatalogEntry*>& tables, const std::string& name) {
    for (MdbCatalogEntry* entry : tables)
        if (sameJetName(nameOf(entry->object_name, sizeof entry->object_name), name)) return entry;
    throw EJetError("the database has no table " + quoted(name));
}

}  // namespace

JetSnapshot readJetSnapshot(const std::string& path, const std::vector<std::string>& tableNames,
                            const JetContentLimits& limits) {
    // Declared before the table definitions so that it is closed after them, also when an
    // exception unwinds.
    Handle mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb) throw EJetError("libmdb cannot open it as a Jet database");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE) || !mdb->catalog)
        throw EJetError("its catalog (the list of tables) cannot be read");

    JetSnapshot snapshot;
    snapshot.jetVersion = mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;

    const std::vector<MdbCatalogEntry*> tables = userTables(mdb.get());
    std::vector<MdbCatalogEntry*> wanted;
    // With no names given the loop below does nothing. Otherwise names are resolved in the order
    // given, before any table is read, so a missing one fails early; a name given twice is read
    // twice.
    if (tableNames.empty()) wanted = tables;
    for (const std::string& name : tableNames) wanted.push_back(findTable(tables, name));

    SnapshotBudget budget(limits.maxSnapshotBytes);
    for (MdbCatalogEntry* entry : wanted) {
        const std::string name = nameOf(entry->object_name, sizeof entry->object_name);
        TableDef def(mdb_read_table(entry));
        // The length check protects the column indexing in TableCopier, which relies on num_cols.
        if (!def || !mdb_read_columns(def.get()) || !def->columns || def->columns->len != def->num_cols)
            throw EJetError("the definition of table " + quoted(name) + " cannot be read");
        // The copy owns its strings, so the definition can be freed at the end of each pass.
        snapshot.tables.push_back(TableCopier(mdb.get(), def.get(), limits, budget).copy());
    }
    return snapshot;
}

}  // namespace qel
