// Bitmap accessors: the ink test, byte-wise runs and counts checked against per-pixel loops,
// erasing, cloning and the byte helpers.
#include "core/image/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A bitmap over its own storage; padding bits stay 0 as in every bitmap the engine builds.
struct TestBitmap {
    // Storage starts as zeros, which is all background for flags 0 but all ink for flags 2. The
    // bitmap points into the vector's buffer: moving the struct keeps that pointer valid, while a
    // copy would still point at the source's bytes.
    TestBitmap(int width, int height, int stride, int flags) : bytes(size_t(stride) * height + 1, 0)
    {
        bitmap = Bitmap{flags, width, height, stride, 1, 1, bytes.data()};
        bytes.back() = 0xA5; // guard byte after the last row
    }
    void SetInk(int x, int y, bool ink)
    {
        // BitmapSetBit and BitmapClearBit write raw bits, so the polarity is applied here: with
        // flag 2 ink is stored as 0.
        const bool bit = ((bitmap.flags & 2) != 0) ? !ink : ink;
        if (bit)
            BitmapSetBit(&bitmap, x, y);
        else
            BitmapClearBit(&bitmap, x, y);
    }
    std::vector<uint8_t> bytes;
    Bitmap bitmap;
};

TestBitmap RandomBitmap(std::mt19937& rng, int width, int height, int flags, int inkPercent)
{
    // Up to two spare bytes per row make a function that derives the stride from the width fail.
    // Only real pixels are written below, so under flags 2 the zero padding has the bit value of
    // ink.
    const int stride = (width + 7) / 8 + int(rng() % 3);
    TestBitmap t(width, height, stride, flags);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t.SetInk(x, y, int(rng() % 100) < inkPercent);
    return t;
}

TEST(BitmapTest, InkAtHidesPolarityAndBounds)
{
    for (int flags : {0, 2}) {
        TestBitmap t(10, 3, 4, flags);
        // Twelve bytes are the three rows of stride 4; the guard byte after them is left alone.
        if (flags)
            std::memset(t.bytes.data(), 0xff, 12); // all background
        t.SetInk(9, 2, true);
        EXPECT_EQ(BitmapInkAt(&t.bitmap, 9, 2), 1) << flags;
        EXPECT_EQ(BitmapInkAt(&t.bitmap, 8, 2), 0) << flags;
        // Pixel 10 still lies inside the row's storage, so the answer has to come from the width
        // and not from the stride.
        EXPECT_EQ(BitmapInkAt(&t.bitmap, 10, 2), 0) << flags; // x == width
        EXPECT_EQ(BitmapInkAt(&t.bitmap, 9, -1), 0) << flags;
        EXPECT_EQ(BitmapInkAt(&t.bitmap, -1, 0), 0) << flags;
        EXPECT_EQ(BitmapInkAt(&t.bitmap, 0, 3), 0) << flags;
    }
    TestBitmap zero(8, 1, 1, 2); // flags 2: a stored 0 bit is ink
    EXPECT_EQ(BitmapInkAt(&zero.bitmap, 3, 0), 1);
}

TEST(BitmapTest, SizesAndByteAddress)
{
    TestBitmap t(20, 5, 4, 0);
    EXPECT_EQ(BitmapWidth(&t.bitmap), 20);
    EXPECT_EQ(BitmapHeight(&t.bitmap), 5);
    EXPECT_EQ(BitmapStride(&t.bitmap), 4);
    EXPECT_EQ(BitmapRows(&t.bitmap), t.bytes.data());
    // This 20 is stride 4 times height 5; that it equals the width is chance.
    EXPECT_EQ(BitmapBitsSize(&t.bitmap), 20);
    EXPECT_EQ(BitmapByteAddress(&t.bitmap, 17, 2), t.bytes.data() + 2 * 4 + 2);
    // The 4-byte stride has room for 32 pixels, yet an x at the width already gives null.
    EXPECT_EQ(BitmapByteAddress(&t.bitmap, 20, 0), nullptr);
    EXPECT_EQ(BitmapByteAddress(&t.bitmap, 0, -1), nullptr);
    EXPECT_TRUE(BitmapContains(&t.bitmap, tagPOINT{19, 4}));
    EXPECT_FALSE(BitmapContains(&t.bitmap, tagPOINT{19, 5}));
    Bitmap empty{0, 20, 0, 4, 1, 1, nullptr};
    EXPECT_EQ(BitmapBitsSize(&empty), 0);
}

