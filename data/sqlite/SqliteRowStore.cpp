#include "data/sqlite/SqliteRowStore.h"

#include "data/DataError.h"
#include "data/SqlNames.h"
#include "data/sqlite/SqliteCatalog.h"
#include "data/sqlite/SqliteRowScan.h"
#include "data/sqlite/SqliteValueLookup.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>
#include <algorithm>

#include <atomic>

namespace qel::data {

namespace {

// SQLite's column affinity rules, read from the declared type.
FieldKind kindOfDeclaredType(const QString& declared) {
    // The order of the tests decides: "FLOATING POINT" contains "INT" and so is Integer, as in
    // SQLite. BOOL is tested first as an addition to SQLite's rules. "VARCHAR(20)" gives Text, and
    // "DECIMAL(10,2)" matches nothing and gives Other.
    const QString type = declared.toUpper();
    if (type.contains("BOOL")) return FieldKind::Boolean;
    if (type.contains("INT")) return FieldKind::Integer;
    if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT")) return FieldKind::Text;
    if (type.isEmpty() || type.contains("BLOB")) return FieldKind::Blob;
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB")) return FieldKind::Real;
    return FieldKind::Other;
}

// The names SQLite accepts for a table's rowid; a column of the same name hides
// that one, so rows are addressed by the first name no column takes.
QString unshadowedRowidName(const QVector<FieldInfo>& fields) {
    // With a column named "RowID", for example, the result is "_rowid_". If all three names are
    // taken the result is empty, which readFields reports as an error.
    for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
        const QString name = QString::fromLatin1(candidate);
        const bool taken = std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& field) {
            return field.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken) return name;
    }
    return QString();
}

// A count of 3 gives "?,?,?".
QString placeholders(int count) {
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(',');
}

}  // namespace

SqliteRowStore::SqliteRowStore(QSqlDatabase db, std::shared_ptr<SqliteStatements> statements, const QString& table,
                               const QString& filePath, bool readOnly)
    : FDb(db), FStatements(std::move(statements)), FFilePath(filePath), FReadOnly(readOnly) {
    // Two different outcomes leave the name empty: a catalog that could not be read, which sets
    // `failure`, and a table that does not exist. The first is tested first so that a damaged file
    // is not reported as a missing table.
    QString failure;
    FName = sqliteStoredTableName(FDb, table, &failure);
    if (!failure.isEmpty()) throw DataError(QStringLiteral("Cannot read the tables of %1: %2").arg(filePath, failure));
    if (FName.isEmpty()) throw DataError(QStringLiteral("The database %1 has no table \"%2\"").arg(filePath, table));
    // readFields uses both names, so they must be set before it runs.
    FQuotedName = quotedIdentifier(FName);
    readFields();
}

SqliteRowStore::~SqliteRowStore() = default;

void SqliteRowStore::readFields() {
    QSqlQuery info(FDb);
    info.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"));
    info.addBindValue(FName);
    exec(info);
    int keyColumns = 0;
    int integerKey = -1;
    QStringList columns;
    while (info.next()) {
        const QString name = info.value(0).toString();
        const QString type = info.value(1).toString();
        // pk is the column's place in the primary key counted from 1, or 0 outside the key. Only a
        // column declared exactly INTEGER can stand for the rowid; one declared INT cannot.
        if (info.value(2).toInt() > 0) {
            ++keyColumns;
            if (type.compare("INTEGER", Qt::CaseInsensitive) == 0) integerKey = FFields.size();
        }
        FFields.append(FieldInfo{name, kindOfDeclaredType(type)});
        columns.append(quotedIdentifier(name));
    }
    // A key of several columns never stands for the rowid, even when one of them is INTEGER. With
    // a single key column of another type, integerKey is still -1.
    if (keyColumns == 1) FRowidAlias = integerKey;
    FRowid = unshadowedRowidName(FFields);
    if (FRowid.isEmpty())
        fail(QStringLiteral("its columns \"rowid\", \"_rowid_\" and \"oid\" hide the row numbers; rename one of them"));
    // The rowid comes first in the select list, so rows() finds field i at result column i + 1.
    columns.prepend(FRowid);
    FSelectList = columns.join(',');

    // Resolving the name is enough to make the statement fail on a table without a rowid; LIMIT 0
    // keeps it from reading rows.
    QSqlQuery rowid(FDb);
    if (!rowid.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(FRowid, FQuotedName)))
        fail(QStringLiteral("the table has no rowid (WITHOUT ROWID tables are not supported)"));
}

