#pragma once
// One PostgreSQL table as a RowStore. Rows are addressed by the table's primary
// key, which must be one integer column (qel import makes "Id" so): it is also
// the table order, so the window pages through a table by key ranges and never
// reads a whole table to open it. The filter becomes "field = $1" with the
// number bound. Edits are checked against the values read (see updateRowAsRead).

#include "data/RowStore.h"
#include "data/postgres/PgCatalog.h"
#include "data/postgres/PgLink.h"

#include <QHash>
#include <QStringList>

namespace qel::data {

class PgRowStore : public RowStore {
public:
    // Throws DataError naming the table when it has no single integer primary key.
    PgRowStore(PgLink& link, const PgTableInfo& table);

    QString name() const override { return FName; }
    const QVector<FieldInfo>& fields() const override { return FFields; }
    bool isReadOnly() const override { return FReadOnly; }

    QVector<RowKey> keys(const RowFilter& filter, std::optional<RowKey> after, int limit) override;
    QVector<RowValues> rows(const QVector<RowKey>& keys) override;
    QHash<RowKey, RowValues> existingRows(const QVector<RowKey>& keys) override;
    RowKey insertRow(const RowValues& values) override;
    RowKey updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) override;
    void deleteRow(RowKey key) override;
    RowKey updateRowAsRead(RowKey key, const RowValues& asRead, const RowValues& values,
                           const QVector<bool>& changed) override;
    void deleteRowAsRead(RowKey key, const RowValues& asRead) override;
    int64_t rowCount() override;

    // How many rows' values come with the first keys of a table or filter: the
    // rows a grid shows first.
    static constexpr int PrefetchedRows = 64;

    // For the commands that write pages (PgRowStoreWrites.cpp): the server's
    // rights, the table locked against writers, and a bytea column of many
    // rows set with one statement, the bytes sent as they are (a text column
    // goes a row at a time, converted as updateRow() does).
    void requireWriteAccess(const Database& database, const QStringList& rights, const QString& command) override;
    void holdOffOtherWriters() override;
    void writeColumn(int column, const QVector<RowKey>& keys, const QVector<QByteArray>& values) override;

private:
    struct Column {
        QString quoted;
        QString typeName;  // as format_type() writes it, for casts
        unsigned typeOid = 0;
    };

    // The table's values from `firstColumn` on, in the select list's form.
    RowValues rowValues(const PgResult& result, int row, int firstColumn) const;
    RowKey update(RowKey key, const RowValues* asRead, const RowValues& values, const QVector<bool>& changed);
    void remove(RowKey key, const RowValues* asRead);
    // "and every column still holds its value as read", its parameters appended.
    QString unchangedCondition(const RowValues& asRead, QVector<PgParam>& params) const;
    [[noreturn]] void failConflict(RowKey key, const char* action);
    [[noreturn]] void fail(const QString& reason) const;
    QString quotedField(const QString& field) const;

    PgLink& FLink;
    QString FName;
    QString FQualifiedName;
    QVector<FieldInfo> FFields;
    QVector<Column> FColumns;
    int FKeyColumn = -1;
    bool FReadOnly = true;
    QStringList FSelectItems;  // the columns as read
    // Values read with the first keys of a table or filter, for the rows()
    // call that follows; dropped at any other call.
    QHash<RowKey, RowValues> FPrefetched;
};

}  // namespace qel::data
