// What the commands that write pages ask of a PostgreSQL table beyond a
// window's edits: which rights the role lacks, the table held against other
// writers, and one column of many rows set with one statement instead of a
// round trip per row.

#include "data/postgres/PgRowStore.h"

#include "data/Database.h"
#include "data/SqlNames.h"
#include "data/postgres/PgValues.h"

#include <QtEndian>

namespace qel::data {

namespace {

void appendInt32(QByteArray& out, qint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A one-dimensional array in PostgreSQL's binary format: its elements are sent
// as they are, never escaped.
PgParam binaryArray(unsigned elementType, const QVector<QByteArray>& elements) {
    QByteArray out;
    appendInt32(out, 1);  // dimensions
    appendInt32(out, 0);  // no NULL elements
    appendInt32(out, qint32(elementType));
    appendInt32(out, qint32(elements.size()));
    appendInt32(out, 1);  // lower bound
    for (const QByteArray& element : elements) {
        appendInt32(out, qint32(element.size()));
        out.append(element);
    }
    return PgParam{out, true};
}

PgParam keyArray(const QVector<RowKey>& keys) {
    QVector<QByteArray> elements;
    elements.reserve(keys.size());
    for (RowKey key : keys) {
        QByteArray element(8, '\0');
        qToBigEndian(qint64(key), element.data());
        elements.append(element);
    }
    return binaryArray(pgtype::Int8, elements);
}

}  // namespace

void PgRowStore::requireWriteAccess(const Database& database, const QStringList& rights, const QString& command) {
    // The server's rights, not isReadOnly(): that asks for every right a
    // window's edits need, DELETE included, which these commands never use.
    const PgResult result = FLink.exec(
        QStringLiteral("SELECT current_user, pg_catalog.current_setting('transaction_read_only') = 'on', "
                       "pg_catalog.array_to_string(ARRAY(SELECT r FROM unnest($2::text[]) WITH ORDINALITY AS u(r, n) "
                       "WHERE NOT pg_catalog.has_table_privilege($1, r) ORDER BY n), ',')"),
        {PgParam{FQualifiedName.toUtf8()}, PgParam{'{' + rights.join(',').toUtf8() + '}'}}, PgLink::Retry::ReadOnly);
    const QString role = result.text(0, 0);
    if (result.bytes(0, 1) == "t")
        throw DataError(
            QStringLiteral("The session on %1 is read-only (a standby server, or "
                           "default_transaction_read_only set for the role \"%2\" or the database): %3 cannot "
                           "change it")
                .arg(database.filePath(), role, command));
    const QString missing = result.text(0, 2);
    if (!missing.isEmpty())
        throw DataError(QStringLiteral("The role \"%1\" lacks %2 on the table \"%3\" of %4: %5 needs %6 there. The "
                                       "table's owner can grant it: GRANT %2 ON %7 TO %8")
                            .arg(role, missing.split(',').join(QStringLiteral(", ")), FName, database.filePath(),
                                 command, rights.join(QStringLiteral(", ")), quotedIdentifier(FName),
                                 quotedIdentifier(role)));
}

void PgRowStore::writeColumn(int column, const QVector<RowKey>& keys, const QVector<QByteArray>& values) {
    // A page kept in a text field: the generic way converts it.
    if (FColumns.value(column).typeOid != pgtype::Bytea) {
        RowStore::writeColumn(column, keys, values);
        return;
    }
    if (keys.isEmpty()) return;
    const PgResult result = FLink.exec(
        QStringLiteral("UPDATE %1 AS t SET %2 = v.value FROM unnest($1::bigint[], $2::bytea[]) AS v(key, value) "
                       "WHERE t.%3 = v.key")
            .arg(FQualifiedName, FColumns[column].quoted, FColumns[FKeyColumn].quoted),
        {keyArray(keys), binaryArray(pgtype::Bytea, values)});
    if (result.affectedRows() != keys.size())
        fail(QStringLiteral("%1 of %2 rows were found to write \"%3\" into (another user deleted some?)")
                 .arg(result.affectedRows())
                 .arg(keys.size())
                 .arg(FFields[column].name));
}

void PgRowStore::holdOffOtherWriters() {
    try {
        FLink.execScript(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(FQualifiedName));
    } catch (const DataError& e) {
        if (FLink.lastSqlState() != QStringLiteral("57014")) throw;
        fail(QStringLiteral("another session kept changing the table for longer than the statement timeout, so it "
                            "could not be held for this change; nothing was changed, try again later (%1)")
                 .arg(e.text()));
    }
}

}  // namespace qel::data
