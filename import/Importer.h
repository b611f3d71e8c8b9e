#pragma once
// Copies a question bank from any database the viewer opens (Jet, SQLite,
// PostgreSQL) into a new SQLite file or a PostgreSQL database.
//
// "t_Tasks" and "t_Answers" are copied with every field (other tables only when
// asked), values kept as their kind (blobs byte for byte, never deciphered).
// Rows stream through (RowStore::scan), so memory does not grow with the
// tables. The copy is all or nothing, and before it is made visible every table
// of the copy is compared with the source: row counts and a checksum of every
// row's values (RowChecksum), the copy's computed where it is kept.

#include "data/FieldInfo.h"

#include <QStringList>

#include <functional>

namespace qel {

struct ImportOptions {
    bool allTables = false;  // copy the source's other tables too
    bool replace = false;    // replace a destination that holds data
    QString schema;          // PostgreSQL destination: the schema to make the tables in
    // Called about every thousand rows while a table is copied ("copied"), and
    // before and after its copy is checked ("checked"), with the rows done so
    // far. It may throw to stop the import (the destination is then left as it
    // was).
    std::function<void(const QString& table, const QString& step, qint64 rows)> progress;
};

struct ImportedTable {
    QString name;
    qint64 sourceRows = 0;
    qint64 destinationRows = 0;
    QString sourceChecksum;
    QString destinationChecksum;
};

struct ImportReport {
    QString source;  // as messages show them
    QString destination;
    QVector<ImportedTable> tables;
    QStringList skipped;  // tables of the source left out
};

// Whether the destination is a PostgreSQL server that asks for a password libpq
// does not find itself (PGPASSWORD, ~/.pgpass): the caller may then ask the user.
bool destinationWantsPassword(const QString& destination);

// The tables every import copies.
const QStringList& importedTables();

// A destination is a PostgreSQL URI or a file path (a new SQLite file).
// Throws DataError naming what is wrong; the destination is then as it was.
ImportReport importDatabase(const QString& source, const QString& sourcePassword, const QString& destination,
                            const QString& destinationPassword, const ImportOptions& options);

}  // namespace qel
