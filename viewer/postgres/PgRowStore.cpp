/*
 * Reads and writes one PostgreSQL table through a PgLink. The constructor finds the table, its
 * columns and its primary key of one integer column; every later statement addresses rows by that
 * key. Reading goes in two steps: keys() pages through the keys in order, and rows() fetches the
 * values for a batch of them. Updates and deletes come in a plain form and an "as read" form,
 * which also demands that the row still holds the values read earlier. Values travel as numbered
 * parameters, names as quoted identifiers, and only reads are passed to the link with
 * Retry::ReadOnly.
 */
#include "PgRowStore.h"

#include "PgValues.h"

#include <QHash>
#include <QStringList>

namespace {

// Names cannot be parameters, so they go into the SQL quoted, with inner quotes doubled: a"b
// becomes "a""b". Quoting also keeps upper case, which the server would otherwise fold to lower.
QString quoted(const QString& identifier)
{
    QString text = identifier;
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

PgParam number(qint64 value) { return PgParam{QByteArray::number(value)}; }

// A parameter for "= ANY($n::bigint[])".
PgParam keyArray(const QVector<RowKey>& keys)
{
    // Keys 3 and 7 give {3,7}, and no keys give {}. Digits, signs and commas need no escaping in
    // an array literal.
    QByteArray text = "{";
    for (int i = 0; i < keys.size(); ++i) {
        if (i)
            text += ',';
        text += QByteArray::number(qlonglong(keys[i]));
    }
    return PgParam{text + '}'};
}

// Names the parameter appended last, so call it right after the append: with two parameters in the
// list it gives $2.
QString placeholder(const QVector<PgParam>& params) { return QStringLiteral("$%1").arg(params.size()); }

}  // namespace

PgRowStore::PgRowStore(PgLink& link, const QString& table) : FLink(link)
{
    // Case is ignored, but an exact match sorts first: with both Orders and orders present, asking
    // for "orders" finds the latter. Only ordinary and partitioned tables on the search path are
    // considered, so a view is reported as no table.
    const PgResult found = FLink.exec(
        QStringLiteral("SELECT c.oid, n.nspname, c.relname FROM pg_catalog.pg_class c "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
                       "AND lower(c.relname) = lower($1) ORDER BY c.relname = $1 DESC, c.relname LIMIT 1"),
        {PgParam{table.toUtf8()}}, PgLink::Retry::ReadOnly);
    if (found.rowCount() == 0)
        throw DataError(QStringLiteral("The database %1 has no table \"%2\"").arg(FLink.location(), table));
    const unsigned tableOid = found.bytes(0, 0).toUInt();
    // The name as stored replaces the one asked for. It must be set before readColumns, whose
    // failure message uses it.
    FName = found.text(0, 2);
    FQualifiedName = quoted(found.text(0, 1)) + '.' + quoted(FName);
    readColumns(tableOid);

    // Writable takes all three privileges on the whole table and a transaction that may write;
    // lacking one of them makes the table read-only altogether.
    const PgResult writable = FLink.exec(
        QStringLiteral("SELECT pg_catalog.has_table_privilege($1::oid, 'INSERT') "
                       "AND pg_catalog.has_table_privilege($1::oid, 'UPDATE') "
                       "AND pg_catalog.has_table_privilege($1::oid, 'DELETE') "
                       "AND pg_catalog.current_setting('transaction_read_only') = 'off'"),
        {number(tableOid)}, PgLink::Retry::ReadOnly);
    FReadOnly = writable.bytes(0, 0) != "t";
}

void PgRowStore::readColumns(unsigned tableOid)
{
    // The left join keeps the columns of a table without a primary key, so that case reaches the
    // explanation below. indnatts = 1 rules out keys of several columns.
    const PgResult columns = FLink.exec(
        QStringLiteral("SELECT a.attname, a.atttypid, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                       "a.attnum = ANY(i.indkey) AND i.indnatts = 1 "
                       "FROM pg_catalog.pg_attribute a "
                       "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
                       "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {number(tableOid)}, PgLink::Retry::ReadOnly);
    QStringList select;
    for (int row = 0; row < columns.rowCount(); ++row) {
        Column column;
        const QString name = columns.text(row, 0);
        column.quoted = quoted(name);
        column.typeOid = columns.bytes(row, 1).toUInt();
        column.typeName = columns.text(row, 2);
        const FieldKind kind = pgFieldKind(column.typeOid);
        // Position in this result, not attnum, is the column index: dropped columns leave gaps in
        // attnum. FFields, FColumns and the select list are filled in step, so one index serves
        // all three.
        if (columns.bytes(row, 3) == "t" && kind == FieldKind::Integer)
            FKeyColumn = row;
        FFields.append(FieldInfo{name, kind});
        FColumns.append(column);
        select << column.quoted;
    }
    // Throwing here keeps the constructor from finishing, so the other methods can index with
    // FKeyColumn unchecked.
    if (FKeyColumn < 0)
        fail(QStringLiteral("the table has no primary key of one integer column, by which the viewer pages through "
                            "it (qel import makes one on \"Id\")"));
    FSelectList = select.join(',');
}

// Always throws; quotedField ends with this call instead of a return.
void PgRowStore::fail(const QString& reason) const
{
    throw DataError(QStringLiteral("Table \"%1\" of %2: %3").arg(FName, FLink.location(), reason));
}

QString PgRowStore::quotedField(const QString& field) const
{
    // The first match wins, ignoring case, and the column's own quoted name is returned, so the
    // caller's spelling never enters the SQL.
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return FColumns[i].quoted;
    fail(QStringLiteral("no field \"%1\"").arg(field));
}

// Pages by key rather than by offset: rows deleted or added earlier in the table do not shift the
// next batch. With a filter, a last key of 120 and a limit of 50, the parameters are the filter
// value, 120 and 50, and the text reads field = $1 AND key > $2 ORDER BY key LIMIT $3. Without
// after, reading starts at the lowest key.
QVector<RowKey> PgRowStore::keys(const RowFilter& filter, std::optional<RowKey> after, int limit)
{
    const QString key = FColumns[FKeyColumn].quoted;
    QVector<PgParam> params;
    QStringList conditions;
    if (!filter.isEmpty()) {
        // Each value is appended before its condition is written, since the list's size supplies
        // the number.
        params << number(filter.condition().value);
        conditions << quotedField(filter.condition().field) + QStringLiteral(" = $%1::bigint").arg(params.size());
    }
    if (after) {
        params << number(*after);
        conditions << key + QStringLiteral(" > $%1::bigint").arg(params.size());
    }
    params << number(limit);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(key, FQualifiedName);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY %1 LIMIT %2").arg(key, placeholder(params));

    const PgResult result = FLink.exec(sql, params, PgLink::Retry::ReadOnly);
    QVector<RowKey> found;
    found.reserve(result.rowCount());
    for (int row = 0; row < result.rowCount(); ++row)
        found.append(result.bytes(row, 0).toLongLong());
    return found;
}

QVector<RowValues> PgRowStore::rows(const QVector<RowKey>& keys)
{
    if (keys.isEmpty())
        return {};
    const PgResult result =
        FLink.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ANY($1::bigint[])")
                       .arg(FSelectList, FQualifiedName, FColumns[FKeyColumn].quoted),
                   {keyArray(keys)}, PgLink::Retry::ReadOnly);
    // The server returns the rows in no set order, so they are collected by key and then put in
    // the order of the request.
    QHash<RowKey, RowValues> found;
    const int fieldCount = FFields.size();
    for (int row = 0; row < result.rowCount(); ++row) {
        RowValues values(fieldCount);
        for (int i = 0; i < fieldCount; ++i)
            values[i] = pgValue(FColumns[i].typeOid, result.bytes(row, i));
        found.insert(values[FKeyColumn].toLongLong(), values);
    }
    QVector<RowValues> ordered;
    ordered.reserve(keys.size());
    for (RowKey key : keys) {
        const auto row = found.constFind(key);
        // One missing row fails the whole batch; the caller never gets a shorter or shifted list.
        if (row == found.constEnd())
            fail(QStringLiteral("row %1 no longer exists (another user deleted it; Refresh shows the table as it "
                                "is now)")
                     .arg(key));
        ordered.append(*row);
    }
    return ordered;
}

RowKey PgRowStore::insertRow(const RowValues& values)
{
    QStringList columns;
    QStringList marks;
    QVector<PgParam> params;
    for (int i = 0; i < FFields.size(); ++i) {
        // Null fields are left out so that column defaults apply, also to the key. A field set to
        // null on purpose is therefore treated like one never filled in.
        if (values.value(i).isNull())
            continue;
        // Numbers follow the parameters, not the columns: if column 0 is null, column 1 takes $1.
        params << pgParam(values[i], FFields[i].kind);
        columns << FColumns[i].quoted;
        marks << QStringLiteral("%1::%2").arg(placeholder(params), FColumns[i].typeName);
    }
    const QString key = FColumns[FKeyColumn].quoted;
    // An empty column list is not valid SQL, so a row with nothing filled in needs the DEFAULT
    // VALUES form.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(FQualifiedName, key)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                  .arg(FQualifiedName, columns.join(','), marks.join(','), key);
    const PgResult result = FLink.exec(sql, params);
    // The key comes from the server, since a default or trigger may have chosen it.
    return result.bytes(0, 0).toLongLong();
}

// Builds the extra conditions for "still as read", to be added to a WHERE that already has one.
// Its parameters continue the caller's list, so the caller must have appended its own first.
// Checking inside the write statement leaves no gap between comparing and writing.
QString PgRowStore::unchangedCondition(const RowValues& asRead, QVector<PgParam>& params) const
{
    QString condition;
    for (int i = 0; i < FColumns.size(); ++i) {
        const Column& column = FColumns[i];
        const QVariant value = asRead.value(i);
        QString left = column.quoted;
        QString right;
        if (value.isNull()) {
            // Null needs no parameter, so the numbering does not advance.
            condition += QStringLiteral(" AND %1 IS NULL").arg(left);
            continue;
        }
        params << pgParam(value, FFields[i].kind);
        if (FFields[i].kind == FieldKind::DateTime && value.typeId() == QMetaType::QDateTime) {
            // Read with milliseconds: compare at that precision.
            right = placeholder(params) + QStringLiteral("::timestamp");
            // A stored 10:00:00.123456 was read as 10:00:00.123; without truncation the row would
            // look changed although nobody touched it.
            left = column.typeOid == pgtype::Timestamp ? QStringLiteral("date_trunc('milliseconds', %1)").arg(left)
                                          : QStringLiteral("%1::timestamp").arg(left);
        } else if (FFields[i].kind == FieldKind::Other || value.typeId() == QMetaType::QString) {
            // Comparing as text also works for types without an equality operator, such as json.
            left += QStringLiteral("::text");
            right = placeholder(params) + QStringLiteral("::text");
        } else {
            right = QStringLiteral("%1::%2").arg(placeholder(params), column.typeName);
        }
        condition += QStringLiteral(" AND %1 IS NOT DISTINCT FROM %2").arg(left, right);
    }
    return condition;
}

// Sets only the changed columns, so a plain update leaves other users' changes to the remaining
// columns alone. With asRead, a difference in any column refuses the write. The returned key can
// differ from the one passed, because the key column itself may be among the changed ones.
RowKey PgRowStore::update(RowKey key, const RowValues* asRead, const RowValues& values, const QVector<bool>& changed)
{
    QStringList assignments;
    QVector<PgParam> params;
    for (int i = 0; i < FFields.size(); ++i) {
        if (!changed.value(i))
            continue;
        params << pgParam(values.value(i), FFields[i].kind);
        assignments << QStringLiteral("%1 = %2::%3").arg(FColumns[i].quoted, placeholder(params), FColumns[i].typeName);
    }
    // Nothing to set means no statement at all, so the row is not checked for existence or changes
    // either.
    if (assignments.isEmpty())
        return key;
    // With two changed columns these are $1 and $2, the key is $3 and the as-read values start at
    // $4.
    params << number(key);
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4::bigint")
                      .arg(FQualifiedName, assignments.join(','), FColumns[FKeyColumn].quoted, placeholder(params));
    if (asRead)
        sql += unchangedCondition(*asRead, params);
    sql += QStringLiteral(" RETURNING ") + FColumns[FKeyColumn].quoted;
    const PgResult result = FLink.exec(sql, params);
    // The key is unique, so the count is 1 or 0; 0 means the row is gone or one of the as-read
    // conditions failed.
    if (result.rowCount() != 1)
        failConflict(key, "saved");
    return result.bytes(0, 0).toLongLong();
}

void PgRowStore::remove(RowKey key, const RowValues* asRead)
{
    // The key is $1 in the text below, so it must be the first parameter; the as-read values
    // follow from $2.
    QVector<PgParam> params{number(key)};
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = $1::bigint").arg(FQualifiedName, FColumns[FKeyColumn].quoted);
    if (asRead)
        sql += unchangedCondition(*asRead, params);
    const PgResult result = FLink.exec(sql, params);
    if (result.affectedRows() != 1)
        failConflict(key, "deleted");
}

// Looks the key up again only to word the message: no row means deleted, a row still there means
// changed. It always ends in an exception.
void PgRowStore::failConflict(RowKey key, const char* action)
{
    const PgResult still =
        FLink.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = $1::bigint").arg(FQualifiedName, FColumns[FKeyColumn].quoted),
                   {number(key)}, PgLink::Retry::ReadOnly);
    const QString what = still.rowCount() == 0 ? QStringLiteral("was deleted by another user")
                                               : QStringLiteral("was changed by another user");
    fail(QStringLiteral("row %1 %2 after you read it, so it was not %3. Your edit is kept in the row: copy what you "
                        "need, then Cancel and Refresh to see the row as it is now.")
             .arg(key)
             .arg(what, QLatin1String(action)));
}

// No as-read check: the values overwrite whatever the row holds now, and only a missing row is a
// conflict.
RowKey PgRowStore::updateRow(RowKey key, const RowValues& values, const QVector<bool>& changed)
{
    return update(key, nullptr, values, changed);
}

void PgRowStore::deleteRow(RowKey key) { remove(key, nullptr); }

RowKey PgRowStore::updateRowAsRead(RowKey key, const RowValues& asRead, const RowValues& values,
                                   const QVector<bool>& changed)
{
    return update(key, &asRead, values, changed);
}

void PgRowStore::deleteRowAsRead(RowKey key, const RowValues& asRead) { remove(key, &asRead); }
