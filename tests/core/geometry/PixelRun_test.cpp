// Pixel runs: row, column and segment scans against per-pixel walks, the word and byte skips
// at every alignment, span checks, and merging of short runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "TestBitmap.h"
#include "core/geometry/BresenhamLine.h"
#include "core/geometry/PixelRun.h"
#include "core/util/StatusCodes.h"

// Runs compare and print by value (beside the global PixelRun, where lookup finds them).
static bool operator==(const PixelRun& a, const PixelRun& b)
{
    // Compares every field, so a run with the right colour and length but shifted end points still
    // fails a test.
    return a.colour == b.colour && a.length == b.length && a.startX == b.startX &&
           a.startY == b.startY && a.endX == b.endX && a.endY == b.endY;
}

// GoogleTest picks this operator up to print runs in a failed EXPECT_EQ; a one-pixel run of colour
// 2 at x = 4, row 0 appears as {c2 n1 4,0-4,0}.
static std::ostream& operator<<(std::ostream& os, const PixelRun& r)
{
    return os << "{c" << r.colour << " n" << r.length << " " << r.startX << "," << r.startY << "-"
              << r.endX << "," << r.endY << "}";
}

namespace {

std::vector<PixelRun> Runs(const PixelRunList& list)
{
    // Takes only the first count entries, since the array may have room for more. The result is a
    // copy, so it stays valid when the list is scanned into again or merged. With count 0 the
    // range is empty even if runs is null.
    return std::vector<PixelRun>(list.runs.get(), list.runs.get() + list.count);
}

// Runs of a sequence of (point, colour), one pixel at a time.
std::vector<PixelRun> NaiveRuns(const std::vector<std::pair<tagPOINT, int>>& pixels)
{
    std::vector<PixelRun> runs;
    for (const auto& [p, colour] : pixels) {
        // A run grows while the colour repeats, so neighbouring runs differ in colour. Only the
        // colour is tested, not whether the points touch: callers must pass pixels in scan order.
        // Colours 1, 1, 2 at x = 0, 1, 2 of row 0 give {1, 2, 0, 0, 1, 0} and {2, 1, 2, 0, 2, 0}.
        if (!runs.empty() && runs.back().colour == colour) {
            ++runs.back().length;
            runs.back().endX = p.x;
            runs.back().endY = p.y;
        } else {
            runs.push_back({colour, 1, p.x, p.y, p.x, p.y});
        }
    }
    return runs;
}

// Rows made of runs of random length (up to 90), so that whole bytes and words repeat.
struct StripedBitmap {
    // The 8 spare bytes leave room for the shift by offset, which the tests keep to 0..3. For
    // width 301 the stride is 38 + 3 = 41, which is odd, so each row also starts at a different
    // 4-byte alignment from the row before it.
    StripedBitmap(std::mt19937& rng, int width, int height, int flags, int offset)
        : stride((width + 7) / 8 + 3), storage(size_t(stride) * height + 8, 0)
    {
        // `offset` shifts the rows against 4-byte alignment.
        bitmap = Bitmap{flags, width, height, stride, 1, 1, storage.data() + offset};
        for (int y = 0; y < height; ++y) {
            int bit = int(rng() & 1);
            // The inner loop advances x. The last run is cut off at the width, and only 1 bits are
            // written because the storage starts zeroed.
            for (int x = 0; x < width;) {
                const int len = 1 + int(rng() % 90);
                for (int k = 0; k < len && x < width; ++k, ++x)
                    if (bit)
                        bitmap.rows[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
                // Flipping after every run makes neighbouring runs differ, so the drawn lengths
                // are the real run lengths, apart from the cut at the row's end.
                bit ^= 1;
            }
        }
    }
    // The leftmost pixel is the top bit of its byte: x = 10 is in byte 1 under mask 0x20, read by
    // shifting right by 5.
    int Stored(int x, int y) const { return (bitmap.rows[y * stride + x / 8] >> (7 - x % 8)) & 1; }
    // stride must stay declared before storage, whose initialiser uses it. bitmap.rows points into
    // storage, so a copied StripedBitmap would still refer to the original's pixels.
    int stride;
    std::vector<uint8_t> storage;
    Bitmap bitmap;
};

TEST(PixelRunTest, RowScansMatchPixelWalks)
{
    std::mt19937 rng(41);
    for (int offset = 0; offset < 4; ++offset) {
        // Row scans code the stored bit, 1 for a 0 bit and 2 for a 1 bit, so the ink flag must not
        // change the expected runs.
        for (int flags : {0, kBitmapInkIsZero}) {
            StripedBitmap s(rng, 301, 6, flags, offset);
            // One list serves all the trials, so entries left by an earlier, longer scan must not
            // show up in a later result.
            PixelRunList list(0);
            for (int trial = 0; trial < 300; ++trial) {
                const int y = int(rng() % 6);
                const int x = int(rng() % 301);
                // The length lies between 1 and 301 - x, so the span never leaves the row and both
                // scans must succeed.
                const int length = 1 + int(rng() % (301 - x));
                std::vector<std::pair<tagPOINT, int>> pixels;
                for (int k = x; k < x + length; ++k)
                    pixels.push_back({{k, y}, s.Stored(k, y) ? 2 : 1});
                ASSERT_EQ(list.ScanRow(&s.bitmap, x, y, length), StatusOk);
                ASSERT_EQ(Runs(list), NaiveRuns(pixels))
                    << "offset " << offset << " row " << y << " x " << x << " length " << length;
                ASSERT_EQ(list.ScanRowFast(&s.bitmap, x, y, length), StatusOk);
                ASSERT_EQ(Runs(list), NaiveRuns(pixels));
            }
        }
    }
}

TEST(PixelRunTest, UniformSpans)
{
    TestBitmap t(128, 3, 0, 4);
    t.FillRect(0, 2, 128, 3); // row 2 all stored 1 bits
    PixelRunList list(0);
    // Starts inside a byte and ends at x = 5 + 100 - 1 = 104, also inside one, so the uniform
    // stretch has ragged ends on both sides.
    ASSERT_EQ(list.ScanRowFast(&t.bitmap, 5, 0, 100), StatusOk);
    EXPECT_EQ(Runs(list), (std::vector<PixelRun>{{1, 100, 5, 0, 104, 0}}));
    ASSERT_EQ(list.ScanRowFast(&t.bitmap, 0, 2, 128), StatusOk);
    EXPECT_EQ(Runs(list), (std::vector<PixelRun>{{2, 128, 0, 2, 127, 2}}));
    // A single pixel in the last column, the shortest span and the one closest to the row's end.
    ASSERT_EQ(list.ScanRowFast(&t.bitmap, 127, 1, 1), StatusOk);
    EXPECT_EQ(Runs(list), (std::vector<PixelRun>{{1, 1, 127, 1, 127, 1}}));
    // One odd pixel right after a long uniform stretch, and right at the end.
    t.SetInk(77, 0, true);
    t.SetInk(127, 0, true);
    // The runs must add up to the span: 77 + 1 + 49 + 1 = 128. Pixel 77 is bit 5 of byte 9, so the
    // change of colour falls in the middle of a byte.
    ASSERT_EQ(list.ScanRowFast(&t.bitmap, 0, 0, 128), StatusOk);
    EXPECT_EQ(Runs(list), (std::vector<PixelRun>{{1, 77, 0, 0, 76, 0},
                                                 {2, 1, 77, 0, 77, 0},
                                                 {1, 49, 78, 0, 126, 0},
                                                 {2, 1, 127, 0, 127, 0}}));
}

TEST(PixelRunTest, SpansOutsideTheBitmapAreRejected)
{
    TestBitmap t(40, 10, 0);
    const int maxInt = std::numeric_limits<int>::max();
    // The bitmap is 40 by 10, so {1, 0, 40} is one pixel too long and row 10 is the first row
    // outside. In the entries with maxInt, x + length does not fit in an int, so a bounds check
    // must not rely on that sum.
    struct {
        int x, y, length;
    } bad[] = {{0, 0, 41}, {1, 0, 40}, {-1, 0, 5}, {0, -1, 5}, {0, 10, 5},
               {0, 0, 0}, {3, 0, -4}, {1, 0, maxInt}, {maxInt, 0, maxInt}};
    PixelRunList list(0);
    for (const auto& s : bad) {
        SCOPED_TRACE(::testing::Message() << s.x << "," << s.y << " length " << s.length);
        // A stale count is planted so that the next check shows the failing call itself resets it
        // to 0.
        list.count = 7;
        EXPECT_EQ(list.ScanRowFast(&t.bitmap, s.x, s.y, s.length), ErrorInternal);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.ScanRow(&t.bitmap, s.x, s.y, s.length), ErrorInternal);
        EXPECT_EQ(list.capacity, 0); // nothing was sized for the bad span
    }
    // The same limits turned to columns: {0, 1, 10} would end on row 10, one past the last, and
    // {0, 5, maxInt} overflows y + length.
    struct {
        int x, y, length;
    } badColumns[] = {{0, 0, 11}, {0, 1, 10}, {40, 0, 2}, {-1, 0, 2}, {0, -1, 2}, {0, 0, 0}, {0, 5, maxInt}};
    for (const auto& s : badColumns) {
        SCOPED_TRACE(::testing::Message() << "column " << s.x << "," << s.y << " length " << s.length);
        EXPECT_EQ(list.ScanColumn(&t.bitmap, s.x, s.y, s.length), ErrorInternal);
        EXPECT_EQ(list.count, 0);
    }

