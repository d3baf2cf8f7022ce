// The view of a 1-bit image that every reader scans, and its accessors. A Bitmap does not
// own its rows (except one made by BitmapClone). Pixel (x, y) is bit 0x80 >> (x % 8) of byte
// rows[y * stride + x / 8]; the flags bit of value 2 tells the polarity: set = ink is stored
// as 0 bits, clear = ink is stored as 1 bits. BitmapInkAt hides the polarity.
#pragma once

#include <array>
#include <cstdint>

#include "core/geometry/Geometry.h"
#include "core/image/IntRect.h"

struct Bitmap {
    int32_t flags;
    int32_t width;
    int32_t height;
    int32_t stride;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint8_t* rows;
};

// Flags bit: ink pixels are stored as 0 bits.
constexpr int32_t kBitmapInkIsZero = 2;

namespace bitmap_tables {

constexpr std::array<uint8_t, 32> MakeByteMasks()
{
    std::array<uint8_t, 32> masks{};
    for (int k = 0; k < 8; ++k) {
        const uint8_t after = static_cast<uint8_t>(0x7f >> k);
        const uint8_t through = static_cast<uint8_t>(~after);
        masks[k] = after;
        masks[8 + k] = through;
        masks[16 + k] = through;
        masks[24 + k] = after;
    }
    return masks;
}

constexpr std::array<int32_t, 256> MakeBitCounts(bool ones)
{
    std::array<int32_t, 256> counts{};
    for (int v = 0; v < 256; ++v) {
        int n = 0;
        for (int b = 0; b < 8; ++b)
            n += (v >> b) & 1;
        counts[v] = ones ? n : 8 - n;
    }
    return counts;
}

constexpr std::array<int32_t, 256> MakeFirstBit(int bit)
{
    std::array<int32_t, 256> first{};
    for (int v = 0; v < 256; ++v) {
        first[v] = -1;
        for (int k = 0; k < 8; ++k) {
            if (((v >> (7 - k)) & 1) == bit) {
                first[v] = k;
                break;
            }
        }
    }
    return first;
}

} // namespace bitmap_tables

// Byte masks by bit position k (0 = most significant): [k] and [24 + k] are the bits after
// position k (0x7f >> k); [8 + k] and [16 + k] the bits up to and including k.
inline constexpr std::array<uint8_t, 32> kBitmapByteMasks = bitmap_tables::MakeByteMasks();
inline constexpr std::array<int32_t, 256> kBitmapOneBitCount = bitmap_tables::MakeBitCounts(true);
inline constexpr std::array<int32_t, 256> kBitmapZeroBitCount = bitmap_tables::MakeBitCounts(false);
// Position of the first 0 / 1 bit from the most significant bit, -1 when there is none.
inline constexpr std::array<int32_t, 256> kBitmapFirstZeroBit = bitmap_tables::MakeFirstBit(0);
inline constexpr std::array<int32_t, 256> kBitmapFirstOneBit = bitmap_tables::MakeFirstBit(1);

// The set bits of pixels x0 .. x1 (x0 <= x1) of a packed row (pixel i of a byte is bit 7 - i),
// all inside it: the first and the last byte masked to the stretch, each byte counted by table.
inline int32_t BitmapRowSetBits(const uint8_t* row, int64_t x0, int64_t x1)
{
    const int64_t first = x0 >> 3, last = x1 >> 3;
    const unsigned head = 0xFFu >> (x0 & 7);
    const unsigned tail = (0xFFu << (7 - (x1 & 7))) & 0xFFu;
    if (first == last)
        return kBitmapOneBitCount[row[first] & head & tail];
    int32_t bits = kBitmapOneBitCount[row[first] & head] + kBitmapOneBitCount[row[last] & tail];
    for (int64_t b = first + 1; b < last; ++b)
        bits += kBitmapOneBitCount[row[b]];
    return bits;
}

