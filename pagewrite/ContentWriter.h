#pragma once
// Writes the content field of a batch of rows in the open transaction: on
// PostgreSQL (a bytea field) one statement for the whole batch with the bytes
// sent as they are, elsewhere an update per row (SQLite's are calls within the
// process, not round trips).

#include "data/RowStore.h"

#include <QByteArray>
#include <QVector>

namespace qel::data {
class PgRowStore;
}  // namespace qel::data

namespace qel {

class ContentWriter {
public:
    ContentWriter(qel::data::RowStore& store, int contentColumn);

    // Keys distinct; throws DataError when a row cannot be written.
    void write(const QVector<qel::data::RowKey>& keys, const QVector<QByteArray>& contents);

private:
    qel::data::RowStore& FStore;
    int FColumn;
    qel::data::PgRowStore* FServer;
    qel::data::RowValues FValues;
    QVector<bool> FChanged;
};

}  // namespace qel
