// Direction: reduction, construction from points, slopes, angles and fits, parallelism.
#include "core/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pair {
    int dx, dy;
};

TEST(DirectionTest, SetKeepsTheDirectionReduced)
{
    struct Case {
        Pair in, out;
    } cases[] = {
        {{6, -4}, {3, -2}}, {{0, 7}, {0, 1}},    {{-1, 0}, {-1, 0}}, {{-9, 0}, {-1, 0}},
        {{0, 0}, {0, 0}},   {{-12, -18}, {-2, -3}}, {{5, 3}, {5, 3}},  {{0, -100}, {0, -1}},
    };
    for (const Case& c : cases) {
        Direction d;
        d.Set(c.in.dx, c.in.dy);
        EXPECT_EQ(d.dx, c.out.dx) << c.in.dx << "," << c.in.dy;
        EXPECT_EQ(d.dy, c.out.dy) << c.in.dx << "," << c.in.dy;
        Direction constructed(c.in.dx, c.in.dy);
        EXPECT_EQ(constructed.dx, c.out.dx);
        EXPECT_EQ(constructed.dy, c.out.dy);
    }
}

TEST(DirectionTest, SetFromPointsReducesTheDifference)
{
    Direction d;
    d.SetFromPoints({3, 4}, {3, 4});
    EXPECT_FALSE(d.IsNonZero());
    d.SetFromPoints({1, 1}, {7, 10});
    EXPECT_EQ(d.dx, 2);
    EXPECT_EQ(d.dy, 3);
    d.SetFromPoints({5, 9}, {5, 2});
    EXPECT_EQ(d.dx, 0);
    EXPECT_EQ(d.dy, -1);
}

TEST(DirectionTest, SetFromAngleKnowsOnlyMultiplesOf45)
{
    struct Case {
        unsigned degrees;
        Pair out;
    } cases[] = {{0, {1, 0}},     {45, {1, 1}},    {90, {0, 1}},    {135, {-1, 1}},
                 {180, {-1, 0}},  {225, {-1, -1}}, {270, {0, -1}},  {315, {1, -1}}};
    for (const Case& c : cases) {
        Direction d;
        d.SetFromAngle(c.degrees);
        EXPECT_EQ(d.dx, c.out.dx) << c.degrees;
        EXPECT_EQ(d.dy, c.out.dy) << c.degrees;
    }
    Direction d(3, 2);
    d.SetFromAngle(30);
    EXPECT_EQ(d.dx, 3);
    EXPECT_EQ(d.dy, 2);
}

TEST(DirectionTest, RotationAndReversal)
{
    Direction d(1, 0);
    d.Rotate90(); // (dx, dy) -> (dy, -dx): right turns to up in image coordinates
    EXPECT_EQ(d.dx, 0);
    EXPECT_EQ(d.dy, -1);
    d.Reverse();
    EXPECT_EQ(d.dx, 0);
    EXPECT_EQ(d.dy, 1);
    Direction r;
    r.SetRotated90(Direction(2, 3));
    EXPECT_EQ(r.dx, 3);
    EXPECT_EQ(r.dy, -2);
}

TEST(DirectionTest, ParallelAndPerpendicularWithinFiveDegrees)
{
    struct Case {
        Pair a, b;
        unsigned tolerance;
        bool parallel;
    } cases[] = {
        {{1, 0}, {-1, 0}, 0, true},  // antiparallel counts
        {{11, 1}, {1, 0}, 5, true},  // |dot| 11, |cross| 1
        {{10, 1}, {1, 0}, 5, false},
        {{10, 1}, {1, 0}, 0, false},
        {{0, 0}, {3, 1}, 0, true},   // no direction: cross is 0
    };
    for (const Case& c : cases) {
        Direction a, b;
        a.dx = c.a.dx, a.dy = c.a.dy, b.dx = c.b.dx, b.dy = c.b.dy;
        EXPECT_EQ(a.IsParallel(b, c.tolerance), c.parallel) << c.a.dx << "," << c.a.dy;
        // Turning one of them by 90 degrees swaps the roles of dot and cross.
        Direction turned;
        turned.SetRotated90(b);
        EXPECT_EQ(a.IsPerpendicular(turned, c.tolerance), c.parallel);
    }
}

