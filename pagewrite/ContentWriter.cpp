/*
 * Replaces one column in many rows, handing the whole batch to PgRowStore when the store is one
 * and holds the column as bytes, and otherwise calling updateRow() key by key.
 */
#include "pagewrite/ContentWriter.h"

#include "data/postgres/PgRowStore.h"

using namespace qel::data;

namespace qel {

ContentWriter::ContentWriter(RowStore& store, int contentColumn)
    : FStore(store),
      FColumn(contentColumn),
      FServer(dynamic_cast<PgRowStore*>(&store)),
      FValues(store.fields().size()),
      FChanged(store.fields().size(), false) {
    if (FServer && !FServer->holdsBytes(contentColumn))
        FServer = nullptr;  // a page kept in a text field: the generic way converts it
    // The one flag ever set: updateRow() is told that no other column of FValues has changed.
    FChanged[contentColumn] = true;
}

void ContentWriter::write(const QVector<RowKey>& keys, const QVector<QByteArray>& contents) {
    if (FServer) {
        FServer->writeBytes(FColumn, keys, contents);
        return;
    }
    for (int i = 0; i < keys.size(); ++i) {
        FValues[FColumn] = contents[i];
        FStore.updateRow(keys[i], FValues, FChanged);
    }
}

}  // namespace qel
