/*
 * Turns reads and edits of one table into parameterised SQL sent over FLink, and the replies into
 * row values. The constructor settles quoted names, types, key column and select list; FFields,
 * FColumns and FSelectItems share one index, which later methods use to pair a value with its
 * column. A first page from keys() leaves values in FPrefetched, and existingRows() hands them out
 * once if they cover the request. Both forms of update and delete go through update() and
 * remove(), which differ only in whether the values as read join the WHERE clause; a row that no
 * longer matches ends in failConflict().
 */
#include "data/postgres/PgRowStore.h"

#include "data/SqlNames.h"
#include "data/postgres/PgValues.h"

#include <QStringList>

#include <algorithm>

namespace qel::data {

namespace {

// Sent as decimal text, so the SQL around it casts it to bigint where the type matters.
PgParam number(qint64 value) {
    return PgParam{QByteArray::number(value)};
}

// A parameter for "= ANY($n::bigint[])".
PgParam keyArray(const QVector<RowKey>& keys) {
    // Builds an array literal: keys 3 and 7 give "{3,7}", no keys give "{}". One parameter carries
    // any number of keys, so the statement text stays the same.
    QByteArray text = "{";
    for (int i = 0; i < keys.size(); ++i) {
        if (i) text += ',';
        text += QByteArray::number(qlonglong(keys[i]));
    }
    return PgParam{text + '}'};
}

// Names the parameter appended last, so append first and call this before appending another: with
// two parameters it gives "$2".
QString placeholder(const QVector<PgParam>& params) {
    return QStringLiteral("$%1").arg(params.size());
}

}  // namespace

PgRowStore::PgRowStore(PgLink& link, const PgTableInfo& table) : FLink(link) {
    FName = table.name;
    FQualifiedName = quotedIdentifier(table.schema) + '.' + quotedIdentifier(FName);
    FReadOnly = !table.writable;
    QStringList select;
    for (const PgColumnInfo& info : table.columns) {
        Column column;
        column.quoted = quotedIdentifier(info.name);
        column.typeOid = info.typeOid;
        column.typeName = info.typeName;
        const FieldKind kind = pgFieldKind(column.typeOid);
        // The index is taken before the append below, so it is this column's own position. A key
        // column that is not an integer leaves FKeyColumn at -1 and is refused after the loop.
        if (info.isKey && kind == FieldKind::Integer) FKeyColumn = FColumns.size();
        FFields.append(FieldInfo{info.name, kind});
        FColumns.append(column);
        // Rows come in binary form; dates and the types without a kind of
        // their own come as their text.
        select << (pgHasBinaryValue(column.typeOid) ? column.quoted : column.quoted + QStringLiteral("::text"));
    }
    if (FKeyColumn < 0)
        fail(
            QStringLiteral("the table has no primary key of one integer column, by which the viewer pages through "
                           "it (qel import makes one on \"Id\")"));
    FSelectItems = select;
}

void PgRowStore::fail(const QString& reason) const {
    throw DataError(QStringLiteral("Table \"%1\" of %2: %3").arg(FName, FLink.location(), reason));
}

QString PgRowStore::quotedField(const QString& field) const {
    // The name matches in any letter case, but the SQL gets the column's own quoted spelling.
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].name.compare(field, Qt::CaseInsensitive) == 0) return FColumns[i].quoted;
    fail(QStringLiteral("no field \"%1\"").arg(field));
}