    // Only the depth differs from the good bitmap, and the spans used below fit it, so the error
    // must come from the format.
    Bitmap deep = t.bitmap;
    deep.bitsPerPixel = 8;
    EXPECT_EQ(list.ScanRow(&deep, 0, 0, 4), ErrorInvalidImage);
    EXPECT_EQ(list.ScanColumn(&deep, 0, 0, 4), ErrorInvalidImage);
    EXPECT_EQ(list.ScanRow(nullptr, 0, 0, 4), ErrorInvalidImage);
    EXPECT_EQ(list.ScanSegment(nullptr, {0, 0}, {3, 3}), ErrorInvalidImage);
    EXPECT_EQ(list.count, 0);
}

TEST(PixelRunTest, ColumnScansMatchPixelWalks)
{
    std::mt19937 rng(42);
    for (int flags : {0, kBitmapInkIsZero}) {
        // Width 9 puts column 8 in the second byte of each row, so the byte offset within a row is
        // tested as well as the bit mask.
        TestBitmap t(9, 70, flags);
        t.Randomise(rng, 30);
        PixelRunList list(0);
        for (int trial = 0; trial < 100; ++trial) {
            const int x = int(rng() % 9), y = int(rng() % 70);
            const int length = 1 + int(rng() % (70 - y));
            std::vector<std::pair<tagPOINT, int>> pixels;
            for (int r = y; r < y + length; ++r) {
                // Reads the stored bit rather than the ink, because column scans use the same
                // coding as row scans whatever the flag.
                const int stored = (t.bitmap.rows[r * t.stride + x / 8] >> (7 - x % 8)) & 1;
                pixels.push_back({{x, r}, stored ? 2 : 1});
            }
            ASSERT_EQ(list.ScanColumn(&t.bitmap, x, y, length), StatusOk);
            ASSERT_EQ(Runs(list), NaiveRuns(pixels)) << x << "," << y << " length " << length;
        }
    }
}

TEST(PixelRunTest, SegmentScansCodeInkAndSkipTheLeadingOutside)
{
    std::mt19937 rng(43);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(50, 40, flags);
        t.Randomise(rng, 45);
        PixelRunList list(0);
        // The range reaches past the 50 by 40 bitmap on all sides, so segments may enter it, leave
        // it, cross it or miss it.
        std::uniform_int_distribution<int> coord(-20, 70);
        for (int trial = 0; trial < 300; ++trial) {
            // Braced initialisers are evaluated left to right, which keeps the order of the random
            // draws fixed for a given seed.
            const tagPOINT a{coord(rng), coord(rng)}, c{coord(rng), coord(rng)};
            std::vector<tagPOINT> points;
            BresenhamLine::LinePoints(a, c, &points);
            std::vector<std::pair<tagPOINT, int>> pixels;
            bool inside = false;
            for (const tagPOINT& p : points) {
                // Once set, inside stays set: points before the first inside pixel are dropped,
                // but later outside points still count. Here ink is coded 1 and everything else 2,
                // following the flag, unlike row and column scans.
                inside = inside || (p.x >= 0 && p.y >= 0 && p.x < 50 && p.y < 40);
                if (inside)
                    pixels.push_back({p, t.Ink(p.x, p.y) ? 1 : 2});
            }
            ASSERT_EQ(list.ScanSegment(&t.bitmap, a, c), StatusOk);
            ASSERT_EQ(Runs(list), NaiveRuns(pixels)) << a.x << "," << a.y << " -> " << c.x << "," << c.y;
        }
    }

