#pragma once
// One source row as import copies and checks it: each value in one canonical
// form for the kind of its field, whatever the source engine handed out (SQLite
// keeps any value in any column). Both targets write these values and both
// sides of the check hash them, so a row means the same bytes everywhere.
//
//   Integer   an Integer view (a text holding an integer is taken as one)
//   Boolean   an Integer view, 0 or 1
//   Real      a Real view
//   Blob      a Blob view of the bytes (a text's UTF-8, a number's digits)
//   DateTime  a Text view: "yyyy-MM-dd HH:mm:ss.zzz"
//   Text and the other kinds: a Text or Blob view with the value's own bytes
//                (a number: a Text view of its digits)
// NULL stays NULL in every kind.

#include "data/FieldInfo.h"
#include "data/RowScan.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace qel {

class ImportRow {
public:
    // `table` names the table in messages.
    ImportRow(const QVector<qel::data::FieldInfo>& fields, QString table);

    // Takes the scan's current row (its fields in the table's order). Throws
    // DataError naming the table, the field and the value when a value cannot
    // be taken as its field's kind.
    void read(const qel::data::RowScan& scan);

    int size() const { return int(FValues.size()); }
    const qel::data::ValueView& operator[](int i) const { return FValues[i]; }
    qel::data::FieldKind kind(int i) const { return FKinds[i]; }
    const QVector<qel::data::FieldKind>& kinds() const { return FKinds; }

private:
    qel::data::ValueView canonical(int i, const qel::data::ValueView& value);
    qel::data::ValueView text(int i, QByteArray bytes);
    [[noreturn]] void refuse(int i, const qel::data::ValueView& value, const char* what) const;

    QVector<qel::data::FieldKind> FKinds;
    QStringList FNames;
    QString FTable;
    QVector<qel::data::ValueView> FValues;
    QVector<QByteArray> FScratch;  // values made here (dates, converted texts)
};

}  // namespace qel