QVector<RowKey> PgRowStore::keys(const RowFilter& filter, std::optional<RowKey> after, int limit) {
    // Values kept from an earlier page must not answer for the keys about to be read.
    FPrefetched.clear();
    const QString key = FColumns[FKeyColumn].quoted;
    QVector<PgParam> params;
    QStringList conditions;
    if (!filter.isEmpty()) {
        params << number(filter.condition().value);
        conditions << quotedField(filter.condition().field) + QStringLiteral(" = $%1::bigint").arg(params.size());
    }
    if (after) {
        params << number(*after);
        conditions << key + QStringLiteral(" > $%1::bigint").arg(params.size());
    }
    // The limit goes in last because the ORDER BY text takes its number from placeholder(): with a
    // filter and a start key these are $1 and $2, and the limit is $3.
    params << number(limit);
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const QString order = QStringLiteral(" ORDER BY %1 LIMIT %2").arg(key, placeholder(params));
    const unsigned keyType = FColumns[FKeyColumn].typeOid;
    QVector<RowKey> found;

    // A later page needs its keys alone; starting after the last key seen, rather than at an
    // offset, lets the server skip earlier rows by the key.
    if (after) {
        const PgResult result = FLink.exec(QStringLiteral("SELECT %1 FROM %2").arg(key, FQualifiedName) + where + order,
                                           params, PgLink::Retry::ReadOnly, PgLink::Results::Binary);
        found.reserve(result.rowCount());
        for (int row = 0; row < result.rowCount(); ++row)
            found.append(pgBinaryValue(keyType, result.data(row, 0), result.length(row, 0)).toLongLong());
        return found;
    }

    // The first keys of a table or filter: the grid reads the first rows' values
    // next, so they come in the same round trip (key, whether the values follow,
    // the values).
    QStringList inner{key + QStringLiteral(" AS k0")};
    // The aliases k0, c0, c1 and so on keep the outer query clear of the table's own column names.
    // The second column tells whether values were sent, which a row of real NULLs could not show
    // by itself.
    QStringList outer{QStringLiteral("k0"), QStringLiteral("n <= %1").arg(PrefetchedRows)};
    for (int i = 0; i < FSelectItems.size(); ++i) {
        inner << FSelectItems[i] + QStringLiteral(" AS c") + QString::number(i);
        // Past the prefetched rows the values come as NULL: with a limit of 1000, all 1000 keys
        // arrive but only the first 64 rows carry data.
        outer << QStringLiteral("CASE WHEN n <= %1 THEN c%2 END").arg(PrefetchedRows).arg(i);
    }
    inner << QStringLiteral("row_number() OVER (ORDER BY %1) AS n").arg(key);
    // The pieces go in with a single arg() call, so a "%1" inside a column name is not taken for a
    // place marker.
    const QString sql = QStringLiteral("SELECT %1 FROM (SELECT %2 FROM %3%4%5) s ORDER BY k0")
                            .arg(outer.join(','), inner.join(','), FQualifiedName, where, order);
    const PgResult result = FLink.exec(sql, params, PgLink::Retry::ReadOnly, PgLink::Results::Binary);
    found.reserve(result.rowCount());
    for (int row = 0; row < result.rowCount(); ++row) {
        const RowKey rowKey = pgBinaryValue(keyType, result.data(row, 0), result.length(row, 0)).toLongLong();
        found.append(rowKey);
        // A binary boolean is one byte, 0 or 1. The values start at column 2, after the key and
        // this flag.
        if (result.data(row, 1)[0]) FPrefetched.insert(rowKey, rowValues(result, row, 2));
    }
    return found;
}

RowValues PgRowStore::rowValues(const PgResult& result, int row, int firstColumn) const {
    RowValues values(FFields.size());
    for (int i = 0; i < FFields.size(); ++i) {
        const int column = firstColumn + i;
        const unsigned type = FColumns[i].typeOid;
        // A NULL leaves the entry as the null value it was created with.
        if (result.isNull(row, column)) continue;
        // This test must agree with the one that built the select list: a column cast to text
        // there has to be read as text here.
        values[i] = pgHasBinaryValue(type) ? pgBinaryValue(type, result.data(row, column), result.length(row, column))
                                           : pgValue(type, result.bytes(row, column));
    }
    return values;
}

