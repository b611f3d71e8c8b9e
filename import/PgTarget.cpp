// The PostgreSQL target: everything in one transaction, the rows sent with COPY
// in PostgreSQL's binary format (blobs go as their bytes, nothing is escaped or
// re-encoded) while the source is still being read, the primary key and the
// index made after the rows are in, and the copy checked by the server itself.

#include "import/ImportTarget.h"

#include "import/ImportRow.h"

#include "data/DataError.h"
#include "data/SqlNames.h"
#include "data/postgres/PgLink.h"
#include "data/postgres/PgValues.h"
#include "import/RowChecksum.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace qel {

using namespace qel::data;

namespace {

QString columnType(FieldKind kind) {
    switch (kind) {
        case FieldKind::Integer:
            return QStringLiteral("bigint");
        case FieldKind::Real:
            return QStringLiteral("double precision");
        case FieldKind::Boolean:
            return QStringLiteral("boolean");
        case FieldKind::Blob:
            return QStringLiteral("bytea");
        case FieldKind::DateTime:
            return QStringLiteral("timestamp(3)");
        default:
            return QStringLiteral("text");
    }
}

// 2000-01-01 00:00 UTC, PostgreSQL's timestamp epoch, in milliseconds from the
// Unix epoch (a timestamp goes as microseconds from PostgreSQL's).
constexpr qint64 PgEpochMs = 946684800000;
// Sent in pieces of this size: the server stores one while the next is read.
constexpr int FlushBytes = 1 << 16;

class PgTarget : public ImportTarget {
public:
    PgTarget(const QString& location, const QString& password, const QString& schema)
        : FLink(location, password, 0), FSchema(schema) {}

    ~PgTarget() override {
        // Closing the connection without COMMIT rolls everything back.
        FLink.close();
    }

    QString location() const override {
        return FSchema.isEmpty() ? FLink.location() : QStringLiteral("%1 (schema %2)").arg(FLink.location(), FSchema);
    }

    void prepare(const QStringList& tables, bool replace) override {
        FLink.begin();
        if (!FSchema.isEmpty())
            FLink.execScript(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(quotedIdentifier(FSchema)));
        for (const QString& table : tables) {
            const QString name = qualified(table);
            const PgResult existing =
                FLink.exec(QStringLiteral("SELECT pg_catalog.to_regclass($1) IS NOT NULL"), {PgParam{name.toUtf8()}});
            if (existing.bytes(0, 0) != "t") continue;
            const PgResult rows = FLink.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(name));
            if (rows.bytes(0, 0) == "t" && !replace)
                throw DataError(QStringLiteral("%1 already holds rows in table %2; give --replace to replace it")
                                    .arg(location(), table));
            FLink.execScript(QStringLiteral("DROP TABLE %1").arg(name));
        }
    }

    void createTable(const QString& name, const QVector<FieldInfo>& fields) override {
        FName = name;
        FFields = fields;
        // The key column is NOT NULL from the start: the primary key made
        // after the rows then needs no pass of its own to check that.
        const int key = importKeyColumn(fields);
        QStringList columns;
        FColumnNames.clear();
        for (int i = 0; i < fields.size(); ++i) {
            columns << quotedIdentifier(fields[i].name) + ' ' + columnType(fields[i].kind) +
                           (i == key ? QStringLiteral(" NOT NULL") : QString());
            FColumnNames << quotedIdentifier(fields[i].name);
        }
        FLink.execScript(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(qualified(name), columns.join(QStringLiteral(", "))));
        // FREEZE: the table is new in this transaction, so its rows can be
        // written as already visible to all, and the check that reads them
        // next has no hint bits to set and no pages to write again.
        FLink.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN (FORMAT binary, FREEZE)")
                         .arg(qualified(name), FColumnNames.join(',')));
        FBuffer.clear();
        FBuffer.append("PGCOPY\n\377\r\n\0", 11);
        appendInt32(0);  // flags
        appendInt32(0);  // header extension length
    }

    void appendRow(const ImportRow& row) override {
        for (int i = 0; i < row.size(); ++i)
            if (row.kind(i) != FieldKind::Blob && row.kind(i) != FieldKind::DateTime) requireText(i, row[i]);
        appendInt16(qint16(row.size()));
        for (int i = 0; i < row.size(); ++i) appendValue(row[i], row.kind(i));
        if (FBuffer.size() >= FlushBytes) flush();
    }

    void finishTable() override {
        appendInt16(-1);
        flush();
        FLink.endCopy();
        const QString table = qualified(FName);
        const int key = importKeyColumn(FFields);
        if (key >= 0) {
            // New rows added in the viewer get the next Id.
            const QString id = quotedIdentifier(FFields[key].name);
            FLink.execScript(QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2); "
                                            "ALTER TABLE %1 ALTER COLUMN %2 ADD GENERATED BY DEFAULT AS IDENTITY")
                                 .arg(table, id));
            FLink.exec(QStringLiteral("SELECT setval(pg_catalog.pg_get_serial_sequence($1, $2), "
                                      "(SELECT coalesce(max(%1), 0) + 1 FROM %2), false)")
                           .arg(id, table),
                       {PgParam{table.toUtf8()}, PgParam{FFields[key].name.toUtf8()}});
        }
        const int indexed = importIndexedColumn(FFields);
        if (indexed >= 0)
            FLink.execScript(
                QStringLiteral("CREATE INDEX ON %1 (%2)").arg(table, quotedIdentifier(FFields[indexed].name)));
    }

    RowChecksum checksum() override {
        QVector<FieldKind> kinds;
        for (const FieldInfo& field : FFields) kinds << field.kind;
        const PgResult sums = FLink.exec(pgChecksumQuery(qualified(FName), FColumnNames, kinds));
        return RowChecksum::fromServer(sums.bytes(0, 0).toLongLong(), sums.bytes(0, 1).toULongLong(),
                                       sums.bytes(0, 2).toULongLong());
    }

    void commit() override { FLink.commit(); }

