// Adaptive binariser: the tile rule, the output block layout, and the byte-wise pass checked
// against a slow per-pixel reading of the same rule.
#include "core/image/AdaptiveBinarize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// The block that AdaptiveBinarize returns is released with std::free, so this must not become
// delete[]. unique_ptr skips the call for a null pointer.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;

// Depth and height go in unchecked, so a test can ask for an unsupported depth or a negative
// height.
DibHeader SourceHeader(int width, int height, int depth)
{
    DibHeader h{};
    h.headerSize = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitsPerPixel = static_cast<uint16_t>(depth);
    return h;
}

// Takes ownership of the output block. The pixel rows are packed without padding, so a row of
// width 13 at depth 8 is 13 bytes. The status is checked with EXPECT because ASSERT cannot be used
// in a function that returns a value; callers therefore test the block themselves before reading
// it.
Block Binarize(const std::vector<uint8_t>& pixels, int width, int height, int depth = 8)
{
    const DibHeader header = SourceHeader(width, height, depth);
    uint8_t* out = nullptr;
    EXPECT_EQ(AdaptiveBinarize(&header, nullptr, pixels.data(), &out), BinarizeOk);
    return Block(out);
}

// Pixel rows start at byte 48, after 40 header bytes and two 4-byte palette entries. The leftmost
// pixel is the top bit: x = 41, y = 0 reads byte 48 + 5, shifted right by 6.
bool BitAt(const uint8_t* block, int stride, int x, int y)
{
    return (block[48 + y * stride + x / 8] >> (7 - x % 8)) & 1;
}

// The intermeans rule with the sums taken straight from the pixels.
int SlowTileThreshold(const std::vector<uint8_t>& p, int stride, int left, int top, int right, int bottom)
{
    // Images under four pixels wide or high have tiles of size 0; their threshold is 0, so any
    // non-zero pixel comes out as 1.
    if (right <= left || bottom <= top)
        return 0;
    const long long n = (long long)(right - left) * (bottom - top);
    // A pixel equal to t falls in the dark class, in line with the strict > used when pixels are
    // compared with their threshold.
    auto below = [&](int t, long long* count, long long* sum) {
        *count = 0;
        *sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (p[y * stride + x] <= t) {
                    ++*count;
                    *sum += p[y * stride + x];
                }
    };
    long long allCount, allSum;
    below(255, &allCount, &allSum);
    // The + 1 in each divisor keeps an empty class from dividing by zero and pulls the means down
    // slightly: 100 pixels of grey 100 start at 10000 / 101 = 99.
    long long t = allSum / (allCount + 1), previous = 0, next = t;
    // Each round splits at t and takes the midpoint of the two class means, until a value repeats.
    // Because previous starts at 0, an all-black tile stops in the first round with 0. The cap
    // ends the loop even if the estimates keep alternating.
    for (int round = 0; round < 100; ++round) {
        long long c, s;
        below(int(t), &c, &s);
        next = (s / (c + 1) + (allSum - s) / (n - c + 1)) / 2;
        if (next == previous)
            break;
        previous = t = next;
    }
    return int(next);
}

