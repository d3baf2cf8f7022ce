// Line rasterising against the closed form of the rounded line, stepping, distances,
// sub-pixel lines, the point cap, and ink-line following across gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "TestBitmap.h"
#include "core/geometry/BresenhamLine.h"

namespace {

std::vector<tagPOINT> Line(tagPOINT a, tagPOINT b)
{
    std::vector<tagPOINT> points{{99, 99}}; // cleared by the call
    EXPECT_EQ(BresenhamLine::LinePoints(a, b, &points), 1);
    return points;
}

TEST(BresenhamLineTest, KnownLines)
{
    struct {
        tagPOINT a, b;
        std::vector<tagPOINT> points;
    } cases[] = {
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 5}, {5, 5}, {{5, 5}}},
        {{2, 7}, {-1, 7}, {{2, 7}, {1, 7}, {0, 7}, {-1, 7}}},
        {{3, 1}, {3, -2}, {{3, 1}, {3, 0}, {3, -1}, {3, -2}}},
        {{0, 0}, {1, -4}, {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {1, -4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y);
        EXPECT_EQ(Line(c.a, c.b), c.points);
    }
}

// The minor coordinate after k major steps is k * minor / major rounded half up, for lines in
// every octant; the exact diagonal steps as steep, where both forms agree.
TEST(BresenhamLineTest, MatchesRoundedLineInEveryOctant)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> coord(-60, 60);
    for (int trial = 0; trial < 2000; ++trial) {
        const tagPOINT a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        const std::vector<tagPOINT> points = Line(a, b);
        const int dx = b.x - a.x, dy = b.y - a.y;
        const int ax = std::abs(dx), ay = std::abs(dy);
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const int major = std::max(ax, ay), minor = std::min(ax, ay);
        ASSERT_EQ(int(points.size()), major + 1);
        for (int k = 0; k <= major; ++k) {
            const int offset = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
            const tagPOINT expected = ay < ax ? tagPOINT{a.x + sx * k, a.y + sy * offset}
                                              : tagPOINT{a.x + sx * offset, a.y + sy * k};
            ASSERT_EQ(points[k], expected) << a.x << "," << a.y << " -> " << b.x << "," << b.y << " k " << k;
        }
        ASSERT_EQ(points.back(), b);
    }
}

TEST(BresenhamLineTest, LineLengthIsCapped)
{
    std::vector<tagPOINT> points;
    const int maxInt = std::numeric_limits<int>::max(), minInt = std::numeric_limits<int>::min();
    EXPECT_THROW(BresenhamLine::LinePoints({0, 0}, {maxInt, 0}, &points), std::length_error);
    EXPECT_THROW(BresenhamLine::LinePoints({minInt, minInt}, {maxInt, 5}, &points), std::length_error);
    EXPECT_THROW(BresenhamLine::LinePoints({0, 0}, {3, kMaxLinePoints}, &points), std::length_error);
    ASSERT_EQ(BresenhamLine::LinePoints({0, 0}, {3, kMaxLinePoints - 1}, &points), 1);
    EXPECT_EQ(int(points.size()), kMaxLinePoints);
    EXPECT_THROW(BresenhamLine::StepPoints({0, 0}, Direction(1, 0), unsigned(kMaxLinePoints) + 1, &points),
                 std::length_error);
    EXPECT_THROW(BresenhamLine::StepPoints({0, 0}, Direction(1, 0), 4000000000u, &points), std::length_error);
    EXPECT_EQ(BresenhamLine::LinePoints({0, 0}, {1, 1}, nullptr), 0);
}

