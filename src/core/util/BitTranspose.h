// Bit-matrix helpers shared by readers that turn a bitmap on its side to read its columns a
// word at a time.
#pragma once

#include <cstdint>

// An 8 x 8 block of bits held as eight bytes, row r in byte 7 - r of the word (row 0 in the
// highest byte), each row's leftmost pixel in its byte's highest bit, turned so that byte
// 7 - c holds column c with its top pixel in the highest bit.
inline uint64_t TransposeBits8x8(uint64_t x)
{
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}
