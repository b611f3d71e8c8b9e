/*
 * Converts column values between PostgreSQL's text or binary forms and QVariant. Reading has two
 * paths that give the same QVariant types: pgValue parses text according to the field kind, while
 * pgBinaryValue decodes big-endian bytes according to the type OID, for the types pgHasBinaryValue
 * accepts. Writing goes through pgParam, which sends blobs as raw bytes and other kinds as text.
 * No state is kept between calls, and a malformed bytea text or a fixed-size value of the wrong
 * length throws DataError.
 */
#include "data/postgres/PgValues.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>

#include <cstring>

namespace qel::data {

// pgValue switches on this result, so moving a type to another case also changes how its text is
// parsed. A type listed as Integer needs text that toLongLong can read, since that gives 0 on
// failure rather than an error.
FieldKind pgFieldKind(unsigned typeOid) {
    switch (typeOid) {
        case pgtype::Int2:
        case pgtype::Int4:
        case pgtype::Int8:
        case pgtype::Oid:
            return FieldKind::Integer;
        case pgtype::Float4:
        case pgtype::Float8:
            return FieldKind::Real;
        case pgtype::Bool:
            return FieldKind::Boolean;
        case pgtype::Char:
        case pgtype::Name:
        case pgtype::Text:
        case pgtype::Bpchar:
        case pgtype::Varchar:
            return FieldKind::Text;
        case pgtype::Bytea:
            return FieldKind::Blob;
        case pgtype::Date:
        case pgtype::Timestamp:
            return FieldKind::DateTime;
        default:
            return FieldKind::Other;
    }
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// bytea in the server's default output form, "\x" then two hex digits a byte.
QByteArray byteaValue(const QByteArray& text) {
    if (!text.startsWith("\\x"))
        throw DataError(
            QStringLiteral("The server sent a bytea value in an unexpected form (bytea_output must be hex)"));
    // The prefix takes two characters: "\x4a6f" is 6 long, so (6 - 2) / 2 = 2 bytes.
    const int count = int(text.size() - 2) / 2;
    QByteArray bytes(count, Qt::Uninitialized);
    const char* in = text.constData() + 2;
    for (int i = 0; i < count; ++i) {
        const int high = hexDigit(in[2 * i]);
        const int low = hexDigit(in[2 * i + 1]);
        if (high < 0 || low < 0)
            throw DataError(QStringLiteral("The server sent a bytea value that is not hexadecimal"));
        // The first digit is the high half: '4' and 'a' give 4 << 4 | 10 = 74, which is 0x4a.
        bytes[i] = char(high << 4 | low);
    }
    return bytes;
}

// "2024-05-06 07:08:09.123456" (microseconds are cut to milliseconds), or a date.
QVariant dateTimeValue(const QByteArray& text) {
    const QString value = QString::fromLatin1(text);
    const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
    QTime time(0, 0);
    // Position 10 is the separator, so the clock starts at 11; a plain date keeps midnight. In
    // "0044-03-15 BC" the date part parses, but "BC" is no clock time, and the validity check
    // below then returns the text.
    if (value.size() > 11) {
        QString clock = value.mid(11);
        const int dot = clock.indexOf(QLatin1Char('.'));
        // Keeps the dot and up to three digits: in "07:08:09.123456" the dot is at 8, so the first
        // 12 characters, "07:08:09.123", remain.
        if (dot >= 0) clock = clock.left(dot + 4);
        time = QTime::fromString(clock, dot >= 0 ? QStringLiteral("HH:mm:ss.z") : QStringLiteral("HH:mm:ss"));
    }
    if (!date.isValid() || !time.isValid()) return value;  // infinity, BC dates: shown as the server writes them
    // In UTC every clock time exists, whereas a local zone could shift a time that falls into a
    // daylight saving gap.
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace

QVariant pgValue(unsigned typeOid, const QByteArray& text) {
    if (text.isNull()) return QVariant();
    switch (pgFieldKind(typeOid)) {
        case FieldKind::Integer:
            return text.toLongLong();
        case FieldKind::Real:
            return text.toDouble();
        case FieldKind::Boolean:
            return text == "t";
        case FieldKind::Blob:
            return byteaValue(text);
        case FieldKind::DateTime:
            return dateTimeValue(text);
        default:
            return QString::fromUtf8(text);
    }
}

bool pgHasBinaryValue(unsigned typeOid) {
    // float4 and "char" stay text: their text is what the grid shows.
    switch (typeOid) {
        case pgtype::Int2:
        case pgtype::Int4:
        case pgtype::Int8:
        case pgtype::Oid:
        case pgtype::Float8:
        case pgtype::Bool:
        case pgtype::Bytea:
        case pgtype::Name:
        case pgtype::Text:
        case pgtype::Bpchar:
        case pgtype::Varchar:
            return true;
        default:
            return false;
    }
}

QVariant pgBinaryValue(unsigned typeOid, const char* data, int length) {
    const auto wrongLength = [&] {
        return DataError(QStringLiteral("The server sent a value of type %1 in %2 bytes").arg(typeOid).arg(length));
    };
    switch (typeOid) {
        case pgtype::Int2:
            if (length != 2) throw wrongLength();
            return qlonglong(qFromBigEndian<qint16>(data));
        case pgtype::Int4:
            if (length != 4) throw wrongLength();
            return qlonglong(qFromBigEndian<qint32>(data));
        // Unsigned, unlike Int4: an OID of 4294967295 would otherwise come out as -1.
        case pgtype::Oid:
            if (length != 4) throw wrongLength();
            return qlonglong(qFromBigEndian<quint32>(data));
        case pgtype::Int8:
            if (length != 8) throw wrongLength();
            return qlonglong(qFromBigEndian<qint64>(data));
        case pgtype::Float8: {
            if (length != 8) throw wrongLength();
            // The byte order is turned on an integer of the same size, and the finished bits are
            // then copied into the double.
            const quint64 bits = qFromBigEndian<quint64>(data);
            double number;
            std::memcpy(&number, &bits, sizeof number);
            return number;
        }
        case pgtype::Bool:
            if (length != 1) throw wrongLength();
            return data[0] != 0;
        case pgtype::Bytea:
            // An empty bytea must stay distinct from NULL, so the array is empty but not null.
            return length == 0 ? QByteArray("") : QByteArray(data, length);
        // Texts may have any length, so nothing is checked here. A type that pgHasBinaryValue
        // refuses would also land here and have its bytes misread as UTF-8; ask that function
        // first.
        default:
            return QString::fromUtf8(data, length);
    }
}

QString pgTimestampText(const QDateTime& value) {
    return value.date().toString(Qt::ISODate) + QLatin1Char(' ') +
           value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

PgParam pgParam(const QVariant& value, FieldKind kind) {
    if (value.isNull()) return PgParam{};
    switch (kind) {
        case FieldKind::Blob: {
            QByteArray bytes = value.toByteArray();
            // Keeps an empty value from being passed on as a null array, the counterpart of the
            // empty bytea in pgBinaryValue.
            if (bytes.isNull()) bytes = QByteArray("");
            return PgParam{bytes, true};
        }
        case FieldKind::Boolean:
            return PgParam{value.toBool() ? "t" : "f"};
        case FieldKind::Real:
            // 17 significant digits bring back exactly the same double: 0.1 is sent as
            // 0.10000000000000001.
            return PgParam{QByteArray::number(value.toDouble(), 'g', 17)};
        case FieldKind::DateTime:
            if (value.typeId() == QMetaType::QDateTime) return PgParam{pgTimestampText(value.toDateTime()).toLatin1()};
            if (value.typeId() == QMetaType::QDate) return PgParam{value.toDate().toString(Qt::ISODate).toLatin1()};
            // Values that dateTimeValue left as text, such as "infinity", go back to the server
            // unchanged.
            return PgParam{value.toString().toUtf8()};
        default: {
            QByteArray text = value.toString().toUtf8();
            if (text.isNull()) text = QByteArray("");
            return PgParam{text};
        }
    }
}

}  // namespace qel::data
