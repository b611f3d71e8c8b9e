/*
 * Turns the current row of a scan into canonical values, one per field, chosen by the field's
 * kind. read() passes each value through canonical(), which returns it as it is, relabels it, or
 * converts it by way of a QVariant. Converted text is stored in the field's own FScratch slot,
 * because a view owns no bytes. Those views hold until the next read() fills the slot again, so a
 * row must be used up before the next one is read.
 */
#include "import/ImportRow.h"

#include "data/DataError.h"
#include "import/RowChecksum.h"

#include <QVariant>

#include <cmath>

namespace qel {

using namespace qel::data;

namespace {

QVariant asVariant(const ValueView& value) {
    switch (value.type) {
        case ValueView::Type::Integer:
            return qlonglong(value.integer);
        case ValueView::Type::Real:
            return value.real;
        case ValueView::Type::Text:
            return QString::fromUtf8(value.bytes.data(), qsizetype(value.bytes.size()));
        case ValueView::Type::Blob:
            return QByteArray(value.bytes.data(), qsizetype(value.bytes.size()));
        default:
            return QVariant();
    }
}

ValueView integerView(int64_t number) {
    ValueView view;
    view.type = ValueView::Type::Integer;
    view.integer = number;
    return view;
}

}  // namespace

ImportRow::ImportRow(const QVector<FieldInfo>& fields, QString table)
    : FTable(std::move(table)), FValues(fields.size()), FScratch(fields.size()) {
    for (const FieldInfo& field : fields) {
        FKinds << field.kind;
        FNames << field.name;
    }
}

// The scan's columns must stand in the order of the constructor's fields: position i picks the
// kind, the name and the scratch slot alike.
void ImportRow::read(const RowScan& scan) {
    for (int i = 0; i < FKinds.size(); ++i) FValues[i] = canonical(i, scan.value(i));
}

void ImportRow::refuse(int i, const ValueView& value, const char* what) const {
    // The value is cut to 80 characters so that a long text cannot swamp the message.
    throw DataError(QStringLiteral("Table %1, field %2: \"%3\" is not %4")
                        .arg(FTable, FNames[i], asVariant(value).toString().left(80), QLatin1String(what)));
}

ValueView ImportRow::text(int i, QByteArray bytes) {
    FScratch[i] = std::move(bytes);
    ValueView view;
    view.type = ValueView::Type::Text;
    view.bytes = std::string_view(FScratch[i].constData(), size_t(FScratch[i].size()));
    return view;
}

ValueView ImportRow::canonical(int i, const ValueView& value) {
    // NULL has to leave before the switch: further down it would become 0 in a Boolean field and
    // an empty text in a Text field.
    if (value.isNull()) return value;
    const bool isText = value.type == ValueView::Type::Text;
    switch (FKinds[i]) {
        case FieldKind::Integer: {
            if (value.type == ValueView::Type::Integer) return value;
            // 3.0 becomes 3, while 3.5 is refused. The bound stays below 2^63, about 9.22e18,
            // where the cast would overflow; infinity fails it, and NaN fails the comparison with
            // its own truncation.
            if (value.type == ValueView::Type::Real && value.real == std::trunc(value.real) &&
                std::abs(value.real) < 9.2e18)
                return integerView(int64_t(value.real));
            bool ok = false;
            const qlonglong number = isText ? asVariant(value).toLongLong(&ok) : 0;
            if (!ok) refuse(i, value, "an integer");
            return integerView(number);
        }
        case FieldKind::Boolean:
            if (value.type == ValueView::Type::Integer) return integerView(value.integer != 0);
            if (value.type == ValueView::Type::Real) return integerView(value.real != 0);
            // Nothing is refused here: an empty text, "0" and "false" give 0, any other text gives
            // 1.
            return integerView(asVariant(value).toBool());
        case FieldKind::Real: {
            if (value.type == ValueView::Type::Real) return value;
            ValueView view;
            view.type = ValueView::Type::Real;
            bool ok = value.type == ValueView::Type::Integer;
            // An integer beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
            view.real = ok ? double(value.integer) : asVariant(value).toDouble(&ok);
            if (!ok) refuse(i, value, "a number");
            return view;
        }
        case FieldKind::Blob: {
            if (value.type == ValueView::Type::Blob || isText) {
                // Only the label changes; the view still points at the scan's bytes.
                ValueView view = value;
                view.type = ValueView::Type::Blob;
                return view;
            }
            ValueView view = text(i, asVariant(value).toString().toUtf8());
            view.type = ValueView::Type::Blob;
            return view;
        }
        case FieldKind::DateTime: {
            QString when;
            try {
                // A value that is not text leaves `when` empty and is refused below. The DataError
                // of a bad date is dropped so that refuse() can throw one naming the table and
                // field.
                if (isText) when = importDateTimeText(asVariant(value));
            } catch (const DataError&) {
            }
            if (when.isEmpty()) refuse(i, value, "a date and time");
            return text(i, when.toLatin1());
        }
        default:
            // Texts and blobs keep their bytes and their kind of storage (SQLite keeps
            // a blob in a text column); a number becomes its text.
            if (isText || value.type == ValueView::Type::Blob) return value;
            return text(i, asVariant(value).toString().toUtf8());
    }
}

}  // namespace qel
