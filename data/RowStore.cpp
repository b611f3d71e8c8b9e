/*
 * Supplies the defaults an engine inherits when it implements only keys(), rows() and the
 * single-row edits. Reading walks the table in batches: keys() is asked for the keys after the
 * last one seen, and a batch shorter than the limit ends the walk. This relies on keys coming in
 * ascending table order, or rows would be skipped or met twice. The write helpers go through
 * isReadOnly() and updateRow().
 */
#include "data/RowStore.h"

#include "data/Database.h"
#include "data/VariantView.h"

#include <QByteArray>

namespace qel::data {

namespace {

constexpr int ScanBatch = 256;

// A scan over keys() and rows(), a batch of rows at a time.
class KeyedRowScan : public RowScan {
public:
    // The scan keeps a reference to the store, so the store must outlive it.
    KeyedRowScan(RowStore& store, QVector<int> columns, RowFilter filter)
        : FStore(store),
          FColumns(std::move(columns)),
          FFilter(std::move(filter)),
          FText(FColumns.size()),
          FViews(FColumns.size()) {}

    // Serves the loaded batch first and fetches another only when it is used up. With 600 rows the
    // fetches give 256, 256 and 88 keys, and the 88 set FDone; with 512 a third, empty fetch ends
    // the scan. Further calls then keep returning false.
    bool next() override {
        if (++FPosition < FRows.size()) return prepareRow();
        if (FDone) return false;
        const QVector<RowKey> keys = FStore.keys(FFilter, FLastKey, ScanBatch);
        FDone = keys.size() < ScanBatch;
        if (keys.isEmpty()) return false;
        FLastKey = keys.last();
        FRows = FStore.rows(keys);
        FPosition = 0;
        return prepareRow();
    }

    ValueView value(int i) const override { return FViews[i]; }

private:
    // The views of a row's values, made once per row (a text converted to
    // UTF-8 once, however often it is read).
    bool prepareRow() {
        const RowValues& row = FRows[FPosition];
        for (int i = 0; i < FColumns.size(); ++i) FViews[i] = variantView(row.at(FColumns[i]), FText[i]);
        return true;
    }

    RowStore& FStore;
    QVector<int> FColumns;
    RowFilter FFilter;
    QVector<RowValues> FRows;
    // Sized once in the constructor and refilled per row. Blob views point into FRows instead, so
    // both stay untouched until next().
    QVector<QByteArray> FText;  // the texts the views point into
    QVector<ValueView> FViews;
    int FPosition = -1;
    std::optional<RowKey> FLastKey;
    bool FDone = false;
};

}  // namespace

std::unique_ptr<RowScan> RowStore::scan(const QVector<int>& columns, const RowFilter& filter) {
    return std::make_unique<KeyedRowScan>(*this, columns, filter);
}

// Since rows() throws for a missing key, this default never returns a partial result. An engine
// whose rows() uses rowsInKeyOrder() must override it, or the two would call each other without
// end.
QHash<RowKey, RowValues> RowStore::existingRows(const QVector<RowKey>& keys) {
    const QVector<RowValues> values = rows(keys);
    QHash<RowKey, RowValues> found;
    found.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) found.insert(keys[i], values[i]);
    return found;
}

QVector<RowValues> RowStore::rowsInKeyOrder(const QVector<RowKey>& keys,
                                            const std::function<void(const QString& reason)>& fail) {
    const QHash<RowKey, RowValues> found = existingRows(keys);
    QVector<RowValues> ordered;
    ordered.reserve(keys.size());
    for (RowKey key : keys) {
        const auto row = found.constFind(key);
        if (row == found.constEnd()) {
            const QString reason =
                QStringLiteral(
                    "row %1 no longer exists (another user deleted it; Refresh shows the table as it "
                    "is now)")
                    .arg(key);
            fail(reason);
            throw DataError(reason);  // a `fail` that returned
        }
        ordered.append(*row);
    }
    return ordered;
}

// For 70000 rows the batches hold 65536 and 4464 keys; a table of exactly 65536 needs a second,
// empty batch to end.
int64_t RowStore::rowCount() {
    constexpr int Batch = 65536;
    int64_t count = 0;
    std::optional<RowKey> after;
    for (;;) {
        const QVector<RowKey> batch = keys(RowFilter(), after, Batch);
        count += batch.size();
        if (batch.size() < Batch) return count;
        after = batch.last();
    }
}

void RowStore::requireWriteAccess(const Database& database, const QStringList& rights, const QString& command) {
    (void)rights;
    if (isReadOnly())
        throw DataError(QStringLiteral("The %1 database %2 is read-only: %3 cannot change it")
                            .arg(database.engineName(), database.filePath(), command));
}

// One row buffer serves every update: the other fields stay null, but their flags are unset, so
// updateRow() leaves them alone. `values` must hold an entry for each key.
void RowStore::writeColumn(int column, const QVector<RowKey>& keys, const QVector<QByteArray>& values) {
    RowValues row(fields().size());
    QVector<bool> changed(fields().size(), false);
    changed[column] = true;
    for (int i = 0; i < keys.size(); ++i) {
        row[column] = values[i];
        updateRow(keys[i], row, changed);
    }
}

}  // namespace qel::data
