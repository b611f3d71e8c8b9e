// The long-value walker on any reference and any pages: it returns exactly the
// declared length or throws EJetError, never reads outside a page, never runs
// away on a looping chain.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>
#include <vector>

#include "jet/JetError.h"
#include "jet/LongValue.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace qel;

namespace {

constexpr uint64_t MaxValueBytes = 1 << 16;

// Pages of the given size, each in a buffer of its own so that ASan sees any
// read past a page's end; a short last page is not part of the file.
class PageSource : public LongValueSource {
public:
    PageSource(const std::vector<uint8_t>& bytes, size_t pageSize, size_t rowCountOffset)
        : FPageSize(pageSize), FRowCountOffset(rowCountOffset) {
        for (size_t at = 0; at + pageSize <= bytes.size(); at += pageSize)
            FPages.emplace_back(bytes.begin() + at, bytes.begin() + at + pageSize);
    }

    LongValueRow row(uint32_t pointer) override {
        const uint32_t page = pointer >> 8;
        if (page >= FPages.size()) throw EJetError("page " + std::to_string(page) + " is outside the file");
        ++FReads;
        return longValuePageRow(FPages[page].data(), FPageSize, FRowCountOffset, page, pointer & 0xFF);
    }

    size_t reads() const { return FReads; }

private:
    size_t FPageSize;
    size_t FRowCountOffset;
    std::vector<std::vector<uint8_t>> FPages;
    size_t FReads = 0;
};

}  // namespace

// Input: the page format (small pages keep inputs short), the reference's
// length, the reference, then the pages.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    static const size_t PageSizes[] = {128, 2048, 4096};
    const size_t pageSize = PageSizes[input.ConsumeIntegralInRange(0, 2)];
    const size_t rowCountOffset = input.ConsumeBool() ? 8 : 12;  // Jet 3, Jet 4
    const std::vector<uint8_t> reference = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 64));
    PageSource pages(input.ConsumeRemainingBytes<uint8_t>(), pageSize, rowCountOffset);

    try {
        const std::string value = readLongValue(pages, reference.data(), reference.size(), MaxValueBytes);
        FUZZ_CHECK(reference.size() >= kLongValueReferenceSize);
        const uint32_t declared =
            uint32_t(reference[0] | reference[1] << 8 | reference[2] << 16 | uint32_t(reference[3] & 0x3F) << 24);
        FUZZ_CHECK(value.size() == declared);
    } catch (const EJetError&) {
    }
    // A chain visits each row at most once.
    FUZZ_CHECK(pages.reads() <= 256 * (size / pageSize + 1));
    return 0;
}