    // From outside to inside: the first run starts at the first inside pixel; from inside to
    // outside: the outside tail extends the background run.
    TestBitmap t(20, 20, kBitmapInkIsZero);
    t.FillRect(3, 5, 6, 6); // ink at x = 3..5 of row 5
    PixelRunList list(0);
    // The points x = -4..-1 are skipped, which leaves 0..2 background, 3..5 ink and 6..8
    // background.
    ASSERT_EQ(list.ScanSegment(&t.bitmap, {-4, 5}, {8, 5}), StatusOk);
    EXPECT_EQ(Runs(list), (std::vector<PixelRun>{{2, 3, 0, 5, 2, 5}, {1, 3, 3, 5, 5, 5}, {2, 3, 6, 5, 8, 5}}));
    // The last run covers x = 6..25, 20 points, of which the six from x = 20 on lie outside the
    // bitmap.
    ASSERT_EQ(list.ScanSegment(&t.bitmap, {4, 5}, {25, 5}), StatusOk);
    EXPECT_EQ(Runs(list), (std::vector<PixelRun>{{1, 2, 4, 5, 5, 5}, {2, 20, 6, 5, 25, 5}}));
    // x stays negative all the way, so no point is ever inside; that is a success with no runs,
    // not an error.
    ASSERT_EQ(list.ScanSegment(&t.bitmap, {-5, -5}, {-1, 30}), StatusOk);
    EXPECT_EQ(list.count, 0);
    // A segment beyond the rasteriser's cap gives an empty list instead of a huge allocation.
    EXPECT_EQ(list.ScanSegment(&t.bitmap, {0, 0}, {std::numeric_limits<int>::max(), 3}), ErrorInvalidArgument);
    EXPECT_EQ(list.count, 0);
}