TEST(BitmapTest, ByteTables)
{
    // Groups 0 and 24 keep the bits to the right of position k, groups 8 and 16 the bits up to and
    // including k: for k = 2 these are 0x1f and 0xe0. The cast is needed because ~ works on int
    // and would give a negative number.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(kBitmapByteMasks[k], 0x7f >> k);
        EXPECT_EQ(kBitmapByteMasks[24 + k], 0x7f >> k);
        EXPECT_EQ(kBitmapByteMasks[8 + k], uint8_t(~(0x7f >> k)));
        EXPECT_EQ(kBitmapByteMasks[16 + k], uint8_t(~(0x7f >> k)));
    }
    // 0xb5 is 10110101: five ones and three zeros.
    EXPECT_EQ(kBitmapOneBitCount[0xb5], 5);
    EXPECT_EQ(kBitmapZeroBitCount[0xb5], 3);
    // Positions count from the top bit, which is the leftmost pixel, so 0x10 gives 3; -1 means
    // that the byte has no such bit.
    EXPECT_EQ(kBitmapFirstOneBit[0x00], -1);
    EXPECT_EQ(kBitmapFirstOneBit[0x10], 3);
    EXPECT_EQ(kBitmapFirstZeroBit[0xff], -1);
    EXPECT_EQ(kBitmapFirstZeroBit[0xef], 3);
}

TEST(BitmapNextInkRunTest, Examples)
{
    for (int flags : {0, 2}) {
        TestBitmap t(12, 1, 2, flags);
        if (flags)
            std::memset(t.bytes.data(), 0xff, 2);
        // The row now has the runs 1..1 and 3..5.
        for (int x : {1, 3, 4, 5})
            t.SetInk(x, 0, true);
        int32_t start = -1, end = -1;
        // The end is exclusive: the run 3..5 is reported as 3 and 6.
        ASSERT_EQ(BitmapNextInkRun(&t.bitmap, 3, 0, &start, &end), 1);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 6);
        // Starting on background skips ahead to the next ink pixel.
        ASSERT_EQ(BitmapNextInkRun(&t.bitmap, 2, 0, &start, &end), 1);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(BitmapNextInkRun(&t.bitmap, 6, 0, &start, &end), 0);
        // A start outside the bitmap finds nothing; it is not moved to the nearest valid pixel, or
        // -1 would have found the run at 1.
        EXPECT_EQ(BitmapNextInkRun(&t.bitmap, -1, 0, &start, &end), 0);
        EXPECT_EQ(BitmapNextInkRun(&t.bitmap, 0, 1, &start, &end), 0);
        // Ink to the right edge ends at the width, even where padding reads as ink (flags 2).
        for (int x = 7; x < 12; ++x)
            t.SetInk(x, 0, true);
        ASSERT_EQ(BitmapNextInkRun(&t.bitmap, 6, 0, &start, &end), 1);
        EXPECT_EQ(start, 7);
        EXPECT_EQ(end, 12);
    }
    // flags 2 with zero padding: the padding reads as ink but is never a run.
    TestBitmap padded(5, 1, 4, 2);
    std::memset(padded.bytes.data(), 0, 4);
    padded.bytes[0] = 0xf8; // pixels 0..4 background, padding bits 0
    int32_t start, end;
    EXPECT_EQ(BitmapNextInkRun(&padded.bitmap, 0, 0, &start, &end), 0);
}

TEST(BitmapNextInkRunTest, MatchesPixelLoopOnRandomRows)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 60; ++trial) {
        // Widths up to 70 span as many as nine bytes, so runs begin, end and continue across byte
        // boundaries.
        const int width = 1 + int(rng() % 70);
        const int flags = (trial & 1) ? 2 : 0;
        TestBitmap t = RandomBitmap(rng, width, 3, flags, 20 + int(rng() % 60));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                // A search that starts inside a run reports x itself as the start, not the run's
                // true left end.
                int expectStart = x;
                while (expectStart < width && !BitmapInkAt(&t.bitmap, expectStart, y))
                    ++expectStart;
                int32_t start = -1, end = -1;
                const int found = BitmapNextInkRun(&t.bitmap, x, y, &start, &end);
                // Without ink up to the width only the return value is checked; start and end are
                // left open in that case.
                if (expectStart == width) {
                    EXPECT_EQ(found, 0) << "width " << width << " x " << x;
                    continue;
                }
                int expectEnd = expectStart;
                while (expectEnd < width && BitmapInkAt(&t.bitmap, expectEnd, y))
                    ++expectEnd;
                ASSERT_EQ(found, 1) << "width " << width << " x " << x;
                EXPECT_EQ(start, expectStart);
                EXPECT_EQ(end, expectEnd);
            }
        }
    }
}

