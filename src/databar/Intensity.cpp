// Grey-level sources over the 1-bit bitmap and their inverted view.
#include "databar/Intensity.h"

#include <cstdint>

namespace veltro {

long long BarImageable::SumWithThreshold(int x, int y, int length, bool horizontal, int threshold) const {
    long long sum = 0;
    for (int i = 0; i < length; ++i)
        sum += horizontal ? GetIntensityWithThreshold(x + i, y, threshold) : GetIntensityWithThreshold(x, y + i, threshold);
    return sum;
}

void IntenseAbstract::GetColumn(int x, int* values) const {
    for (int i = 0; i < GetHeight(); ++i) values[i] = GetIntensity(x, i);
}

void IntenseAbstract::GetRow(int y, int* values) const {
    for (int i = 0; i < GetWidth(); ++i) values[i] = GetIntensity(i, y);
}

IntenseDefault::IntenseDefault(const Bitmap& source)
    : IntenseAbstract(BitmapWidth(&source), BitmapHeight(&source), &source), bitmap(&source) {}

int IntenseDefault::GetIntensity(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return BitmapInkAt(bitmap, x, y) ? 0 : 255;
}

int IntenseDefault::GetIntensityWithThreshold(int x, int y, int /*threshold*/) const { return GetIntensity(x, y); }

// BitmapInkAt answers 0 (paper) outside the bitmap, as GetIntensity does.
void IntenseDefault::GetColumn(int x, int* values) const {
    if (x < 0 || x >= width) {
        for (int i = 0; i < height; ++i) values[i] = 255;
        return;
    }
    // The column is inside the bitmap: one byte of every row, no bounds test per pixel.
    const uint8_t* byte = BitmapRows(bitmap) + (x >> 3);
    const intptr_t stride = BitmapStride(bitmap);
    const int shift = 7 - (x & 7);
    const int inkBit = (bitmap->flags >> 1) & 1 ? 0 : 1;
    for (int i = 0; i < height; ++i, byte += stride) values[i] = ((*byte >> shift) & 1) == inkBit ? 0 : 255;
}

void IntenseDefault::GetRow(int y, int* values) const {
    if (y < 0 || y >= height) {
        for (int i = 0; i < width; ++i) values[i] = 255;
        return;
    }
    // The row is inside the bitmap: its bits are read without a bounds test per pixel.
    const uint8_t* row = BitmapRows(bitmap) + static_cast<intptr_t>(y) * BitmapStride(bitmap);
    const int inkBit = (bitmap->flags >> 1) & 1 ? 0 : 1;
    for (int i = 0; i < width; ++i) values[i] = ((row[i >> 3] >> (7 - (i & 7))) & 1) == inkBit ? 0 : 255;
}

long long IntenseDefault::SumWithThreshold(int x, int y, int length, bool horizontal, int /*threshold*/) const {
    if (length <= 0) return 0;
    long long ink = 0;
    if (!horizontal) {
        for (int i = 0; i < length; ++i) ink += BitmapInkAt(bitmap, x, y + i);
        return 255 * (length - ink);
    }
    // Along a row the stored bits are counted a byte at a time; pixels outside are paper.
    const int from = x < 0 ? 0 : x;
    const int to = x + length > width ? width : x + length;
    if (y >= 0 && y < height && from < to) {
        const uint8_t* row = BitmapRows(bitmap) + static_cast<intptr_t>(y) * BitmapStride(bitmap);
        int ones = 0;
        for (int p = from; p < to;) {
            if ((p & 7) == 0 && p + 8 <= to) {
                ones += __builtin_popcount(row[p >> 3]);
                p += 8;
            } else {
                ones += (row[p >> 3] >> (7 - (p & 7))) & 1;
                ++p;
            }
        }
        // Flag bit 2 set: ink is stored as 0 bits.
        ink = (bitmap->flags >> 1) & 1 ? (to - from) - ones : ones;
    }
    return 255 * (length - ink);
}

IntenseInverse::IntenseInverse(const BarImageable* wrapped)
    : source(wrapped), width(wrapped->GetWidth()), height(wrapped->GetHeight()) {}

int IntenseInverse::GetIntensity(int x, int y) const {
    return Outside(x, y) ? 255 : 255 - source->GetIntensity(x, y);
}

int IntenseInverse::GetIntensityWithThreshold(int x, int y, int threshold) const {
    return Outside(x, y) ? 255 : 255 - source->GetIntensityWithThreshold(x, y, threshold);
}

void IntenseInverse::GetColumn(int x, int* values) const {
    source->GetColumn(x, values);
    for (int i = 0; i < height; ++i) values[i] = 255 - values[i];
}

void IntenseInverse::GetRow(int y, int* values) const {
    source->GetRow(y, values);
    for (int i = 0; i < width; ++i) values[i] = 255 - values[i];
}

}  // namespace veltro
