/*
 * Ties one server connection to the catalog and the row stores: a table is described by FCatalog
 * and then served by a store given the same FLink.
 */
#include "data/postgres/PgDatabase.h"

#include "data/postgres/PgRowStore.h"

namespace qel::data {

PgDatabase::PgDatabase(const QString& location, const QString& password) : FLink(location, password) {}

std::unique_ptr<RowStore> PgDatabase::openTable(const QString& name) {
    return std::make_unique<PgRowStore>(FLink, FCatalog.take(FLink, name));
}

QStringList PgDatabase::tableNames() {
    // The names come in oid order, not alphabetically. Being a plain SELECT, the query may be
    // repeated on a new connection.
    const PgResult result =
        FLink.exec(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
                                  "AND n.nspname NOT IN ('pg_catalog', 'information_schema') ORDER BY c.oid"),
                   {}, PgLink::Retry::ReadOnly);
    QStringList names;
    for (int row = 0; row < result.rowCount(); ++row) names << result.text(row, 0);
    return names;
}

void PgDatabase::close() {
    // Later statements through the link then throw, because it no longer has a connection.
    FLink.close();
}

}  // namespace qel::data
