// Start and stop pattern search: window classification, hits on scan lines in both reading
// directions, and rays in the eight directions.
#include <gtest/gtest.h>

#include <vector>

#include "pdf417/ReaderPDF417.h"

namespace {

// A bitmap of `height` rows, each drawn from the same runs (bar first) starting at x0.
struct RowBitmap {
    std::vector<uint8_t> pixels;
    Bitmap bitmap{};

    RowBitmap(int width, int height, int x0, const std::vector<int>& runs, bool mirrored = false)
    {
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = (width + 7) / 8;
        bitmap.bitsPerPixel = 1;
        bitmap.planes = 1;
        pixels.assign(size_t(bitmap.stride) * height, 0);
        bitmap.rows = pixels.data();
        int x = x0;
        for (size_t i = 0; i < runs.size(); ++i)
            for (int k = 0; k < runs[i]; ++k, ++x)
                if (i % 2 == 0)
                    for (int y = 0; y < height; ++y)
                        Set(mirrored ? width - 1 - x : x, y);
    }
    void Set(int x, int y) { pixels[size_t(y) * bitmap.stride + x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

std::vector<int> Scaled(std::vector<int> modules, int scale)
{
    for (int& m : modules)
        m *= scale;
    return modules;
}

struct WindowCase {
    std::vector<int> widths;
    int expected;
};

TEST(Pdf417ClassifyWindow, StartStopOrNeither)
{
    const WindowCase cases[] = {
        {{8, 1, 1, 1, 1, 1, 1, 3}, 998},
        {{32, 4, 4, 4, 4, 4, 4, 12}, 998},
        {{7, 1, 1, 3, 1, 1, 1, 2}, 999},
        {{21, 3, 3, 9, 3, 3, 3, 6}, 999},
        {{80, 10, 10, 10, 10, 10, 10, 40}, 0},  // last space one module too wide
        {{35, 1, 7, 1, 7, 1, 7, 9}, 998},       // bars 3 px too wide, spaces 3 px too narrow
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{3, 1, 1, 1, 1, 1, 3, 6}, 0},          // a symbol character, not a guard
    };
    for (const WindowCase& c : cases) {
        _TRANSITIONS runs[8] = {};
        for (int i = 0; i < 8; ++i)
            runs[i].length = c.widths[i];
        EXPECT_EQ(ClassifyStartStopWindow(runs), c.expected) << c.widths[0] << " " << c.widths[7];
    }
}

TEST(Pdf417ScanLine, StartPatternForwardAndReversed)
{
    // start pattern at 4 px a module from x = 20, then a bar that ends the last space
    const std::vector<int> runs = Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 4);
    RowBitmap forward(200, 1, 20, runs);
    std::vector<_StartStopPattern> hits;
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &forward.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 998);
    EXPECT_EQ(hits[0].direction, 0);
    EXPECT_EQ(hits[0].ax, 20);
    EXPECT_EQ(hits[0].bx, 88);
    EXPECT_DOUBLE_EQ(hits[0].moduleWidth, 4.0);

    RowBitmap mirrored(200, 1, 20, runs, true);
    hits.clear();
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &mirrored.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 998);
    EXPECT_EQ(hits[0].direction, 180);
    EXPECT_EQ(hits[0].ax, 200 - 1 - 20);   // the wide bar's first pixel seen from the right
    EXPECT_EQ(hits[0].bx, 200 - 1 - 88);   // the first pixel after the pattern, as forwards

    // without the bar after it the last space runs into the background
    RowBitmap open(200, 1, 20, Scaled({8, 1, 1, 1, 1, 1, 1}, 4));
    hits.clear();
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &open.bitmap, &hits);
    EXPECT_TRUE(hits.empty());
}

TEST(Pdf417ScanLine, StopPatternAndRegionEdge)
{
    RowBitmap stop(200, 1, 10, Scaled({7, 1, 1, 3, 1, 1, 1, 2, 1}, 3));
    std::vector<_StartStopPattern> hits;
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &stop.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 999);
    EXPECT_EQ(hits[0].bx, 10 + 17 * 3);  // the first pixel of the final bar
    EXPECT_DOUBLE_EQ(hits[0].moduleWidth, 3.0);

    // a final space that ends exactly at the region's right edge is a complete run
    RowBitmap edge(88, 1, 20, Scaled({8, 1, 1, 1, 1, 1, 1, 3}, 4));
    hits.clear();
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 88, 1}, &edge.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 998);
}