QHash<RowKey, RowValues> PgRowStore::existingRows(const QVector<RowKey>& keys) {
    QHash<RowKey, RowValues> found;
    if (keys.isEmpty()) return found;
    // The kept values serve only when they hold every key asked for; one missing key sends the
    // whole request to the server. They are dropped after one use, so a repeated read sees current
    // data.
    if (std::all_of(keys.begin(), keys.end(), [&](RowKey key) { return FPrefetched.contains(key); })) {
        for (RowKey key : keys) found.insert(key, FPrefetched.value(key));
        FPrefetched.clear();
        return found;
    }
    FPrefetched.clear();
    // Keys without a row are simply absent from the result, and the server may return the rows in
    // any order.
    const PgResult result = FLink.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ANY($1::bigint[])")
                                           .arg(FSelectItems.join(','), FQualifiedName, FColumns[FKeyColumn].quoted),
                                       {keyArray(keys)}, PgLink::Retry::ReadOnly, PgLink::Results::Binary);
    for (int row = 0; row < result.rowCount(); ++row) {
        RowValues values = rowValues(result, row, 0);
        // The key is taken from the row's own values, as the select list includes the key column.
        found.insert(values[FKeyColumn].toLongLong(), std::move(values));
    }
    return found;
}

QVector<RowValues> PgRowStore::rows(const QVector<RowKey>& keys) {
    // Passing fail() as the callback makes a reported problem a DataError that names this table
    // and location.
    return rowsInKeyOrder(keys, [this](const QString& reason) { fail(reason); });
}

RowKey PgRowStore::insertRow(const RowValues& values) {
    FPrefetched.clear();
    QStringList columns;
    QStringList marks;
    QVector<PgParam> params;
    for (int i = 0; i < FFields.size(); ++i) {
        // A null value leaves its column out of the statement, so the column's default applies
        // instead of an explicit NULL.
        if (values.value(i).isNull()) continue;
        params << pgParam(values[i], FFields[i].kind);
        columns << FColumns[i].quoted;
        marks << QStringLiteral("%1::%2").arg(placeholder(params), FColumns[i].typeName);
    }
    const QString key = FColumns[FKeyColumn].quoted;
    // SQL has no empty column list, so a row without any values needs the DEFAULT VALUES form.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(FQualifiedName, key)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                  .arg(FQualifiedName, columns.join(','), marks.join(','), key);
    // Not retried: if the connection drops after the server has done the insert, a second run
    // could add the row twice.
    const PgResult result = FLink.exec(sql, params);
    return result.bytes(0, 0).toLongLong();
}

// The text starts with " AND " and must follow an existing WHERE condition. Numbering continues
// from the parameters already in the list, so those have to be complete before the call.
QString PgRowStore::unchangedCondition(const RowValues& asRead, QVector<PgParam>& params) const {
    QString condition;
    for (int i = 0; i < FColumns.size(); ++i) {
        const Column& column = FColumns[i];
        const QVariant value = asRead.value(i);
        QString left = column.quoted;
        QString right;
        if (value.isNull()) {
            condition += QStringLiteral(" AND %1 IS NULL").arg(left);
            continue;
        }
        params << pgParam(value, FFields[i].kind);
        // A stored 12:00:00.123456 was read as 12:00:00.123; without the truncation the row would
        // look changed though nobody touched it.
        if (FFields[i].kind == FieldKind::DateTime && value.typeId() == QMetaType::QDateTime) {
            // Read with milliseconds: compare at that precision.
            right = placeholder(params) + QStringLiteral("::timestamp");
            left = column.typeOid == pgtype::Timestamp ? QStringLiteral("date_trunc('milliseconds', %1)").arg(left)
                                                       : QStringLiteral("%1::timestamp").arg(left);
        } else if (FFields[i].kind == FieldKind::Other || value.typeId() == QMetaType::QString) {
            left += QStringLiteral("::text");
            right = placeholder(params) + QStringLiteral("::text");
        } else {
            right = QStringLiteral("%1::%2").arg(placeholder(params), column.typeName);
        }
        condition += QStringLiteral(" AND %1 IS NOT DISTINCT FROM %2").arg(left, right);
    }
    return condition;
}