TEST(PixelRunTest, ArrayIsReusedForEqualLengths)
{
    TestBitmap t(64, 4, 0);
    PixelRunList list(10);
    EXPECT_EQ(list.capacity, 10);
    ASSERT_EQ(list.ScanRow(&t.bitmap, 0, 0, 30), StatusOk);
    EXPECT_EQ(list.capacity, 30);
    // Kept only to compare addresses: an equal length must reuse the array, not merely keep the
    // capacity.
    const PixelRun* array = list.runs.get();
    ASSERT_EQ(list.ScanRow(&t.bitmap, 10, 2, 30), StatusOk);
    EXPECT_EQ(list.runs.get(), array);
    // Capacity follows the requested length downwards too, here from 30 to 4, while a request for
    // 0 leaves it alone.
    ASSERT_EQ(list.ScanColumn(&t.bitmap, 3, 0, 4), StatusOk);
    EXPECT_EQ(list.capacity, 4);
    EXPECT_EQ(list.Reserve(0), StatusOk);
    EXPECT_EQ(list.capacity, 4);
    PixelRunList none(-3);
    EXPECT_EQ(none.capacity, 0);
    EXPECT_EQ(none.runs, nullptr);
}

TEST(PixelRunTest, GetRunBounds)
{
    TestBitmap t(16, 1, 0);
    t.SetInk(4, 0, true);
    PixelRunList list(0);
    ASSERT_EQ(list.ScanRow(&t.bitmap, 0, 0, 16), StatusOk);
    ASSERT_EQ(list.count, 3);
    // The 9s are sentinels: a rejected index must return 0 without writing to the output.
    PixelRun run{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(list.GetRun(-1, &run), 0);
    EXPECT_EQ(list.GetRun(3, &run), 0);
    EXPECT_EQ(run.colour, 9);
    EXPECT_EQ(list.GetRun(1, &run), 1);
    EXPECT_EQ(run, (PixelRun{2, 1, 4, 0, 4, 0}));
    // The runs cover x = 0..3, 4 and 5..15, so the third starts at 5.
    EXPECT_EQ(list.RunAt(2)->startX, 5);
}

TEST(PixelRunTest, MergeShortRuns)
{
    // Rows of alternating runs of the given lengths.
    auto scan = [](PixelRunList& list, TestBitmap& t, const std::vector<int>& lengths) {
        // Colours alternate from run to run, so with positive lengths the scan gives exactly one
        // run per entry. The lengths must add up to at most the bitmap's 64 pixels.
        int x = 0, colour = 0;
        for (int len : lengths) {
            for (int k = 0; k < len; ++k)
                t.SetInk(x + k, 0, colour == 1);
            x += len;
            colour ^= 1;
        }
        // ASSERT macros return from the enclosing function without a value, so this lambda must
        // keep returning void.
        ASSERT_EQ(list.ScanRow(&t.bitmap, 0, 0, x), StatusOk);
        ASSERT_EQ(list.count, int(lengths.size()));
    };
    // A short run is joined with both neighbours: 5, 1, 5 becomes 11. In the fourth case the first
    // merge gives 4, 6, 1, 4, 4, and the 1 now at index 2 is merged in turn, 6 + 1 + 4 = 11. The
    // last two cases differ only in minLength, since a run of 2 is short against 2.5 but not
    // against 2.
    struct {
        std::vector<int> lengths;
        double minLength;
        std::vector<int> merged;
    } cases[] = {
        {{5, 5, 1, 5, 5, 5}, 2, {5, 11, 5, 5}},
        {{5, 1, 5}, 2, {5, 1, 5}},             // three runs: nothing to test
        {{1, 1, 5, 5, 1}, 2, {1, 1, 5, 5, 1}}, // runs 0, 1 and the last are kept
        {{4, 4, 1, 1, 1, 4, 4}, 2, {4, 11, 4}}, // the run moved to i is examined next
        {{4, 4, 2, 4, 4}, 2, {4, 4, 2, 4, 4}}, // not shorter than minLength
        {{4, 4, 2, 4, 4}, 2.5, {4, 10, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.lengths));
        TestBitmap t(64, 1, kBitmapInkIsZero);
        PixelRunList list(0);
        scan(list, t, c.lengths);
        // Copied first because the merge changes the list in place.
        const std::vector<PixelRun> before = Runs(list);
        // The result is 1 even for cases in which nothing is merged.
        EXPECT_EQ(list.MergeShortRuns(c.minLength), 1);
        std::vector<int> merged;
        int x = 0;
        for (const PixelRun& r : Runs(list)) {
            merged.push_back(r.length);
            EXPECT_EQ(r.startX, x); // starts kept, ends taken over: the runs still tile the row
            EXPECT_EQ(r.endX, x + r.length - 1);
            x += r.length;
        }
        EXPECT_EQ(merged, c.merged);
        EXPECT_EQ(Runs(list).front().colour, before.front().colour);
    }
}

} // namespace
