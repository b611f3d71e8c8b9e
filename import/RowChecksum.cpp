#include "RowChecksum.h"

#include "DataError.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace {

void appendNumber(QByteArray& out, uint64_t value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

void appendBytes(QByteArray& out, char tag, const QByteArray& bytes)
{
    out += tag;
    appendNumber(out, uint64_t(bytes.size()));
    out += bytes;
}

}  // namespace

QDateTime importDateTime(const QVariant& value)
{
    QDateTime when;
    if (value.typeId() == QMetaType::QDateTime)
        when = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        when = QDateTime(value.toDate(), QTime(0, 0));
    else
        when = QDateTime::fromString(value.toString().replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (!when.isValid())
        throw DataError(QStringLiteral("\"%1\" is not a date and time").arg(value.toString()));
    return when;
}

QString importDateTimeText(const QVariant& value)
{
    const QDateTime when = importDateTime(value);
    return when.date().toString(Qt::ISODate) + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

void RowChecksum::add(const RowValues& values)
{
    FScratch.clear();
    for (int i = 0; i < FKinds.size(); ++i) {
        const QVariant value = values.value(i);
        if (value.isNull()) {
            FScratch += 'n';
            continue;
        }
        switch (FKinds[i]) {
        case FieldKind::Integer: {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            if (!ok)
                throw DataError(QStringLiteral("\"%1\" is not an integer").arg(value.toString()));
            FScratch += 'i';
            appendNumber(FScratch, uint64_t(number));
            break;
        }
        case FieldKind::Boolean:
            FScratch += value.toBool() ? 'T' : 'F';
            break;
        case FieldKind::Real: {
            const double number = value.toDouble();
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            FScratch += 'r';
            appendNumber(FScratch, bits);
            break;
        }
        case FieldKind::Blob: appendBytes(FScratch, 'x', value.toByteArray()); break;
        case FieldKind::DateTime: appendBytes(FScratch, 'd', importDateTimeText(value).toLatin1()); break;
        default: appendBytes(FScratch, 't', value.toString().toUtf8()); break;
        }
    }
    const QByteArray digest = QCryptographicHash::hash(FScratch, QCryptographicHash::Sha256);
    FSum[0] += qFromLittleEndian<uint64_t>(digest.constData());
    FSum[1] += qFromLittleEndian<uint64_t>(digest.constData() + 8);
    ++FRows;
}

QString RowChecksum::text() const
{
    return QStringLiteral("%1%2").arg(FSum[1], 16, 16, QLatin1Char('0')).arg(FSum[0], 16, 16, QLatin1Char('0'));
}
