#pragma once
// Field: one field of a table's current row, looked up by name
// (Table::fieldByName). It reads the row that is current when it is asked.

#include "data/FieldInfo.h"

#include <QByteArray>

namespace qel::data {

class Table;

class Field {
public:
    Field(Table& table, int column);

    const QString& name() const;
    FieldKind kind() const;
    bool isBlob() const { return kind() == FieldKind::Blob; }

    bool isNull() const;
    // The value as the table holds it (a null QVariant for NULL).
    QVariant value() const;
    // Null gives 0; a value outside the 32-bit range or text that is not a
    // decimal integer throws DataError naming the field.
    int32_t asInteger() const;
    // Null gives the empty text; integers in decimal.
    QString asText() const;
    // Blob size and bytes; null or empty gives 0 bytes. The bytes are shared,
    // not copied.
    qsizetype blobSize() const;
    QByteArray blobBytes() const;

private:
    Table* FTable;
    int FColumn;
};

}  // namespace qel::data