TEST(BresenhamLineTest, StepPointsFollowTheLineOfTheDirection)
{
    std::vector<tagPOINT> points;
    ASSERT_EQ(BresenhamLine::StepPoints({4, 5}, Direction(1, 0), 0, &points), 1);
    EXPECT_EQ(points, (std::vector<tagPOINT>{{4, 5}}));
    ASSERT_EQ(BresenhamLine::StepPoints({4, 5}, Direction(2, 3), 1, &points), 1);
    EXPECT_EQ(points, (std::vector<tagPOINT>{{4, 5}}));
    ASSERT_EQ(BresenhamLine::StepPoints({4, 5}, Direction(), 3, &points), 1);
    EXPECT_EQ(points, (std::vector<tagPOINT>{{4, 5}, {5, 5}, {6, 5}}));
    ASSERT_EQ(BresenhamLine::StepPoints({4, 5}, Direction(0, -1), 3, &points), 1);
    EXPECT_EQ(points, (std::vector<tagPOINT>{{4, 5}, {4, 4}, {4, 3}}));

    // n steps along (dx, dy) are the first n pixels of the line to a multiple of (dx, dy).
    const int dirs[][2] = {{3, 1}, {-3, 1}, {1, 3}, {1, -3}, {-2, -5}, {5, 2}, {1, 1}, {-1, 1}, {7, -4}};
    for (const auto& d : dirs) {
        SCOPED_TRACE(::testing::Message() << d[0] << "," << d[1]);
        ASSERT_EQ(BresenhamLine::StepPoints({10, -3}, Direction(d[0], d[1]), 30, &points), 1);
        std::vector<tagPOINT> line = Line({10, -3}, {10 + 40 * d[0], -3 + 40 * d[1]});
        line.resize(30);
        EXPECT_EQ(points, line);
    }
}

