/*
 * Reads the descriptions of the visible tables in one go and hands them out one by one. take()
 * first looks in the last reading; on a miss it reads again and looks once more before giving up.
 * An entry handed out leaves the list, so the list shrinks between readings.
 */
#include "data/postgres/PgCatalog.h"

#include "data/DataError.h"

namespace qel::data {

namespace {

constexpr qint64 ReadingLifetimeMs = 5000;

}  // namespace

// A column counts as key only when the primary key has no other column: a key over two columns
// marks neither. coalesce() makes the flag false for a table without a primary key.
void PgCatalog::read(PgLink& link) {
    // Tables the session sees by name (its search path), with their columns in
    // order; the privileges once per table.
    const PgResult result = link.exec(
        QStringLiteral(
            "SELECT n.nspname, c.relname, "
            "pg_catalog.has_table_privilege(c.oid, 'INSERT') AND pg_catalog.has_table_privilege(c.oid, 'UPDATE') "
            "AND pg_catalog.has_table_privilege(c.oid, 'DELETE') "
            "AND pg_catalog.current_setting('transaction_read_only') = 'off', "
            "a.attname, a.atttypid, pg_catalog.format_type(a.atttypid, a.atttypmod), "
            "coalesce(a.attnum = ANY(i.indkey) AND i.indnatts = 1, false) "
            "FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
            "WHERE c.relkind IN ('r', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
            "AND pg_catalog.pg_table_is_visible(c.oid) "
            "ORDER BY c.relname, a.attnum"),
        {}, PgLink::Retry::ReadOnly);
    // The old reading is dropped only after the query has succeeded, so a failed one leaves it and
    // its age unchanged.
    FTables.clear();
    FReadAt.start();
    for (int row = 0; row < result.rowCount(); ++row) {
        const QString name = result.text(row, 1);
        // Rows come sorted by table name, and visible tables have distinct names, so a change of
        // name starts a new table.
        if (FTables.isEmpty() || FTables.last().name != name)
            FTables.append(PgTableInfo{result.text(row, 0), name, result.bytes(row, 2) == "t", {}});
        FTables.last().columns.append(PgColumnInfo{result.text(row, 3), result.bytes(row, 4).toUInt(),
                                                   result.text(row, 5), result.bytes(row, 6) == "t"});
    }
}

bool PgCatalog::takeRead(const QString& table, PgTableInfo& info) {
    // The timer is invalid before the first reading. An emptied list makes the search fail, which
    // sends take() to the server.
    if (!FReadAt.isValid() || FReadAt.hasExpired(ReadingLifetimeMs)) FTables.clear();
    int found = -1;
    for (int i = 0; i < FTables.size(); ++i) {
        if (FTables[i].name == table) {
            found = i;
            break;
        }
        // With "Task" and "task" listed, asking for "task" notes the first, then lets the exact
        // match replace it; "TASK" gets "Task".
        if (found < 0 && FTables[i].name.compare(table, Qt::CaseInsensitive) == 0) found = i;
    }
    if (found < 0) return false;
    info = FTables.takeAt(found);
    return true;
}

PgTableInfo PgCatalog::take(PgLink& link, const QString& table) {
    PgTableInfo info;
    if (takeRead(table, info)) return info;
    read(link);
    if (takeRead(table, info)) return info;
    throw DataError(QStringLiteral("The database %1 has no table \"%2\"").arg(link.location(), table));
}

}  // namespace qel::data
