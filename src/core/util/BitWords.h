// Packed 1-bit rows as 64-bit words, for the readers that find runs or turn a bitmap on its
// side a word at a time: the first pixel of a row is the highest bit of its first byte.
#pragma once

#include <cstdint>
#include <cstring>

// The first `count` bytes (1 to 8) from `bytes` as the high bytes of a word, the first pixel
// in bit 63; the bytes after `count` read as 0 and are not touched.
inline uint64_t LoadBitWord(const uint8_t* bytes, int count)
{
    uint64_t word = 0;
    if (count >= 8) {
        std::memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        return word;
    }
    for (int i = 0; i < count; ++i)
        word |= static_cast<uint64_t>(bytes[i]) << (56 - 8 * i);
    return word;
}

// Stores the high `count` bytes (1 to 8) of word at `bytes`, the inverse of LoadBitWord; the
// bytes after `count` are not touched.
inline void StoreBitWord(uint8_t* bytes, int count, uint64_t word)
{
    if (count >= 8) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        std::memcpy(bytes, &word, sizeof word);
        return;
    }
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
}

// The set bits of a word, by adding up bit fields (the builds target no popcount
// instruction, and the library call costs more than this).
inline int BitCount(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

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