TEST(Pdf417ScanLine, ByteSkipsStopOnEveryEdge)
{
    // runs of lengths that cross byte boundaries at every phase must be measured exactly
    for (int x0 = 0; x0 < 9; ++x0) {
        RowBitmap bmp(300, 1, x0 + 1, Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 5));
        std::vector<_StartStopPattern> hits;
        ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 300, 1}, &bmp.bitmap, &hits);
        ASSERT_EQ(hits.size(), 1u) << x0;
        EXPECT_EQ(hits[0].ax, x0 + 1);
        EXPECT_EQ(hits[0].bx, x0 + 1 + 85);
    }
}

TEST(Pdf417Ray, BacksUpAndRejectsOddAngles)
{
    RowBitmap bmp(200, 3, 20, Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 4));
    tagPOINT a{-1, -1}, b{-1, -1};
    int runCount = -1;
    double mw = -1;
    // started inside the wide bar: point a is the bar's first pixel
    EXPECT_EQ(FindStartStopAlongRay(&bmp.bitmap, tagPOINT{30, 1}, 0, 0.0, &a, &b, &runCount, &mw), 998);
    EXPECT_EQ(a.x, 20);
    EXPECT_EQ(b.x, 88);
    EXPECT_DOUBLE_EQ(mw, 4.0);
    tagPOINT a2{7, 7}, b2{7, 7};
    int rc2 = 42;
    double mw2 = 9;
    EXPECT_EQ(FindStartStopAlongRay(&bmp.bitmap, tagPOINT{30, 1}, 30, 0.0, &a2, &b2, &rc2, &mw2), 0);
    EXPECT_EQ(a2.x, 7);
    EXPECT_EQ(rc2, 42);
    EXPECT_EQ(mw2, 9);
}

TEST(Pdf417Ray, DiagonalStepsCountTwo)
{
    // a start pattern drawn along the diagonal with 4 diagonal steps a module
    const int scale = 4;
    std::vector<int> runs = Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, scale);
    Bitmap bitmap{};
    std::vector<uint8_t> pixels;
    const int size = 120;
    bitmap.width = bitmap.height = size;
    bitmap.stride = (size + 7) / 8;
    bitmap.bitsPerPixel = 1;
    pixels.assign(size_t(bitmap.stride) * size, 0);
    bitmap.rows = pixels.data();
    int i = 5;
    for (size_t r = 0; r < runs.size(); ++r)
        for (int k = 0; k < runs[r]; ++k, ++i)
            if (r % 2 == 0)
                pixels[size_t(i) * bitmap.stride + i / 8] |= uint8_t(0x80 >> (i % 8));
    tagPOINT a, b;
    int runCount = 0;
    double mw = 0;
    EXPECT_EQ(FindStartStopAlongRay(&bitmap, tagPOINT{2, 2}, 45, 0.0, &a, &b, &runCount, &mw), 998);
    EXPECT_DOUBLE_EQ(mw, 8.0);
}

TEST(Pdf417Search, OrientationsScanTheirLines)
{
    // a blank bitmap scans without hits in every orientation, and an unknown one scans nothing
    RowBitmap blank(64, 64, 0, {});
    for (int orientation : {0, 45, 90, 315, 30}) {
        std::vector<_StartStopPattern> hits;
        ReaderPDF417::SearchStartStopPatterns(IntRect{-5, -5, 100, 100}, &blank.bitmap, &hits, 0, 8,
                                              orientation);
        EXPECT_TRUE(hits.empty());
    }
    // vertical stripes: found by rows in both directions, never by columns
    RowBitmap stripes(128, 16, 20, Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 3));
    std::vector<_StartStopPattern> hits;
    ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, 128, 16}, &stripes.bitmap, &hits, 0, 8, 0);
    EXPECT_EQ(hits.size(), 2u);  // rows 0 and 8
    hits.clear();
    ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, 128, 16}, &stripes.bitmap, &hits, 0, 8, 90);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
