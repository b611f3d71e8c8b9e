#pragma once
// What the engine asks of an SQLite file's catalog. Names are matched as
// SQLite matches them, without regard to case, and answered as the file
// spells them.

#include <QSqlDatabase>
#include <QString>

namespace qel::data {

// The table's name as the file spells it; empty when there is none, or when
// the catalog cannot be read (then `failure`, when given, gets SQLite's reason).
QString sqliteStoredTableName(QSqlDatabase db, const QString& table, QString* failure = nullptr);
// The column's name as the file spells it; empty when the table has none.
QString sqliteStoredColumnName(QSqlDatabase db, const QString& table, const QString& column);
// Whether an index of the table starts with the column. A partial index
// answers only some filters, so it does not count.
bool sqliteHasIndexStartingWith(QSqlDatabase db, const QString& table, const QString& column);

}  // namespace qel::data
