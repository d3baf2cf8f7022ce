// Bitmap line walkers: runs along rows and slopes, side steps, run skipping, edge traces at
// the borders, margin-bounded seeks, sampling and transition distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestBitmap.h"
#include "core/geometry/LineWalkers.h"

namespace {

// Row 10 of a 40 x 21 bitmap painted from a pattern: '#' ink, '.' background, from x = 0.
struct RowPattern {
    RowPattern(const char* pattern, int flags = kBitmapInkIsZero) : t(40, 21, flags)
    {
        for (int x = 0; pattern[x] != 0 && x < 40; ++x)
            t.SetInk(x, 10, pattern[x] == '#');
    }
    TestBitmap t;
};

constexpr const char* kBars = "..#######...###.....####....##.........";

struct WalkCase {
    const char* name;
    int startX;
    int forward;
    int count;
    int expectedX;
};

TEST(WalkUntilTest, RunsAlongARow)
{
    const WalkCase background[] = {
        {"to the first background", 3, 1, 1, 9},
        {"a run of 3 skips the short gap", 3, 1, 4, 15},
        {"from background, count 1: the start itself", 11, 1, 1, 11},
        {"backward records the pixel before the run", 5, 0, 1, 2},
        {"backward from background: the start", 10, 0, 1, 10},
        {"no run long enough: last background run met", 3, 1, 10, 30},
        {"a count of 0 is never reached", 3, 1, 0, 30},
    };
    const WalkCase ink[] = {
        {"to the first ink", 0, 1, 1, 2},
        {"a run of 4 ink", 10, 1, 4, 20},
        {"backward to ink", 18, 0, 2, 15},
        {"none at all: unchanged", 31, 1, 1, 31},
    };
    for (int flags : {0, kBitmapInkIsZero}) {
        RowPattern row(kBars, flags);
        for (const auto& c : background) {
            SCOPED_TRACE(c.name);
            tagPOINT p{c.startX, 10};
            Direction d(1, 0);
            WalkUntilBackground(&row.t.bitmap, &p, &d, c.forward, c.count);
            EXPECT_EQ(p, (tagPOINT{c.expectedX, 10}));
            EXPECT_EQ(d.dx, c.forward ? 1 : -1); // the caller's direction is negated
        }
        for (const auto& c : ink) {
            SCOPED_TRACE(c.name);
            tagPOINT p{c.startX, 10};
            Direction d(1, 0);
            WalkUntilInk(&row.t.bitmap, &p, &d, c.forward, c.count);
            EXPECT_EQ(p, (tagPOINT{c.expectedX, 10}));
        }
    }
}

TEST(WalkUntilTest, NothingForZeroDirectionOrOutsideStart)
{
    RowPattern row(kBars);
    tagPOINT p{3, 10};
    Direction zero;
    WalkUntilBackground(&row.t.bitmap, &p, &zero, 0, 1);
    EXPECT_EQ(p, (tagPOINT{3, 10}));
    Direction d(1, 0);
    p = {-1, 10};
    WalkUntilBackground(&row.t.bitmap, &p, &d, 1, 1);
    EXPECT_EQ(p, (tagPOINT{-1, 10}));
    p = {3, 21};
    WalkUntilInk(&row.t.bitmap, &p, &d, 0, 1);
    EXPECT_EQ(p, (tagPOINT{3, 21}));
    EXPECT_EQ(d.dx, -1); // negated before the start is checked
}

// Position k of the real-valued walk from (x0, y0) along (dx, dy) with |dy| < |dx| odd, where
// minor + 0.5 never meets a whole number, so the closed form equals the accumulation.
tagPOINT ShallowWalk(int x0, int y0, int dx, int dy, int k, double offset = 0.5)
{
    const int s = dx > 0 ? 1 : -1;
    return {x0 + s * k, int(y0 + offset + k * double(dy) / std::abs(dx))};
}

TEST(WalkUntilTest, SlopedWalkStopsAtTheFirstBackgroundOfItsLine)
{
    TestBitmap t(80, 60, kBitmapInkIsZero);
    t.FillBar(40, 30, 70, 6.0); // a thick bar at 70 degrees through (40, 30)
    struct {
        int dx, dy;
    } dirs[] = {{3, 1}, {-3, 1}, {5, -2}, {-5, -3}, {1, 0}, {-1, 0}};
    for (const auto& dir : dirs) {
        SCOPED_TRACE(::testing::Message() << dir.dx << "," << dir.dy);
        tagPOINT p{40, 30};
        Direction d(dir.dx, dir.dy);
        WalkUntilBackground(&t.bitmap, &p, &d, 1, 1);
        int k = 0;
        while (t.Ink(ShallowWalk(40, 30, dir.dx, dir.dy, k).x, ShallowWalk(40, 30, dir.dx, dir.dy, k).y))
            ++k;
        EXPECT_EQ(p, ShallowWalk(40, 30, dir.dx, dir.dy, k));
        EXPECT_GT(k, 3);
    }
    // Steep: the roles exchange (y steps, x follows).
    tagPOINT p{40, 30};
    Direction d(-1, 3);
    WalkUntilBackground(&t.bitmap, &p, &d, 1, 1);
    EXPECT_FALSE(t.Ink(p.x, p.y));
    EXPECT_GT(p.y, 33);
    const tagPOINT back{int(40.5 - (p.y - 31) / 3.0), p.y - 1};
    EXPECT_TRUE(t.Ink(back.x, back.y));
}

TEST(SideStepTest, StepAsideOntoInk)
{
    TestBitmap t(40, 40, 0);
    t.SetInk(21, 9, true);
    t.SetInk(20, 9, true);
    tagPOINT out{-1, -1};
    // Shallow: the first side is the row above.
    EXPECT_EQ(StepAsideOntoInk(&t.bitmap, &out, Direction(1, 0), 2, 10, 20, 10), 1);
    EXPECT_EQ(out, (tagPOINT{21, 9}));
    // Too close to the origin: (21, 9) is 9.5 degrees off the direction.
    out = {-1, -1};
    EXPECT_EQ(StepAsideOntoInk(&t.bitmap, &out, Direction(1, 0), 15, 10, 20, 10), 0);
    EXPECT_EQ(out, (tagPOINT{-1, -1}));

    // Steep: the first side is x + 1, the second x - 1.
    TestBitmap s(40, 40, kBitmapInkIsZero);
    s.SetInk(9, 20, true);
    s.SetInk(9, 21, true);
    EXPECT_EQ(StepAsideOntoInk(&s.bitmap, &out, Direction(0, 1), 10, 2, 10, 20), -1);
    EXPECT_EQ(out, (tagPOINT{9, 21}));
    s.SetInk(11, 20, true);
    s.SetInk(11, 21, true);
    EXPECT_EQ(StepAsideOntoInk(&s.bitmap, &out, Direction(0, 1), 10, 2, 10, 20), 1);
    EXPECT_EQ(out, (tagPOINT{11, 21}));
    // The landing pixel must be ink too, and inside.
    EXPECT_EQ(StepAsideOntoInk(&s.bitmap, &out, Direction(0, 1), 10, 2, 10, 21), 0);
    EXPECT_EQ(StepAsideOntoInk(&s.bitmap, &out, Direction(0, -1), 0, 39, 0, 0), 0);
}

TEST(SideStepTest, WalkFollowsAStaircaseLine)
{
    // Row 10 from x = 2 to 20, then row 9 from 20 to 34, then row 10 again from 34 to 37.
    TestBitmap t(40, 21, kBitmapInkIsZero);
    t.FillRect(2, 10, 21, 11);
    t.FillRect(20, 9, 35, 10);
    t.FillRect(34, 10, 38, 11);
    tagPOINT p{2, 10};
    Direction d(1, 0);
    WalkInkWithSideSteps(&t.bitmap, &p, &d, 1, 1);
    EXPECT_EQ(p, (tagPOINT{38, 10}));

    tagPOINT plain{2, 10};
    WalkUntilBackground(&t.bitmap, &plain, &d, 1, 1);
    EXPECT_EQ(plain, (tagPOINT{21, 10}));

    // Backward from the end of row 9: the walk is negated, steps down onto row 10 (the
    // second side) and records the last ink pixel before the background.
    tagPOINT back{34, 9};
    Direction right(1, 0);
    WalkInkWithSideSteps(&t.bitmap, &back, &right, 0, 1);
    EXPECT_EQ(right.dx, -1);
    EXPECT_EQ(back, (tagPOINT{2, 10}));

    // A side step that bends too far from the start's line is refused.
    tagPOINT near{15, 10};
    WalkInkWithSideSteps(&t.bitmap, &near, &d, 1, 1);
    EXPECT_EQ(near, (tagPOINT{21, 10}));
}

TEST(SkipRunTest, SkipRunAlong)
{
    RowPattern row(kBars);
    struct {
        const char* name;
        int startX;
        int wantBackground;
        int result;
        int expectedX;
    } cases[] = {
        {"inside an ink run", 4, 0, 1, 9},
        {"from background, back to the ink behind", 10, 0, 1, 9},
        {"inside a background run", 10, 1, 1, 12},
        {"from ink, back to the background behind", 13, 1, 1, 12},
        {"background run to the border", 35, 1, 0, 35},
        {"no ink behind", 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagPOINT p{c.startX, 10};
        const Direction d(1, 0);
        EXPECT_EQ(SkipRunAlong(&row.t.bitmap, &p, &d, c.wantBackground), c.result);
        EXPECT_EQ(p, (tagPOINT{c.expectedX, 10}));
    }
    tagPOINT p{3, 10};
    const Direction zero;
    EXPECT_EQ(SkipRunAlong(&row.t.bitmap, &p, &zero, 0), 0);
}

// Ink to the right of a straight left edge (or to the left of a right edge) through
// (edgeTop, 0) and (edgeBottom, height - 1).
TestBitmap EdgeBitmap(int width, int height, double edgeTop, double edgeBottom, bool inkOnRight)
{
    TestBitmap t(width, height, kBitmapInkIsZero);
    for (int y = 0; y < height; ++y) {
        const int edge = int(edgeTop + 0.5 + (edgeBottom - edgeTop) * y / (height - 1));
        for (int x = 0; x < width; ++x)
            if (inkOnRight ? x >= edge : x <= edge)
                t.SetInk(x, y, true);
    }
    return t;
}

TEST(EdgeTraceTest, StraightEdgesPassAndShiftedLinesFail)
{
    // The edge runs from x = 10 at the top to x = 22 at the bottom row 30.
    TestBitmap left = EdgeBitmap(60, 31, 10, 22, true);
    TestBitmap right = EdgeBitmap(60, 31, 10, 22, false);
    // Lines two or more pixels off the edge fail (one pixel off may still pass).
    for (int shift : {-3, -2, 0, 2, 3}) {
        SCOPED_TRACE(shift);
        const int expected = shift == 0 ? 1 : 0;
        EXPECT_EQ(TraceLeftEdgeDown(&left.bitmap, 10 + shift, 0, 22 + shift, 30), expected);
        EXPECT_EQ(TraceRightEdgeDown(&right.bitmap, 10 + shift, 0, 22 + shift, 30), expected);
    }
    EXPECT_EQ(TraceLeftEdgeDown(&left.bitmap, 10, 5, 10, 5), 0); // no rows
    EXPECT_EQ(TraceLeftEdgeDown(&left.bitmap, 10, 9, 10, 5), 0);
}

TEST(EdgeTraceTest, LinesAtAndBeyondTheBordersReadOnlyInside)
{
    // Edges on the bitmap's first and last columns, starting from the row above the bitmap:
    // every neighbour two columns aside and the row above lies outside.
    TestBitmap left = EdgeBitmap(16, 12, 15, 15, true);  // ink only in the last column
    TestBitmap right = EdgeBitmap(16, 12, 0, 0, false);  // ink only in the first column
    EXPECT_EQ(TraceLeftEdgeDown(&left.bitmap, 15, -1, 15, 11), 1);
    EXPECT_EQ(TraceRightEdgeDown(&right.bitmap, 0, -1, 0, 11), 1);
    EXPECT_EQ(TraceLeftEdgeDown(&right.bitmap, 0, -1, 1, 11), 0);
    EXPECT_EQ(TraceRightEdgeDown(&left.bitmap, 15, -1, 14, 11), 0);
    // Lines wholly outside or far beyond: nothing read out of bounds, and no edge.
    EXPECT_EQ(TraceLeftEdgeDown(&left.bitmap, -40, -30, 90, 70), 0);
    EXPECT_EQ(TraceRightEdgeDown(&right.bitmap, 2000000000, 0, -2000000000, 5), 0);
}

// Pattern 0 .. 11 of the edge-trace tests on a bitmap `width` by 29: random ink of density
// 9 * pattern per cent, or (every third pattern) an edge leaning right with random defects,
// since dense random ink alone rarely lets a trace past its first rows.
void FillEdgeTracePattern(TestBitmap* t, int width, int pattern, std::mt19937& rng)
{
    const int percent = pattern * 9;
    const int edge = int(rng() % width);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < width; ++x) {
            const bool ink = pattern % 3 == 2 ? (x >= edge + y / 9) != (rng() % 16 == 0) : int(rng() % 100) < percent;
            t->SetInk(x, y, ink);
        }
}

// The edge traces as their row rules state them, read through the test bitmap's own
// bounds-checked pixels.
int PlainEdgeTrace(const TestBitmap& t, bool leftEdge, int x0, int y0, int x1, int y1)
{
    if (y1 <= y0)
        return 0;
    auto I = [&t](int64_t u, int64_t v) {
        return u >= INT32_MIN && u <= INT32_MAX && v >= INT32_MIN && v <= INT32_MAX &&
               t.Ink(int(u), int(v));
    };
    const int64_t w = t.bitmap.width;
    const double step = double(int64_t{x1} - x0) / double(int64_t{y1} - y0);
    double position = x0 + 0.5;
    int64_t p = x0;
    for (int64_t r = int64_t{y0} + 1; r <= y1; ++r) {
        position += step;
        const int64_t x = static_cast<int64_t>(position);
        bool fails;
        if (leftEdge)
            fails = I(x, r) ? (x >= 2 && I(x - 1, r) && I(x - 2, r)) ||
                                  (x >= 2 && I(x - 1, r) && p >= x && I(x - 2, r - 1)) ||
                                  (x >= 2 && !I(x - 1, r) && p < x && I(x - 2, r)) ||
                                  (x < p && !I(x + 1, r))
                            : (x + 1 < w && !I(x + 1, r)) || (x >= 1 && I(x - 1, r)) ||
                                  (x + 1 < w && !I(x + 1, r - 1));
        else
            fails = I(x, r) ? (x + 2 < w && I(x + 1, r) && I(x + 2, r)) ||
                                  (x + 2 < w && I(x + 1, r) && p <= x && I(x + 2, r - 1)) ||
                                  (x + 2 < w && !I(x + 1, r) && p > x && I(x + 2, r)) ||
                                  (p < x && !I(x - 1, r))
                            : (x >= 1 && !I(x - 1, r)) || (x + 1 < w && I(x + 1, r)) ||
                                  (x >= 1 && !I(x - 1, r - 1));
        if (fails)
            return 0;
        p = x;
    }
    return 1;
}

TEST(EdgeTraceTest, TracesMatchTheirRowRulesOnEveryPattern)
{
    // Short steep lines all over small bitmaps of every ink density, in both polarities and
    // at every byte offset of the columns: inside, along the borders and partly outside.
    // Dense random ink alone rarely passes a row, so edges with random defects are mixed in
    // to carry traces past their first rows.
    std::mt19937 rng(5);
    int passed = 0, compared = 0;
    for (int flags : {0, kBitmapInkIsZero}) {
        for (int width : {5, 23, 64}) {
            for (int pattern = 0; pattern < 12; ++pattern) {
                TestBitmap t(width, 29, flags);
                FillEdgeTracePattern(&t, width, pattern, rng);
                for (int trial = 0; trial < 400; ++trial) {
                    const int x0 = int(rng() % (width + 6)) - 3;
                    const int y0 = int(rng() % 33) - 3;
                    const int x1 = x0 + int(rng() % 13) - 6;
                    const int y1 = y0 + int(rng() % 8);
                    SCOPED_TRACE(::testing::Message() << width << " wide, line " << x0 << ","
                                                      << y0 << " - " << x1 << "," << y1);
                    const int left = TraceLeftEdgeDown(&t.bitmap, x0, y0, x1, y1);
                    const int right = TraceRightEdgeDown(&t.bitmap, x0, y0, x1, y1);
                    ASSERT_EQ(left, PlainEdgeTrace(t, true, x0, y0, x1, y1));
                    ASSERT_EQ(right, PlainEdgeTrace(t, false, x0, y0, x1, y1));
                    passed += left + right;
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 2 * 3 * 12 * 400);
    EXPECT_GT(passed, 300); // enough traces pass for the comparison to mean something
}

TEST(EdgeTraceTest, FirstRowTestsAndTracesPastThemMatchThePlainOnes)
{
    // The three first-row tests made at once must give each column's own test, and a trace
    // whose first row passed must give the plain trace's answer without testing that row:
    // on bitmaps too narrow for the six columns read together, at every byte offset, along
    // and beyond the borders, in both polarities.
    std::mt19937 rng(11);
    int rowsCompared = 0, tracesCompared = 0, tracesPassed = 0;
    for (int flags : {0, kBitmapInkIsZero}) {
        for (int width : {5, 6, 23, 64}) {
            for (int pattern = 0; pattern < 12; ++pattern) {
                TestBitmap t(width, 29, flags);
                FillEdgeTracePattern(&t, width, pattern, rng);
                for (int trial = 0; trial < 400; ++trial) {
                    const int x0 = int(rng() % (width + 8)) - 4;
                    const int y0 = int(rng() % 33) - 3;
                    SCOPED_TRACE(::testing::Message() << width << " wide, from " << x0 << "," << y0);
                    const unsigned left = TraceLeftEdgeFirstRowFailures(&t.bitmap, x0, y0);
                    const unsigned right = TraceRightEdgeFirstRowFailures(&t.bitmap, x0, y0);
                    ASSERT_LT(left | right, 8u);
                    for (int k = 0; k < 3; ++k) {
                        const int column = x0 - 1 + k;
                        ASSERT_EQ(((left >> k) & 1u) != 0,
                                  TraceLeftEdgeRowFails(&t.bitmap, column, y0 + 1, x0)) << k;
                        ASSERT_EQ(((right >> k) & 1u) != 0,
                                  TraceRightEdgeRowFails(&t.bitmap, column, y0 + 1, x0)) << k;
                        // A line one row long crosses that row at its lower end.
                        if (column >= 0) {
                            ASSERT_EQ(((left >> k) & 1u) == 0,
                                      PlainEdgeTrace(t, true, x0, y0, column, y0 + 1) == 1) << k;
                            ASSERT_EQ(((right >> k) & 1u) == 0,
                                      PlainEdgeTrace(t, false, x0, y0, column, y0 + 1) == 1) << k;
                        }
                        ++rowsCompared;
                    }
                    const int x1 = x0 + int(rng() % 13) - 6;
                    const int y1 = y0 + 1 + int(rng() % 8);
                    const int64_t first = EdgeTraceFirstColumn(x0, y0, x1, y1);
                    SCOPED_TRACE(::testing::Message() << "to " << x1 << "," << y1);
                    if (!TraceLeftEdgeRowFails(&t.bitmap, first, y0 + 1, x0)) {
                        const int past = TraceLeftEdgeDownPastFirstRow(&t.bitmap, x0, y0, x1, y1);
                        ASSERT_EQ(past, PlainEdgeTrace(t, true, x0, y0, x1, y1));
                        tracesPassed += past;
                        ++tracesCompared;
                    }
                    if (!TraceRightEdgeRowFails(&t.bitmap, first, y0 + 1, x0)) {
                        const int past = TraceRightEdgeDownPastFirstRow(&t.bitmap, x0, y0, x1, y1);
                        ASSERT_EQ(past, PlainEdgeTrace(t, false, x0, y0, x1, y1));
                        tracesPassed += past;
                        ++tracesCompared;
                    }
                }
            }
        }
    }
    EXPECT_EQ(rowsCompared, 2 * 4 * 12 * 400 * 3);
    // Enough first rows pass, and enough traces past them, for the comparison to mean
    // something.
    EXPECT_GT(tracesCompared, 3000);
    EXPECT_GT(tracesPassed, 300);
}

TEST(SeekRunTest, SeekBackgroundAndInkRuns)
{
    struct {
        const char* name;
        const char* pattern;
        int startX;
        int seekInk;
        int result;
        int expectedX;
    } cases[] = {
        {"background run of 4", "..#######...###.....####....", 3, 0, 1, 15},
        {"ink run of 4", "..#######...###.....####....", 10, 1, 1, 20},
        // Cut short by the margin: the partial run's first pixel, but no success.
        {"background cut short", "#####################################...", 3, 0, 0, 37},
        {"ink cut short", ".....................................###", 3, 1, 0, 37},
        // Ink up to the border: the search fails and the start is kept.
        {"ink to the border", "........................................", 5, 0, 0, 5},
        {"start on the margin", "..........", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowPattern row(c.pattern);
        if (std::string(c.name) == "ink to the border")
            row.t.FillRect(5, 10, 40, 11);
        tagPOINT p{c.startX, 10};
        Direction d(1, 0);
        const int result = c.seekInk ? SeekInkRun(&row.t.bitmap, &p, &d, 0)
                                     : SeekBackgroundRun(&row.t.bitmap, &p, &d, 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p, (tagPOINT{c.expectedX, 10}));
    }

    // Reversed: the caller's direction is negated and the walk goes left.
    RowPattern row("..#######...###.....####....");
    tagPOINT p{22, 10};
    Direction d(1, 0);
    EXPECT_EQ(SeekBackgroundRun(&row.t.bitmap, &p, &d, 1), 1);
    EXPECT_EQ(d.dx, -1);
    EXPECT_EQ(p, (tagPOINT{19, 10}));
    // Row 10 lies inside the margin; row 0 does not.
    tagPOINT top{5, 0};
    EXPECT_EQ(SeekInkRun(&row.t.bitmap, &top, &d, 0), 0);
    EXPECT_EQ(top, (tagPOINT{5, 0}));
}

TEST(SampleTest, SampleAlongLine)
{
    RowPattern row(kBars);
    std::vector<uint8_t> out(64, 7);
    const tagPOINT start{0, 10};
    const Direction right(1, 0);
    // The start lies on the margin but inside the bitmap: it is sampled; later positions
    // stop before x = 40.
    ASSERT_EQ(SampleAlongLine(&row.t.bitmap, &start, &right, 64, out.data()), 40);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(out[x], kBars[x] == '#' ? 0 : 1) << x;
    EXPECT_EQ(out[40], 7);

    const tagPOINT inside{3, 10};
    EXPECT_EQ(SampleAlongLine(&row.t.bitmap, &inside, &right, 1, out.data()), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(SampleAlongLine(&row.t.bitmap, &inside, &right, 0, out.data()), 0);
    const Direction zero;
    EXPECT_EQ(SampleAlongLine(&row.t.bitmap, &inside, &zero, 5, out.data()), 0);
    const tagPOINT outside{40, 10};
    EXPECT_EQ(SampleAlongLine(&row.t.bitmap, &outside, &right, 5, out.data()), 0);
    // Walking left, the margin stops the samples before x = 0.
    const Direction left(-1, 0);
    EXPECT_EQ(SampleAlongLine(&row.t.bitmap, &inside, &left, 10, out.data()), 3);

    // A sloped line: its minor coordinate starts without the half-pixel offset.
    TestBitmap t(40, 30, 0);
    // Every third pixel (k = 2, 5, ...) lies where the walk without the offset reads it;
    // with the offset the walk would read the row below.
    for (int k = 2; k < 12; k += 3) {
        const tagPOINT p = ShallowWalk(4, 5, 3, 1, k, 0.0);
        t.SetInk(p.x, p.y, true);
    }
    const tagPOINT slopeStart{4, 5};
    const Direction slope(3, 1);
    ASSERT_EQ(SampleAlongLine(&t.bitmap, &slopeStart, &slope, 12, out.data()), 12);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(out[k], k % 3 == 2 ? 0 : 1) << k;
}

TEST(TransitionTest, DistancesOfColourChanges)
{
    // Ink 0..9, background 10..19, ink 20..29, background 30..39 on row 10 of a wider bitmap.
    TestBitmap t(60, 21, kBitmapInkIsZero);
    t.FillRect(0, 10, 10, 11);
    t.FillRect(20, 10, 30, 11);
    t.FillRect(40, 10, 50, 11);
    std::vector<double> out{42.0};
    Direction d(1, 0);
    TransitionWalk walk{1, 45.0, 4.0, &out};
    // From x = 2 for 45 pixels: the start, then each change; the trailing ink edge goes.
    EXPECT_EQ(CollectTransitionDistances(&t.bitmap, 2, 10, &d, walk), 4);
    EXPECT_EQ(out, (std::vector<double>{0, 8, 18, 28})) << ::testing::PrintToString(out);

    // Specks shorter than the minimum run are ignored (module 8: runs of 1 pixel): a gap in
    // the first ink run and an ink speck in the first background run. The change into that
    // background at x = 10 stays.
    t.SetInk(5, 10, false);
    t.SetInk(15, 10, true);
    walk.moduleSize = 8.0;
    ASSERT_EQ(CollectTransitionDistances(&t.bitmap, 2, 10, &d, walk), 4);
    EXPECT_EQ(out, (std::vector<double>{0, 8, 18, 28}));
    // With module 4 a 2-pixel gap is a run of its own; the 1-pixel speck still is not.
    walk.moduleSize = 4.0;
    t.SetInk(6, 10, false);
    ASSERT_EQ(CollectTransitionDistances(&t.bitmap, 2, 10, &d, walk), 6);
    EXPECT_EQ(out, (std::vector<double>{0, 3, 5, 8, 18, 28}));
    t.SetInk(6, 10, true);
    walk.moduleSize = 8.0;

    // Backward: the direction is negated and the walk starts one unit behind the point. A
    // walk that ends on the speck at x = 15 keeps the changes before it; a longer one passes
    // the speck and keeps them too.
    Direction back(1, 0);
    walk.forward = 0;
    walk.length = 30.0;
    ASSERT_EQ(CollectTransitionDistances(&t.bitmap, 45, 10, &back, walk), 4);
    EXPECT_EQ(back.dx, -1);
    EXPECT_EQ(out, (std::vector<double>{1, 6, 16, 26}));
    back = Direction(1, 0);
    walk.length = 38.0;
    ASSERT_EQ(CollectTransitionDistances(&t.bitmap, 45, 10, &back, walk), 4);
    EXPECT_EQ(out, (std::vector<double>{1, 6, 16, 26}));

    // A walk of no steps (from the right border outward) gives nothing.
    Direction outward(1, 0);
    walk.forward = 1;
    EXPECT_EQ(CollectTransitionDistances(&t.bitmap, 59, 10, &outward, walk), 0);
    EXPECT_TRUE(out.empty());
    Direction zero;
    EXPECT_EQ(CollectTransitionDistances(&t.bitmap, 5, 10, &zero, walk), 0);
}

TEST(TransitionTest, SlopedWalksStayInside)
{
    TestBitmap t(50, 30, 0);
    for (int x = 0; x < 50; x += 6)
        t.FillRect(x, 0, x + 3, 30); // vertical bars 3 wide, gaps 3
    const int dirs[][2] = {{4, -1}, {4, 1}, {-4, 1}, {-4, -1}, {1, 5}, {1, -5}, {3, 2}};
    for (const auto& dd : dirs) {
        SCOPED_TRACE(::testing::Message() << dd[0] << "," << dd[1]);
        std::vector<double> out;
        Direction d(dd[0], dd[1]);
        const TransitionWalk walk{1, 1000.0, 4.0, &out};
        const int n = CollectTransitionDistances(&t.bitmap, 25, 15, &d, walk);
        EXPECT_EQ(n, int(out.size()));
        for (size_t i = 1; i < out.size(); ++i)
            EXPECT_LT(out[i - 1], out[i]);
        if (std::abs(dd[0]) > std::abs(dd[1])) {
            EXPECT_GE(n, 3); // several bars crossed
        }
    }
}

// The same pixels as a TestBitmap, laid into a larger buffer of random bytes: two rows and
// one byte of garbage before the first pixel, garbage in the padding bits and bytes of every
// row and two rows of it after the last. A walk that reads only pixels of the bitmap gives
// the same on both; one that reads beyond its border sees garbage here and not there.
struct FramedBitmap {
    FramedBitmap(const TestBitmap& t, std::mt19937& rng)
        : stride(t.bitmap.stride + 3), bytes(size_t(stride) * size_t(t.bitmap.height + 4))
    {
        for (uint8_t& b : bytes)
            b = uint8_t(rng());
        uint8_t* first = bytes.data() + 2 * stride + 1;
        for (int y = 0; y < t.bitmap.height; ++y)
            for (int x = 0; x < t.bitmap.width; ++x) {
                const uint8_t mask = uint8_t(0x80 >> (x % 8));
                uint8_t& byte = first[y * stride + x / 8];
                const bool bit = (t.bitmap.rows[y * t.bitmap.stride + x / 8] & mask) != 0;
                byte = bit ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
            }
        bitmap = Bitmap{t.bitmap.flags, t.bitmap.width, t.bitmap.height, stride, 1, 1, first};
    }
    int stride;
    std::vector<uint8_t> bytes;
    Bitmap bitmap{};
};

TEST(TransitionTest, WalksReadOnlyPixelsOfTheBitmap)
{
    // Walks from inside, on and beyond every border, in all directions and both senses, over
    // small bitmaps of random ink: the pixels and changes kept are those of the bitmap alone.
    std::mt19937 rng(11);
    int compared = 0, kept = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 3 + int(rng() % 60), height = 3 + int(rng() % 40);
        TestBitmap t(width, height, trial % 2 != 0 ? kBitmapInkIsZero : 0);
        const int percent = int(rng() % 100);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                t.SetInk(x, y, int(rng() % 100) < percent);
        const FramedBitmap framed(t, rng);
        for (int walkIndex = 0; walkIndex < 40; ++walkIndex) {
            const int x = int(rng() % (width + 8)) - 4, y = int(rng() % (height + 8)) - 4;
            const Direction d(int(rng() % 41) - 20, int(rng() % 41) - 20);
            const uint8_t forward = uint8_t(rng() % 2);
            const double length = double(rng() % 2000) / 10.0;
            const double moduleSize = 1.0 + double(rng() % 120) / 10.0;
            std::vector<double> plain, inFrame;
            Direction d1 = d, d2 = d;
            const int n1 = CollectTransitionPixels(&t.bitmap, x, y, &d1, TransitionWalk{forward, length, moduleSize, &plain});
            const int n2 = CollectTransitionPixels(&framed.bitmap, x, y, &d2, TransitionWalk{forward, length, moduleSize, &inFrame});
            ASSERT_EQ(n1, n2) << width << "x" << height << " from " << x << "," << y << " along "
                              << d.dx << "," << d.dy << " length " << length;
            ASSERT_EQ(plain, inFrame) << width << "x" << height << " from " << x << "," << y
                                      << " along " << d.dx << "," << d.dy << " length " << length;
            kept += n1;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 300 * 40);
    EXPECT_GT(kept, 10000); // the walks cross enough changes for the comparison to mean something
}


// The walk of CollectTransitionPixels written out plainly, one pixel per step, for a walk that
// neither starts nor ends near a border (nothing is clamped or shortened): the kept pixel
// pairs, the start first.
std::vector<double> PlainTransitionPixels(const Bitmap* bitmap, int x, int y, Direction d,
                                          double length, double moduleSize)
{
    const int minRun = std::max(2, int(moduleSize * 0.25)) - 1;
    tagPOINT end{};
    MovePointEuclidean(&end, x, y, d, length);
    const bool steep = std::abs(d.dx) < std::abs(d.dy);
    const int s = steep ? (d.dy > 0 ? 1 : -1) : (d.dx > 0 ? 1 : -1);
    const double increment = steep ? double(d.dx) / std::fabs(double(d.dy))
                                   : double(d.dy) / std::fabs(double(d.dx));
    const int64_t t = steep ? int64_t{end.y} - y : int64_t{end.x} - x;
    std::vector<double> out;
    if (t == 0 || (t > 0 ? 1 : -1) != s)
        return out;
    int64_t major = steep ? y : x;
    double minor = (steep ? x : y) + 0.5;
    const int64_t endMajor = major + t;
    auto inkHere = [&] {
        const int64_t m = static_cast<int64_t>(minor);
        return BitmapInkAt(bitmap, int(steep ? m : major), int(steep ? major : m)) != 0;
    };
    out = {double(x), double(y)};
    auto dropLast = [&] {
        if (!out.empty())
            out.resize(out.size() - 2);
    };
    bool inkPhase = true;
    int inkCount = 0, backgroundCount = 0;
    major += s;
    minor += increment;
    bool ink = major != endMajor && inkHere();
    while (major != endMajor) {
        (inkPhase ? inkCount : backgroundCount) += 1;
        const int64_t m = static_cast<int64_t>(minor);
        const double px = double(steep ? m : major), py = double(steep ? major : m);
        major += s;
        minor += increment;
        const bool aheadInk = inkHere();
        if (inkPhase && !ink) {
            if (inkCount > minRun || (!aheadInk && backgroundCount == 0)) {
                out.insert(out.end(), {px, py});
                backgroundCount = 0;
                inkPhase = false;
            } else if (!aheadInk) {
                dropLast();
                inkPhase = false;
            }
        } else if (!inkPhase && ink) {
            if (backgroundCount > minRun) {
                out.insert(out.end(), {px, py});
                inkCount = 0;
                inkPhase = true;
            } else if (aheadInk) {
                dropLast();
                inkPhase = true;
            }
        }
        ink = aheadInk;
    }
    if (inkPhase)
        dropLast();
    return out;
}

TEST(TransitionTest, WalkKeepsThePixelsOfThePlainWalk)
{
    // Bitmaps of runs of random lengths, short and long ones mixed, and of pure noise, walked
    // in every direction with module sizes from those that ignore no run to those that
    // ignore runs of several pixels; walks of all lengths follow one another, so each also
    // starts where a longer or a shorter one has just left its working storage.
    std::mt19937 rng(23);
    int compared = 0, kept = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int width = 120 + int(rng() % 80), height = 120 + int(rng() % 80);
        TestBitmap t(width, height, trial % 2 != 0 ? kBitmapInkIsZero : 0);
        const int longestRun = trial % 3 == 0 ? 1 : 1 + int(rng() % 12);
        bool ink = false;
        int left = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (longestRun == 1) {
                    ink = rng() % 2 != 0;
                } else if (left-- <= 0) {
                    ink = !ink;
                    left = int(rng() % longestRun);
                }
                t.SetInk(x, y, ink);
            }
        for (int walkIndex = 0; walkIndex < 60; ++walkIndex) {
            const int x = 20 + int(rng() % (width - 40)), y = 20 + int(rng() % (height - 40));
            const Direction d(int(rng() % 41) - 20, int(rng() % 41) - 20);
            if (d.dx == 0 && d.dy == 0)
                continue;
            // Far enough from every border that the end needs no clamp.
            const int reach = std::min({x, y, width - 1 - x, height - 1 - y}) - 2;
            const double length = double(rng() % (10 * reach)) / 10.0;
            const double moduleSize = 1.0 + double(rng() % 600) / 10.0;
            std::vector<double> out;
            Direction walked = d;
            const int n = CollectTransitionPixels(&t.bitmap, x, y, &walked,
                                                  TransitionWalk{1, length, moduleSize, &out});
            const std::vector<double> plain =
                PlainTransitionPixels(&t.bitmap, x, y, d, length, moduleSize);
            ASSERT_EQ(out, plain) << width << "x" << height << " from " << x << "," << y
                                  << " along " << d.dx << "," << d.dy << " length " << length
                                  << " module " << moduleSize;
            ASSERT_EQ(n, int(plain.size() / 2));
            kept += n;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3000);
    EXPECT_GT(kept, 5000); // enough changes kept and dropped for the comparison to mean something
}

// The run walk as stated: the major coordinate moves by its sign, the minor one, started half
// a pixel in, by minor / |major| and is read truncated; the walk ends at the first `count`
// pixels in a row of the sought colour (p on the first of them, or on the pixel before it when
// walking backwards) or where it leaves the bitmap.
tagPOINT PlainWalkToRun(const TestBitmap& t, tagPOINT p, Direction d, int forward, int count,
                        bool inkSought)
{
    if (d.dx == 0 && d.dy == 0)
        return p;
    if (forward == 0)
        d = Direction(-d.dx, -d.dy);
    auto inside = [&t](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < t.bitmap.width && y < t.bitmap.height;
    };
    if (!inside(p.x, p.y))
        return p;
    const bool steep = std::abs(d.dx) < std::abs(d.dy);
    const int sign = steep ? (d.dy > 0) - (d.dy < 0) : (d.dx > 0) - (d.dx < 0);
    const double increment = steep ? double(d.dx) / std::fabs(double(d.dy))
                                   : double(d.dy) / std::fabs(double(d.dx));
    int64_t major = steep ? p.y : p.x;
    double minor = (steep ? p.x : p.y) + 0.5;
    tagPOINT previous = p;
    int run = 0;
    for (;;) {
        const int64_t x = steep ? int64_t(minor) : major, y = steep ? major : int64_t(minor);
        if (!inside(x, y))
            return p;
        const tagPOINT current{int(x), int(y)};
        if (t.Ink(current.x, current.y) == inkSought) {
            if (++run == 1)
                p = forward ? current : previous;
            if (run == count)
                return p;
        } else {
            run = 0;
        }
        previous = current;
        major += sign;
        minor += increment;
    }
}

TEST(WalkUntilTest, RandomWalksMatchThePlainSteppingAndReadOnlyTheBitmap)
{
    // Walks from inside and beyond every border, steep and shallow, both senses and both
    // colours, over small bitmaps of random ink, plain and laid into a frame of garbage.
    std::mt19937 rng(17);
    int moved = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + int(rng() % 50), height = 1 + int(rng() % 40);
        TestBitmap t(width, height, trial % 2 != 0 ? kBitmapInkIsZero : 0);
        t.Randomise(rng, int(rng() % 100));
        const FramedBitmap framed(t, rng);
        for (int walkIndex = 0; walkIndex < 40; ++walkIndex) {
            const tagPOINT start{int(rng() % (width + 6)) - 3, int(rng() % (height + 6)) - 3};
            const Direction d(int(rng() % 41) - 20, int(rng() % 41) - 20);
            const int forward = int(rng() % 2), count = 1 + int(rng() % 4);
            for (const bool ink : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << width << "x" << height << " from " << start << " along " << d.dx
                             << "," << d.dy << " forward " << forward << " count " << count
                             << (ink ? " to ink" : " to background"));
                const tagPOINT expected = PlainWalkToRun(t, start, d, forward, count, ink);
                for (const Bitmap* b : {static_cast<const Bitmap*>(&t.bitmap), &framed.bitmap}) {
                    tagPOINT p = start;
                    Direction walked = d;
                    if (ink)
                        WalkUntilInk(b, &p, &walked, forward, count);
                    else
                        WalkUntilBackground(b, &p, &walked, forward, count);
                    ASSERT_EQ(p, expected);
                    const int sense = forward == 0 && d.IsNonZero() ? -1 : 1;
                    ASSERT_EQ(walked.dx, sense * d.dx);
                    ASSERT_EQ(walked.dy, sense * d.dy);
                }
                moved += expected.x != start.x || expected.y != start.y;
            }
        }
    }
    EXPECT_GT(moved, 4000); // enough walks go somewhere for the comparison to mean something
}

// The margin-bounded seek as stated: the same stepping as PlainWalkToRun, but only positions
// inside the one-pixel margin are read; four pixels in a row of the sought colour succeed with
// p on the first of them, and at the margin a run cut short keeps its first pixel while
// anything else restores the start.
std::pair<int, tagPOINT> PlainSeekRun(const TestBitmap& t, tagPOINT p, Direction d, int reverse,
                                      bool inkSought)
{
    if (d.dx == 0 && d.dy == 0)
        return {0, p};
    if (reverse != 0)
        d = Direction(-d.dx, -d.dy);
    auto insideMargin = [&t](int64_t x, int64_t y) {
        return x >= 1 && y >= 1 && x < t.bitmap.width && y < t.bitmap.height;
    };
    if (!insideMargin(p.x, p.y))
        return {0, p};
    const tagPOINT start = p;
    const bool steep = std::abs(d.dx) < std::abs(d.dy);
    const int sign = steep ? (d.dy > 0) - (d.dy < 0) : (d.dx > 0) - (d.dx < 0);
    const double increment = steep ? double(d.dx) / std::fabs(double(d.dy))
                                   : double(d.dy) / std::fabs(double(d.dx));
    int64_t major = steep ? p.y : p.x;
    double minor = (steep ? p.x : p.y) + 0.5;
    int run = 0;
    for (;;) {
        const int64_t x = steep ? int64_t(minor) : major, y = steep ? major : int64_t(minor);
        if (!insideMargin(x, y))
            return {0, run == 0 ? start : p};
        if (t.Ink(int(x), int(y)) == inkSought) {
            if (++run == 1)
                p = tagPOINT{int(x), int(y)};
            if (run == 4)
                return {1, p};
        } else {
            run = 0;
        }
        major += sign;
        minor += increment;
    }
}

TEST(SeekRunTest, RandomSeeksMatchThePlainSteppingAndReadOnlyTheBitmap)
{
    // Seeks from inside, on and beyond the margin, steep and shallow, both senses and both
    // colours, over small bitmaps of random ink, plain and laid into a frame of garbage.
    std::mt19937 rng(23);
    int found = 0, cutShort = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + int(rng() % 50), height = 1 + int(rng() % 40);
        TestBitmap t(width, height, trial % 2 != 0 ? kBitmapInkIsZero : 0);
        t.Randomise(rng, int(rng() % 100));
        const FramedBitmap framed(t, rng);
        for (int seekIndex = 0; seekIndex < 40; ++seekIndex) {
            const tagPOINT start{int(rng() % (width + 4)) - 2, int(rng() % (height + 4)) - 2};
            const Direction d(int(rng() % 41) - 20, int(rng() % 41) - 20);
            const int reverse = int(rng() % 2);
            for (const bool ink : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << width << "x" << height << " from " << start << " along " << d.dx
                             << "," << d.dy << " reverse " << reverse
                             << (ink ? " to ink" : " to background"));
                const auto expected = PlainSeekRun(t, start, d, reverse, ink);
                for (const Bitmap* b : {static_cast<const Bitmap*>(&t.bitmap), &framed.bitmap}) {
                    tagPOINT p = start;
                    Direction walked = d;
                    const int result = ink ? SeekInkRun(b, &p, &walked, reverse)
                                           : SeekBackgroundRun(b, &p, &walked, reverse);
                    ASSERT_EQ(result, expected.first);
                    ASSERT_EQ(p, expected.second);
                    const int sense = reverse != 0 && d.IsNonZero() ? -1 : 1;
                    ASSERT_EQ(walked.dx, sense * d.dx);
                    ASSERT_EQ(walked.dy, sense * d.dy);
                }
                found += expected.first;
                cutShort += expected.first == 0 && !(expected.second == start);
            }
        }
    }
    // Enough seeks succeed, and enough are cut short by the margin, to mean something.
    EXPECT_GT(found, 3000);
    EXPECT_GT(cutShort, 500);
}

} // namespace
