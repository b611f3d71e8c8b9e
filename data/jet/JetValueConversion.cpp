/*
 * Translates Jet column types into field kinds and snapshot values into QVariants. The two are
 * independent: fieldKindOf() looks at a column's type, toVariant() at the kind stored with the
 * value itself.
 */
#include "data/jet/JetValueConversion.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cmath>

namespace qel::data {

FieldKind fieldKindOf(JetType type) {
    // There is no default case, so that a compiler can warn about an enumerator left out.
    switch (type) {
        case JetType::Boolean:
            return FieldKind::Boolean;
        case JetType::Byte:
        case JetType::Integer:
        case JetType::LongInteger:
        case JetType::Complex:
            return FieldKind::Integer;
        case JetType::Currency:
        case JetType::Single:
        case JetType::Double:
            return FieldKind::Real;
        case JetType::Text:
        case JetType::Memo:
        case JetType::ReplicationId:
        case JetType::Numeric:
            return FieldKind::Text;
        case JetType::Binary:
        case JetType::Ole:
        case JetType::Unknown:
            return FieldKind::Blob;
        case JetType::DateTime:
            return FieldKind::DateTime;
    }
    return FieldKind::Other;
}

namespace {

// Days since 1899-12-30; the fraction is the time of day, also for dates
// before then (-1.25 is 1899-12-29 06:00).
QVariant dateTimeOf(double days) {
    // Truncation goes towards zero: -1.25 gives -1 and a fraction of 0.25, which is 21600000 ms or
    // 06:00 on 1899-12-29. Rounding down would give -2 and 0.75, the wrong day and time.
    const double whole = std::trunc(days);
    // This must come before the conversions to whole numbers below, which have no defined result
    // for infinities, NaN or huge values.
    if (!std::isfinite(days) || std::fabs(whole) > 3e6) return days;  // not a date Jet writes: show the number
    // Rounded, not cut, because a binary fraction may lie just below the millisecond it stands
    // for.
    const qint64 ms = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).addMSecs(ms);
}

}  // namespace

QVariant toVariant(const JetValue& value) {
    switch (value.kind) {
        case JetValue::Kind::Null:
            return QVariant();
        case JetValue::Kind::Boolean:
            return value.integer != 0;
        case JetValue::Kind::Integer:
            return qlonglong(value.integer);
        case JetValue::Kind::Currency:
            // Currency is held in ten-thousandths: 12345 becomes 1.2345.
            return double(value.integer) / 10000.0;
        case JetValue::Kind::Real:
            return value.real;
        case JetValue::Kind::DateTime:
            return dateTimeOf(value.real);
        case JetValue::Kind::Text:
            return QString::fromUtf8(value.bytes.data(), qsizetype(value.bytes.size()));
        case JetValue::Kind::Bytes:
            return QByteArray(value.bytes.data(), qsizetype(value.bytes.size()));
    }
    return QVariant();
}

}  // namespace qel::data
