// The "looks like text" rule on any page: true exactly when at most 2 % of the
// bytes are control bytes other than tab, line feed, form feed and carriage
// return, counted here plainly. And a page's evidence about the key
// (pages/KeyEvidence.h): trailing NULs left out, then the same rule; what the
// page is follows from its length and the rule; its weight is within the
// rule's bounds, for the key when the page looks like text, against it when not.

#include <string_view>

#include "pages/KeyEvidence.h"
#include "pages/PageText.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

size_t plainControlCount(const uint8_t* data, size_t size) {
    size_t control = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r') || b == 0x7F) ++control;
    }
    return control;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(qel::looksLikeText(page) == (plainControlCount(data, size) * 100 <= size * 2));

    size_t judged = size;
    while (judged > 0 && data[judged - 1] == 0) --judged;
    const qel::PageEvidence evidence = qel::pageEvidence(page);
    FUZZ_CHECK(evidence.judgedBytes == judged);
    FUZZ_CHECK(evidence.text == (plainControlCount(data, judged) * 100 <= judged * 2));
    if (judged == 0) {
        FUZZ_CHECK(evidence.look == qel::PageLook::Empty && evidence.weight == 0);
        return 0;
    }
    if (judged < qel::ShortPageBytes)
        FUZZ_CHECK(evidence.look == qel::PageLook::Short);
    else
        FUZZ_CHECK(evidence.look == (evidence.text ? qel::PageLook::Text : qel::PageLook::Binary));
    if (evidence.text)
        FUZZ_CHECK(evidence.weight > 0 && evidence.weight <= 20);
    else
        FUZZ_CHECK(evidence.weight >= -2 - 1e-9 && evidence.weight < 0);
    return 0;
}
