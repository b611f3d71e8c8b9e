#pragma once
// PostgreSQL values as the data layer holds them: the field kind of a column
// type, a text-format result value as a QVariant, a QVariant as a parameter.

#include "data/FieldInfo.h"
#include "data/postgres/PgLink.h"

#include <QVariant>

namespace qel::data {

namespace pgtype {
// Type OIDs fixed in every PostgreSQL server's catalog.
constexpr unsigned Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, Oid = 26,
                   Float4 = 700, Float8 = 701, Bpchar = 1042, Varchar = 1043, Date = 1082, Timestamp = 1114;
}  // namespace pgtype

// Column types outside these kinds (numeric, time zones, arrays, ...) are Other
// and read as their text.
FieldKind pgFieldKind(unsigned typeOid);

// A value in libpq's text result format; a null array is NULL.
QVariant pgValue(unsigned typeOid, const QByteArray& text);

// Whether values of the type are read in binary form (pgBinaryValue): integers,
// float8, booleans, bytea and texts. Others (dates, float4, numeric, ...) are
// read as their text.
bool pgHasBinaryValue(unsigned typeOid);
// A non-null value of such a type in the server's binary form.
QVariant pgBinaryValue(unsigned typeOid, const char* data, int length);

// A value as a statement parameter for a column of that kind.
PgParam pgParam(const QVariant& value, FieldKind kind);

// Timestamps are written and read with milliseconds, as QDateTime holds them.
QString pgTimestampText(const QDateTime& value);

}  // namespace qel::data