void SqliteRowStore::fail(const QString& reason) const {
    throw DataError(QStringLiteral("Table \"%1\" of %2: %3").arg(FName, FFilePath, reason));
}

// Statements are cached by their SQL text, so values are bound rather than written into it.
// Callers finish the query after reading, since a SELECT left open would keep its read lock on the
// file.
QSqlQuery& SqliteRowStore::prepared(const QString& sql) {
    auto found = FQueries.find(sql);
    if (found == FQueries.end()) {
        QSqlQuery query(FDb);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) fail(query.lastError().text());
        found = FQueries.insert(sql, query);
    }
    return *found;
}

void SqliteRowStore::exec(QSqlQuery& query) {
    if (!query.exec()) {
        // The reason is read first because finish() clears the query's last error.
        const QString reason = query.lastError().text();
        query.finish();
        fail(reason);
    }
}

QString SqliteRowStore::quotedField(const QString& field) const {
    for (const FieldInfo& info : FFields)
        if (info.name.compare(field, Qt::CaseInsensitive) == 0) return quotedIdentifier(info.name);
    fail(QStringLiteral("no field \"%1\"").arg(field));
}

// The result is null when plain SQL finds the rows quickly, by rowid or through an index. That
// answer is stored too, so the catalog is asked once per field. FLookups owns the lookup; callers
// only borrow the pointer.
SqliteValueLookup* SqliteRowStore::lookupFor(const QString& field) {
    const auto found = FLookups.find(field);
    if (found != FLookups.end()) return found->second.get();
    const bool rowid = FRowidAlias >= 0 && FFields[FRowidAlias].name.compare(field, Qt::CaseInsensitive) == 0;
    std::unique_ptr<SqliteValueLookup> lookup;
    if (!rowid && !sqliteHasIndexStartingWith(FDb, FName, field))
        lookup = std::make_unique<SqliteValueLookup>(FDb, FQuotedName, quotedField(field), FRowid);
    return FLookups.emplace(field, std::move(lookup)).first->second.get();
}

// Returns one page of keys: pass the last key received as `after` to get the next page. With
// rowids 3, 5, 9 and 12 and a limit of 2, the first call gives 3 and 5, and a call with `after` =
// 5 gives 9 and 12.
QVector<RowKey> SqliteRowStore::keys(const RowFilter& filter, std::optional<RowKey> after, int limit) {
    if (!filter.isEmpty()) {
        if (SqliteValueLookup* lookup = lookupFor(filter.condition().field)) {
            try {
                const std::vector<RowKey> found = lookup->keys(filter.condition().value, after, limit);
                return QVector<RowKey>(found.cbegin(), found.cend());
            } catch (const DataError& e) {
                // The lookup's message is thrown again with the table and file named.
                fail(e.text());
            }
        }
    }
    QStringList conditions;
    if (!filter.isEmpty()) conditions << quotedField(filter.condition().field) + QStringLiteral(" = ?");
    if (after) conditions << FRowid + QStringLiteral(" > ?");
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(FRowid, FQuotedName);
    if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY %1 LIMIT ?").arg(FRowid);

    QSqlQuery& query = prepared(sql);
    // The binding order must follow the question marks in the SQL: filter value, then `after`,
    // then limit.
    if (!filter.isEmpty()) query.addBindValue(filter.condition().value);
    if (after) query.addBindValue(qlonglong(*after));
    query.addBindValue(limit);
    exec(query);
    QVector<RowKey> result;
    while (query.next()) result.append(query.value(0).toLongLong());
    query.finish();
    return result;
}

