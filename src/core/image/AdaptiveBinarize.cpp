// Adaptive binarisation: tile thresholds, band interpolation and the byte-wise output pass.
#include "core/image/AdaptiveBinarize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Turns 8-bit or 24-bit rows into a packed 1-bit DIB whose threshold varies across the picture.
// AdaptiveBinarize averages 24-bit input to grey, computes the whole tile grid, then walks bands,
// blocks and rows, packing eight comparisons into each output byte. TileThresholdGrid must finish
// before the output pass, because a band needs thresholds from the tile row below it. Band starts
// are multiples of eight, so a block column maps to exactly one output byte. Nothing is kept
// between calls; the result is the block handed over through out.
constexpr int32_t kTiles = 4;
// Must stay kTiles - 1: band i takes its corners from grid rows i and i + 1, so the last band
// reads row 3 of 0 .. 3, and columns work the same way.
constexpr int32_t kBands = 3;

// Clears the low three bits after adding 7, so 33 becomes 40 and 40 stays 40.
int32_t RoundUp8(int64_t v) { return static_cast<int32_t>((v + 7) & ~int64_t(7)); }

// Bits of eight consecutive pixels brighter than threshold, first pixel in the high bit.
// Eight bytes are compared at once: x >= y per byte from the high bits and a borrow-free
// subtraction of the low seven bits, then the eight flags are gathered by one multiply.
inline uint8_t PackBrighter8(const uint8_t* p, int32_t threshold)
{
    // Extrapolated thresholds can leave 0 .. 255. These two exits also keep threshold + 1 within
    // one byte; 256 would carry into the neighbouring byte when replicated below.
    if (threshold < 0)
        return 0xff;
    if (threshold >= 255)
        return 0x00;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t kHigh = 0x8080808080808080ull, kLow = 0x7f7f7f7f7f7f7f7full;
    uint64_t x;
    // memcpy reads the eight bytes without requiring p to be aligned for a 64-bit load.
    std::memcpy(&x, p, 8);
    const uint64_t y = uint64_t(threshold + 1) * 0x0101010101010101ull; // p > t  <=>  p >= t + 1
    // Each minuend byte is at least 0x80 and each subtrahend byte at most 0x7f, so no byte borrows
    // from the next. The high bit survives exactly when the low seven bits of x reach those of y:
    // 0x50 against 0x41 gives 0xd0 - 0x41 = 0x8f, bit set.
    const uint64_t lowGreaterOrEqual = (x | kHigh) - (y & kLow);
    // Where the high bits differ, the byte that has it is the larger; where they agree, the
    // low-seven-bit comparison decides.
    const uint64_t greaterOrEqual = ((x & ~y) | (~(x ^ y) & lowGreaterOrEqual)) & kHigh;
    // Byte k's flag (bit 8k + 7) moves to bit 63 - k.
    return static_cast<uint8_t>(((greaterOrEqual >> 7) * 0x8040201008040201ull) >> 56);
#else
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k)
        bits = (bits << 1) | (int32_t(p[k]) > threshold ? 1u : 0u);
    return static_cast<uint8_t>(bits);
#endif
}

// Serves the narrow block at the right edge: it reads just count bytes, so it stays inside the
// row, and leaves the unused low bits 0. With count 3 the candidates are 0x80, 0x40 and 0x20.
inline uint8_t PackBrighterPartial(const uint8_t* p, int32_t count, int32_t threshold)
{
    unsigned bits = 0;
    for (int k = 0; k < count; ++k)
        bits |= (int32_t(p[k]) > threshold ? 0x80u : 0u) >> k;
    return static_cast<uint8_t>(bits);
}

} // namespace

int32_t InterpolateBandThreshold(int32_t topLeft, int32_t topRight, int32_t bottomLeft,
                                 int32_t bottomRight, int32_t bandWidth, int32_t bandHeight,
                                 int32_t x, int32_t y)
{
    // 64 bits: the numerator passes 2^31 on large frames.
    const int64_t w = bandWidth, h = bandHeight, cx = x, cy = y;
    // The weights sum to w * h, which the caller keeps nonzero by skipping empty bands. For a 40 x
    // 40 band with 100 on the left, 200 on the right and centre (4, 4), this is 176000 / 1600 =
    // 110. In a cut-off block the centre can lie past the band's edge; one weight is then negative
    // and the result extrapolates.
    return static_cast<int32_t>((topLeft * (w - cx) * (h - cy) + topRight * cx * (h - cy) +
                                 bottomLeft * (w - cx) * cy + bottomRight * cx * cy) /
                                (w * h));
}

