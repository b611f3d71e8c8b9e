#include "SecureWipe.h"

#include <cstring>

void WipeBytes(void* Target, uint8_t Value, size_t Count) {
    std::memset(Target, Value, Count);
    // Tell the compiler the bytes are read afterwards, so the store stays even
    // when the object dies right after (a wipe in a destructor).
    __asm__ __volatile__("" : : "r"(Target) : "memory");
}

void WipeText(std::string& Text) {
    WipeBytes(Text.data(), 0, Text.size());
    Text.clear();
}
