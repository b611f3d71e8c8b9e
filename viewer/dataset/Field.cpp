/*
 * Reads one column of whichever row is current in the table at the moment of each call. The
 * conversions start from value(), which asks the Table and so may read the store and throw
 * DataError. A Field holds only a pointer and a column number, so it must not outlive its Table.
 */
#include "viewer/dataset/Field.h"

#include <QCoreApplication>

#include "data/DataError.h"
#include "viewer/dataset/Table.h"

#include <limits>

namespace qel::data {

Field::Field(Table& table, int column) : FTable(&table), FColumn(column) {}

const QString& Field::name() const {
    return FTable->fields()[FColumn].name;
}

FieldKind Field::kind() const {
    return FTable->fields()[FColumn].kind;
}

QVariant Field::value() const {
    return FTable->currentValue(FColumn);
}

bool Field::isNull() const {
    return value().isNull();
}

int32_t Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    bool ok = false;
    // Text is trimmed and must then be a whole decimal number: " 42 " gives 42, "4.2" throws.
    // Reading 64 bits first lets 3000000000 be refused by value instead of wrapping.
    const qlonglong n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok)
        throw DataError(
            QCoreApplication::translate("Field", "Field \"%1\" of table \"%2\" does not hold a whole number")
                .arg(name(), FTable->name()));
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        throw DataError(
            QCoreApplication::translate("Field", "Field \"%1\" of table \"%2\" holds %3, outside the 32-bit range")
                .arg(name(), FTable->name(), QString::number(n)));
    return static_cast<int32_t>(n);
}

QString Field::asText() const {
    const QVariant v = value();
    if (v.isNull()) return QString();
    // One byte becomes one character here, while blobBytes() turns text into UTF-8.
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

qsizetype Field::blobSize() const {
    return blobBytes().size();
}

QByteArray Field::blobBytes() const {
    const QVariant v = value();
    if (v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

}  // namespace qel::data
