#pragma once
// The checksum qel import compares on both sides of a copy. Each row's values
// (ImportRow's canonical forms) are written as bytes, big-endian:
//
//   NULL 'n' | Integer 'i' int64 | Boolean 'T' or 'F' | Real 'r' IEEE-754 bits
//   Blob 'x' length64 bytes | DateTime 'd' length64 text
//   other: 't' length64 bytes for a text, 'x' length64 bytes for a blob
//
// hashed with SHA-256, and the first two 64-bit words of the row digests are
// added up modulo 2^64, so the order in which the two sides are read does not
// matter. The client computes it over the rows it reads (RowChecksum); a
// PostgreSQL server computes the same over a table import made, in one query
// (pgChecksumQuery), so the copy is checked without sending it back.

#include "data/FieldInfo.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace qel {

class ImportRow;

class RowChecksum {
public:
    RowChecksum();
    ~RowChecksum();
    RowChecksum(RowChecksum&&) noexcept;
    RowChecksum& operator=(RowChecksum&&) noexcept;

    void add(const ImportRow& row);

    // What pgChecksumQuery's one row says: the count and the two sums.
    static RowChecksum fromServer(qint64 rows, uint64_t first, uint64_t second);

    qint64 rows() const { return FRows; }
    // 32 hexadecimal digits.
    QString text() const;

    bool operator==(const RowChecksum& other) const { return FRows == other.FRows && FSum == other.FSum; }

private:
    struct Hasher;
    std::unique_ptr<Hasher> FHasher;
    qint64 FRows = 0;
    std::array<uint64_t, 2> FSum{};
};

// One row: count(*) and the two sums as decimal text in [0, 2^64), for a
// PostgreSQL table whose columns have the types import makes for these fields
// (bigint, double precision, boolean, bytea, timestamp(3), else text).
QString pgChecksumQuery(const QString& qualifiedTable, const QStringList& quotedColumns,
                        const QVector<qel::data::FieldKind>& kinds);

// A DateTime field's value (a QDateTime, or its text as SQLite keeps it) with
// milliseconds; throws DataError when it is not a date and time.
QDateTime importDateTime(const QVariant& value);
// As import writes it where the destination keeps it as text (SQLite):
// "yyyy-MM-dd HH:mm:ss.zzz". Also what RowChecksum compares.
QString importDateTimeText(const QVariant& value);

}  // namespace qel
