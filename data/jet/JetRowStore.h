#pragma once
// One table of a Jet snapshot as a read-only RowStore. A row's key is its
// position in the table, so keys increase in table order. The "TaskID=<n>"
// filter is answered from an index of the field's values, built the first time
// that field is filtered on, so a filter change costs a lookup, not a scan.

#include <QHash>
#include <memory>

#include "data/RowStore.h"

namespace qel {
struct JetSnapshot;
struct JetTable;
}  // namespace qel

namespace qel::data {

class JetRowStore : public RowStore {
public:
    // `table` belongs to `snapshot`, which the store keeps alive.
    JetRowStore(std::shared_ptr<const JetSnapshot> snapshot, const JetTable& table, const QString& filePath);

    QString name() const override { return FName; }
    const QVector<FieldInfo>& fields() const override { return FFields; }
    bool isReadOnly() const override { return true; }

    QVector<RowKey> keys(const RowFilter& filter, std::optional<RowKey> after, int limit) override;
    QVector<RowValues> rows(const QVector<RowKey>& keys) override;

    // Never called for a read-only store; they refuse all the same.
    RowKey insertRow(const RowValues& values) override;
    RowKey updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) override;
    void deleteRow(RowKey key) override;

private:
    using Index = QHash<qint64, QVector<RowKey>>;  // value -> keys of the rows holding it, ascending

    const Index& indexOf(const QString& field);
    [[noreturn]] void fail(const QString& reason) const;

    std::shared_ptr<const JetSnapshot> FSnapshot;
    const JetTable& FTable;
    QString FName;
    QString FFilePath;
    QVector<FieldInfo> FFields;
    QHash<int, Index> FIndexes;  // by column
};

}  // namespace qel::data
