// The filter text: accepted exactly when it is "TaskID=" and a decimal number
// within 32 bits (the empty text being no filter), with the number read right;
// a refusal names the text in a message of bounded length.

#include <QString>

#include <cstdlib>
#include <string>

#include "data/DataError.h"
#include "data/RowFilter.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace qel::data;

namespace {

// The accepted form, written out plainly over the UTF-8 bytes.
bool acceptedForm(const std::string& text, int32_t& value) {
    const std::string prefix = "TaskID=";
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    size_t pos = prefix.size();
    const bool negative = pos < text.size() && text[pos] == '-';
    pos += negative;
    if (pos == text.size()) return false;
    for (size_t i = pos; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    // Leading zeros do not count towards the range.
    const size_t significant = text.find_first_not_of('0', pos);
    if (significant != std::string::npos && text.size() - significant > 10) return false;
    const long long magnitude =
        significant == std::string::npos ? 0 : std::strtoll(text.c_str() + significant, nullptr, 10);
    const long long number = negative ? -magnitude : magnitude;
    if (number < INT32_MIN || number > INT32_MAX) return false;
    value = int32_t(number);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Only texts whose UTF-8 survives the trip are compared with the plain rule.
    const bool exact = text.toUtf8() == QByteArray(bytes.data(), qsizetype(bytes.size()));
    int32_t expected = 0;
    const bool accepted = exact && acceptedForm(bytes, expected);
    try {
        const RowFilter filter = RowFilter::parse(text);
        if (text.isEmpty()) {
            FUZZ_CHECK(filter.isEmpty());
            return 0;
        }
        FUZZ_CHECK(!filter.isEmpty());
        FUZZ_CHECK(filter.condition().field == "TaskID");
        if (exact) {
            FUZZ_CHECK(accepted);
            FUZZ_CHECK(filter.condition().value == expected);
        }
    } catch (const DataError& error) {
        FUZZ_CHECK(!accepted);
        FUZZ_CHECK(error.text().size() < 300);
    }
    return 0;
}
