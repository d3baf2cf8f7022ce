// Pixel access and stepping shared by the trace-core stages: the raw bit compared with the
// record's ink bit (pixels outside the bitmap are background), the four scan directions,
// and the search-area test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/image/Bitmap.h"
#include "oned/trace/TraceRecords.h"

namespace trace1d {

// Unit steps of the scan directions: 0 rows, 1 columns, 2 rising and 3 falling diagonals.
constexpr int32_t kScanDx[4] = {1, 0, 1, 1};
constexpr int32_t kScanDy[4] = {0, 1, -1, 1};
constexpr int32_t kChainDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kChainDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

inline bool InkAt(const Bitmap* image, const TraceRecord* record, int32_t x, int32_t y)
{
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(image->width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(image->height))
        return false;
    const uint8_t byte = image->rows[static_cast<intptr_t>(y) * image->stride + (x >> 3)];
    return ((byte >> (7 - (x & 7))) & 1) == record->inkBit;
}

// How many of the pixels (x, y), (x, y) + step, ... up to limit of them hold the bit value
// bit, counted until the first that does not or that lies outside the bitmap. Rows are read a
// byte at a time, so a walk over a run costs its bytes rather than its pixels.
inline int32_t CountSameBits(const Bitmap* image, int32_t x, int32_t y, int32_t direction,
                             bool bit, int32_t limit)
{
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(image->width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(image->height))
        return 0;
    const int32_t dx = kScanDx[direction], dy = kScanDy[direction];
    int32_t inside = limit;
    if (dx > 0)
        inside = std::min(inside, image->width - x);
    if (dy > 0)
        inside = std::min(inside, image->height - y);
    else if (dy < 0)
        inside = std::min(inside, y + 1);
    const uint8_t* p = image->rows + static_cast<intptr_t>(y) * image->stride + (x >> 3);
    int32_t counted = 0;
    if (direction == 0) {
        // Bits that differ from the wanted value, shifted so that pixel x is the top bit.
        const uint8_t flip = bit ? 0xFF : 0x00;
        int32_t shift = x & 7;
        while (counted < inside) {
            const uint32_t differing = static_cast<uint8_t>((*p ^ flip) << shift);
            if (differing != 0)
                return std::min(counted + __builtin_clz(differing) - 24, inside);
            counted += 8 - shift;
            shift = 0;
            ++p;
        }
        return inside;
    }
    const intptr_t advance = static_cast<intptr_t>(dy) * image->stride;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    while (counted < inside && ((*p & mask) != 0) == bit) {
        ++counted;
        if (dx != 0) {
            mask = static_cast<uint8_t>(mask >> 1);
            if (mask == 0) {
                mask = 0x80;
                ++p;
            }
        }
        p += advance;
    }
    return counted;
}

// How many of the pixels (x, y), (x, y) + step, ... up to limit of them have InkAt == ink,
// counted until the first that does not.
inline int32_t CountSameInk(const Bitmap* image, const TraceRecord* record, int32_t x, int32_t y,
                            int32_t direction, bool ink, int32_t limit)
{
    int32_t counted = CountSameBits(image, x, y, direction, ink == (record->inkBit != 0), limit);
    // Past the bitmap's edge every pixel is background.
    while (counted < limit &&
           InkAt(image, record, x + counted * kScanDx[direction], y + counted * kScanDy[direction]) == ink)
        ++counted;
    return counted;
}

inline bool InArea(const IntRect& roi, int32_t x, int32_t y)
{
    return x >= roi.left && x <= roi.right && y >= roi.top && y <= roi.bottom;
}

inline bool InBitmap(const Bitmap* image, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < image->width && y < image->height;
}

// max(|dx|, |dy|) between two points.
inline int32_t ChessDistance(const TracePoint& a, const TracePoint& b)
{
    const int32_t dx = std::abs(a.x - b.x);
    const int32_t dy = std::abs(a.y - b.y);
    return dx > dy ? dx : dy;
}

inline void ChainStep(const char* pattern, int32_t* index, TracePoint* p)
{
    const int code = pattern[*index];
    if (code >= 0 && code < 8) {
        p->x += kChainDx[code];
        p->y += kChainDy[code];
    }
    *index = *index + 1 == kChainPatternLength ? 0 : *index + 1;
}

} // namespace trace1d
