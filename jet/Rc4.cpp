#include "jet/Rc4.h"

#include <utility>

namespace qel {

void rc4Apply(const uint8_t* key, size_t keySize, uint8_t* data, size_t size) {
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats as needed; keySize must not be 0.
        j = uint8_t(j + s[i] + key[size_t(i) % keySize]);
        std::swap(s[i], s[j]);
    }
    uint8_t a = 0, b = 0;
    for (size_t n = 0; n < size; ++n) {
        a = uint8_t(a + 1);
        b = uint8_t(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[uint8_t(s[a] + s[b])];
    }
}

}  // namespace qel