QHash<RowKey, RowValues> SqliteRowStore::existingRows(const QVector<RowKey>& keys) {
    QHash<RowKey, RowValues> found;
    if (keys.isEmpty()) return found;
    QSqlQuery& query = prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                    .arg(FSelectList, FQuotedName, FRowid, placeholders(keys.size())));
    for (RowKey key : keys) query.addBindValue(qlonglong(key));
    exec(query);
    const int fieldCount = FFields.size();
    while (query.next()) {
        RowValues values(fieldCount);
        for (int i = 0; i < fieldCount; ++i) {
            const QVariant v = query.value(i + 1);
            if (!v.isNull()) values[i] = v;
        }
        found.insert(query.value(0).toLongLong(), values);
    }
    query.finish();
    return found;
}

QVector<RowValues> SqliteRowStore::rows(const QVector<RowKey>& keys) {
    return rowsInKeyOrder(keys, [this](const QString& reason) { fail(reason); });
}

RowKey SqliteRowStore::insertRow(const RowValues& values) {
    QStringList columns;
    QVariantList bound;
    for (int i = 0; i < FFields.size(); ++i) {
        // Null values are left out of the statement, so the column's default applies, and an
        // integer key gets its number from SQLite.
        if (!values.value(i).isNull()) {
            columns << quotedIdentifier(FFields[i].name);
            bound << values[i];
        }
    }
    // An empty column list is not valid SQL, hence DEFAULT VALUES when nothing is set. The texts
    // are passed to one arg() call, which replaces all markers in a single pass, so a "%1" inside
    // a column name is not taken for a marker.
    const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(FQuotedName)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(FQuotedName, columns.join(','), placeholders(columns.size()));
    QSqlQuery query(FDb);
    if (!query.prepare(sql)) fail(query.lastError().text());
    for (const QVariant& value : bound) query.addBindValue(value);
    // The rowid exists only after the insert has run, so it is passed as a function that execWrite
    // calls on success.
    execWrite(query, std::nullopt, [&] { return std::optional<RowKey>(query.lastInsertId().toLongLong()); });
    return query.lastInsertId().toLongLong();
}

RowKey SqliteRowStore::updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) {
    QStringList assignments;
    QVariantList bound;
    for (int i = 0; i < FFields.size(); ++i) {
        if (changed.value(i)) {
            assignments << quotedIdentifier(FFields[i].name) + QStringLiteral(" = ?");
            bound << values.value(i);
        }
    }
    // With no changed field there is nothing to set, and the key returns without checking that the
    // row exists.
    if (assignments.isEmpty()) return key;
    QSqlQuery query(FDb);
    if (!query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(FQuotedName, assignments.join(','), FRowid)))
        fail(query.lastError().text());
    for (const QVariant& value : bound) query.addBindValue(value);
    query.addBindValue(qlonglong(key));
    // Changing the column that stands for the rowid moves the row: if row 7 has its key set to 12,
    // the lookups hear of 7 before the write and 12 after it, and the caller must go on with 12.
    const RowKey newKey = FRowidAlias >= 0 && changed.value(FRowidAlias) ? values.value(FRowidAlias).toLongLong() : key;
    execWrite(query, key, [&] { return query.numRowsAffected() == 1 ? std::optional<RowKey>(newKey) : std::nullopt; });
    // Checked after execWrite, so the lookups have had their closing call before this throws.
    if (query.numRowsAffected() != 1) fail(QStringLiteral("row %1 no longer exists").arg(key));
    return newKey;
}

void SqliteRowStore::deleteRow(RowKey key) {
    QSqlQuery query(FDb);
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(FQuotedName, FRowid)))
        fail(query.lastError().text());
    query.addBindValue(qlonglong(key));
    // No key remains after a delete. The affected count is not looked at, so deleting a row that
    // is already gone raises no error.
    execWrite(query, key, [] { return std::optional<RowKey>(); });
}

// `key` is the row as it stands before the write, or nothing for an insert. `newKey` tells which
// row exists afterwards and is called only when the statement succeeded.
void SqliteRowStore::execWrite(QSqlQuery& query, std::optional<RowKey> key,
                               const std::function<std::optional<RowKey>()>& newKey) {
    for (auto& [field, lookup] : FLookups)
        if (lookup) lookup->beforeWrite(key);
    const bool written = query.exec();
    const std::optional<RowKey> keyAfter = written ? newKey() : std::nullopt;
    // Also runs after a failed write, so each beforeWrite has its afterWrite before the error is
    // thrown.
    for (auto& [field, lookup] : FLookups)
        if (lookup) lookup->afterWrite(keyAfter);
    if (!written) {
        const QString reason = query.lastError().text();
        query.finish();
        fail(reason);
    }
}

