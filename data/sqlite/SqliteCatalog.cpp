/*
 * Answers questions about an SQLite file's tables, columns and indexes by running one-row queries
 * through firstValue. The functions keep no state, and each turns a missing row into an empty name
 * or false. Only the table lookup can pass on why a query failed.
 */
#include "data/sqlite/SqliteCatalog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qel::data {

namespace {

// The first value of a query's first row; an invalid QVariant when there is
// none, or when the query fails (then `failure`, when given, gets the reason).
QVariant firstValue(QSqlDatabase db, const QString& sql, const QVariantList& bound, QString* failure = nullptr) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (const QVariant& value : bound) query.addBindValue(value);
        if (query.exec()) return query.next() ? query.value(0) : QVariant();
    }
    // Reached when either prepare or exec failed. A query that ran and found no row returns
    // earlier and leaves `failure` untouched.
    if (failure) *failure = query.lastError().text();
    return QVariant();
}

}  // namespace

QString sqliteStoredTableName(QSqlDatabase db, const QString& table, QString* failure) {
    return firstValue(db,
                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      {table}, failure)
        .toString();
}

QString sqliteStoredColumnName(QSqlDatabase db, const QString& table, const QString& column) {
    return firstValue(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                      {table, column})
        .toString();
}

// Position 0 is an index's first column, so an index on (a, b) counts for a but not for b. A
// failed query also answers false.
bool sqliteHasIndexStartingWith(QSqlDatabase db, const QString& table, const QString& column) {
    return firstValue(db,
                      QStringLiteral("SELECT 1 FROM pragma_index_list(?) AS list, pragma_index_info(list.name) AS info "
                                     "WHERE list.partial = 0 AND info.seqno = 0 AND info.name = ? COLLATE NOCASE"),
                      {table, column})
        .isValid();
}

}  // namespace qel::data
