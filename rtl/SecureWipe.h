#pragma once
// The one way secrets (keys, key schedules, passwords) are overwritten: stores
// the compiler may not drop as dead, even right before the memory is freed.

#include <cstddef>
#include <cstdint>
#include <string>

// Overwrites Count bytes at Target with Value.
void WipeBytes(void* Target, uint8_t Value, size_t Count);

// Overwrites the characters of Text with zero bytes, then empties it.
void WipeText(std::string& Text);
