// Run starts of packed 1-bit lines from the bits where a pixel differs from the one before
// it, 64 pixels at a time.
#include "core/util/LineRunStarts.h"

#include <algorithm>

namespace {

// From this many starts in a word on, the eight byte steps cost less than a step per start.
constexpr int kBytewiseFrom = 16;

}  // namespace

int AppendLineRunStarts(const uint8_t* row, int x0, int x1, RunStartList* starts,
                        std::vector<LineRunWord>* words)
{
    // Room is made at once for the most starts the stretch can hold, one per pixel, left
    // unset, and cut back to the starts found: each start is then written without a size
    // check, and the list is resized twice per call however many starts the line holds.
    const size_t first = starts->size();
    starts->resize(first + static_cast<size_t>(x1 - x0 + 1));
    int32_t* const line = starts->data() + first;
    int32_t* out = line;
    const int firstBit = (row[x0 >> 3] >> (7 - (x0 & 7))) & 1;
    *out++ = x0;
    const int firstByte = x0 >> 3;
    const int lastByte = x1 >> 3;
    uint64_t previousLast = 0;  // the pixel before the word's first, as the word's low bit
    for (int byte = firstByte; byte <= lastByte; byte += 8) {
        const int count = std::min(8, lastByte - byte + 1);
        const uint64_t word = LoadBitWord(row + byte, count);
        // Bit 63 - k set: pixel base + k differs from pixel base + k - 1.
        uint64_t changes = word ^ ((word >> 1) | (previousLast << 63));
        previousLast = word & 1;
        const int base = byte * 8;
        // Only pixels x0 + 1 .. x1 can start a run: the first word holds x0 within its first
        // byte, so its bits up to x0's (1 to 8 of them) are cleared, and only the last word can
        // reach beyond x1. Where x1 is x0 the two masks leave no bit.
        if (byte == firstByte)
            changes &= ~0ull >> (x0 + 1 - base);
        if (x1 - base < 63)
            changes &= ~0ull << (63 - (x1 - base));
        if (words != nullptr)
            words->push_back(LineRunWord{changes, static_cast<int32_t>(out - line - 1)});
        if (changes == 0)
            continue;
        // A lone start (most words of a sparse line) needs neither its count nor the loop.
        if ((changes & (changes - 1)) == 0) {
            *out++ = base + __builtin_clzll(changes);
            continue;
        }
        const int starting = BitCount(changes);
        // A word full of starts goes a byte at a time: each byte writes eight starts, the
        // pixels of its set bits and then fillers, and moves on past its own, so that the next
        // byte's overwrite the fillers. Only a word that lies 64 pixels or more before x1 is
        // taken so: the room made for the line then holds the fillers of its last byte.
        if (starting >= kBytewiseFrom && x1 - base >= 64) {
            for (int shift = 56; shift >= 0; shift -= 8)
                out += WriteByteSetBits(out, static_cast<uint32_t>(changes >> shift) & 0xFF, base + 56 - shift);
            continue;
        }
        // Taken lowest bit (rightmost pixel) first and written from the right end of the
        // word's room, as clearing the lowest bit is one step that does not wait for the bit's
        // position.
        int32_t* const end = out + starting;
        int32_t* at = end;
        while (changes != 0) {
            *--at = base + 63 - __builtin_ctzll(changes);
            changes &= changes - 1;
        }
        out = end;
    }
    starts->resize(first + static_cast<size_t>(out - line));
    return firstBit;
}
