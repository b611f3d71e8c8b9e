/*
 * Steps an SQLite statement row by row and shows its columns as views without copying them. The
 * scan holds the statement from construction until its destructor releases it to the shared
 * SqliteStatements, which the shared pointer keeps alive that long. Call next() before reading
 * values, and use them before the next call.
 */
#include "data/sqlite/SqliteRowScan.h"

#include "data/DataError.h"

#include <sqlite3.h>

namespace qel::data {

SqliteRowScan::SqliteRowScan(std::shared_ptr<SqliteStatements> statements, sqlite3_stmt* statement, QString what)
    : FStatements(std::move(statements)), FStatement(statement), FWhat(std::move(what)) {}

SqliteRowScan::~SqliteRowScan() {
    FStatements->release(FStatement);
}

bool SqliteRowScan::next() {
    if (FDone) return false;
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW) return true;
    // Set for the end and for errors alike, since stepping a finished statement again could start
    // the query over.
    FDone = true;
    if (result == SQLITE_DONE) return false;
    throw DataError(QStringLiteral("%1: %2").arg(FWhat, FStatements->lastError()));
}

ValueView sqliteColumnView(sqlite3_stmt* statement, int i) {
    ValueView view;
    switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            view.type = ValueView::Type::Integer;
            view.integer = sqlite3_column_int64(statement, i);
            break;
        case SQLITE_FLOAT:
            view.type = ValueView::Type::Real;
            view.real = sqlite3_column_double(statement, i);
            break;
        case SQLITE_TEXT: {
            view.type = ValueView::Type::Text;
            // The text is fetched before its size: the fetch may convert the value to UTF-8, and
            // the byte count must describe the converted form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            view.bytes = std::string_view(text, size_t(sqlite3_column_bytes(statement, i)));
            break;
        }
        case SQLITE_BLOB: {
            view.type = ValueView::Type::Blob;
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, i));
            view.bytes = std::string_view(blob, size_t(sqlite3_column_bytes(statement, i)));
            break;
        }
        // NULL leaves the view as it was constructed.
        default:
            break;
    }
    return view;
}

ValueView SqliteRowScan::value(int i) const {
    return sqliteColumnView(FStatement, i);
}

}  // namespace qel::data
