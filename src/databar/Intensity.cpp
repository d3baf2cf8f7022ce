// Grey-level sources over the 1-bit bitmap and their inverted view.
#include "databar/Intensity.h"

#include <cstddef>
#include <cstdint>

#include "core/util/BitWords.h"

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

namespace {

// The 64 bits of x in the opposite order.
uint64_t ReverseBits(uint64_t x) {
    x = __builtin_bswap64(x);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
    x = ((x >> 2) & 0x3333333333333333ULL) | ((x & 0x3333333333333333ULL) << 2);
    return ((x >> 1) & 0x5555555555555555ULL) | ((x & 0x5555555555555555ULL) << 1);
}

// Run lengths of one line of bits (first pixel in the top bit of its first byte, ink as 1
// bits once xored with flip), 64 pixels at a time: the bits where a pixel differs from the
// one before mark where runs start, so the work follows the number of runs rather than of
// pixels. Layout of runs and the answer as ForwardRuns.
// The walk over the bits notes only where each run ends (run k at ends[k + 1], ends[0]
// being the start of the line, 0), and the lengths are the differences of neighbouring
// ends, taken afterwards in one pass that the compiler makes several at a time (taken in
// the walk, each difference would keep the end before it moving between registers).
// The ends are kept in their own array, ends[k] the pixels of runs[0..k) for k up to the
// run count, for a caller that wants those sums too; `ends` may also be `runs` itself,
// whose ends are then overwritten by the lengths.
// The ink is counted by BitCount rather than by the library call the builds make of
// __builtin_popcountll.
int BitRuns(const uint8_t* line, int length, uint8_t flip, int* runs, int* ends, int64_t* ink) {
    ends[0] = 0;
    int* end = ends + 1;     // where the end of the next run is noted
    uint64_t previous = 0;   // ink bit of the pixel before the word; the line starts light
    int64_t inkCount = 0;
    const uint64_t flipWord = flip != 0 ? ~uint64_t{0} : 0;  // bytes past the line are masked off below
    for (int p = 0; p < length; p += 64) {
        const int pixels = length - p < 64 ? length - p : 64;
        const int bytes = (pixels + 7) / 8;
        uint64_t word = LoadBitWord(line + (p >> 3), bytes) ^ flipWord;
        const uint64_t inside = pixels == 64 ? ~0ULL : ~0ULL << (64 - pixels);
        word &= inside;
        inkCount += BitCount(word);
        uint64_t changes = (word ^ ((word >> 1) | (previous << 63))) & inside;
        previous = word & 1;
        // With the bits reversed the first pixel's change is the lowest set bit, and taking
        // it off (x & (x - 1)) does not wait for the count of zeros as taking off the highest
        // one does: on a noisy line, with a run every two or three pixels, that wait was the
        // line's cost.
        uint64_t fromFirst = ReverseBits(changes);
        while (fromFirst != 0) {
            *end++ = p + __builtin_ctzll(fromFirst);
            fromFirst &= fromFirst - 1;
        }
    }
    const int n = static_cast<int>(end - ends) - 1;  // the changes of colour along the line
    ends[n + 1] = length;
    for (int k = 0; k <= n; ++k)
        runs[k] = ends[k + 1] - ends[k];
    runs[n + 1] = 0;
    *ink = inkCount;
    return n + 1;
}

}  // namespace

void IntenseDefault::BuildColumns() const {
    const uint8_t flip = (bitmap->flags >> 1) & 1 ? 0xFF : 0;
    const intptr_t stride = BitmapStride(bitmap);
    const uint8_t* rows = BitmapRows(bitmap);
    columnStride = (height + 7) / 8;
    columns.assign(static_cast<size_t>(width) * columnStride, 0);
    // The bytes are written through locals: a byte store may alias any object, so written
    // through the members the vector's data and the stride would be read back after each.
    const size_t columnBytes = static_cast<size_t>(columnStride);
    uint8_t* const out = columns.data();
    const uint64_t flipWord = flip != 0 ? ~uint64_t{0} : 0;
    // Blocks of eight rows by eight columns; rows past the bottom read as paper and
    // columns past the right edge are not written.
    for (int y0 = 0; y0 < height; y0 += 8) {
        const int blockRows = height - y0 < 8 ? height - y0 : 8;
        const uint8_t* const blockRow = rows + static_cast<intptr_t>(y0) * stride;
        uint8_t* const blockColumn = out + (y0 >> 3);
        for (int x0 = 0; x0 < width; x0 += 8) {
            const uint8_t* const in = blockRow + (x0 >> 3);
            uint8_t* const column = blockColumn + static_cast<size_t>(x0) * columnBytes;
            const int blockColumns = width - x0 < 8 ? width - x0 : 8;
            if (blockRows == 8 && blockColumns == 8) {
                // A whole block inside the bitmap, the most of every image: the eight rows
                // and the eight columns with no test of the edges, the rows flipped at once.
                uint64_t block = 0;
                for (int r = 0; r < 8; ++r)
                    block = (block << 8) | in[static_cast<intptr_t>(r) * stride];
                block = TransposeBits8x8(block ^ flipWord);
                for (int c = 0; c < 8; ++c)
                    column[static_cast<size_t>(c) * columnBytes] = static_cast<uint8_t>(block >> (56 - 8 * c));
                continue;
            }
            uint64_t block = 0;
            for (int r = 0; r < 8; ++r) {
                const uint8_t byte = r < blockRows ? static_cast<uint8_t>(in[static_cast<intptr_t>(r) * stride] ^ flip) : 0;
                block = (block << 8) | byte;
            }
            block = TransposeBits8x8(block);
            for (int c = 0; c < blockColumns; ++c)
                column[static_cast<size_t>(c) * columnBytes] = static_cast<uint8_t>(block >> (56 - 8 * c));
        }
    }
}

int IntenseDefault::ForwardRuns(int index, bool horizontal, int* runs, int64_t* ink, int* ends) const {
    int* const noted = ends != nullptr ? ends : runs;
    if (!horizontal) {
        if (columnStride == 0) BuildColumns();
        return BitRuns(columns.data() + static_cast<size_t>(index) * columnStride, height, 0, runs, noted, ink);
    }
    const uint8_t flip = (bitmap->flags >> 1) & 1 ? 0xFF : 0;  // bytes read with ink as 1 bits
    return BitRuns(BitmapRows(bitmap) + static_cast<intptr_t>(index) * BitmapStride(bitmap), width, flip, runs,
                   noted, ink);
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