TEST(BresenhamLineTest, PointAtDistance)
{
    struct {
        Direction d;
        int t;
        tagPOINT expected;
    } cases[] = {
        {Direction(3, 1), -6, {4, 8}},  // reversed: x - 6, y - 2
        {Direction(3, 1), 7, {17, 12}}, // y + 7 / 3
        {Direction(-3, 1), 7, {3, 12}},
        {Direction(2, 5), 9, {13, 19}}, // steep: x + 9 * 2 / 5
        {Direction(2, -5), -9, {7, 19}},
        {Direction(1, 1), 4, {14, 14}},
        {Direction(0, -1), 6, {10, 4}},
        {Direction(), 5, {15, 10}}, // a zero direction counts as rightward
        {Direction(1, 0), 0, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d.dx << "," << c.d.dy << " t " << c.t);
        tagPOINT out{};
        ASSERT_EQ(BresenhamLine::PointAtDistance({10, 10}, c.d, c.t, &out), 1);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(BresenhamLineTest, SubPixelLine)
{
    std::vector<FPixel> points;
    ASSERT_EQ(BresenhamLine::SubPixelLine({1.0, 2.0}, {4.0, 6.0}, &points, 2), 1);
    // Length 5: 2 * 6 points, from the start to the end in equal steps.
    ASSERT_EQ(points.size(), 12u);
    EXPECT_DOUBLE_EQ(points[0].x, 1.0);
    EXPECT_DOUBLE_EQ(points[0].y, 2.0);
    EXPECT_NEAR(points[11].x, 4.0, 1e-12);
    EXPECT_NEAR(points[11].y, 6.0, 1e-12);
    EXPECT_NEAR(points[5].x - points[4].x, 3.0 / 11, 1e-12);

    ASSERT_EQ(BresenhamLine::SubPixelLine({1.0, 2.0}, {1.0, 2.0}, &points, 1), 1);
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(BresenhamLine::SubPixelLine({0, 0}, {3, 4}, &points, 0), 1);
    EXPECT_TRUE(points.empty());
    ASSERT_EQ(BresenhamLine::SubPixelLine({0, 0}, {3, 4}, &points, -2), 1);
    EXPECT_TRUE(points.empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(BresenhamLine::SubPixelLine({nan, 0}, {3, 4}, &points, 1), 1);
    EXPECT_TRUE(points.empty());
    EXPECT_THROW(BresenhamLine::SubPixelLine({0, 0}, {1e9, 0}, &points, 1), std::length_error);
    EXPECT_THROW(BresenhamLine::SubPixelLine({0, 0}, {1e300, 0}, &points, 1), std::length_error);
}

// A horizontal ink line along row 10 from x = 2 with background gaps at given columns.
struct RowLine {
    RowLine(int flags, int end, std::vector<int> gaps) : t(40, 21, flags)
    {
        for (int x = 2; x < end; ++x)
            t.SetInk(x, 10, true);
        for (int g : gaps)
            t.SetInk(g, 10, false);
    }
    tagPOINT Follow(int tolerance)
    {
        tagPOINT out{-1, -1};
        FollowInkLine(&out, {2, 10}, Direction(1, 0), &t.bitmap, tolerance);
        return out;
    }
    TestBitmap t;
};

TEST(FollowInkLineTest, GapsOnTheLine)
{
    for (int flags : {0, kBitmapInkIsZero}) {
        SCOPED_TRACE(flags);
        struct {
            std::vector<int> gaps;
            int tolerance;
            int endX;
        } cases[] = {
            {{}, 0, 30},
            {{12}, 0, 12},
            {{12, 13}, 2, 30},     // a gap of 2 is crossed
            {{12, 13, 14}, 2, 12}, // a gap of 3 stops at its first pixel
            {{12, 13, 14}, 3, 30},
            {{12, 13, 20, 21}, 2, 30},
            {{12, 20, 21, 22, 23}, 3, 20},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "tolerance " << c.tolerance << " gaps " << c.gaps.size());
            RowLine line(flags, 30, c.gaps);
            EXPECT_EQ(line.Follow(c.tolerance), (tagPOINT{c.endX, 10}));
        }
    }
    // Running off the image ends at the first pixel outside.
    RowLine edge(0, 40, {});
    EXPECT_EQ(edge.Follow(3), (tagPOINT{40, 10}));
}

TEST(FollowInkLineTest, BitmapOfNoSizeHoldsNoInk)
{
    // A bitmap whose width or height is zero or negative has no pixel inside: the walk stops
    // at its start, whatever the rows hold.
    struct {
        int width, height;
    } cases[] = {{-40, 21}, {40, -21}, {0, 21}, {40, 0}, {-40, -21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        RowLine line(0, 40, {});
        line.t.bitmap.width = c.width;
        line.t.bitmap.height = c.height;
        EXPECT_EQ(line.Follow(0), (tagPOINT{2, 10}));
    }
}

TEST(FollowInkLineTest, SideProbesBridgeGaps)
{
    // A gap of 5 on row 10 (x = 12 .. 16) with one side pixel at x = 14, two steps into the
    // gap: within tolerance 2 when it lies at most 2 rows away, on either side.
    for (int row : {7, 8, 9, 11, 12, 13}) {
        SCOPED_TRACE(row);
        RowLine line(kBitmapInkIsZero, 30, {12, 13, 14, 15, 16});
        line.t.SetInk(14, row, true);
        EXPECT_EQ(line.Follow(2), (tagPOINT{std::abs(row - 10) <= 2 ? 30 : 12, 10}));
        EXPECT_EQ(line.Follow(1), (tagPOINT{12, 10}));
    }
    // The side pixel must lie within `tolerance` steps of the gap's start.
    RowLine late(0, 30, {12, 13, 14, 15, 16});
    late.t.SetInk(16, 9, true);
    EXPECT_EQ(late.Follow(2), (tagPOINT{12, 10}));
    EXPECT_EQ(late.Follow(4), (tagPOINT{30, 10}));
}

TEST(FollowInkLineTest, DenseProbesNeedInkAround)
{
    tagPOINT out{};
    // An isolated side pixel bridges the plain follower but not the dense one.
    RowLine isolated(kBitmapInkIsZero, 30, {12, 13, 14, 15, 16});
    isolated.t.SetInk(14, 8, true);
    FollowInkLineDense(&out, {2, 10}, Direction(1, 0), &isolated.t.bitmap, 2, 4);
    EXPECT_EQ(out, (tagPOINT{12, 10}));
    EXPECT_EQ(isolated.Follow(2), (tagPOINT{30, 10}));

    // A block of ink beside the gap counts (3 x 3 around the probe: at least 4 ink).
    RowLine block(kBitmapInkIsZero, 30, {12, 13, 14, 15, 16});
    block.t.FillRect(12, 6, 15, 9); // rows 6..8
    FollowInkLineDense(&out, {2, 10}, Direction(1, 0), &block.t.bitmap, 2, 4);
    EXPECT_EQ(out, (tagPOINT{30, 10}));
    FollowInkLineDense(&out, {2, 10}, Direction(1, 0), &block.t.bitmap, 2, 10);
    EXPECT_EQ(out, (tagPOINT{12, 10}));
}

TEST(FollowInkLineTest, SlopedBarsAreFollowedToTheirEnd)
{
    // A bar from (10, 40) along (3, -1) for 60 pixels, 3 pixels thick, with a 2-pixel cut.
    TestBitmap t(100, 60, kBitmapInkIsZero);
    for (int k = 0; k <= 60; ++k) {
        const int x = 10 + k, y = 40 - (k + 1) / 3;
        for (int dy = -1; dy <= 1; ++dy)
            if (k < 30 || k > 31)
                t.SetInk(x, y + dy, true);
    }
    tagPOINT out{};
    FollowInkLine(&out, {10, 40}, Direction(3, -1), &t.bitmap, 0);
    EXPECT_NEAR(out.x, 40, 1);
    FollowInkLine(&out, {10, 40}, Direction(3, -1), &t.bitmap, 3);
    EXPECT_GE(out.x, 70);
    EXPECT_LE(out.x, 72);
    EXPECT_FALSE(t.Ink(out.x, out.y));
}

// The follower as plainly stated: every side probe moved with MovePointAlong at the gap pixel.
tagPOINT PlainFollow(const TestBitmap& t, tagPOINT start, Direction d, int tolerance, int minInk)
{
    auto ink = [&](int64_t x, int64_t y) { return t.Ink(int(x), int(y)); };
    auto counts = [&](tagPOINT p) {
        if (!ink(p.x, p.y))
            return false;
        if (minInk == 0)
            return true;
        int around = 0;
        for (int v = -1; v <= 1; ++v)
            for (int u = -1; u <= 1; ++u)
                around += ink(int64_t{p.x} + u, int64_t{p.y} + v) ? 1 : 0;
        return around >= minInk;
    };
    const int sx = d.dx < 0 ? -1 : 1, sy = d.dy < 0 ? -1 : 1;
    const bool shallow = std::llabs(int64_t{d.dy}) < std::llabs(int64_t{d.dx});
    const int64_t major = shallow ? std::llabs(int64_t{d.dx}) : std::llabs(int64_t{d.dy});
    const int64_t minor = shallow ? std::llabs(int64_t{d.dy}) : std::llabs(int64_t{d.dx});
    int64_t error = major / 2;
    auto step = [&](int64_t* x, int64_t* y) {
        error += minor;
        if (error >= major) {
            error -= major;
            *x += sx;
            *y += sy;
        } else if (shallow) {
            *x += sx;
        } else {
            *y += sy;
        }
    };
    Direction probe;
    probe.SetRotated90(d);
    int64_t x = start.x, y = start.y;
    for (;;) {
        if (ink(x, y)) {
            step(&x, &y);
            continue;
        }
        if (tolerance <= 0)
            break;
        int64_t gx = x, gy = y;
        bool crossed = false;
        for (int steps = 0;;) {
            bool side = false;
            const tagPOINT g{int(gx), int(gy)};
            for (int k = 1; k <= tolerance && !side; ++k)
                side = counts(MovePointAlong(g, probe, -k)) || counts(MovePointAlong(g, probe, k));
            if (side || ink(gx, gy)) {
                crossed = true;
                break;
            }
            step(&gx, &gy);
            if (++steps > tolerance)
                break;
        }
        if (!crossed)
            break;
        x = gx;
        y = gy;
        step(&x, &y);
    }
    return tagPOINT{int(x), int(y)};
}

TEST(FollowInkLineTest, SideProbesMatchThePlainWalk)
{
    // Speckled bitmaps of several densities, both polarities, every kind of direction and
    // tolerances on both sides of the probes the follower works out in advance. The large
    // bitmap lets wide probe fans lie wholly inside, where they are read without bounds
    // tests, and its tolerances pass the number of probes worked out in advance. Solid ink
    // carries the line walk up to every border.
    struct Case {
        int width, height, maxTolerance, trials;
    };
    const Case cases[] = {{97, 83, 40, 300}, {331, 297, 140, 200}};
    std::mt19937 rng(7);
    const Direction directions[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {3, 1}, {-2, 5},
                                    {7, -3}, {-4, -4}, {1, 9}, {11, 1}, {-13, 6}};
    int compared = 0;
    for (const Case& c : cases) {
        for (int flags : {0, kBitmapInkIsZero}) {
            for (int percent : {1, 3, 30, 55, 80, 100}) {
                TestBitmap t(c.width, c.height, flags);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        t.SetInk(x, y, int(rng() % 100) < percent);
                for (int trial = 0; trial < c.trials; ++trial) {
                    const tagPOINT start{int(rng() % (c.width + 12)) - 6,
                                         int(rng() % (c.height + 12)) - 6};
                    const Direction d = directions[rng() % std::size(directions)];
                    const int tolerance = int(rng() % (c.maxTolerance + 1));
                    const int minInks[] = {0, 4, 7};
                    const int minInk = minInks[trial % 3];
                    SCOPED_TRACE(::testing::Message()
                                 << c.width << "x" << c.height << " start " << start << " d "
                                 << d.dx << "," << d.dy << " tolerance " << tolerance
                                 << " minInk " << minInk);
                    tagPOINT out{-99, -99};
                    if (minInk == 0)
                        FollowInkLine(&out, start, d, &t.bitmap, tolerance);
                    else
                        FollowInkLineDense(&out, start, d, &t.bitmap, tolerance, minInk);
                    ASSERT_EQ(out, PlainFollow(t, start, d, tolerance, minInk));
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 2 * 6 * (300 + 200));
}

TEST(FollowInkLineTest, BoundedWalkTellsWhetherTheEndLiesWithinTheLimit)
{
    // Against the plain walk's end: 1 and that end exactly when it lies fewer than the limit's
    // major-axis steps from the start, 0 otherwise (the walk stopped at the limit), on sparse
    // to solid ink, for limits from 0 to beyond the bitmap and walks that start outside it.
    std::mt19937 rng(11);
    const Direction directions[] = {{1, 0}, {0, -1}, {3, 1}, {-2, 5}, {7, -3}, {-4, -4}, {11, 1}};
    int within = 0, beyond = 0;
    for (int flags : {0, kBitmapInkIsZero}) {
        for (int percent : {5, 40, 60, 90, 100}) {
            TestBitmap t(83, 71, flags);
            for (int y = 0; y < 71; ++y)
                for (int x = 0; x < 83; ++x)
                    t.SetInk(x, y, int(rng() % 100) < percent);
            for (int trial = 0; trial < 300; ++trial) {
                const tagPOINT start{int(rng() % 95) - 6, int(rng() % 83) - 6};
                const Direction d = directions[rng() % std::size(directions)];
                const int tolerance = int(rng() % 4);
                const int limit = trial % 10 == 0 ? int(rng() % 200) : int(rng() % 30);
                SCOPED_TRACE(::testing::Message() << "start " << start << " d " << d.dx << ","
                                                  << d.dy << " tolerance " << tolerance
                                                  << " limit " << limit);
                const tagPOINT end = PlainFollow(t, start, d, tolerance, 0);
                const bool shallow = std::abs(d.dy) < std::abs(d.dx);
                const int steps = shallow ? std::abs(end.x - start.x) : std::abs(end.y - start.y);
                tagPOINT out{-99, -99};
                const int result = FollowInkLineWithin(&out, start, d, &t.bitmap, tolerance, limit);
                if (steps < limit) {
                    ASSERT_EQ(result, 1);
                    ASSERT_EQ(out, end);
                    ++within;
                } else {
                    ASSERT_EQ(result, 0);
                    // It stops once it has come that far, within the reach of one crossing.
                    const int stopped =
                        shallow ? std::abs(out.x - start.x) : std::abs(out.y - start.y);
                    ASSERT_GE(stopped, limit);
                    ASSERT_LE(stopped, limit + tolerance);
                    ++beyond;
                }
            }
        }
    }
    // Both outcomes are well represented.
    EXPECT_GT(within, 500);
    EXPECT_GT(beyond, 500);
}

} // namespace