TEST(BitmapCountTest, MatchesPixelLoopsAcrossByteBoundaries)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        const int width = 1 + int(rng() % 40), height = 1 + int(rng() % 12);
        const int flags = (trial & 1) ? 2 : 0;
        TestBitmap t = RandomBitmap(rng, width, height, flags, 50);
        // The ranges begin and end outside the bitmap on purpose, and x1 starts at x0 - 1 to
        // include the empty range, which must count 0.
        for (int y = -1; y <= height; ++y) {
            for (int x0 = -3; x0 <= width + 1; ++x0) {
                for (int x1 = x0 - 1; x1 <= width + 2; ++x1) {
                    int ink = 0, background = 0;
                    // Both ends are inclusive. BitmapInkAt gives 0 outside the bitmap, so pixels
                    // there count as background and the two counts add up to x1 - x0 + 1: for
                    // -3..0 with ink at 0 that is 1 ink and 3 background.
                    for (int x = x0; x <= x1; ++x) {
                        const int i = BitmapInkAt(&t.bitmap, x, y);
                        ink += i;
                        background += 1 - i;
                    }
                    ASSERT_EQ(BitmapRowInkCount(&t.bitmap, x0, x1, y), ink)
                        << "w " << width << " y " << y << " x " << x0 << ".." << x1;
                    ASSERT_EQ(BitmapRowBackgroundCount(&t.bitmap, x0, x1, y), background)
                        << "w " << width << " y " << y << " x " << x0 << ".." << x1;
                }
            }
        }
        for (int x = -1; x <= width; ++x) {
            for (int y0 = -2; y0 <= height + 1; ++y0) {
                for (int y1 = y0 - 1; y1 <= height + 2; ++y1) {
                    int ink = 0, background = 0;
                    for (int y = y0; y <= y1; ++y) {
                        const int i = BitmapInkAt(&t.bitmap, x, y);
                        ink += i;
                        background += 1 - i;
                    }
                    ASSERT_EQ(BitmapColumnInkCount(&t.bitmap, x, y0, y1), ink);
                    ASSERT_EQ(BitmapColumnBackgroundCount(&t.bitmap, x, y0, y1), background);
                }
            }
        }
        for (int y = 0; y < height; ++y) {
            // Every byte of the stride is tried. Only pixels below the width may count: at width
            // 10, byte 1 can hold at most 2, although zero padding looks like ink under flags 2.
            for (int b = 0; b < t.bitmap.stride; ++b) {
                int ink = 0;
                for (int x = b * 8; x < b * 8 + 8; ++x)
                    ink += BitmapInkAt(&t.bitmap, x, y);
                ASSERT_EQ(BitmapInkCountInByte(&t.bitmap, b, y), ink)
                    << "w " << width << " byte " << b << " flags " << flags;
            }
        }
    }
}

TEST(BitmapCountTest, BackgroundOutsideRowCounts)
{
    TestBitmap t(8, 1, 1, 0);
    t.bytes[0] = 0xff; // all ink
    // Pixels 0 and 1 are ink, so the 2 comes from x = -2 and -1 alone.
    EXPECT_EQ(BitmapRowBackgroundCount(&t.bitmap, -2, 1, 0), 2);
    EXPECT_EQ(BitmapRowBackgroundCount(&t.bitmap, 0, 3, -1), 4);
    EXPECT_EQ(BitmapRowBackgroundCount(&t.bitmap, 3, 2, 0), 0);
    // Column 9 is beyond the width of 8, so all five rows 0..4 count as background, even those
    // below the bitmap.
    EXPECT_EQ(BitmapColumnBackgroundCount(&t.bitmap, 9, 0, 4), 5);
}

