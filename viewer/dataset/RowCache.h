#pragma once
// RowCache: the values of a table's rows as the window read them, and what the
// reads found out about rows that others changed since the keys were read.
//
// Values are held in a bounded cache, so a row may be read more than once. A
// row that no longer exists is marked deleted; a row whose values differ from
// those it had when first read (a fingerprint of them is kept for every row
// read) is marked changed, and the values shown are the ones just read. Marks
// last until the table is read afresh (clear()).

#include "data/FieldInfo.h"
#include "data/RowStore.h"

#include <QHash>
#include <QSet>

namespace qel::data {

// What a grid says about a row besides its values.
enum class RowMark {
    None,
    Deleted,  // deleted by someone else since the keys were read
    Changed,  // changed by someone else since it was first read
    NotRead,  // could not be read now (the next action tries again)
};

class RowCache {
public:
    const RowValues* find(RowKey key) const;
    bool isDeleted(RowKey key) const { return FDeleted.contains(key); }
    // Deleted or Changed as far as known, else None.
    RowMark mark(RowKey key) const;

    // Reads these rows (none of them held or known deleted) from the store and
    // holds them. Returns whether a row got a mark. Throws DataError.
    bool read(RowStore& store, const QVector<RowKey>& keys);
    // After the window itself changed or deleted the row: its next read counts
    // as its first.
    void forget(RowKey key);
    // Everything: the next reads are a fresh snapshot.
    void clear();

private:
    QHash<RowKey, RowValues> FValues;
    QHash<RowKey, size_t> FFingerprints;
    QSet<RowKey> FDeleted;
    QSet<RowKey> FChanged;
};

}  // namespace qel::data
