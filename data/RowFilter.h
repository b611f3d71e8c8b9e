#pragma once
// The one filter form a table accepts: "TaskID=" followed by an optional minus
// and decimal digits within the 32-bit range. The empty text means no filter.
// Anything else is refused with a DataError, so that no filter text ever reaches
// an engine as text: engines get the parsed field name and number.

#include <QString>

#include <cstdint>
#include <optional>

namespace qel::data {

struct FieldEquals {
    QString field;
    int32_t value = 0;
    bool operator==(const FieldEquals& other) const { return field == other.field && value == other.value; }
};

class RowFilter {
public:
    RowFilter() = default;  // no filter: every row
    explicit RowFilter(FieldEquals condition) : FCondition(std::move(condition)) {}

    // Throws DataError naming the text when it is not of the accepted form.
    static RowFilter parse(const QString& text);

    bool isEmpty() const { return !FCondition.has_value(); }
    // Only meaningful when !isEmpty().
    const FieldEquals& condition() const { return *FCondition; }

private:
    std::optional<FieldEquals> FCondition;
};

}  // namespace qel::data
