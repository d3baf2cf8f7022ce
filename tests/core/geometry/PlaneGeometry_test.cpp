// Free plane-geometry helpers: moving points, distances, angles, intersections, projections.
#include "core/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

TEST(MovePointTest, AlongDirectionInTheL1Measure)
{
    struct Case {
        tagPOINT start;
        int dx, dy, n;
        tagPOINT end;
    } cases[] = {
        {{0, 0}, 1, 2, 10, {3, 7}},   // loss 1, recomputed with 11
        {{5, 5}, 0, 0, 10, {5, 5}},   // no direction
        {{5, 5}, 1, 0, -3, {2, 5}},
        {{5, 5}, -1, 0, 4, {1, 5}},
        {{5, 5}, 0, -1, 2, {5, 3}},
        {{0, 0}, 1, 1, 6, {3, 3}},    // no loss
        {{0, 0}, 1, 2, -10, {-3, -7}},
        {{0, 0}, -2, 1, 7, {-5, 2}},  // sx -4, sy 2, loss 1 -> m 8: (-16/3, 8/3)
    };
    for (const Case& c : cases) {
        Direction d;
        d.dx = c.dx, d.dy = c.dy;
        tagPOINT p = MovePointAlong(c.start, d, c.n);
        EXPECT_EQ(p.x, c.end.x) << c.dx << "," << c.dy << " n=" << c.n;
        EXPECT_EQ(p.y, c.end.y) << c.dx << "," << c.dy << " n=" << c.n;
    }
}

TEST(MovePointTest, AlongMatchesTheL1FormulaForShortAndLongMoves)
{
    // The move as stated: n * d / s per component (s = |dx| + |dy|), recomputed with n + loss
    // when the truncation lost part of the L1 length n; axis directions move by n.
    auto plain = [](tagPOINT p, int64_t dx, int64_t dy, int64_t n) {
        int64_t x = p.x, y = p.y;
        if (dx == 0 || dy == 0) {
            x += dx > 0 ? n : (dx < 0 ? -n : 0);
            y += dy > 0 ? n : (dy < 0 ? -n : 0);
        } else {
            const int64_t s = std::llabs(dx) + std::llabs(dy);
            int64_t sx = n * dx / s, sy = n * dy / s;
            const int64_t loss = n >= 0 ? n - std::llabs(sx) - std::llabs(sy)
                                        : n + std::llabs(sx) + std::llabs(sy);
            if (loss != 0) {
                sx = dx * (n + loss) / s;
                sy = dy * (n + loss) / s;
            }
            x += sx;
            y += sy;
        }
        auto clamp = [](int64_t v) { return int(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v); };
        return tagPOINT{clamp(x), clamp(y)};
    };
    const int components[] = {0, 1, -1, 2, -3, 5, 7, -8, 13, 1000, -99999, INT_MAX, -INT_MAX};
    const tagPOINT starts[] = {{0, 0}, {-7, 12}, {INT_MAX, INT_MIN}};
    int compared = 0;
    for (int dx : components)
        for (int dy : components)
            for (int n : {-3, -2, -1, 0, 1, 2, 3, 17})
                for (const tagPOINT& p : starts) {
                    Direction d;
                    d.dx = dx, d.dy = dy;
                    const tagPOINT expected = plain(p, dx, dy, n);
                    const tagPOINT got = MovePointAlong(p, d, n);
                    ASSERT_TRUE(got.x == expected.x && got.y == expected.y)
                        << dx << "," << dy << " n=" << n << " from " << p.x << "," << p.y;
                    ++compared;
                }
    EXPECT_EQ(compared, 13 * 13 * 8 * 3);
}

TEST(MovePointTest, MoveBackIsTheMoveForwardReversed)
{
    // The ink follower works out each side probe's offset once and negates it for the other
    // side; that holds only while a move by -n from the origin is the move by n reversed.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 20000; ++trial) {
        Direction d;
        const int range = trial % 4 == 0 ? INT_MAX : 1 << (trial % 20);
        d.dx = int(int64_t(rng() % (2 * uint64_t(range) + 1)) - range);
        d.dy = int(int64_t(rng() % (2 * uint64_t(range) + 1)) - range);
        for (int n = 1; n <= 128; n += 1 + int(rng() % 9)) {
            const tagPOINT forward = MovePointAlong(tagPOINT{0, 0}, d, n);
            const tagPOINT back = MovePointAlong(tagPOINT{0, 0}, d, -n);
            ASSERT_TRUE(back.x == -forward.x && back.y == -forward.y)
                << d.dx << "," << d.dy << " n=" << n;
        }
    }
}