private:
    QString qualified(const QString& table) const {
        return FSchema.isEmpty() ? quotedIdentifier(table) : quotedIdentifier(FSchema) + '.' + quotedIdentifier(table);
    }

    // A text column holds UTF-8 without NUL characters; anything else there
    // would be changed or refused by the server: said here, naming it.
    void requireText(int i, const ValueView& value) const {
        if (value.type != ValueView::Type::Text && value.type != ValueView::Type::Blob) return;
        const QByteArrayView bytes(value.bytes.data(), qsizetype(value.bytes.size()));
        if (value.type == ValueView::Type::Text && bytes.isValidUtf8() && !bytes.contains('\0')) return;
        throw DataError(QStringLiteral("Table %1, field %2: holds %3 (%4 bytes), which a PostgreSQL text column "
                                       "cannot keep as it is; nothing was written")
                            .arg(FName, FFields[i].name,
                                 value.type == ValueView::Type::Blob
                                     ? QStringLiteral("a blob")
                                     : QStringLiteral("a text that is not UTF-8 or has NUL characters"))
                            .arg(bytes.size()));
    }

    void flush() {
        if (!FBuffer.isEmpty()) FLink.putCopyData(FBuffer.constData(), int(FBuffer.size()));
        FBuffer.clear();
    }

    void appendInt16(qint16 value) {
        char bytes[2];
        qToBigEndian(value, bytes);
        FBuffer.append(bytes, 2);
    }
    void appendInt32(qint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        FBuffer.append(bytes, 4);
    }
    void appendInt64(qint64 value) {
        char bytes[8];
        qToBigEndian(value, bytes);
        FBuffer.append(bytes, 8);
    }
    void appendValue(const ValueView& value, FieldKind kind) {
        if (value.isNull()) {
            appendInt32(-1);
            return;
        }
        switch (kind) {
            case FieldKind::Integer:
                appendInt32(8);
                appendInt64(value.integer);
                break;
            case FieldKind::Real: {
                qint64 bits;
                std::memcpy(&bits, &value.real, sizeof bits);
                appendInt32(8);
                appendInt64(bits);
                break;
            }
            case FieldKind::Boolean:
                appendInt32(1);
                FBuffer.append(char(value.integer ? 1 : 0));
                break;
            case FieldKind::DateTime: {
                const QDateTime when =
                    importDateTime(QString::fromLatin1(value.bytes.data(), qsizetype(value.bytes.size())));
                const QDateTime utc(when.date(), when.time(), Qt::UTC);
                appendInt32(8);
                appendInt64((utc.toMSecsSinceEpoch() - PgEpochMs) * 1000);
                break;
            }
            default:  // bytes as they are: blobs, and texts already UTF-8
                appendInt32(qint32(value.bytes.size()));
                FBuffer.append(value.bytes.data(), qsizetype(value.bytes.size()));
                break;
        }
    }

    PgLink FLink;
    QString FSchema;
    QString FName;
    QVector<FieldInfo> FFields;
    QStringList FColumnNames;  // quoted
    QByteArray FBuffer;
};

}  // namespace

std::unique_ptr<ImportTarget> openPgTarget(const QString& location, const QString& password, const QString& schema) {
    return std::make_unique<PgTarget>(location, password, schema);
}

}  // namespace qel
