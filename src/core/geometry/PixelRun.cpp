// Pixel run scans of rows, columns and segments, and merging of short runs.
#include "core/geometry/PixelRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/geometry/BresenhamLine.h"
#include "core/util/StatusCodes.h"

namespace {

bool HasPixels(const Bitmap* b)
{
    return b != nullptr && b->rows != nullptr;
}

// Pixels are packed with the leftmost in the high bit: x = 10 reads byte 1 shifted right by 5.
// Nothing is bounds-checked, so callers must have validated x and the row first.
int StoredBit(const uint8_t* row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

} // namespace

PixelRunList::PixelRunList(int initialCapacity)
{
    Reserve(initialCapacity);
}

// Sizes the array to exactly newCapacity, shrinking as well as growing. A change of size discards
// the stored runs instead of copying them; a request for zero, a negative size or the current size
// leaves both the array and count as they are.
int PixelRunList::Reserve(int newCapacity)
{
    if (newCapacity <= 0 || newCapacity == capacity)
        return StatusOk;
    runs.reset(new PixelRun[static_cast<size_t>(newCapacity)]);
    capacity = newCapacity;
    count = 0;
    return StatusOk;
}

int PixelRunList::ScanRow(const Bitmap* b, int x, int y, int length)
{
    // Cleared before any check, so a failed scan leaves an empty list, not the runs of an earlier
    // one.
    count = 0;
    if (!HasPixels(b) || b->bitsPerPixel != 1)
        return ErrorInvalidImage;
    // The span is checked before the array is sized for it, so a wild length never reaches
    // the allocator.
    return ScanRowFast(b, x, y, length);
}

// Does the scan for ScanRow but leaves out the bit depth test, so a direct caller must ensure one
// bit per pixel.
int PixelRunList::ScanRowFast(const Bitmap* b, int x, int y, int length)
{
    count = 0;
    if (!HasPixels(b))
        return ErrorInvalidImage;
    // 64-bit sum: x + length must not wrap past the width test.
    if (y < 0 || x < 0 || length <= 0 || y >= b->height || int64_t{x} + length > b->width)
        return ErrorInternal;
    // One slot per pixel covers the worst case, where the colour changes at every pixel, so the
    // writes to runs below need no check of their own.
    Reserve(length);

    const uint8_t* row = b->rows + static_cast<intptr_t>(y) * b->stride;
    const int end = x + length;
    int bit = StoredBit(row, x);
    int n = 0;
    PixelRun* run = &runs[n++];
    *run = PixelRun{bit ? 2 : 1, 1, x, y, x, y};
    for (int pos = x + 1; pos < end; ++pos) {
        if ((pos & 7) == 0) {
            // At a byte boundary whole bytes, and aligned 32-bit words, that repeat the
            // current run's bit extend it without a look at each pixel. Words are loaded
            // through memcpy, which is safe whatever the alignment and aliasing.
            const uint8_t fill = bit ? 0xFF : 0x00;
            const uint32_t fillWord = bit ? 0xFFFFFFFFu : 0u;
            int skipped = 0;
            for (;;) {
                const uint8_t* p = row + (pos >> 3);
                // The margins keep pos inside the span after a jump, because the pixel at pos is
                // still read below. With end = 100 and pos = 64 the word is taken and pos becomes
                // 96; the byte test, 96 < 91, then fails and the last four pixels go one by one.
                if ((reinterpret_cast<uintptr_t>(p) & 3) == 0 && pos < end - 33) {
                    uint32_t word;
                    std::memcpy(&word, p, sizeof word);
                    if (word == fillWord) {
                        pos += 32;
                        skipped += 32;
                        continue;
                    }
                }
                if (pos < end - 9 && *p == fill) {
                    pos += 8;
                    skipped += 8;
                    continue;
                }
                break;
            }
            if (skipped != 0) {
                run->length += skipped;
                // pos itself has not been examined yet, so the run ends one pixel before it.
                run->endX = pos - 1;
            }
        }
        const int next = StoredBit(row, pos);
        if (next == bit) {
            ++run->length;
            run->endX = pos;
        } else {
            bit = next;
            run = &runs[n++];
            *run = PixelRun{bit ? 2 : 1, 1, pos, y, pos, y};
        }
    }
    count = n;
    return StatusOk;
}

// Same run building as for a row, but stepping one stride per pixel, so there is no whole-byte
// shortcut.
int PixelRunList::ScanColumn(const Bitmap* b, int x, int y, int length)
{
    count = 0;
    if (!HasPixels(b) || b->bitsPerPixel != 1)
        return ErrorInvalidImage;
    if (y < 0 || x < 0 || length < 1 || x >= b->width || int64_t{y} + length > b->height)
        return ErrorInternal;
    Reserve(length);

    const uint8_t* row = b->rows + static_cast<intptr_t>(y) * b->stride;
    int bit = StoredBit(row, x);
    int n = 0;
    PixelRun* run = &runs[n++];
    *run = PixelRun{bit ? 2 : 1, 1, x, y, x, y};
    for (int r = y + 1; r < y + length; ++r) {
        row += b->stride;
        const int next = StoredBit(row, x);
        if (next == bit) {
            ++run->length;
            run->endY = r;
        } else {
            bit = next;
            run = &runs[n++];
            *run = PixelRun{bit ? 2 : 1, 1, x, r, x, r};
        }
    }
    count = n;
    return StatusOk;
}

int PixelRunList::ScanSegment(const Bitmap* b, tagPOINT a, tagPOINT c)
{
    count = 0;
    if (!HasPixels(b))
        return ErrorInvalidImage;
    // A segment has one point per step of its longer axis plus the start: (0, 0) to (5, 2) gives
    // 6. Working in 64 bits keeps extreme coordinates from wrapping before the limit is tested.
    const int64_t n = std::max(std::llabs(int64_t{c.x} - a.x), std::llabs(int64_t{c.y} - a.y)) + 1;
    if (n > kMaxLinePoints)
        return ErrorInvalidArgument;
    BresenhamLine::LinePoints(a, c, &segment_);
    Reserve(static_cast<int>(segment_.size()));

    // Leading points outside the bitmap belong to no run. If the whole segment lies outside, the
    // result is StatusOk with a count of 0.
    size_t i = 0;
    while (i < segment_.size() && !BitmapContains(b, segment_[i]))
        ++i;
    int n2 = 0;
    PixelRun* run = nullptr;
    for (; i < segment_.size(); ++i) {
        const tagPOINT& p = segment_[i];
        const int colour = BitmapInkAt(b, p.x, p.y) ? 1 : 2;
        if (run && run->colour == colour) {
            ++run->length;
            run->endX = p.x;
            run->endY = p.y;
        } else {
            run = &runs[n2++];
            *run = PixelRun{colour, 1, p.x, p.y, p.x, p.y};
        }
    }
    count = n2;
    return StatusOk;
}

int PixelRunList::GetRun(int i, PixelRun* out) const
{
    if (i < 0 || i >= count || !out)
        return 0;
    *out = runs[i];
    return 1;
}

// Absorbs a short run and its successor into the run before it. Neighbours alternate in colour, so
// the outer two match and alternation survives. The first two runs and the last are never tested
// for shortness, so lists of under four runs stay unchanged. Lengths 5, 4, 1, 3, 6 with minLength
// 2 become 5, 8, 6.
int PixelRunList::MergeShortRuns(double minLength)
{
    int i = 2;
    while (i < count - 1) {
        if (static_cast<double>(runs[i].length) < minLength) {
            PixelRun& keep = runs[i - 1];
            keep.length += runs[i].length + runs[i + 1].length;
            keep.endX = runs[i + 1].endX;
            keep.endY = runs[i + 1].endY;
            // Closes the two-slot gap. i stays put, since a different run now sits there and needs
            // its own test against the enlarged predecessor.
            std::copy(runs.get() + i + 2, runs.get() + count, runs.get() + i);
            count -= 2;
        } else {
            ++i;
        }
    }
    return 1;
}
