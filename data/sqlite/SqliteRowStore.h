#pragma once
// One SQLite table as a RowStore. Rows are addressed by their rowid, which is
// also the table order; a table whose own columns hide every name of the rowid
// is refused. The filter becomes "field = ?" with the number bound
// when an index in the file starts with that field (or it is the integer
// primary key); otherwise it is answered from an in-memory lookup of the
// field's values (SqliteValueLookup), made once and kept right after edits.

#include "data/RowStore.h"
#include "data/sqlite/SqliteStatements.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

#include <map>
#include <memory>

namespace qel::data {

class SqliteValueLookup;

class SqliteRowStore : public RowStore {
public:
    // Throws DataError naming the table when the file has no such table.
    // Bulk reads go through `statements`, shared with the database.
    SqliteRowStore(QSqlDatabase db, std::shared_ptr<SqliteStatements> statements, const QString& table,
                   const QString& filePath, bool readOnly);
    ~SqliteRowStore() override;

    QString name() const override { return FName; }
    const QVector<FieldInfo>& fields() const override { return FFields; }
    bool isReadOnly() const override { return FReadOnly; }

    QVector<RowKey> keys(const RowFilter& filter, std::optional<RowKey> after, int limit) override;
    QVector<RowValues> rows(const QVector<RowKey>& keys) override;
    QHash<RowKey, RowValues> existingRows(const QVector<RowKey>& keys) override;
    RowKey insertRow(const RowValues& values) override;
    RowKey updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) override;
    void deleteRow(RowKey key) override;
    std::unique_ptr<RowScan> scan(const QVector<int>& columns, const RowFilter& filter) override;
    int64_t rowCount() override;

private:
    void readFields();
    QSqlQuery& prepared(const QString& sql);
    void exec(QSqlQuery& query);
    [[noreturn]] void fail(const QString& reason) const;
    QString quotedField(const QString& field) const;
    QString filteredScanSql(const QString& selected, const QString& field);
    // Null when the file's own index (or the rowid) answers the field.
    SqliteValueLookup* lookupFor(const QString& field);
    // Runs one write statement on a row, keeping the lookups right.
    void execWrite(QSqlQuery& query, std::optional<RowKey> key, const std::function<std::optional<RowKey>()>& newKey);

    QSqlDatabase FDb;
    std::shared_ptr<SqliteStatements> FStatements;
    QString FName;
    QString FFilePath;
    bool FReadOnly;
    QVector<FieldInfo> FFields;
    QString FQuotedName;
    QString FSelectList;
    QString FRowid;  // the rowid's name in SQL: one that no column of the table hides
    int FRowidAlias = -1;
    QHash<QString, QSqlQuery> FQueries;
    // Per filtered field: the temporary table of its values and rowids made
    // for scans when no index starts with it (empty when one does).
    QHash<QString, QString> FScanKeys;
    // By field name as the table spells it; null: the file's index answers it.
    std::map<QString, std::unique_ptr<SqliteValueLookup>> FLookups;
};

}  // namespace qel::data