// `columns` are positions in the field list and must not be empty, or the SELECT would have no
// result columns.
std::unique_ptr<RowScan> SqliteRowStore::scan(const QVector<int>& columns, const RowFilter& filter) {
    QStringList selected;
    // Qualified: a filtered scan may join a table of its own.
    for (int column : columns) selected << FQuotedName + '.' + quotedIdentifier(FFields.at(column).name);
    const QString sql =
        filter.isEmpty() ? QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(selected.join(','), FQuotedName, FRowid)
                         : filteredScanSql(selected.join(','), filter.condition().field);
    // The SQL is complete before this point, because filteredScanSql may run statements of its own
    // to build the temporary table. The scan created below takes over the statement and releases
    // it.
    sqlite3_stmt* statement = FStatements->acquire(sql);
    // SQLite numbers parameters from 1, and both forms of the filtered SQL have just this one.
    if (!filter.isEmpty()) sqlite3_bind_int(statement, 1, filter.condition().value);
    return std::make_unique<SqliteRowScan>(FStatements, statement,
                                           QStringLiteral("Table \"%1\" of %2").arg(FName, FFilePath));
}

// With an index on the field, "field = ?" finds the rows without a sort: the
// index's entries are in rowid order for each value. Without one, every scan
// would read the whole table; the field's values and the rowids are then
// copied once into an indexed temporary table (the file itself is not
// changed, and may be read-only), and scans find their rows through it.
QString SqliteRowStore::filteredScanSql(const QString& selected, const QString& field) {
    const QString quoted = quotedField(field);
    auto keys = FScanKeys.find(field);
    if (keys == FScanKeys.end()) {
        QString keyTable;
        const bool rowid = FRowidAlias >= 0 && FFields[FRowidAlias].name.compare(field, Qt::CaseInsensitive) == 0;
        if (!rowid && !sqliteHasIndexStartingWith(FDb, FName, field)) {
            // Temporary tables belong to the connection, which several stores may share. A counter
            // common to the whole process keeps their names apart.
            static std::atomic<int> counter{0};
            keyTable = QStringLiteral("qel_scan_keys_%1").arg(++counter);
            QSqlQuery make(FDb);
            if (!make.exec(QStringLiteral("CREATE TEMP TABLE %1 (v, r INTEGER PRIMARY KEY)").arg(keyTable)) ||
                !make.exec(QStringLiteral("INSERT INTO temp.%1 SELECT %2, %3 FROM %4")
                               .arg(keyTable, quoted, FRowid, FQuotedName)) ||
                !make.exec(QStringLiteral("CREATE INDEX temp.%1_v ON %1 (v, r)").arg(keyTable)))
                fail(make.lastError().text());
        }
        // An empty name is stored when no temporary table is needed, so the choice is made once
        // per field.
        keys = FScanKeys.insert(field, keyTable);
    }
    if (keys->isEmpty())
        return QStringLiteral("SELECT %1 FROM %2 WHERE %2.%3 = ? ORDER BY %2.%4")
            .arg(selected, FQuotedName, quoted, FRowid);
    // SQLite does not reorder a CROSS JOIN, so the matching keys are walked first, in r order, and
    // each fetches its row by rowid. This keeps the result in rowid order without a sort.
    return QStringLiteral("SELECT %1 FROM temp.%2 AS k CROSS JOIN %3 ON %3.%4 = k.r WHERE k.v = ? ORDER BY k.r")
        .arg(selected, *keys, FQuotedName, FRowid);
}

int64_t SqliteRowStore::rowCount() {
    QSqlQuery& query = prepared(QStringLiteral("SELECT count(*) FROM ") + FQuotedName);
    exec(query);
    const int64_t count = query.next() ? query.value(0).toLongLong() : 0;
    // Resets the cached statement so that it can run again and holds no read lock meanwhile.
    query.finish();
    return count;
}

}  // namespace qel::data
