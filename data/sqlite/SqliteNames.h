#pragma once
// The names SQLite gives what the engine makes in a file.

#include "data/SqlNames.h"

#include <QString>

namespace qel::data {

// The index that answers filters on a column, named after its table and column.
inline QString sqliteIndexStatement(const QString& table, const QString& column) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(quotedIdentifier(table + '_' + column), quotedIdentifier(table), quotedIdentifier(column));
}

}  // namespace qel::data
