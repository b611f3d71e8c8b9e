/*
 * Picks the view's type from the variant's own type id. Numbers are copied into the view, while
 * blobs and texts are only pointed at, the first in the variant and the second in the caller's
 * buffer.
 */
#include "data/VariantView.h"

#include <limits>

namespace qel::data {

ValueView variantView(const QVariant& value, QByteArray& text) {
    ValueView view;
    // A buffer reused for the next value ends the previous text view, which pointed into it.
    text.clear();
    if (value.isNull()) return view;
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
            view.type = ValueView::Type::Integer;
            view.integer = value.toLongLong();
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            // 9223372036854775807 still fits and stays an Integer; 9223372036854775808 becomes a
            // Real, where large values may lose their last digits.
            if (number <= qulonglong(std::numeric_limits<int64_t>::max())) {
                view.type = ValueView::Type::Integer;
                view.integer = int64_t(number);
            } else {
                view.type = ValueView::Type::Real;
                view.real = double(number);
            }
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            view.type = ValueView::Type::Real;
            view.real = value.toDouble();
            break;
        case QMetaType::QByteArray: {
            // The cast holds only because the type id says QByteArray; the reference avoids a
            // copy.
            const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
            view.type = ValueView::Type::Blob;
            view.bytes = std::string_view(bytes.constData(), size_t(bytes.size()));
            break;
        }
        default:
            text = value.toString().toUtf8();
            view.type = ValueView::Type::Text;
            view.bytes = std::string_view(text.constData(), size_t(text.size()));
            break;
    }
    return view;
}

}  // namespace qel::data
