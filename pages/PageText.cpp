#include "PageText.h"

#include <array>
#include <cstddef>

namespace qel {

namespace {

constexpr std::array<bool, 256> controlBytes()
{
    std::array<bool, 256> control{};
    for (int b = 0; b < 0x20; ++b)
        control[b] = !(b == '\t' || b == '\n' || b == '\f' || b == '\r');
    control[0x7F] = true;
    return control;
}

constexpr std::array<bool, 256> IsControl = controlBytes();

}  // namespace

bool looksLikeText(std::string_view page)
{
    size_t control = 0;
    for (const char c : page)
        control += IsControl[static_cast<unsigned char>(c)];
    // More than 2 %: control * 50 > size.
    return control * 50 <= page.size();
}

}  // namespace qel
