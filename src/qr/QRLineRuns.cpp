// Run starts of packed 1-bit lines from the bits where a pixel differs from the one before
// it, 64 pixels at a time, and the 8 x 8 bit transposition that turns columns into rows.
#include "qr/QRLineRuns.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/util/BitWords.h"

int AppendLineRunStarts(const uint8_t* row, int x0, int x1, std::vector<int32_t>* starts,
                        std::vector<LineRunWord>* words)
{
    const int firstBit = (row[x0 >> 3] >> (7 - (x0 & 7))) & 1;
    const size_t first = starts->size();
    starts->push_back(x0);
    const int lastByte = x1 >> 3;
    uint64_t previousLast = 0;  // the pixel before the word's first, as the word's low bit
    for (int byte = x0 >> 3; byte <= lastByte; byte += 8) {
        const int count = std::min(8, lastByte - byte + 1);
        const uint64_t word = LoadBitWord(row + byte, count);
        // Bit 63 - k set: pixel base + k differs from pixel base + k - 1.
        uint64_t changes = word ^ ((word >> 1) | (previousLast << 63));
        previousLast = word & 1;
        const int base = byte * 8;
        // Only pixels x0 + 1 .. x1 can start a run.
        const int kLo = std::max(0, x0 + 1 - base);
        const int kHi = std::min(63, x1 - base);
        if (kLo > kHi) {
            if (words != nullptr)
                words->push_back(LineRunWord{0, static_cast<int32_t>(starts->size() - first - 1)});
            continue;
        }
        changes &= (~0ull >> kLo) & (~0ull << (63 - kHi));
        if (words != nullptr)
            words->push_back(LineRunWord{changes, static_cast<int32_t>(starts->size() - first - 1)});
        while (changes != 0) {
            const int k = __builtin_clzll(changes);
            starts->push_back(base + k);
            changes &= ~(1ull << (63 - k));
        }
    }
    return firstBit;
}

void TransposedColumns::Build(const uint8_t* rows, int stride, int left, int top, int right, int bottom)
{
    const int firstByte = left / 8;
    const int lastByte = right / 8;
    const int height = bottom - top + 1;
    shift_ = left % 8;
    bytesPerColumn_ = (height + 7) / 8;
    bits_.assign(static_cast<size_t>(lastByte - firstByte + 1) * 8 * bytesPerColumn_, 0);
    for (int block = 0; block < bytesPerColumn_; ++block) {
        const int y0 = top + block * 8;
        const int count = std::min(8, bottom - y0 + 1);
        for (int b = firstByte; b <= lastByte; ++b) {
            uint64_t x = 0;
            for (int i = 0; i < count; ++i)
                x |= static_cast<uint64_t>(rows[static_cast<ptrdiff_t>(y0 + i) * stride + b]) << (56 - 8 * i);
            if (x == 0)
                continue;
            // A block of 1 bits is its own transpose.
            if (x != ~0ull)
                x = TransposeBits8x8(x);
            uint8_t* out = bits_.data() + static_cast<size_t>(b - firstByte) * 8 * bytesPerColumn_ + block;
            for (int c = 0; c < 8; ++c)
                out[static_cast<size_t>(c) * bytesPerColumn_] = static_cast<uint8_t>(x >> (56 - 8 * c));
        }
    }
}
