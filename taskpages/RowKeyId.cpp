#include "taskpages/RowKeyId.h"

#include <cmath>
#include <limits>

using namespace qel::data;

namespace {

constexpr int ShownTextLength = 40;

RowKeyId noKey(const QString& reason) {
    return RowKeyId{std::nullopt, reason};
}

RowKeyId outOfRange(const QString& shown) {
    return noKey(QStringLiteral("its Id %1 is outside the 32-bit range").arg(shown));
}

bool inRange(long double value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

RowKeyId rowKeyId(const ValueView& value) {
    switch (value.type) {
        case ValueView::Type::Integer:
            if (!inRange(value.integer)) return outOfRange(QString::number(value.integer));
            return RowKeyId{int32_t(value.integer), {}};
        case ValueView::Type::Real: {
            const QString shown = QString::number(value.real, 'g', 17);
            if (!std::isfinite(value.real) || std::trunc(value.real) != value.real)
                return noKey(QStringLiteral("its Id %1 is not a whole number").arg(shown));
            if (!inRange(value.real)) return outOfRange(shown);
            return RowKeyId{int32_t(value.real), {}};
        }
        case ValueView::Type::Text: {
            QString text = QString::fromUtf8(value.bytes.data(), qsizetype(value.bytes.size()));
            if (text.size() > ShownTextLength) text = text.left(ShownTextLength) + QStringLiteral("...");
            return noKey(QStringLiteral("its Id is text (\"%1\"), not a number").arg(text));
        }
        case ValueView::Type::Blob:
            return noKey(QStringLiteral("its Id is a blob, not a number"));
        case ValueView::Type::Null:
            break;
    }
    return noKey(QStringLiteral("its Id is NULL"));
}

RowKeyId rowKeyId(const QVariant& value) {
    ValueView view;
    QByteArray text;
    if (!value.isNull()) {
        switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
                view.type = ValueView::Type::Integer;
                view.integer = value.toLongLong();
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                // Beyond the signed range is beyond the key's range too.
                view.type = ValueView::Type::Real;
                view.real = value.toDouble();
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                view.type = ValueView::Type::Real;
                view.real = value.toDouble();
                break;
            case QMetaType::QByteArray:
                view.type = ValueView::Type::Blob;
                break;
            default:
                text = value.toString().toUtf8();
                view.type = ValueView::Type::Text;
                view.bytes = std::string_view(text.constData(), size_t(text.size()));
                break;
        }
    }
    return rowKeyId(view);
}
