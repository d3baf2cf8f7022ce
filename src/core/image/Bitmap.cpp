// Bitmap accessors: byte-level runs, counts, erasing and cloning.
#include "core/image/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Reads, counts, erases and copies pixels of packed 1-bit rows, mostly a byte at a time through
// the lookup tables. The scanning and counting code first brings stored bits to a common form in
// which ink is 1, so the polarity flag is consulted in few places. Background counts are derived
// from the ink counts, which clamp their range to the bitmap. Setting and clearing single bits
// bypasses the polarity and works on the stored value.
bool InkIsZero(const Bitmap* bitmap) { return (bitmap->flags & kBitmapInkIsZero) != 0; }

// The byte with ink pixels as 1 bits.
uint8_t InkBits(const Bitmap* bitmap, uint8_t stored)
{
    // The complement also turns zero padding bits into apparent ink, so callers must mask or clip
    // at the width.
    return InkIsZero(bitmap) ? static_cast<uint8_t>(~stored) : stored;
}

// No bounds check: callers validate y first. The offset is computed in pointer width, so y *
// stride does not overflow 32 bits on 64-bit builds.
const uint8_t* RowAt(const Bitmap* bitmap, int32_t y)
{
    return bitmap->rows + static_cast<intptr_t>(y) * bitmap->stride;
}

} // namespace

uint8_t* BitmapByteAddress(const Bitmap* bitmap, int32_t x, int32_t y)
{
    if (x < 0 || x >= bitmap->width || y < 0 || y >= bitmap->height)
        return nullptr;
    return bitmap->rows + static_cast<intptr_t>(y) * bitmap->stride + x / 8;
}

int32_t BitmapBitsSize(const Bitmap* bitmap)
{
    if (bitmap->height <= 0 || bitmap->stride <= 0)
        return 0;
    return static_cast<int32_t>(int64_t(bitmap->height) * bitmap->stride);
}

int32_t BitmapInkCountInByte(const Bitmap* bitmap, int32_t byteColumn, int32_t row)
{
    // The byte is loaded before the width test, so byteColumn and row must already lie inside the
    // stored rows.
    uint8_t ink = InkBits(bitmap, RowAt(bitmap, row)[byteColumn]);
    const int32_t validPixels = bitmap->width - byteColumn * 8;
    if (validPixels <= 0)
        return 0;
    // Masks off the padding: with width 13, byte 1 has 5 valid pixels and entry 12 of the table is
    // 0xF8.
    if (validPixels < 8)
        ink &= kBitmapByteMasks[8 + validPixels - 1];
    return kBitmapOneBitCount[ink];
}

int32_t BitmapNextInkRun(const Bitmap* bitmap, int32_t x, int32_t y, int32_t* start, int32_t* end)
{
    if (x < 0 || x >= bitmap->width || y < 0 || y >= bitmap->height)
        return 0;
    const uint8_t* row = RowAt(bitmap, y);
    int32_t byteIndex = x / 8;
    int32_t runStart = -1;
    // Drops the pixels left of x; x = 10 keeps 0x3f of byte 1. If x is already inside a run, the
    // reported start is x itself. Passing the returned end as the next x steps through a row.
    uint8_t ink = InkBits(bitmap, row[byteIndex]) & static_cast<uint8_t>(0xff >> (x % 8));
    for (;;) {
        if (ink) {
            runStart = byteIndex * 8 + kBitmapFirstOneBit[ink];
            break;
        }
        // The search is bounded by the stride and may run into padding, so a start at or beyond
        // the width is rejected afterwards.
        if (++byteIndex >= bitmap->stride)
            return 0;
        ink = InkBits(bitmap, row[byteIndex]);
    }
    if (runStart >= bitmap->width)
        return 0;

    // The first background pixel after the start, in the start's byte and then onwards.
    byteIndex = runStart / 8;
    // Same search on complemented bits. For an ink byte 0x3C in a row 8 wide, the start is 2, the
    // remaining background is 0x03 and the end is 6.
    uint8_t background = static_cast<uint8_t>(~InkBits(bitmap, row[byteIndex])) &
                         static_cast<uint8_t>(0xff >> (runStart % 8));
    // Stands when ink continues to the end of the stride; the min below handles background first
    // found in the padding.
    int32_t runEnd = bitmap->width;
    for (;;) {
        if (background) {
            runEnd = std::min(bitmap->width, byteIndex * 8 + kBitmapFirstOneBit[background]);
            break;
        }
        if (++byteIndex >= bitmap->stride)
            break;
        background = static_cast<uint8_t>(~InkBits(bitmap, row[byteIndex]));
    }
    *start = runStart;
    *end = runEnd;
    return 1;
}

void BitmapEraseRect(Bitmap* bitmap, const IntRect* rect)
{
    // The negative right edge needs its own test: -3 / 8 truncates to 0 and would erase the first
    // byte.
    if (!bitmap->rows || !rect || rect->right < 0 || bitmap->stride <= 0)
        return;
    const uint8_t fill = InkIsZero(bitmap) ? 0xff : 0x00;
    const int32_t firstByte = rect->left < 0 ? 0 : rect->left / 8;
    // The byte holding right is included whole, so left 10 and right 20 erase pixels 8 .. 23,
    // neighbours included.
    const int32_t lastByte = std::min(rect->right / 8, bitmap->stride - 1);
    const int32_t firstRow = std::max(rect->top, 0);
    const int32_t endRow = std::min(rect->bottom, bitmap->height);
    if (firstByte > lastByte || firstRow >= endRow)
        return;
    for (int32_t y = firstRow; y < endRow; ++y)
        std::memset(bitmap->rows + static_cast<intptr_t>(y) * bitmap->stride + firstByte, fill,
                    static_cast<size_t>(lastByte - firstByte + 1));
}

