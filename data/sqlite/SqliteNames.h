#pragma once
// Names read from a database file go into SQL text quoted, never as they are.

#include <QString>

namespace qel::data {

inline QString sqliteQuoted(const QString& identifier) {
    QString text = identifier;
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

// The index that answers filters on a column, named after its table and column.
inline QString sqliteIndexStatement(const QString& table, const QString& column) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(sqliteQuoted(table + '_' + column), sqliteQuoted(table), sqliteQuoted(column));
}

}  // namespace qel::data
