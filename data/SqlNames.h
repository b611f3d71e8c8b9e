#pragma once
// Names read from a database or given by the user (tables, fields, schemas,
// roles) go into SQL text quoted, never as they are. SQLite and PostgreSQL
// quote an identifier alike: in double quotes, a double quote doubled.

#include <QString>

namespace qel::data {

inline QString quotedIdentifier(const QString& identifier) {
    QString text = identifier;
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

}  // namespace qel::data
