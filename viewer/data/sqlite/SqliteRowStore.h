#pragma once
// One SQLite table as a RowStore. Rows are addressed by their rowid, which is
// also the table order; a table whose own columns hide every name of the rowid
// is refused. The filter becomes "field = ?" with the number bound,
// so an index on that field answers it without a scan.

#include "RowStore.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

class SqliteRowStore : public RowStore {
public:
    // Throws DataError naming the table when the file has no such table.
    SqliteRowStore(QSqlDatabase db, const QString& table, const QString& filePath, bool readOnly);

    QString name() const override { return FName; }
    const QVector<FieldInfo>& fields() const override { return FFields; }
    bool isReadOnly() const override { return FReadOnly; }

    QVector<RowKey> keys(const RowFilter& filter, std::optional<RowKey> after, int limit) override;
    QVector<RowValues> rows(const QVector<RowKey>& keys) override;
    RowKey insertRow(const RowValues& values) override;
    RowKey updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) override;
    void deleteRow(RowKey key) override;

private:
    void readFields();
    QSqlQuery& prepared(const QString& sql);
    void exec(QSqlQuery& query);
    [[noreturn]] void fail(const QString& reason) const;
    QString quotedField(const QString& field) const;

    QSqlDatabase FDb;
    QString FName;
    QString FFilePath;
    bool FReadOnly;
    QVector<FieldInfo> FFields;
    QString FQuotedName;
    QString FSelectList;
    QString FRowid;  // the rowid's name in SQL: one that no column of the table hides
    int FRowidAlias = -1;
    QHash<QString, QSqlQuery> FQueries;
};