// Per-pixel reading: find the band and block of every pixel and compare it with its threshold.
std::vector<uint8_t> SlowBinarize(const std::vector<uint8_t>& p, int width, int height)
{
    int thr[4][4];
    const int tw = width / 4, th = height / 4;
    // Integer tile sizes leave up to three columns and rows outside the grid: at width 13 the
    // tiles are 3 wide and column 12 influences no threshold.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            thr[i][j] = SlowTileThreshold(p, width, j * tw, i * th, (j + 1) * tw, (i + 1) * th);
    // Three bands per axis lie between the four threshold positions, with edges rounded up to a
    // multiple of 8 so that no output byte straddles two bands. Width 25 gives 0..8, 8..16 and
    // 16..25.
    auto r8 = [](int v) { return (v + 7) / 8 * 8; };
    // Output rows are padded to a multiple of 4 bytes: width 13 needs 2 bytes and takes 4.
    const int stride = ((width + 7) / 8 + 3) / 4 * 4;
    std::vector<uint8_t> rows(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Neighbouring bands share an edge and the last one ends at the image size, so exactly
            // one band matches and -1 never reaches the indexing below. A band may be empty: at
            // width 13 the middle one is 8..8, and pixels 8..12 belong to the third.
            int bi = -1, bj = -1;
            for (int i = 0; i < 3; ++i)
                if (y >= r8(i * height / 3) && y < std::min(r8((i + 1) * height / 3), height))
                    bi = i;
            for (int j = 0; j < 3; ++j)
                if (x >= r8(j * width / 3) && x < std::min(r8((j + 1) * width / 3), width))
                    bj = j;
            const long long xs = r8(bj * width / 3), ys = r8(bi * height / 3);
            const long long wb = std::min(r8((bj + 1) * width / 3), width) - xs;
            const long long hb = std::min(r8((bi + 1) * height / 3), height) - ys;
            // All pixels of an 8 x 8 block share the threshold taken at offset 4 in the block. In
            // a band 16 wide the blocks weigh their left and right corners 12:4 and 4:12. In a
            // clipped last block wb - cx can be negative, as for x = 24 at width 25 (9 - 12 = -3);
            // the weights still sum to wb * hb.
            const long long cx = (x - xs) / 8 * 8 + 4, cy = (y - ys) / 8 * 8 + 4;
            const long long t = (thr[bi][bj] * (wb - cx) * (hb - cy) + thr[bi][bj + 1] * cx * (hb - cy) +
                                 thr[bi + 1][bj] * (wb - cx) * cy + thr[bi + 1][bj + 1] * cx * cy) /
                                (wb * hb);
            if (p[y * width + x] > t)
                rows[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return rows;
}

TEST(AdaptiveBinarizeTest, ByteWisePassMatchesPerPixelRule)
{
    std::mt19937 rng(2024);
    // Sizes below 4 give empty tiles, and sizes around multiples of 8 give clipped or empty bands.
    const int fixedSizes[][2] = {{1, 1}, {7, 3}, {8, 8}, {13, 5}, {24, 24}, {25, 17}, {64, 9}, {3, 70}};
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : fixedSizes)
        sizes.emplace_back(s[0], s[1]);
    for (int k = 0; k < 60; ++k)
        sizes.emplace_back(1 + int(rng() % 150), 1 + int(rng() % 120));
    for (const auto& [width, height] : sizes) {
        // A noisy lit ramp, so tiles and bands get different thresholds; every third frame
        // is plain random bytes over the whole range.
        const bool ramp = rng() % 3 != 0;
        std::vector<uint8_t> pixels(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The base runs from 60 to at most 218 and the noise adds -50..50. Without the
                // clamp 268 would wrap to 12 and turn a bright pixel dark.
                const int base = 60 + 120 * x / std::max(width, 1) + 40 * y / std::max(height, 1);
                pixels[y * width + x] =
                    ramp ? uint8_t(std::clamp(base + int(rng() % 101) - 50, 0, 255)) : uint8_t(rng());
            }
        Block block = Binarize(pixels, width, height);
        ASSERT_TRUE(block);
        const std::vector<uint8_t> expected = SlowBinarize(pixels, width, height);
        // The comparison takes in the padding bits and bytes of each row, which must be 0.
        ASSERT_EQ(std::vector<uint8_t>(block.get() + 48, block.get() + 48 + expected.size()), expected)
            << width << "x" << height;
    }
}

TEST(AdaptiveBinarizeTest, BlockLayout)
{
    // Each tile holds three pixels of 200: 600 / 4 = 150, then 75 twice. Every pixel is above 75
    // and becomes 1.
    std::vector<uint8_t> pixels(13 * 5, 200);
    Block block = Binarize(pixels, 13, 5);
    ASSERT_TRUE(block);
    const DibHeader h = DibReadHeader(block.get());
    EXPECT_EQ(h.headerSize, 40u);
    EXPECT_EQ(h.width, 13);
    EXPECT_EQ(h.height, 5);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitsPerPixel, 1);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.imageSize, 5u * 4u);
    EXPECT_EQ(h.coloursUsed, 2u);
    EXPECT_EQ(h.importantColours, 2u);
    for (int i = 40; i < 48; ++i)
        EXPECT_EQ(block.get()[i], 0) << "palette byte " << i;
    // Width 13: 4 bytes a row, pixels 0..12 set, bits 13..31 left 0 (height 5: one row band).
    for (int y = 0; y < 5; ++y) {
        const uint8_t* row = block.get() + 48 + y * 4;
        EXPECT_EQ(row[0], 0xff);
        EXPECT_EQ(row[1], 0xf8);
        EXPECT_EQ(row[2], 0);
        EXPECT_EQ(row[3], 0);
    }
}