TEST(DirectionTest, GcdAndAngle)
{
    EXPECT_EQ(Direction::Gcd(12, -18), 6);
    EXPECT_EQ(Direction::Gcd(-7, 0), 7);
    EXPECT_EQ(Direction::Gcd(0, 0), 0);
    EXPECT_NEAR(Direction(-1, 0).AngleDegrees(), 180.0, 1e-6);
    EXPECT_NEAR(Direction(0, 1).AngleDegrees(), 90.0, 1e-6);
}

TEST(DirectionTest, FitToPointsFitsAlongTheLargerSpread)
{
    struct Case {
        const char* name;
        std::vector<tagPOINT> points;
        Pair out;
    } cases[] = {
        {"none", {}, {0, 0}},
        {"one point", {{4, 4}}, {0, 1}},
        {"right to left", {{9, 5}, {6, 5}, {3, 5}, {0, 5}}, {-1, 0}},
        {"slope below 0.001", {{0, 0}, {2000, 1}}, {1, 0}},
        {"steep", {{0, 0}, {1, 2}, {2, 4}, {3, 6}}, {1, 2}},
        {"steep, right to left", {{3, 0}, {2, 2}, {1, 4}, {0, 6}}, {-1, 2}},
        {"vertical", {{2, 0}, {2, 5}, {2, 9}}, {0, 1}},
        {"vertical, upwards", {{2, 9}, {2, 5}, {2, 0}}, {0, -1}},
        // A guard edge with one pixel of jitter stays vertical.
        {"vertical jitter", {{10, 0}, {11, 10}, {11, 20}, {10, 30}}, {0, 1}},
        // The minor component follows the fitted slope, not the end points.
        {"ends against the slope", {{0, 3}, {10, 0}, {20, 4}, {30, 5}, {40, 2}}, {100, 3}},
    };
    for (const Case& c : cases) {
        Direction d(7, 7);
        d.FitToPoints(c.points);
        EXPECT_EQ(d.dx, c.out.dx) << c.name;
        EXPECT_EQ(d.dy, c.out.dy) << c.name;
    }
}

// Moments beyond the int range are scaled as a pair, so the slope survives.
TEST(DirectionTest, FitToPointsKeepsTheSlopeOfManyPoints)
{
    std::vector<tagPOINT> points;
    // A pixel of jitter keeps the moments from sharing a large divisor.
    for (int i = 0; i < 20000; ++i)
        points.push_back({3 * i, i + (i * 7) % 3 - 1});
    Direction d;
    d.FitToPoints(points);
    ASSERT_GT(d.dx, 0);
    EXPECT_NEAR(double(d.dy) / d.dx, 1.0 / 3.0, 1e-4);
}

TEST(DirectionTest, SetFromSlopeFindsAConvergent)
{
    struct Case {
        double slope;
        Pair out; // (q, p) with p / q close to the slope
    } cases[] = {
        {2.0, {1, 2}}, {0.5, {2, 1}}, {1.0 / 3.0, {3, 1}}, {2.75, {4, 11}}, {0.0, {1, 0}},
        {-1.5, {1, -1}}, // negative fractional part: no refinement
    };
    for (const Case& c : cases) {
        Direction d;
        d.SetFromSlope(c.slope, 0.005);
        EXPECT_EQ(d.dx, c.out.dx) << c.slope;
        EXPECT_EQ(d.dy, c.out.dy) << c.slope;
    }
}

TEST(DirectionTest, IntersectReportsParallelLines)
{
    tagPOINT out{-5, -5};
    Direction horizontal(1, 0);
    EXPECT_EQ(horizontal.Intersect(&out, {0, 3}, {10, 7}, Direction(1, 0)), 0);
    EXPECT_EQ(out.x, -5);
    EXPECT_EQ(horizontal.Intersect(&out, {0, 3}, {10, 7}, Direction(0, 1)), 1);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 3);
}

} // namespace
