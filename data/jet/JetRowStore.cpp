/*
 * Serves rows straight from a table of the in-memory snapshot, using the row's position as its
 * key. keys() finds positions, either by counting or through a per-field index built on demand,
 * and rows() turns those positions into values. The editing calls end in fail().
 */
#include "data/jet/JetRowStore.h"

#include <algorithm>

#include "data/DataError.h"
#include "data/jet/JetValueConversion.h"
#include "jet/JetSnapshot.h"

namespace qel::data {

JetRowStore::JetRowStore(std::shared_ptr<const JetSnapshot> snapshot, const JetTable& table, const QString& filePath)
    : FSnapshot(std::move(snapshot)), FTable(table), FName(QString::fromStdString(table.name)), FFilePath(filePath) {
    // Fields are listed in column order, the order in which a snapshot row holds its values, so
    // the values from rows() line up with fields().
    for (const JetColumn& column : FTable.columns)
        FFields.append(FieldInfo{QString::fromStdString(column.name), fieldKindOf(column.type)});
}

void JetRowStore::fail(const QString& reason) const {
    throw DataError(QStringLiteral("Table \"%1\" of %2: %3").arg(FName, FFilePath, reason));
}

// The result refers into FIndexes, and building the index of another field may move it, so use it
// before the next call.
const JetRowStore::Index& JetRowStore::indexOf(const QString& field) {
    const int column = FTable.columnIndex(field.toStdString());
    if (column < 0) fail(QStringLiteral("no field \"%1\"").arg(field));
    auto found = FIndexes.find(column);
    if (found != FIndexes.end()) return *found;

    // Only whole numbers can equal the filter's number.
    Index index;
    // Rows are visited by rising position, so each list of keys comes out sorted, as the binary
    // search in keys() requires.
    for (size_t row = 0; row < FTable.rows.size(); ++row) {
        const JetValue& value = FTable.rows[row][size_t(column)];
        if (value.kind == JetValue::Kind::Integer) index[value.integer].append(RowKey(row));
    }
    return *FIndexes.insert(column, std::move(index));
}

QVector<RowKey> JetRowStore::keys(const RowFilter& filter, std::optional<RowKey> after, int limit) {
    QVector<RowKey> result;
    // With `after` 4 the search starts at 5; a negative `after` is raised to 0, the first row.
    const RowKey from = after ? std::max<RowKey>(*after + 1, 0) : 0;
    if (filter.isEmpty()) {
        const RowKey end = RowKey(FTable.rows.size());
        for (RowKey key = from; key < end && result.size() < limit; ++key) result.append(key);
        return result;
    }
    const Index& index = indexOf(filter.condition().field);
    const auto matching = index.constFind(filter.condition().value);
    if (matching == index.constEnd()) return result;
    // With matching keys 3, 8 and 12, `after` 3 and limit 1, `from` is 4, the search lands on 8
    // and the result is just 8.
    for (auto key = std::lower_bound(matching->begin(), matching->end(), from);
         key != matching->end() && result.size() < limit; ++key)
        result.append(*key);
    return result;
}

QVector<RowValues> JetRowStore::rows(const QVector<RowKey>& keys) {
    QVector<RowValues> result;
    result.reserve(keys.size());
    for (RowKey key : keys) {
        // One bad key fails the whole request; no partial result is returned.
        if (key < 0 || size_t(key) >= FTable.rows.size()) fail(QStringLiteral("there is no row %1").arg(key));
        RowValues values;
        values.reserve(FFields.size());
        for (const JetValue& value : FTable.rows[size_t(key)]) values.append(toVariant(value));
        result.append(std::move(values));
    }
    return result;
}

RowKey JetRowStore::insertRow(const RowValues&) {
    fail(QStringLiteral("Jet databases are opened read-only"));
}

RowKey JetRowStore::updateRow(RowKey, const RowValues&, const QVector<bool>&) {
    fail(QStringLiteral("Jet databases are opened read-only"));
}

void JetRowStore::deleteRow(RowKey) {
    fail(QStringLiteral("Jet databases are opened read-only"));
}

}  // namespace qel::data