RowKey PgRowStore::update(RowKey key, const RowValues* asRead, const RowValues& values, const QVector<bool>& changed) {
    FPrefetched.clear();
    QStringList assignments;
    QVector<PgParam> params;
    for (int i = 0; i < FFields.size(); ++i) {
        // A flag missing from a short list counts as unchanged.
        if (!changed.value(i)) continue;
        params << pgParam(values.value(i), FFields[i].kind);
        assignments << QStringLiteral("%1 = %2::%3").arg(FColumns[i].quoted, placeholder(params), FColumns[i].typeName);
    }
    // With nothing to set no statement is sent, so the values as read are not checked either.
    if (assignments.isEmpty()) return key;
    // With two changed columns the new values are $1 and $2, the key is $3, and the checks against
    // the values read start at $4.
    params << number(key);
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4::bigint")
                      .arg(FQualifiedName, assignments.join(','), FColumns[FKeyColumn].quoted, placeholder(params));
    if (asRead) sql += unchangedCondition(*asRead, params);
    // The edit may change the key column itself, so the caller gets the key the row has now.
    sql += QStringLiteral(" RETURNING ") + FColumns[FKeyColumn].quoted;
    const PgResult result = FLink.exec(sql, params);
    // No row came back: the key is gone, or a column no longer holds its value as read.
    if (result.rowCount() != 1) failConflict(key, "saved");
    return result.bytes(0, 0).toLongLong();
}

void PgRowStore::remove(RowKey key, const RowValues* asRead) {
    FPrefetched.clear();
    QVector<PgParam> params{number(key)};
    QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = $1::bigint").arg(FQualifiedName, FColumns[FKeyColumn].quoted);
    if (asRead) sql += unchangedCondition(*asRead, params);
    const PgResult result = FLink.exec(sql, params);
    if (result.affectedRows() != 1) failConflict(key, "deleted");
}

void PgRowStore::failConflict(RowKey key, const char* action) {
    // The failed edit only shows that nothing matched; looking the key up alone tells a deleted
    // row from a changed one.
    const PgResult still = FLink.exec(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = $1::bigint").arg(FQualifiedName, FColumns[FKeyColumn].quoted),
        {number(key)}, PgLink::Retry::ReadOnly);
    const QString what = still.rowCount() == 0 ? QStringLiteral("was deleted by another user")
                                               : QStringLiteral("was changed by another user");
    fail(QStringLiteral("row %1 %2 after you read it, so it was not %3. Your edit is kept in the row: copy what you "
                        "need, then Cancel and Refresh to see the row as it is now.")
             .arg(key)
             .arg(what, QLatin1String(action)));
}

int64_t PgRowStore::rowCount() {
    // An exact count, for which the server goes through the rows, so it takes longer as the table
    // grows.
    const PgResult result =
        FLink.exec(QStringLiteral("SELECT count(*) FROM %1").arg(FQualifiedName), {}, PgLink::Retry::ReadOnly);
    return result.bytes(0, 0).toLongLong();
}

RowKey PgRowStore::updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed) {
    // Without the values as read only the key is matched, so this overwrites what others saved in
    // the changed columns meanwhile.
    return update(key, nullptr, values, changed);
}

void PgRowStore::deleteRow(RowKey key) {
    remove(key, nullptr);
}

RowKey PgRowStore::updateRowAsRead(RowKey key, const RowValues& asRead, const RowValues& values,
                                   const QVector<bool>& changed) {
    return update(key, &asRead, values, changed);
}

void PgRowStore::deleteRowAsRead(RowKey key, const RowValues& asRead) {
    // The delete goes through only while every column still matches; otherwise it throws and the
    // row stays.
    remove(key, &asRead);
}

}  // namespace qel::data
