/*
 * Implements a table held in memory and a store that passes its calls on to another. The memory
 * table keeps its rows in a map sorted by key, so a reader can page through keys() and then fetch
 * those rows; both steps add to public counters. The forwarding methods here call before() first
 * and the inner store second, so an exception from before() leaves the inner store untouched.
 */
#include "tests/support/FakeRowStores.h"

#include "data/DataError.h"
#include "data/RowFilter.h"
#include "data/RowScan.h"

using namespace qel::data;

namespace qeltest {

MemoryStore::MemoryStore(QString name, QVector<FieldInfo> fields, QVector<RowValues> rows, bool readOnly)
    : FName(std::move(name)), FFields(std::move(fields)), FReadOnly(readOnly) {
    // Keys start at 1, so rows[0] is stored under key 1.
    for (int i = 0; i < rows.size(); ++i) FRows.insert(i + 1, rows[i]);
}

QVector<RowKey> MemoryStore::keys(const RowFilter& filter, std::optional<RowKey> after, int limit) {
    // Stays -1 without a filter, and then every row matches.
    int column = -1;
    if (!filter.isEmpty())
        for (int i = 0; i < FFields.size(); ++i)
            if (FFields[i].name == filter.condition().field) column = i;
    QVector<RowKey> result;
    // upperBound() starts at the first key greater than `after`, which need not exist any more:
    // with keys 1, 2 and 4, both 2 and 3 lead on to 4.
    for (auto it = after ? FRows.upperBound(*after) : FRows.begin(); it != FRows.end() && result.size() < limit; ++it)
        if (column < 0 || it->value(column).toLongLong() == filter.condition().value) result << it.key();
    keysHandedOut += result.size();
    return result;
}

QVector<RowValues> MemoryStore::rows(const QVector<RowKey>& keys) {
    QVector<RowValues> result;
    for (RowKey key : keys) {
        // One unknown key fails the whole call, before the counter moves.
        if (!FRows.contains(key)) throw DataError(QStringLiteral("no row %1").arg(key));
        result << FRows.value(key);
    }
    rowsHandedOut += result.size();
    return result;
}

// Unlike rows(), leaves missing keys out instead of throwing. A key asked for twice is found and
// counted once.
QHash<RowKey, RowValues> MemoryStore::existingRows(const QVector<RowKey>& keys) {
    QHash<RowKey, RowValues> found;
    for (RowKey key : keys)
        if (FRows.contains(key)) found.insert(key, FRows.value(key));
    rowsHandedOut += found.size();
    return found;
}

RowKey MemoryStore::insertRow(const RowValues& values) {
    // Gaps are not filled, but the last number is reused: after 3 is deleted from 1, 2, 3, the
    // next row gets 3 again.
    const RowKey key = FRows.isEmpty() ? 1 : FRows.lastKey() + 1;
    FRows.insert(key, values);
    return key;
}

// `changed` runs parallel to `values`; columns not marked keep what is stored, and the row keeps
// its key.
RowKey MemoryStore::updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) {
    for (int i = 0; i < values.size(); ++i)
        if (changed[i]) FRows[key][i] = values[i];
    return key;
}

void MemoryStore::deleteRow(RowKey key) {
    // Removing a key that is not there does nothing.
    FRows.remove(key);
}

std::unique_ptr<MemoryStore> MemoryStore::ofValues(const QVector<QVariant>& values) {
    QVector<RowValues> rows;
    for (const QVariant& value : values) rows << RowValues{value};
    return std::make_unique<MemoryStore>(QStringLiteral("values"),
                                         QVector<FieldInfo>{{QStringLiteral("Id"), FieldKind::Integer}}, rows, true);
}

QVector<RowKey> ForwardingStore::keys(const RowFilter& filter, std::optional<RowKey> after, int limit) {
    before("keys");
    return FInner->keys(filter, after, limit);
}

QVector<RowValues> ForwardingStore::rows(const QVector<RowKey>& keys) {
    before("rows");
    return FInner->rows(keys);
}

QHash<RowKey, RowValues> ForwardingStore::existingRows(const QVector<RowKey>& keys) {
    before("existingRows");
    return FInner->existingRows(keys);
}

RowKey ForwardingStore::insertRow(const RowValues& values) {
    before("insertRow");
    return FInner->insertRow(values);
}

RowKey ForwardingStore::updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) {
    before("updateRow");
    return FInner->updateRow(key, values, changed);
}

void ForwardingStore::deleteRow(RowKey key) {
    before("deleteRow");
    FInner->deleteRow(key);
}

std::unique_ptr<RowScan> ForwardingStore::scan(const QVector<int>& columns, const RowFilter& filter) {
    // The scan belongs to the inner store, so the reads it makes there are not announced; before()
    // hears of "scan" alone.
    before("scan");
    return FInner->scan(columns, filter);
}

int64_t ForwardingStore::rowCount() {
    before("rowCount");
    return FInner->rowCount();
}

RowKey ForwardingStore::updateRowAsRead(RowKey key, const RowValues& asRead, const RowValues& values,
                                        const QVector<bool>& changed) {
    // Goes to the inner store's method of the same name, so before() does not also hear
    // "updateRow" if that store uses its own.
    before("updateRowAsRead");
    return FInner->updateRowAsRead(key, asRead, values, changed);
}

void ForwardingStore::deleteRowAsRead(RowKey key, const RowValues& asRead) {
    before("deleteRowAsRead");
    FInner->deleteRowAsRead(key, asRead);
}

}  // namespace qeltest