TEST(BitmapEraseRectTest, PaintsWholeBytesInsideTheRows)
{
    // Erasing works on whole bytes: a rectangle from x = 9 to 17 also clears pixel 8 and the rest
    // of byte 2, up to pixel 23. lastByte is inclusive, endRow exclusive. Negative right edges
    // need their own cases because -1 / 8 is 0 in C++, which would select the first byte.
    struct Case {
        IntRect rect;
        int firstByte, lastByte, firstRow, endRow; // expected painted area, -1 for none
    } cases[] = {
        {{9, 1, 17, 3}, 1, 2, 1, 3},
        {{-5, -5, 3, 1}, 0, 0, 0, 1},
        {{8, 0, 1000, 9}, 1, 3, 0, 4}, // right beyond the row: up to the last byte only
        {{0, 0, -1, 4}, -1, -1, -1, -1}, // right < 0: nothing, not the first byte
        {{0, 0, -8, 4}, -1, -1, -1, -1},
        {{40, 0, 50, 4}, -1, -1, -1, -1}, // starts beyond the row
        {{0, 2, 7, 2}, -1, -1, -1, -1},   // empty row range
    };
    for (int flags : {0, 2}) {
        for (const Case& c : cases) {
            TestBitmap t(30, 4, 4, flags);
            // Starting from all ink makes each painted byte differ from its old value in both
            // polarities.
            const uint8_t original = flags ? 0x00 : 0xff; // all ink
            std::memset(t.bytes.data(), original, 16);
            BitmapEraseRect(&t.bitmap, &c.rect);
            const uint8_t fill = flags ? 0xff : 0x00;
            for (int y = 0; y < 4; ++y) {
                for (int b = 0; b < 4; ++b) {
                    const bool painted = c.firstByte >= 0 && b >= c.firstByte && b <= c.lastByte &&
                                         y >= c.firstRow && y < c.endRow;
                    EXPECT_EQ(t.bytes[y * 4 + b], painted ? fill : original)
                        << "rect " << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                        << c.rect.bottom << " byte " << b << " row " << y;
                }
            }
            // The guard byte would change if a rectangle such as the one with bottom 9 were
            // painted past the fourth row.
            EXPECT_EQ(t.bytes.back(), 0xA5);
        }
    }
    Bitmap noRows{0, 8, 1, 1, 1, 1, nullptr};
    IntRect all{0, 0, 8, 1};
    BitmapEraseRect(&noRows, &all); // no rows: nothing to do
}

TEST(BitmapCloneTest, CopiesRowsPrivately)
{
    TestBitmap t(16, 3, 2, 2);
    // Byte 3 is the second byte of row 1, so the comparison below also covers data beyond the
    // first row.
    t.bytes[3] = 0x5a;
    Bitmap* clone = BitmapClone(&t.bitmap);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->rows, t.bitmap.rows);
    EXPECT_EQ(clone->flags, 2);
    EXPECT_EQ(clone->width, 16);
    EXPECT_EQ(clone->stride, 2);
    EXPECT_EQ(std::memcmp(clone->rows, t.bytes.data(), 6), 0);
    // Writing through the clone must not reach the source's storage.
    clone->rows[3] = 0;
    EXPECT_EQ(t.bytes[3], 0x5a);
    // The caller owns both the rows and the struct. The rows go first, since their pointer is read
    // from the struct.
    delete[] clone->rows;
    delete clone;

    // A bitmap with no height or no stride has no bytes to copy, and the clone is null even though
    // rows is set.
    Bitmap noHeight{0, 16, 0, 2, 1, 1, t.bytes.data()};
    EXPECT_EQ(BitmapClone(&noHeight), nullptr);
    Bitmap noStride{0, 16, 3, 0, 1, 1, t.bytes.data()};
    EXPECT_EQ(BitmapClone(&noStride), nullptr);
}

TEST(BitmapByteTest, InkAndBackgroundThrough)
{
    // These helpers get the byte as an argument and need only the polarity from the bitmap, so
    // rows can be null.
    Bitmap inkOne{0, 8, 1, 1, 1, 1, nullptr};
    Bitmap inkZero{2, 8, 1, 1, 1, 1, nullptr};
    // Positions 0..2 become ink and the rest is kept: 0x01 | 0xe0 = 0xe1. In the other polarity
    // the same bits are cleared instead: 0xff & 0x1f = 0x1f.
    EXPECT_EQ(BitmapByteInkThrough(&inkOne, 0x01, 2), 0xe1);
    EXPECT_EQ(BitmapByteInkThrough(&inkZero, 0xff, 2), 0x1f);
    EXPECT_EQ(BitmapByteBackgroundThrough(&inkOne, 0xff, 0), 0x7f);
    // Position 7 is the last one, so the whole byte becomes background, which is all ones in this
    // polarity.
    EXPECT_EQ(BitmapByteBackgroundThrough(&inkZero, 0x00, 7), 0xff);
}

TEST(BitmapByteTest, SetAndClearIgnorePolarity)
{
    TestBitmap t(16, 2, 2, 2);
    BitmapSetBit(&t.bitmap, 9, 1);
    // Pixel 9 of row 1 is in byte 1 * 2 + 1 = 3, second bit from the top, 0x40. The bit becomes 1
    // although flags 2 stores ink as 0.
    EXPECT_EQ(t.bytes[3], 0x40);
    BitmapClearBit(&t.bitmap, 9, 1);
    EXPECT_EQ(t.bytes[3], 0x00);
}

} // namespace
