// Run starts of packed 1-bit lines found a word at a time from the bits where a pixel differs
// from the one before it, for the readers that scan rows as runs (the QR finder search and
// the 1D bar-pattern search).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/util/BitWords.h"

// The set bits of every byte value as pixel offsets, the top bit being pixel 0: for value v,
// pixels[v] lists the offsets of v's set bits in order, filled up with 0 to eight, and
// counts[v] says how many there are. A scan that finds many run starts in a byte writes them
// all at once from here.
struct ByteSetBits {
    std::array<std::array<uint32_t, 8>, 256> pixels{};
    std::array<uint8_t, 256> counts{};
};

constexpr ByteSetBits MakeByteSetBits()
{
    ByteSetBits table{};
    for (int value = 0; value < 256; ++value) {
        int count = 0;
        for (int pixel = 0; pixel < 8; ++pixel)
            if ((value >> (7 - pixel)) & 1)
                table.pixels[value][count++] = static_cast<uint32_t>(pixel);
        table.counts[value] = static_cast<uint8_t>(count);
    }
    return table;
}

alignas(16) inline constexpr ByteSetBits kByteSetBits = MakeByteSetBits();

// Writes first plus each offset of the set bits of value (0 .. 255), in order, to out[0 ..],
// and past them fillers up to out[7]; returns the number of set bits. first plus 7 must be
// below 2^31.
inline int WriteByteSetBits(int32_t* out, uint32_t value, int32_t first)
{
    typedef uint32_t Lanes __attribute__((vector_size(16)));
    const uint32_t at = static_cast<uint32_t>(first);
    const Lanes base = {at, at, at, at};
    const uint32_t* pixels = kByteSetBits.pixels[value].data();
    Lanes low, high;
    std::memcpy(&low, pixels, sizeof low);
    std::memcpy(&high, pixels + 4, sizeof high);
    low += base;
    high += base;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
    return kByteSetBits.counts[value];
}

// The run starts of one 64-pixel word of a scanned line, pixels origin + 64 w .. + 63 for the
// w-th word, origin being x0 rounded down to a byte: bit 63 - k of changes is set where
// pixel origin + 64 w + k starts a run other than the first, and before is the index of the
// run holding the pixel before the word's first start bit, so that the run holding pixel x of
// the word is before plus the set bits at or above x's bit.
struct LineRunWord {
    uint64_t changes;
    int32_t before;
};

// An allocator whose elements made by resize are left unset rather than zeroed, so that a
// list can be given room for the most starts a scan can find and then cut back to those it
// found, without clearing the room first.
template <typename T>
struct NoFillAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = NoFillAllocator<U>;
    };
    NoFillAllocator() = default;
    template <typename U>
    NoFillAllocator(const NoFillAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Run starts of scanned lines, as AppendLineRunStarts appends them.
using RunStartList = std::vector<int32_t, NoFillAllocator<int32_t>>;

// Appends to starts the first pixel of every run of pixels x0 .. x1 (0 <= x0 <= x1) of a row
// stored most significant bit first; the first entry is x0. Reads only the bytes x0 / 8 ..
// x1 / 8. Returns the stored bit (0 or 1) of pixel x0. With words, appends the line's words
// too, the runs counted from the first start this call appends.
int AppendLineRunStarts(const uint8_t* row, int x0, int x1, RunStartList* starts,
                        std::vector<LineRunWord>* words = nullptr);

// The run holding pixel x of a line whose words AppendLineRunStarts gave (x0 <= x <= x1 of
// that scan; origin is x0 rounded down to a multiple of 8).
inline int LineRunAt(const LineRunWord* words, int origin, int x)
{
    const int offset = x - origin;
    const LineRunWord& word = words[offset >> 6];
    const uint64_t upTo = ~0ull << (63 - (offset & 63));
    return word.before + BitCount(word.changes & upTo);
}