inline bool BitmapContains(const Bitmap* bitmap, const tagPOINT& p)
{
    return p.x >= 0 && p.x < bitmap->width && p.y >= 0 && p.y < bitmap->height;
}

// 1 for an ink pixel, 0 for background, for a pixel the caller knows to lie inside the
// bitmap: one load, one shift, one XOR.
inline int32_t BitmapInkInside(const Bitmap* bitmap, int32_t x, int32_t y)
{
    const uint8_t byte = bitmap->rows[static_cast<intptr_t>(y) * bitmap->stride + (x >> 3)];
    return ((byte >> (7 - (x & 7))) & 1) ^ ((bitmap->flags >> 1) & 1);
}

// 1 for an ink pixel, 0 for background or outside the bitmap. The innermost operation of
// every reader: one bounds test and the read above.
inline int32_t BitmapInkAt(const Bitmap* bitmap, int32_t x, int32_t y)
{
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(bitmap->width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(bitmap->height))
        return 0;
    return BitmapInkInside(bitmap, x, y);
}

inline int32_t BitmapWidth(const Bitmap* bitmap) { return bitmap->width; }
inline int32_t BitmapHeight(const Bitmap* bitmap) { return bitmap->height; }
inline int32_t BitmapStride(const Bitmap* bitmap) { return bitmap->stride; }
inline uint8_t* BitmapRows(const Bitmap* bitmap) { return bitmap->rows; }

// The byte holding pixel (x, y); null outside the bitmap.
uint8_t* BitmapByteAddress(const Bitmap* bitmap, int32_t x, int32_t y);
// height * stride when both are positive, else 0.
int32_t BitmapBitsSize(const Bitmap* bitmap);
// Ink pixels among the 8 pixels of one byte. The byte is not bounds-checked; pixels at or
// beyond the width (row padding) never count.
int32_t BitmapInkCountInByte(const Bitmap* bitmap, int32_t byteColumn, int32_t row);
// Next run [*start, *end) of ink pixels in row y at or after x; 0 when there is none.
int32_t BitmapNextInkRun(const Bitmap* bitmap, int32_t x, int32_t y, int32_t* start, int32_t* end);
// Paints whole bytes of the rectangle with background: bytes left / 8 .. right / 8 (clipped
// to the row), rows top .. bottom - 1 (clipped to the bitmap). Nothing when right < 0.
void BitmapEraseRect(Bitmap* bitmap, const IntRect* rect);
// A new record with a private copy of the rows (new[]); null when height or stride is not
// positive, there are no rows, or allocation fails. The caller deletes rows with delete[]
// and the record with delete.
Bitmap* BitmapClone(const Bitmap* bitmap);
// Set / clear the stored bit of (x, y), unchecked and regardless of polarity.
Bitmap* BitmapSetBit(Bitmap* bitmap, int32_t x, int32_t y);
Bitmap* BitmapClearBit(Bitmap* bitmap, int32_t x, int32_t y);

// Counts over x0..x1 / y0..y1 inclusive. Ink counts ignore pixels outside the bitmap;
// background counts treat them as background.
int32_t BitmapRowInkCount(const Bitmap* bitmap, int32_t x0, int32_t x1, int32_t y);
int32_t BitmapColumnInkCount(const Bitmap* bitmap, int32_t x, int32_t y0, int32_t y1);
int32_t BitmapRowBackgroundCount(const Bitmap* bitmap, int32_t x0, int32_t x1, int32_t y);
int32_t BitmapColumnBackgroundCount(const Bitmap* bitmap, int32_t x, int32_t y0, int32_t y1);

// The byte with bit positions 0..k made ink / background in the bitmap's polarity.
uint8_t BitmapByteInkThrough(const Bitmap* bitmap, uint8_t value, int32_t k);
uint8_t BitmapByteBackgroundThrough(const Bitmap* bitmap, uint8_t value, int32_t k);