TEST(AdaptiveBinarizeTest, UniformAndBlackFrames)
{
    // Grey 100 in tiles of at least 100 pixels: 99, then 49, then 49 again.
    std::vector<uint8_t> grey(40 * 40, 100);
    const std::vector<int32_t> thresholds = TileThresholdGrid(grey.data(), 40, 40, 4);
    ASSERT_EQ(thresholds.size(), 16u);
    for (int32_t t : thresholds)
        EXPECT_EQ(t, 49);
    Block lit = Binarize(grey, 40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_TRUE(BitAt(lit.get(), 8, x, y));

    std::vector<uint8_t> black(40 * 40, 0);
    for (int32_t t : TileThresholdGrid(black.data(), 40, 40, 4))
        EXPECT_EQ(t, 0);
    // The threshold is 0 and 0 > 0 is false, so a black frame stays 0 throughout, padding
    // included.
    Block dark = Binarize(black, 40, 40);
    for (int i = 0; i < 40 * 8; ++i)
        ASSERT_EQ(dark.get()[48 + i], 0);
}

TEST(AdaptiveBinarizeTest, PixelEqualToThresholdIsDark)
{
    // Width 42: columns 40 and 41 belong to no tile, so they leave every tile of grey 100 at
    // threshold 49; 49 stays 0 and 50 becomes 1.
    std::vector<uint8_t> pixels(42 * 40, 100);
    pixels[40] = 49;
    pixels[41] = 50;
    for (int32_t t : TileThresholdGrid(pixels.data(), 42, 40, 4))
        ASSERT_EQ(t, 49);
    // With 49 at all four corners the weights cancel out, so the interpolated threshold is exactly
    // 49 in the clipped last block too.
    Block block = Binarize(pixels, 42, 40);
    EXPECT_TRUE(BitAt(block.get(), 8, 39, 0));
    EXPECT_FALSE(BitAt(block.get(), 8, 40, 0));
    EXPECT_TRUE(BitAt(block.get(), 8, 41, 0));
}

TEST(AdaptiveBinarizeTest, TwentyFourBitSourceIsAveragedFirst)
{
    std::mt19937 rng(5);
    const int width = 37, height = 29;
    std::vector<uint8_t> rgb(size_t(width) * height * 3), grey(size_t(width) * height);
    for (size_t i = 0; i < grey.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = uint8_t(rng());
        // The channels are added as int, up to 765, so the sum cannot wrap before the truncating
        // division.
        grey[i] = uint8_t((rgb[i * 3] + rgb[i * 3 + 1] + rgb[i * 3 + 2]) / 3);
    }
    DibHeader converted;
    std::vector<uint8_t> rows;
    const DibHeader source = SourceHeader(width, height, 24);
    ASSERT_EQ(GreyFrom24Bit(&source, rgb.data(), &converted, &rows), BinarizeOk);
    EXPECT_EQ(converted.bitsPerPixel, 8);
    EXPECT_EQ(rows, grey);
    Block fromRgb = Binarize(rgb, width, height, 24);
    Block fromGrey = Binarize(grey, width, height, 8);
    EXPECT_EQ(std::memcmp(fromRgb.get(), fromGrey.get(), 48 + 8 * height), 0);
}

TEST(AdaptiveBinarizeTest, UnsupportedDepthAllocatesNothing)
{
    std::vector<uint8_t> pixels(64, 0);
    for (int depth : {1, 4, 16, 32}) {
        const DibHeader header = SourceHeader(8, 8, depth);
        // A non-null marker shows any write to out, even of null. It must not be put in a Block,
        // which would free it.
        uint8_t* out = reinterpret_cast<uint8_t*>(&pixels); // must stay untouched
        EXPECT_EQ(AdaptiveBinarize(&header, nullptr, pixels.data(), &out), BinarizeUnsupportedDepth);
        EXPECT_EQ(out, reinterpret_cast<uint8_t*>(&pixels));
    }
}

TEST(AdaptiveBinarizeTest, NegativeHeightProcessesItsRows)
{
    std::vector<uint8_t> pixels(16 * 4, 180);
    const DibHeader header = SourceHeader(16, -4, 8);
    uint8_t* out = nullptr;
    ASSERT_EQ(AdaptiveBinarize(&header, nullptr, pixels.data(), &out), BinarizeOk);
    Block block(out);
    EXPECT_EQ(DibReadHeader(out).height, 4);
}

TEST(AdaptiveBinarizeTest, LargeFrameSumsDoNotOverflow)
{
    // A row stride of 0 repeats one row: a 4096 x 4096 tile of 255 sums to more than 2^32.
    std::vector<uint8_t> row(4096, 255);
    // The sum is 4278190080, beyond a signed 32-bit integer. The first estimate is 254 because of
    // the + 1 in the divisor, and half of that is 127.
    EXPECT_EQ(TileThreshold(row.data(), 0, IntRect{0, 0, 4096, 4096}), 127);
    for (int x = 0; x < 2048; ++x)
        row[x] = 10;
    // Halves of 10 and 255: first estimate 132, then (9 + 254) / 2 = 131 twice.
    EXPECT_EQ(TileThreshold(row.data(), 0, IntRect{0, 0, 4096, 4096}), 131);

    // Bilinear numerators of a band of 4000 x 4000 pass 2^31.
    EXPECT_EQ(InterpolateBandThreshold(255, 255, 255, 255, 4000, 4000, 2004, 1996), 255);
    // Only the first corner counts here: 200 * 3996 * 3996 / 16000000 = 199.6, truncated to 199.
    EXPECT_EQ(InterpolateBandThreshold(200, 0, 0, 0, 4000, 4000, 4, 4), 199);
    EXPECT_EQ(InterpolateBandThreshold(0, 0, 0, 240, 4000, 4000, 3996, 3996), 239);
}

TEST(AdaptiveBinarizeTest, TileGridIgnoresRemainders)
{
    // Width 10, n 4: tiles of 2 columns; columns 8 and 9 belong to no tile.
    std::vector<uint8_t> pixels(10 * 4, 100);
    for (int y = 0; y < 4; ++y)
        pixels[y * 10 + 8] = pixels[y * 10 + 9] = 0;
    for (int32_t t : TileThresholdGrid(pixels.data(), 10, 4, 4))
        EXPECT_EQ(t, 33); // two pixels of 100: 200 / 3 = 66, then (0 + 200 / 3) / 2 = 33 twice
}

} // namespace
