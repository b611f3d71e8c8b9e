#pragma once
// The checksum qel import compares on both sides of a copy: every row's values,
// each written in one canonical form for the kind of its source field (so an
// integer read back from another engine's column type counts as the same
// integer), hashed with SHA-256; the row digests are added up, so the order in
// which the two sides are read does not matter.

#include "FieldInfo.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

class RowChecksum {
public:
    // `kinds` are the kinds of the source table's fields, in field order.
    explicit RowChecksum(QVector<FieldKind> kinds) : FKinds(std::move(kinds)) {}

    // Throws DataError when a value cannot be taken as its field's kind.
    void add(const RowValues& values);

    qint64 rows() const { return FRows; }
    // 32 hexadecimal digits.
    QString text() const;

    bool operator==(const RowChecksum& other) const { return FRows == other.FRows && FSum == other.FSum; }

private:
    QVector<FieldKind> FKinds;
    qint64 FRows = 0;
    std::array<uint64_t, 2> FSum{};
    QByteArray FScratch;
};

// A DateTime field's value (a QDateTime, or its text as SQLite keeps it) with
// milliseconds; throws DataError when it is not a date and time.
QDateTime importDateTime(const QVariant& value);
// As import writes it where the destination keeps it as text (SQLite):
// "yyyy-MM-dd HH:mm:ss.zzz". Also what RowChecksum compares.
QString importDateTimeText(const QVariant& value);
