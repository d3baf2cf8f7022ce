// The word-at-a-time run starts of a row stretch and the transposed columns of the finder
// search, against a pixel-by-pixel scan of the same bits on random rows and rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/geometry/PixelRun.h"
#include "finder_frames.h"
#include "qr/ContourTrace.h"
#include "qr/QRLineRuns.h"

namespace {

using findertest::BitmapFromInk;
using findertest::OwnedBitmap;

int Pixel(const Bitmap& b, int x, int y) { return (b.rows[y * b.stride + x / 8] >> (7 - x % 8)) & 1; }

// Random ink whose runs are mostly short (salt and pepper) or mostly long, so that stretches
// cross whole words of one colour as well as words full of changes.
std::vector<uint8_t> RandomInk(std::mt19937& rng, int width, int height)
{
    const unsigned keep = rng() % 4 == 0 ? 60 : (rng() % 2 ? 2 : 10);
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height);
    uint8_t value = 0;
    for (uint8_t& v : ink) {
        if (rng() % keep == 0)
            value ^= 1;
        v = value;
    }
    return ink;
}

// Index, counted from starts[from], of the last start at or before x (-1 before the first).
int LastStartAtOrBefore(const RunStartList& starts, size_t from, int x)
{
    const auto first = starts.begin() + static_cast<std::ptrdiff_t>(from);
    return static_cast<int>(std::upper_bound(first, starts.end(), x) - first) - 1;
}

TEST(FinderLineRuns, RunStartsMatchAPixelScan)
{
    std::mt19937 rng(31);
    PixelRunList runs(64);
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 300);
        OwnedBitmap b = BitmapFromInk(width, 1, RandomInk(rng, width, 1));
        const int x0 = static_cast<int>(rng() % width);
        const int x1 = x0 + static_cast<int>(rng() % (width - x0));
        ASSERT_EQ(runs.ScanRow(&b.bitmap, x0, 0, x1 - x0 + 1), 0);
        // Exactly the bytes up to the one holding x1, so that a read beyond it is caught by
        // the sanitizers.
        const std::vector<uint8_t> row(b.rows.begin(), b.rows.begin() + x1 / 8 + 1);
        RunStartList starts = {-7};  // appended after what is already there
        const int bit = AppendLineRunStarts(row.data(), x0, x1, &starts);
        ASSERT_EQ(static_cast<int>(starts.size()), runs.count + 1) << width << " " << x0 << ".." << x1;
        EXPECT_EQ(starts[0], -7);
        EXPECT_EQ(bit + 1, runs.runs[0].colour);
        for (int i = 0; i < runs.count; ++i)
            ASSERT_EQ(starts[i + 1], runs.runs[i].startX) << width << " " << x0 << ".." << x1 << " run " << i;
    }
}

// Lines of alternating pixels, where every pixel starts a run and the scan needs the most
// room it can, and lines of one colour, for stretches that start and end anywhere in a byte or
// word. The list starts with no room to spare, so that a start written past the room the scan
// made is caught by the sanitizers.
TEST(FinderLineRuns, RunStartsOfLinesWithTheMostAndTheFewestRuns)
{
    struct Case {
        int x0;
        int length;
    };
    const Case cases[] = {{0, 1},   {0, 2},   {3, 1},   {7, 2},   {0, 63},   {0, 64},  {0, 65},  {1, 64},
                          {5, 124}, {8, 128}, {63, 3},  {64, 65}, {13, 300}, {0, 640}, {3, 1277}};
    for (const Case& c : cases) {
        const int width = c.x0 + c.length;
        for (int alternate = 0; alternate < 2; ++alternate) {
            std::vector<uint8_t> ink(static_cast<size_t>(width));
            for (int x = 0; x < width; ++x)
                ink[x] = alternate ? static_cast<uint8_t>(x % 2) : 1;
            OwnedBitmap b = BitmapFromInk(width, 1, ink);
            RunStartList starts = {-7};
            starts.shrink_to_fit();
            const int bit = AppendLineRunStarts(b.bitmap.rows, c.x0, width - 1, &starts);
            EXPECT_EQ(bit, Pixel(b.bitmap, c.x0, 0)) << c.x0 << " +" << c.length;
            const int runs = alternate ? c.length : 1;
            ASSERT_EQ(static_cast<int>(starts.size()), 1 + runs) << c.x0 << " +" << c.length;
            EXPECT_EQ(starts[0], -7);
            for (int i = 0; i < runs; ++i)
                ASSERT_EQ(starts[i + 1], c.x0 + i) << c.x0 << " +" << c.length << " run " << i;
        }
    }
}

