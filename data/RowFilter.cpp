/*
 * Turns filter text into a field name and a 32-bit number. The parser matches the prefix exactly,
 * reads an optional minus, then accepts digits to the end of the text; the first thing that does
 * not fit throws a DataError quoting the text, cut to 60 characters.
 */
#include "data/RowFilter.h"

#include "data/DataError.h"

#include <limits>

namespace qel::data {

namespace {

const QString FilterField = QStringLiteral("TaskID");

QString quoted(const QString& text) {
    const int shown = 60;
    return '"' + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text) + '"';
}

}  // namespace

RowFilter RowFilter::parse(const QString& text) {
    if (text.isEmpty()) return RowFilter();

    const QString prefix = FilterField + '=';
    const auto refuse = [&](const QString& why) {
        return DataError(QStringLiteral("Filter %1 refused: %2").arg(quoted(text), why));
    };
    if (!text.startsWith(prefix)) throw refuse(QStringLiteral("the only accepted form is TaskID=<whole number>"));

    int pos = prefix.size();
    const bool negative = pos < text.size() && text[pos] == '-';
    if (negative) ++pos;
    if (pos == text.size()) throw refuse(QStringLiteral("no number after \"%1\"").arg(text.left(pos)));

    // Accumulate as a negative number so that the lowest 32-bit value fits.
    int64_t value = 0;
    const int64_t lowest = std::numeric_limits<int32_t>::min();
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c < '0' || c > '9') throw refuse(QStringLiteral("\"%1\" is not a decimal digit").arg(c));
        value = value * 10 - (c.unicode() - '0');
        // Testing after every digit keeps value far from 64-bit overflow, however long the text
        // is.
        if (value < lowest) throw refuse(QStringLiteral("the number is outside the 32-bit range"));
    }
    if (!negative) {
        value = -value;
        // TaskID=2147483648 passes the loop as -2147483648 and is refused here, while
        // TaskID=-2147483648 is accepted.
        if (value > std::numeric_limits<int32_t>::max())
            throw refuse(QStringLiteral("the number is outside the 32-bit range"));
    }
    return RowFilter(FieldEquals{FilterField, static_cast<int32_t>(value)});
}

}  // namespace qel::data
