#pragma once
// Where qel import writes: a new SQLite file or a PostgreSQL database. A target
// makes its tables inside something it can undo (a temporary file, one
// transaction); nothing of it is visible until commit(), and a target destroyed
// before that leaves the destination as it was.

#include "data/FieldInfo.h"
#include "import/RowChecksum.h"

#include <QStringList>

#include <memory>

namespace qel {

class ImportTarget {
public:
    virtual ~ImportTarget() = default;

    // The destination as messages show it.
    virtual QString location() const = 0;
    // Throws DataError when the destination already holds data (tables of
    // these names with rows, or a non-empty file) and `replace` is false; with
    // `replace` such tables (or the file) are replaced.
    virtual void prepare(const QStringList& tables, bool replace) = 0;
    // A new table with these fields; the rows follow with appendRow, ended by
    // finishTable, which adds the primary key on an integer "Id" and an index
    // on "TaskID" where the table has such fields.
    virtual void createTable(const QString& name, const QVector<qel::data::FieldInfo>& fields) = 0;
    virtual void appendRow(const ImportRow& row) = 0;
    virtual void finishTable() = 0;
    // The checksum of the table made last, over its rows as the destination
    // now holds them (read back, or computed where they are).
    virtual RowChecksum checksum() = 0;
    virtual void commit() = 0;
};

// "Id" when it is an integer field: the primary key import makes. -1 if none.
int importKeyColumn(const QVector<qel::data::FieldInfo>& fields);
// "TaskID" when present: the field import indexes. -1 if none.
int importIndexedColumn(const QVector<qel::data::FieldInfo>& fields);

std::unique_ptr<ImportTarget> openSqliteTarget(const QString& path);
std::unique_ptr<ImportTarget> openPgTarget(const QString& location, const QString& password, const QString& schema);

}  // namespace qel
