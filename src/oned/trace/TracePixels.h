// Pixel access and stepping shared by the trace-core stages: the raw bit compared with the
// record's ink bit (pixels outside the bitmap are background), the four scan directions,
// and the search-area test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// The pixels of walks that stay within the search area: the area's bounds and the bitmap's
// rows are held here rather than read through the parameters at every pixel, and when the area
// lies on the bitmap (as a clamped search area does) a pixel that passed the area test is read
// without the bitmap's bounds test, which it then passes too.
class AreaPixels {
public:
    AreaPixels(const Bitmap* image, const TraceRecord* record, const IntRect& roi)
        : image_(image), record_(record), roi_(roi), rows_(image->rows), stride_(image->stride),
          inkBit_(record->inkBit),
          onBitmap_(roi.left >= 0 && roi.top >= 0 && roi.right < image->width && roi.bottom < image->height)
    {
    }
    bool InArea(const TracePoint& p) const { return trace1d::InArea(roi_, p.x, p.y); }
    // InkAt of a pixel inside the area.
    bool InkInArea(const TracePoint& p) const
    {
        if (!onBitmap_)
            return InkAt(image_, record_, p.x, p.y);
        const uint8_t byte = rows_[static_cast<intptr_t>(p.y) * stride_ + (p.x >> 3)];
        return ((byte >> (7 - (p.x & 7))) & 1u) == inkBit_;
    }

private:
    const Bitmap* image_;
    const TraceRecord* record_;
    const IntRect roi_;
    const uint8_t* const rows_;
    const intptr_t stride_;
    const uint32_t inkBit_;
    const bool onBitmap_;
};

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

// A walk of a fixed number of pixels along a chain pattern from the pattern's first entry,
// taken once as offsets from the walk's start: the lines across a symbol all take the same
// steps from their own starts, and a line that lies wholly on the bitmap is then read
// without a bounds test per pixel.
class ChainWalk {
public:
    ChainWalk(const Bitmap* image, const char* pattern, int32_t length)
    {
        TracePoint p;
        int32_t index = 0;
        dx_.reserve(static_cast<size_t>(std::max(length, 0)));
        dy_.reserve(static_cast<size_t>(std::max(length, 0)));
        rowOffsets_.reserve(static_cast<size_t>(std::max(length, 0)));
        for (int32_t k = 0; k < length; ++k) {
            dx_.push_back(p.x);
            dy_.push_back(p.y);
            rowOffsets_.push_back(static_cast<intptr_t>(p.y) * image->stride);
            minX_ = std::min(minX_, p.x);
            maxX_ = std::max(maxX_, p.x);
            minY_ = std::min(minY_, p.y);
            maxY_ = std::max(maxY_, p.y);
            ChainStep(pattern, &index, &p);
        }
    }

    // Counts the ink (InkAt) and background pixels of the walk from start, in order, up to
    // the first pixel at which both counts exceed tolerance (true) or to the walk's end
    // (false); the counts reached are left in ink and background.
    bool CountsExceed(const Bitmap* image, const TraceRecord* record, TracePoint start,
                      int32_t tolerance, int32_t* ink, int32_t* background) const
    {
        const size_t length = dx_.size();
        int32_t inkCount = 0, backgroundCount = 0;
        // Counts the pixels in order, pixel k as ink when inkAt(k), until both counts exceed
        // tolerance (true) or to the walk's end (false).
        auto count = [&](auto inkAt) {
            for (size_t k = 0; k < length; ++k) {
                if (inkAt(k))
                    ++inkCount;
                else
                    ++backgroundCount;
                if (inkCount > tolerance && backgroundCount > tolerance)
                    return true;
            }
            return false;
        };
        bool exceeded;
        if (length > 0 && int64_t{start.x} + minX_ >= 0 && int64_t{start.x} + maxX_ < image->width &&
            int64_t{start.y} + minY_ >= 0 && int64_t{start.y} + maxY_ < image->height) {
            const uint8_t* const origin = image->rows + static_cast<intptr_t>(start.y) * image->stride;
            const uint32_t inkBit = record->inkBit;
            exceeded = count([&](size_t k) {
                const int32_t x = start.x + dx_[k];
                const uint8_t byte = origin[rowOffsets_[k] + (x >> 3)];
                return ((byte >> (7 - (x & 7))) & 1u) == inkBit;
            });
        } else {
            exceeded = count([&](size_t k) { return InkAt(image, record, start.x + dx_[k], start.y + dy_[k]); });
        }
        *ink = inkCount;
        *background = backgroundCount;
        return exceeded;
    }

private:
    std::vector<int32_t> dx_;
    std::vector<int32_t> dy_;
    std::vector<intptr_t> rowOffsets_; // dy times the bitmap's stride
    int32_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

} // namespace trace1d
