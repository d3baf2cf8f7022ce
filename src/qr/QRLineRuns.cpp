// The 8 x 8 bit transposition that turns the columns of a rectangle into rows.
#include "qr/QRLineRuns.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/util/BitWords.h"

void TransposedColumns::Build(const uint8_t* rows, int stride, int left, int top, int right, int bottom)
{
    const int firstByte = left / 8;
    const int lastByte = right / 8;
    const int height = bottom - top + 1;
    shift_ = left % 8;
    bytesPerColumn_ = (height + 7) / 8;
    bits_.assign(static_cast<size_t>(lastByte - firstByte + 1) * 8 * bytesPerColumn_, 0);
    // Held in locals: the byte stores below could alias the members, which would otherwise be
    // read again for every byte.
    const size_t columnBytes = static_cast<size_t>(bytesPerColumn_);
    uint8_t* const bits = bits_.data();
    for (int block = 0; block < bytesPerColumn_; ++block) {
        const int y0 = top + block * 8;
        const int count = std::min(8, bottom - y0 + 1);
        const uint8_t* const blockRows = rows + static_cast<ptrdiff_t>(y0) * stride;
        for (int b = firstByte; b <= lastByte; ++b) {
            uint64_t x = 0;
            if (count == 8) {
                for (int i = 0; i < 8; ++i)
                    x |= static_cast<uint64_t>(blockRows[static_cast<ptrdiff_t>(i) * stride + b]) << (56 - 8 * i);
            } else {
                for (int i = 0; i < count; ++i)
                    x |= static_cast<uint64_t>(blockRows[static_cast<ptrdiff_t>(i) * stride + b]) << (56 - 8 * i);
            }
            if (x == 0)
                continue;
            // A block of 1 bits is its own transpose.
            if (x != ~0ull)
                x = TransposeBits8x8(x);
            uint8_t* out = bits + static_cast<size_t>(b - firstByte) * 8 * columnBytes + block;
            for (int c = 0; c < 8; ++c)
                out[static_cast<size_t>(c) * columnBytes] = static_cast<uint8_t>(x >> (56 - 8 * c));
        }
    }
}