// The run under a pixel counted from the words of the scan is the last start at or before
// it, for every pixel of random stretches (starting anywhere in a byte, after starts already
// in the list), and the cached rows of a rectangle hand their words to the spans they give.
TEST(FinderLineRuns, RunUnderAPixelFromTheScannedWords)
{
    std::mt19937 rng(34);
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 300);
        OwnedBitmap b = BitmapFromInk(width, 1, RandomInk(rng, width, 1));
        const int x0 = static_cast<int>(rng() % width);
        const int x1 = x0 + static_cast<int>(rng() % (width - x0));
        RunStartList starts = {-7, -3};
        std::vector<LineRunWord> words = {LineRunWord{~0ull, 99}};
        AppendLineRunStarts(b.bitmap.rows, x0, x1, &starts, &words);
        ASSERT_EQ(words.size(), 1 + static_cast<size_t>((x1 / 8 - x0 / 8) / 8 + 1));
        for (int x = x0; x <= x1; ++x) {
            ASSERT_EQ(LineRunAt(words.data() + 1, x0 & ~7, x), LastStartAtOrBefore(starts, 2, x)) << width << " " << x0 << ".." << x1
                                                                         << " x " << x;
        }
    }
    for (int trial = 0; trial < 200; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 200);
        const int height = 1 + static_cast<int>(rng() % 6);
        OwnedBitmap b = BitmapFromInk(width, height, RandomInk(rng, width, height));
        const int left = static_cast<int>(rng() % width);
        const int right = left + static_cast<int>(rng() % (width - left));
        RowRunCache cache;
        cache.Reset(&b.bitmap, left, 0, right, height - 1);
        for (int y = height - 1; y >= 0; --y) {
            const int x0 = left + static_cast<int>(rng() % (right - left + 1));
            const int x1 = x0 + static_cast<int>(rng() % (right - x0 + 1));
            RowSpan span;
            ASSERT_TRUE(cache.Row(y, x0, x1, &span));
            ASSERT_NE(span.words, nullptr);
            const RunStartList starts(span.starts, span.starts + span.count);
            for (int x = x0; x <= x1; ++x) {
                ASSERT_EQ(span.IndexAt(x), LastStartAtOrBefore(starts, 0, x)) << width << " " << left << ".." << right << " x " << x;
            }
        }
    }
}

TEST(FinderLineRuns, TransposedColumnsHoldEveryPixel)
{
    std::mt19937 rng(32);
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 90);
        const int height = 1 + static_cast<int>(rng() % 40);
        OwnedBitmap b = BitmapFromInk(width, height, RandomInk(rng, width, height));
        const int left = static_cast<int>(rng() % width);
        const int right = left + static_cast<int>(rng() % (width - left));
        const int top = static_cast<int>(rng() % height);
        const int bottom = top + static_cast<int>(rng() % (height - top));
        TransposedColumns columns;
        columns.Build(b.bitmap.rows, b.bitmap.stride, left, top, right, bottom);
        ASSERT_EQ(columns.BytesPerColumn(), (bottom - top + 8) / 8);
        for (int x = left; x <= right; ++x) {
            const uint8_t* column = columns.Column(x - left);
            for (int y = top; y <= bottom; ++y) {
                const int k = y - top;
                ASSERT_EQ((column[k / 8] >> (7 - k % 8)) & 1, Pixel(b.bitmap, x, y))
                    << width << "x" << height << " (" << x << ", " << y << ")";
            }
        }
    }
}

// The run holding a pixel, found by the select-based search, is the last run starting at or
// before it, for rows of one run and of many, at every pixel and just before the first run.
TEST(FinderLineRuns, RunIndexIsTheLastStartAtOrBeforeThePixel)
{
    std::mt19937 rng(33);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<int32_t> starts = {static_cast<int32_t>(rng() % 20)};
        const int runs = 1 + static_cast<int>(rng() % 70);
        while (static_cast<int>(starts.size()) < runs)
            starts.push_back(starts.back() + 1 + static_cast<int32_t>(rng() % 5));
        RowSpan span;
        span.starts = starts.data();
        span.count = runs;
        const int end = starts.back() + 3;
        for (int x = starts.front() - 2; x <= end; ++x) {
            const int expected =
                static_cast<int>(std::upper_bound(starts.begin(), starts.end(), x) - starts.begin()) - 1;
            ASSERT_EQ(span.IndexAt(x), expected) << runs << " runs, x " << x;
        }
    }
}

} // namespace
