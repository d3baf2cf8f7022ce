// Run starts of packed 1-bit lines found a word at a time from the bits where a pixel differs
// from the one before it, for the readers that scan rows as runs (the QR finder search and
// the 1D bar-pattern search).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/util/BitWords.h"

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
