#include "taskpages/RowKeyId.h"

#include "data/VariantView.h"

#include <cmath>
#include <limits>

namespace qel::taskpages {

using namespace qel::data;

namespace {

constexpr int ShownTextLength = 40;

RowKeyId noKey(const QString& reason) {
    return RowKeyId{std::nullopt, reason};
}

RowKeyId outOfRange(const QString& shown) {
    return noKey(QStringLiteral("its Id %1 is outside the 32-bit range").arg(shown));
}

// Compared before anything is narrowed: 2147483647 passes, 2147483648 does not. The casts to
// int32_t rely on this check coming first.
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
            // Infinity equals its own truncation, so only the finite test refuses it here. 3.0
            // goes on and becomes key 3.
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
    QByteArray text;
    // The result holds a number and its own QString, so nothing in it depends on this local buffer
    // after the return.
    return rowKeyId(variantView(value, text));
}

}  // namespace qel::taskpages
