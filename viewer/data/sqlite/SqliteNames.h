#pragma once
// Names read from a database file go into SQL text quoted, never as they are.

#include <QString>

inline QString sqliteQuoted(const QString& identifier)
{
    QString text = identifier;
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}
