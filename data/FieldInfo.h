#pragma once
// Values shared by every engine: what a field is, how a row is addressed, what a
// row holds.

#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>

namespace qel::data {

// The kinds of field the viewer tells apart. Blob fields hold bytes (the
// enciphered pages); a grid shows them as a marker, never as text. DateTime
// values are QDateTime (a date and a time of day, no time zone meant).
enum class FieldKind { Integer, Real, Boolean, Text, Blob, DateTime, Other };

struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::Other;
};

// Addresses one row of a table. The engine chooses it: it must increase in table
// order and stay stable while the table is open (SQLite: the rowid; an in-memory
// snapshot: the row's position).
using RowKey = int64_t;

// The values of one row, in field order. A null value is a null QVariant;
// integers are qlonglong, texts QString, blobs QByteArray, reals double,
// booleans bool, dates and times QDateTime.
using RowValues = QVector<QVariant>;

}  // namespace qel::data
