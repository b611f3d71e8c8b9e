#pragma once
// The tests' RowStores: a table held in memory, and a store that hands every
// call on to another one, announcing it first (for fault injection and the
// like). A store that overrides only keys() and rows() gets RowStore's own
// scan(), the one every such engine gets.

#include "data/RowStore.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

namespace qeltest {

// A table held in memory, its rows keyed 1, 2, ... It counts what it was
// asked for, so tests can check how much a table reads.
class MemoryStore : public qel::data::RowStore {
public:
    MemoryStore(QString name, QVector<qel::data::FieldInfo> fields, QVector<qel::data::RowValues> rows, bool readOnly);
    // One integer column "Id" of these values, read-only.
    static std::unique_ptr<MemoryStore> ofValues(const QVector<QVariant>& values);

    QString name() const override { return FName; }
    const QVector<qel::data::FieldInfo>& fields() const override { return FFields; }
    bool isReadOnly() const override { return FReadOnly; }
    QVector<qel::data::RowKey> keys(const qel::data::RowFilter& filter, std::optional<qel::data::RowKey> after,
                                    int limit) override;
    QVector<qel::data::RowValues> rows(const QVector<qel::data::RowKey>& keys) override;
    QHash<qel::data::RowKey, qel::data::RowValues> existingRows(const QVector<qel::data::RowKey>& keys) override;
    qel::data::RowKey insertRow(const qel::data::RowValues& values) override;
    qel::data::RowKey updateRow(qel::data::RowKey key, const qel::data::RowValues& values,
                                const QVector<bool>& changed) override;
    void deleteRow(qel::data::RowKey key) override;

    int keysHandedOut = 0;
    int rowsHandedOut = 0;

private:
    QString FName;
    QVector<qel::data::FieldInfo> FFields;
    QMap<qel::data::RowKey, qel::data::RowValues> FRows;
    bool FReadOnly;
};

// Every call handed on to `inner`, each announced to before() first (by the
// method's name), which may throw instead.
class ForwardingStore : public qel::data::RowStore {
public:
    explicit ForwardingStore(std::unique_ptr<qel::data::RowStore> inner) : FInner(std::move(inner)) {}

    QString name() const override { return FInner->name(); }
    const QVector<qel::data::FieldInfo>& fields() const override { return FInner->fields(); }
    bool isReadOnly() const override { return FInner->isReadOnly(); }
    QVector<qel::data::RowKey> keys(const qel::data::RowFilter& filter, std::optional<qel::data::RowKey> after,
                                    int limit) override;
    QVector<qel::data::RowValues> rows(const QVector<qel::data::RowKey>& keys) override;
    QHash<qel::data::RowKey, qel::data::RowValues> existingRows(const QVector<qel::data::RowKey>& keys) override;
    qel::data::RowKey insertRow(const qel::data::RowValues& values) override;
    qel::data::RowKey updateRow(qel::data::RowKey key, const qel::data::RowValues& values,
                                const QVector<bool>& changed) override;
    void deleteRow(qel::data::RowKey key) override;
    std::unique_ptr<qel::data::RowScan> scan(const QVector<int>& columns, const qel::data::RowFilter& filter) override;
    int64_t rowCount() override;
    qel::data::RowKey updateRowAsRead(qel::data::RowKey key, const qel::data::RowValues& asRead,
                                      const qel::data::RowValues& values, const QVector<bool>& changed) override;
    void deleteRowAsRead(qel::data::RowKey key, const qel::data::RowValues& asRead) override;

protected:
    virtual void before(const char* call) = 0;

private:
    std::unique_ptr<qel::data::RowStore> FInner;
};

}  // namespace qeltest