int32_t TileThreshold(const uint8_t* pixels, int32_t rowStride, IntRect tile)
{
    const int64_t tileWidth = int64_t(tile.right) - tile.left;
    const int64_t tileHeight = int64_t(tile.bottom) - tile.top;
    if (tileWidth <= 0 || tileHeight <= 0)
        return 0;
    // Four partial histograms: runs of equal pixels would otherwise chain every increment
    // on the one before. The 32-bit partials are folded into 64-bit totals before any of
    // them could pass 2^32.
    int64_t histogram[256] = {};
    uint32_t partial[4][256] = {};
    int64_t pending = 0;
    auto fold = [&]() {
        for (int k = 0; k < 256; ++k)
            histogram[k] += int64_t(partial[0][k]) + partial[1][k] + partial[2][k] + partial[3][k];
        std::memset(partial, 0, sizeof partial);
        pending = 0;
    };
    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        // Tested before the row is counted, because a single counter may receive all the pending
        // pixels.
        if (pending + tileWidth > INT32_MAX)
            fold();
        pending += tileWidth;
        const uint8_t* row = pixels + static_cast<intptr_t>(y) * rowStride;
        int32_t x = tile.left;
        for (; x + 4 <= tile.right; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
        // The last one to three pixels of the row; which partial takes them does not matter, since
        // fold adds all four.
        for (; x < tile.right; ++x)
            ++partial[0][row[x]];
    }
    fold();
    // Counts and sums in 64 bits: a large frame's tile sum passes 2^31.
    int64_t count[256], sum[256];
    int64_t c = 0, s = 0;
    // Running totals up to and including k, so the means on both sides of a candidate threshold
    // need no further pass over the histogram.
    for (int k = 0; k < 256; ++k) {
        c += histogram[k];
        s += int64_t(k) * histogram[k];
        count[k] = c;
        sum[k] = s;
    }
    const int64_t n = tileWidth * tileHeight;
    // Starts from the overall mean. The + 1 in the divisors here and below avoids a division by
    // zero when one side is empty, and pulls the means slightly down.
    int64_t t = sum[255] / (count[255] + 1);
    int64_t previous = 0, next = t;
    for (int round = 0; round < 100; ++round) {
        // Halfway between the mean of pixels <= t and the mean of those above. With 100 pixels of
        // 50 and 100 of 200, t starts at 124, the means are 49 and 198, and the result settles at
        // 123. A flat tile of 100 pixels of 200 gives (0 + 198) / 2 = 99, so its pixels count as
        // brighter.
        next = (sum[t] / (count[t] + 1) + (sum[255] - sum[t]) / (n - count[t] + 1)) / 2;
        if (next == previous)
            break;
        previous = next;
        t = next;
    }
    return static_cast<int32_t>(next);
}

std::vector<int32_t> TileThresholdGrid(const uint8_t* pixels, int32_t width, int32_t height, int32_t n)
{
    std::vector<int32_t> thresholds(static_cast<size_t>(n > 0 ? n * n : 0), 0);
    if (n <= 0)
        return thresholds;
    // A side shorter than n makes the tiles empty, and their thresholds are then 0.
    const int32_t tileWidth = width / n, tileHeight = height / n;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            thresholds[size_t(i) * n + j] =
                TileThreshold(pixels, width,
                              IntRect{j * tileWidth, i * tileHeight, (j + 1) * tileWidth, (i + 1) * tileHeight});
    return thresholds;
}

int32_t GreyFrom24Bit(const DibHeader* header, const uint8_t* rows, DibHeader* greyHeader,
                      std::vector<uint8_t>* greyRows)
{
    const int64_t width = std::max(header->width, 0);
    // Widened before abs, since the magnitude of INT32_MIN does not fit in 32 bits.
    const int64_t height = std::abs(int64_t(header->height));
    *greyHeader = DibHeader{};
    greyHeader->headerSize = kDibHeaderSize;
    greyHeader->width = header->width;
    greyHeader->height = header->height;
    greyHeader->planes = 1;
    greyHeader->bitsPerPixel = 8;
    try {
        greyRows->assign(static_cast<size_t>(width * height), 0);
    } catch (const std::bad_alloc&) {
        return BinarizeOutOfMemory;
    }
    const uint8_t* source = rows;
    uint8_t* grey = greyRows->data();
    // Source pixels follow one another without row padding, so one running index covers the whole
    // picture.
    for (int64_t i = 0; i < width * height; ++i, source += 3)
        grey[i] = static_cast<uint8_t>((source[0] + source[1] + source[2]) / 3);
    return BinarizeOk;
}

