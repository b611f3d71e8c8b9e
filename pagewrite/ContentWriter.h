#pragma once
// Writes the content field of a batch of rows in the open transaction: on
// PostgreSQL (a bytea field) one statement for the whole batch with the bytes
// sent as they are, elsewhere an update per row (SQLite's are calls within the
// process, not round trips).

#include "RowStore.h"

#include <QByteArray>
#include <QVector>

class PgRowStore;

namespace qel {

class ContentWriter {
public:
    ContentWriter(RowStore& store, int contentColumn);

    // Keys distinct; throws DataError when a row cannot be written.
    void write(const QVector<RowKey>& keys, const QVector<QByteArray>& contents);

private:
    RowStore& FStore;
    int FColumn;
    PgRowStore* FServer;
    RowValues FValues;
    QVector<bool> FChanged;
};

}  // namespace qel
