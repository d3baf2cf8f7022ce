// Pixel access and stepping shared by the trace-core stages: the raw bit compared with the
// record's ink bit (pixels outside the bitmap are background), the four scan directions,
// and the search-area test.
#pragma once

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