Bitmap* BitmapClone(const Bitmap* bitmap)
{
    if (bitmap->height <= 0 || bitmap->stride <= 0 || !bitmap->rows)
        return nullptr;
    const size_t size = static_cast<size_t>(bitmap->height) * static_cast<size_t>(bitmap->stride);
    // Copies the source's rows pointer too, which is replaced at once so that the two records do
    // not share pixels.
    Bitmap* clone = new (std::nothrow) Bitmap(*bitmap);
    if (!clone)
        return nullptr;
    clone->rows = new (std::nothrow) uint8_t[size];
    // Frees just the new record; the source and its rows are untouched.
    if (!clone->rows) {
        delete clone;
        return nullptr;
    }
    std::memcpy(clone->rows, bitmap->rows, size);
    return clone;
}

// x and y must lie inside the bitmap. Where ink is stored as 0, setting a bit makes the pixel
// background. The returned pointer is the argument.
Bitmap* BitmapSetBit(Bitmap* bitmap, int32_t x, int32_t y)
{
    bitmap->rows[static_cast<intptr_t>(y) * bitmap->stride + x / 8] |=
        static_cast<uint8_t>(0x80 >> (x % 8));
    return bitmap;
}

Bitmap* BitmapClearBit(Bitmap* bitmap, int32_t x, int32_t y)
{
    bitmap->rows[static_cast<intptr_t>(y) * bitmap->stride + x / 8] &=
        static_cast<uint8_t>(~(0x80 >> (x % 8)));
    return bitmap;
}

int32_t BitmapRowInkCount(const Bitmap* bitmap, int32_t x0, int32_t x1, int32_t y)
{
    if (y < 0 || y >= bitmap->height)
        return 0;
    // Clamped first because BitmapRowSetBits indexes the row without checks.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, bitmap->width - 1);
    if (x1 < x0)
        return 0;
    const int32_t bits = BitmapRowSetBits(RowAt(bitmap, y), x0, x1);
    // With inverted polarity the ink is the zero bits: 4 set bits among pixels 3 .. 12 leave 10 -
    // 4 = 6.
    return InkIsZero(bitmap) ? x1 - x0 + 1 - bits : bits;
}

int32_t BitmapColumnInkCount(const Bitmap* bitmap, int32_t x, int32_t y0, int32_t y1)
{
    if (y1 < y0 || x < 0 || x >= bitmap->width)
        return 0;
    // Rows outside the bitmap hold no ink; clamping keeps the reads inside the rows.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, bitmap->height - 1);
    int32_t count = 0;
    const uint8_t* byte = bitmap->rows + static_cast<intptr_t>(y0) * bitmap->stride + x / 8;
    // The column stays at one bit position, so the shift is fixed and the pointer advances by a
    // stride per row; x = 10 gives shift 5.
    const int shift = 7 - x % 8;
    const int inkIsZero = InkIsZero(bitmap) ? 1 : 0;
    for (int32_t y = y0; y <= y1; ++y, byte += bitmap->stride)
        count += ((*byte >> shift) & 1) ^ inkIsZero;
    return count;
}

int32_t BitmapRowBackgroundCount(const Bitmap* bitmap, int32_t x0, int32_t x1, int32_t y)
{
    if (x1 < x0)
        return 0;
    // Taken from the unclamped range, so pixels outside count as background: width 10, pixels 5 ..
    // 14 and 3 ink pixels give 10 - 3 = 7.
    const int64_t span = int64_t(x1) - x0 + 1;
    return static_cast<int32_t>(span - BitmapRowInkCount(bitmap, x0, x1, y));
}

int32_t BitmapColumnBackgroundCount(const Bitmap* bitmap, int32_t x, int32_t y0, int32_t y1)
{
    if (y1 < y0)
        return 0;
    const int64_t span = int64_t(y1) - y0 + 1;
    return static_cast<int32_t>(span - BitmapColumnInkCount(bitmap, x, y0, y1));
}

uint8_t BitmapByteInkThrough(const Bitmap* bitmap, uint8_t value, int32_t k)
{
    // k is reduced modulo 8, so a pixel's x can be passed directly. k = 2 gives mask 0xE0, whose
    // bits are cleared or set according to the polarity; the result is returned, not stored.
    const uint8_t mask = kBitmapByteMasks[8 + (k & 7)];
    return InkIsZero(bitmap) ? static_cast<uint8_t>(value & ~mask) : static_cast<uint8_t>(value | mask);
}

uint8_t BitmapByteBackgroundThrough(const Bitmap* bitmap, uint8_t value, int32_t k)
{
    const uint8_t mask = kBitmapByteMasks[8 + (k & 7)];
    return InkIsZero(bitmap) ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
}
