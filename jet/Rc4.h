#pragma once
// RC4, as Jet uses it to obscure its header page and to encode the pages of an
// "encoded" database. Obscuring, not protection: the keys are public.

#include <cstddef>
#include <cstdint>

namespace qel {

// Enciphers or deciphers (the same operation) `size` bytes in place.
void rc4Apply(const uint8_t* key, size_t keySize, uint8_t* data, size_t size);

}  // namespace qel