int32_t AdaptiveBinarize(const DibHeader* header, const RGBQUAD*, const uint8_t* rows, uint8_t** out)
{
    DibHeader greyHeader = *header;
    std::vector<uint8_t> greyRows;
    const uint8_t* grey = rows;
    if (header->bitsPerPixel == 24) {
        const int32_t status = GreyFrom24Bit(header, rows, &greyHeader, &greyRows);
        if (status != BinarizeOk)
            return status;
        // Points into greyRows, which must therefore outlive the output pass.
        grey = greyRows.data();
    }
    if (greyHeader.bitsPerPixel != 8)
        return BinarizeUnsupportedDepth;

    const int32_t width = std::max(greyHeader.width, 0);
    const int32_t height = static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t(greyHeader.height)), INT32_MAX));
    const int32_t outStride = DibRowBytes(1, width);
    const size_t rowsOffset = kDibHeaderSize + 2 * sizeof(RGBQUAD);
    const size_t blockSize = rowsOffset + size_t(height) * size_t(outStride);
    // Zeroed memory supplies the two palette entries and the padding bytes at the row ends, which
    // the loops below do not write.
    uint8_t* block = static_cast<uint8_t*>(std::calloc(blockSize, 1));
    if (!block)
        return BinarizeOutOfMemory;
    DibHeader result{};
    result.headerSize = kDibHeaderSize;
    result.width = width;
    result.height = height;
    result.planes = 1;
    result.bitsPerPixel = 1;
    result.imageSize = static_cast<uint32_t>(size_t(height) * size_t(outStride));
    result.coloursUsed = 2;
    result.importantColours = 2;
    DibWriteHeader(block, result);
    uint8_t* outRows = block + rowsOffset;

    const std::vector<int32_t> thr = TileThresholdGrid(grey, width, height, kTiles);

    for (int32_t i = 0; i < kBands; ++i) {
        // A band's start uses the same formula as its predecessor's end, so bands neither overlap
        // nor leave gaps: height 100 gives 0 .. 40, 40 .. 72 and 72 .. 100. Small sizes leave some
        // bands empty, and those are skipped.
        const int32_t ys = RoundUp8(int64_t(i) * height / kBands);
        const int32_t ye = std::min(RoundUp8(int64_t(i + 1) * height / kBands), height);
        if (ye <= ys)
            continue;
        for (int32_t j = 0; j < kBands; ++j) {
            const int32_t xs = RoundUp8(int64_t(j) * width / kBands);
            const int32_t xe = std::min(RoundUp8(int64_t(j + 1) * width / kBands), width);
            if (xe <= xs)
                continue;
            const int32_t bandWidth = xe - xs, bandHeight = ye - ys;
            const int32_t m = thr[size_t(i) * kTiles + j], o = thr[size_t(i) * kTiles + j + 1];
            const int32_t t = thr[size_t(i + 1) * kTiles + j], u = thr[size_t(i + 1) * kTiles + j + 1];
            for (int32_t y0 = 0; y0 < bandHeight; y0 += 8) {
                const int32_t blockRows = std::min(8, bandHeight - y0);
                for (int32_t x0 = 0; x0 < bandWidth; x0 += 8) {
                    const int32_t threshold =
                        InterpolateBandThreshold(m, o, t, u, bandWidth, bandHeight, x0 + 4, y0 + 4);
                    // Narrower than 8 just at the right edge of the picture, because the other
                    // band edges are multiples of eight.
                    const int32_t blockColumns = std::min(8, bandWidth - x0);
                    const int32_t x = static_cast<int32_t>(xs + x0);
                    for (int32_t r = 0; r < blockRows; ++r) {
                        const int32_t y = static_cast<int32_t>(ys + y0) + r;
                        const uint8_t* p = grey + static_cast<intptr_t>(y) * width + x;
                        // x is a multiple of eight, so the byte belongs to this block alone and
                        // can be assigned without merging.
                        outRows[static_cast<intptr_t>(y) * outStride + x / 8] =
                            blockColumns == 8 ? PackBrighter8(p, threshold)
                                              : PackBrighterPartial(p, blockColumns, threshold);
                    }
                }
            }
        }
    }
    *out = block;
    return BinarizeOk;
}