TEST(MovePointTest, EuclideanRoundsAndIgnoresZeroDirection)
{
    tagPOINT out;
    MovePointEuclidean(&out, 10, 20, Direction(), 5.0);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 20);
    MovePointEuclidean(&out, 0, 0, Direction(3, 4), 10.0);
    EXPECT_EQ(out.x, 6);
    EXPECT_EQ(out.y, 8);
    // Truncation toward zero after adding 0.5: -1.2 + 0.5 = -0.7 -> 0.
    MovePointEuclidean(&out, 0, 0, Direction(-1, 0), 1.2);
    EXPECT_EQ(out.x, 0);
}

TEST(MovePointTest, EuclideanMoveByZeroRoundsAsAnyOtherMove)
{
    // A move by 0 is answered without the direction's length; it must round as the plain
    // formula does, also where rounding moves a negative coordinate (-3 + 0.5 truncates to
    // -2), for a zero direction and for -0.0.
    const Direction directions[] = {Direction(), Direction(3, 4), Direction(-1, 0),
                                    Direction(-5, -7), Direction(0, -2)};
    const tagPOINT starts[] = {{0, 0}, {7, 12}, {-3, 5}, {4, -9}, {INT_MIN, INT_MAX}};
    for (const Direction& d : directions)
        for (const tagPOINT& p : starts)
            for (double distance : {0.0, -0.0}) {
                double length = std::hypot(double(d.dx), double(d.dy));
                if (length == 0)
                    length = 1.0;
                tagPOINT out{99, 99};
                MovePointEuclidean(&out, p.x, p.y, d, distance);
                EXPECT_EQ(out.x, RoundToInt(p.x + d.dx * distance / length)) << p.x << " " << d.dx;
                EXPECT_EQ(out.y, RoundToInt(p.y + d.dy * distance / length)) << p.y << " " << d.dy;
            }
}

TEST(DistanceTest, Measures)
{
    EXPECT_EQ(DistanceL1({1, 2}, {-3, 5}), 7);
    EXPECT_EQ(DistanceChebyshev({1, 2}, {-3, 5}), 4);
    EXPECT_DOUBLE_EQ(DistanceEuclidean(0, 0, 3, -4), 5.0);
    EXPECT_EQ(DotProduct(1, 1, 4, 1, 1, 5), 0);
    EXPECT_EQ(DotProduct(0, 0, 2, 3, 4, 5), 23);
    EXPECT_EQ(CrossProduct(2, 3, 4, 5), -2);
}

TEST(AngleTest, AngleAtVertex)
{
    EXPECT_DOUBLE_EQ(AngleAtVertex(0, 0, 0, 0, 5, 5), 90.0); // vertex equals a point
    EXPECT_NEAR(AngleAtVertex(0, 0, 10, 0, 0, 10), 90.0, 1e-9);
    EXPECT_NEAR(AngleAtVertex(0, 0, 10, 0, 10, 10), 45.0, 1e-9);
    // Collinear points: the cosine lands on (or rounds past) +-1 and must not give NaN.
    const struct {
        int x0, y0, x1, y1, x2, y2;
        double angle;
    } collinear[] = {
        {0, 0, 3, 7, 6, 14, 0.0},          {0, 0, 3, 7, -6, -14, 180.0},
        {1, 1, 1000001, 3, 2000001, 5, 0.0}, {5, 5, 5 + 99991, 5 + 7, 5 - 3, 5 - 0, 180.0},
    };
    for (const auto& c : collinear) {
        double a = AngleAtVertex(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, c.angle, 0.5);
    }
}

TEST(AngleTest, VectorAndLineAngle)
{
    EXPECT_DOUBLE_EQ(VectorAngle(0, 0), 1.570796326795);
    EXPECT_DOUBLE_EQ(VectorAngle(0, -3), -1.570796326795);
    EXPECT_DOUBLE_EQ(VectorAngle(1, 1), std::atan2(1.0, 1.0));
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {1, 0}), std::atan2(0.0, -1.0)); // vector from b to a
    EXPECT_DOUBLE_EQ(LineAngle({4, 9}, {4, 2}), 1.570796326795);
}

TEST(RotatePointTest, TruncatesTowardZero)
{
    tagPOINT p{10, 0};
    RotatePoint(&p, 0.785398163397); // 7.07 each
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 7);
    tagPOINT n{-10, 0};
    RotatePoint(&n, 0.785398163397); // -7.07 truncates toward zero
    EXPECT_EQ(n.x, -7);
    EXPECT_EQ(n.y, -7);
    tagPOINT q{3, 4};
    RotatePoint(&q, 0.0);
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 4);
}

