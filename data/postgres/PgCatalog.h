#pragma once
// What the viewer needs to know of a database's tables (names, columns, primary
// key, whether this role may change them), read for every table in one query.
// Opening the window opens two tables: one round trip serves both.

#include "data/postgres/PgLink.h"

#include <QElapsedTimer>
#include <QVector>

namespace qel::data {

struct PgColumnInfo {
    QString name;
    unsigned typeOid = 0;
    QString typeName;    // as format_type() writes it, for casts
    bool isKey = false;  // the whole primary key
};

struct PgTableInfo {
    QString schema;
    QString name;
    bool writable = false;
    QVector<PgColumnInfo> columns;
};

class PgCatalog {
public:
    // The table of that name among the tables the session sees: the one named
    // exactly so, else the first whose name differs only in case. A reading
    // serves each table once and only for a few seconds (the tables a window
    // opens together); a table opened again later is read again, as it is then.
    // Throws DataError when there is no such table.
    PgTableInfo take(PgLink& link, const QString& table);

private:
    void read(PgLink& link);
    bool takeRead(const QString& table, PgTableInfo& info);

    QVector<PgTableInfo> FTables;  // ordered by name
    QElapsedTimer FReadAt;
};

}  // namespace qel::data