TEST(IntersectLinesTest, CrossingAndParallelLines)
{
    tagPOINT out{};
    IntersectLines(&out, 0, 5, Direction(1, 0), 7, 0, Direction(0, 1));
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 5);
    EXPECT_EQ(IntersectLinesXY(&out, 0, 0, Direction(1, 1), 10, 0, Direction(-1, 1)), 5);
    EXPECT_EQ(out.x, 5);
    // Parallel lines have no intersection: a point of the first line, never a cast of inf.
    IntersectLines(&out, 3, 4, Direction(2, 1), 9, 9, Direction(-2, -1));
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 4);
    // Nearly parallel lines meet far away: the result clamps instead of overflowing.
    Direction a, b;
    a.dx = 1000000, a.dy = 1;
    b.dx = 999999, b.dy = 1;
    IntersectLines(&out, 0, 0, a, 0, 100000, b);
    EXPECT_TRUE(out.x == INT_MAX || out.x == INT_MIN);
}

TEST(ProjectPointTest, FootOfPerpendicular)
{
    tagPOINT out{};
    ProjectPointOnLine(&out, 5, 9, 0, 2, Direction(1, 0));
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 2);
    ProjectPointOnLine(&out, 4, 0, 0, 0, Direction(1, 1));
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 2);
    ProjectPointOnLine(&out, 4, 0, 7, 8, Direction()); // no direction: the line point
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 8);
}

TEST(PointInQuadrilateralTest, InsideBorderAndOutside)
{
    // Clockwise on screen (y down): (0,0) (10,0) (10,10) (0,10).
    const struct {
        int x, y, inside;
    } cases[] = {{5, 5, 1}, {0, 0, 1}, {10, 5, 1}, {11, 5, 0}, {5, -1, 0}, {-1, 11, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PointInQuadrilateral(c.x, c.y, 0, 0, 10, 0, 10, 10, 0, 10), c.inside)
            << c.x << "," << c.y;
}

TEST(DirectionCompositionTest, ComposeAndSteps)
{
    Direction out;
    ComposeDirections(&out, Direction(1, 1), Direction(1, 1)); // 45 + 45 degrees
    EXPECT_EQ(out.dx, 0);
    EXPECT_EQ(out.dy, 1);
    ComposeDirections(&out, Direction(2, 1), Direction(1, 0));
    EXPECT_EQ(out.dx, 2);
    EXPECT_EQ(out.dy, 1);
    ComposeDirections(&out, Direction(), Direction(1, 0));
    EXPECT_FALSE(out.IsNonZero());

    EXPECT_EQ(StepsAlongDirection(Direction(1, 0), -7.9), 7);
    EXPECT_EQ(StepsAlongDirection(Direction(1, 1), 10.0), 7);
    EXPECT_EQ(StepsAlongDirection(Direction(), 10.0), 0);
}

TEST(InterpolatePointTest, FractionOfTheWay)
{
    tagPOINT out{};
    InterpolatePoint(&out, 0, 0, 10, 20, 1, 2);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 10);
    InterpolatePoint(&out, 0, 0, 10, 10, 1, 3); // (10 + 1) / 3
    EXPECT_EQ(out.x, 3);
    InterpolatePoint(&out, 4, 6, 10, 10, 0, 0); // no fraction: the start point
    EXPECT_EQ(out.x, 4);
    EXPECT_EQ(out.y, 6);
    // Products beyond 32 bits stay exact.
    InterpolatePoint(&out, 0, 0, 2000000000, 2000000000, 3, 4);
    EXPECT_EQ(out.x, 1500000000);
}

TEST(BisectDirectionsTest, Bisectors)
{
    const struct {
        int ax, ay, bx, by, ox, oy;
    } cases[] = {
        {1, 0, 0, 1, 1, 1},     {1, 0, 0, -1, 1, -1}, {-1, 0, 0, 1, -1, 1},
        {1, 0, -1, 0, 0, 0},    {1, 1, -1, 1, 0, 1},  {1, 0, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        Direction out;
        BisectDirections(&out, Direction(c.ax, c.ay), Direction(c.bx, c.by));
        EXPECT_EQ(out.dx, c.ox) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
        EXPECT_EQ(out.dy, c.oy) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    }
}

TEST(PointLTTest, OrdersByXThenY)
{
    PointLT less;
    EXPECT_TRUE(less({1, 9}, {2, 0}));
    EXPECT_TRUE(less({1, 0}, {1, 1}));
    EXPECT_FALSE(less({1, 1}, {1, 1}));
    EXPECT_FALSE(less({2, 0}, {1, 9}));
}

} // namespace
