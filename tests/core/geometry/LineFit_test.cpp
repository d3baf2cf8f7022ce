// Least-squares line fits: exact lines shallow and steep, degenerate point sets, intersections.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geometry/LineFit.h"

namespace {

LineFit MakeFit(const std::vector<FPixel>& points)
{
    LineFit fit;
    for (const FPixel& p : points)
        fit.AddPoint(p);
    return fit;
}

// Points on x = a * t + b, y = c * t + d for t = 0 .. n-1.
std::vector<FPixel> Track(double a, double b, double c, double d, int n)
{
    std::vector<FPixel> points;
    for (int t = 0; t < n; ++t)
        points.push_back({a * t + b, c * t + d});
    return points;
}

struct ExactLineCase {
    const char* name;
    std::vector<FPixel> points;
    int steep;
    double slope;
    double intercept;
};

TEST(LineFitTest, ExactPointsGiveTheirLine)
{
    const ExactLineCase cases[] = {
        {"shallow rising", {{0, 0}, {2, 1}, {4, 2}, {6, 3}}, 0, 0.5, 0.0},
        {"steep rising", {{0, 0}, {1, 2}, {2, 4}, {3, 6}}, 1, 0.5, 0.0},
        {"vertical", {{5, 0}, {5, 1}, {5, 2}, {5, 3}}, 1, 0.0, 5.0},
        {"horizontal", {{-3, 7}, {0, 7}, {4, 7}, {9, 7}}, 0, 0.0, 7.0},
        {"shallow falling, offset", Track(1, -4, -0.25, 10, 12), 0, -0.25, 9.0},
        {"steep falling, offset", Track(-0.75, 20, 1, -6, 15), 1, -0.75, 15.5},
        {"exact diagonal fits as y(x)", Track(1, 0, 1, 3, 6), 0, 1.0, 3.0},
        {"right to left", Track(-2, 30, 1, 0, 8), 0, -0.5, 15.0},
    };
    for (const ExactLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFit fit = MakeFit(c.points);
        ASSERT_EQ(fit.Fit(), 1);
        EXPECT_EQ(fit.steep, c.steep);
        EXPECT_DOUBLE_EQ(fit.slope, c.slope);
        EXPECT_NEAR(fit.intercept, c.intercept, 1e-12);
        double sumX = 0, sumY = 0;
        for (const FPixel& p : c.points) {
            sumX += p.x;
            sumY += p.y;
        }
        EXPECT_DOUBLE_EQ(fit.sumX, sumX);
        EXPECT_DOUBLE_EQ(fit.sumY, sumY);
        EXPECT_GT(fit.sumSquares, 0.0);
    }
}

TEST(LineFitTest, OrientationFollowsSpreadNotEndPoints)
{
    // A vertical edge whose last point returns to the first: judged by the end points alone
    // this would be fitted as y(x) over zero x spread.
    LineFit closed = MakeFit({{5, 0}, {5, 1}, {5, 2}, {5, 0}});
    ASSERT_EQ(closed.Fit(), 1);
    EXPECT_EQ(closed.steep, 1);
    EXPECT_DOUBLE_EQ(closed.slope, 0.0);
    EXPECT_DOUBLE_EQ(closed.intercept, 5.0);

    // Mostly horizontal points whose first and last share an x: fitted as y(x).
    LineFit shared = MakeFit({{0, 1}, {8, 5}, {16, 9}, {0, 1}});
    ASSERT_EQ(shared.Fit(), 1);
    EXPECT_EQ(shared.steep, 0);
    EXPECT_DOUBLE_EQ(shared.slope, 0.5);
    EXPECT_DOUBLE_EQ(shared.intercept, 1.0);
}

TEST(LineFitTest, TooFewOrCoincidentPointsDoNotFit)
{
    const std::vector<FPixel> sets[] = {
        {},
        {{1, 2}, {3, 4}, {5, 6}},
        {{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}},
    };
    for (const auto& points : sets) {
        SCOPED_TRACE(points.size());
        LineFit fit = MakeFit(points);
        fit.slope = 3.0; // stale values from an earlier fit are cleared
        fit.steep = 1;
        EXPECT_EQ(fit.Fit(), 0);
        EXPECT_EQ(fit.sumX, 0.0);
        EXPECT_EQ(fit.sumY, 0.0);
        EXPECT_EQ(fit.sumSquares, 0.0);
        EXPECT_EQ(fit.slope, 0.0);
        EXPECT_EQ(fit.intercept, 0.0);
        EXPECT_EQ(fit.steep, 0);
    }
}

TEST(LineFitTest, RefitAfterMorePoints)
{
    LineFit fit = MakeFit({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(fit.Fit(), 0);
    fit.AddPoint({3, 3});
    ASSERT_EQ(fit.Fit(), 1);
    EXPECT_DOUBLE_EQ(fit.slope, 1.0);
    EXPECT_EQ(fit.points.size(), 4u);
}

struct IntersectCase {
    const char* name;
    std::vector<FPixel> first;
    std::vector<FPixel> second;
    double preciseX, preciseY;
    int roundedX, roundedY;
};

TEST(LineFitTest, IntersectionsOfEveryOrientationPair)
{
    const IntersectCase cases[] = {
        // y = 1 and x = 3, both orders.
        {"y(x) with x(y)", Track(1, 0, 0, 1, 5), Track(0, 3, 1, 0, 5), 3, 1, 3, 1},
        {"x(y) with y(x)", Track(0, 3, 1, 0, 5), Track(1, 0, 0, 1, 5), 3, 1, 3, 1},
        // y = 0.5x and y = -0.5x + 10 meet at (10, 5).
        {"two y(x)", Track(1, 0, 0.5, 0, 8), Track(1, 0, -0.5, 10, 8), 10, 5, 10, 5},
        // x = 0.25y + 2 and x = -0.25y + 6 meet at (4, 8).
        {"two x(y)", Track(0.25, 2, 1, 0, 8), Track(-0.25, 6, 1, 0, 8), 4, 8, 4, 8},
        // y = 0.5x + 0.35 and y = -0.5x: x = -0.35, rounds half up to 0; y from rounded x.
        {"rounded from the rounded x", Track(1, 0, 0.5, 0.35, 6), Track(1, 0, -0.5, 0, 6),
         -0.35, 0.175, 0, 0},
        // x = 0.5y - 5.4 and y = 0: (-5.4, 0); rounding adds 0.5 and truncates toward zero.
        {"negative coordinate", Track(1, -5.4, 2, 0, 6), Track(1, 0, 0, 0, 6), -5.4, 0, -4, 0},
    };
    for (const IntersectCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFit a = MakeFit(c.first);
        LineFit b = MakeFit(c.second);
        ASSERT_EQ(a.Fit(), 1);
        ASSERT_EQ(b.Fit(), 1);
        FPixel precise{};
        ASSERT_EQ(a.IntersectPrecise(b, &precise), 1);
        EXPECT_NEAR(precise.x, c.preciseX, 1e-9);
        EXPECT_NEAR(precise.y, c.preciseY, 1e-9);
        tagPOINT rounded{-99, -99};
        ASSERT_EQ(a.Intersect(b, &rounded), 1);
        EXPECT_EQ(rounded.x, c.roundedX);
        EXPECT_EQ(rounded.y, c.roundedY);
    }
}

TEST(LineFitTest, ParallelFitsDoNotIntersect)
{
    struct {
        const char* name;
        std::vector<FPixel> first, second;
    } cases[] = {
        {"two y(x) of equal slope", Track(1, 0, 0.5, 0, 6), Track(1, 0, 0.5, 3, 6)},
        {"two x(y) of equal slope", Track(0.25, 1, 1, 0, 6), Track(0.25, 9, 1, 0, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineFit a = MakeFit(c.first);
        LineFit b = MakeFit(c.second);
        ASSERT_EQ(a.Fit(), 1);
        ASSERT_EQ(b.Fit(), 1);
        tagPOINT rounded{7, 8};
        EXPECT_EQ(a.Intersect(b, &rounded), 0);
        EXPECT_EQ(rounded.x, 7);
        EXPECT_EQ(rounded.y, 8);
        FPixel precise{1.5, 2.5};
        EXPECT_EQ(a.IntersectPrecise(b, &precise), 0);
        EXPECT_EQ(precise.x, 1.5);
    }
}

TEST(LineFitTest, MixedFitsWithReciprocalSlopesAreParallel)
{
    // y = 2x + 1 against x = 0.5y + 4 (y = 2x - 8); a fit of this library never makes a
    // y(x) slope above 1, so the fields are set directly.
    LineFit a, b;
    a.steep = 0, a.slope = 2.0, a.intercept = 1.0;
    b.steep = 1, b.slope = 0.5, b.intercept = 4.0;
    tagPOINT rounded{7, 8};
    FPixel precise{1.5, 2.5};
    EXPECT_EQ(a.Intersect(b, &rounded), 0);
    EXPECT_EQ(b.Intersect(a, &rounded), 0);
    EXPECT_EQ(a.IntersectPrecise(b, &precise), 0);
    EXPECT_EQ(b.IntersectPrecise(a, &precise), 0);
    EXPECT_EQ(rounded.x, 7);
    EXPECT_EQ(precise.y, 2.5);
}

TEST(LineFitTest, IntersectionBeyondIntRangeIsRejected)
{
    // Nearly parallel: slopes 0.5 and 0.5 + 2^-40 meet about 2^40 pixels away.
    const double tiny = std::ldexp(1.0, -40);
    LineFit a = MakeFit(Track(1, 0, 0.5, 0, 8));
    LineFit b = MakeFit(Track(1, 0, 0.5 + tiny, -1, 8));
    ASSERT_EQ(a.Fit(), 1);
    ASSERT_EQ(b.Fit(), 1);
    ASSERT_NE(a.slope, b.slope);
    FPixel precise{};
    ASSERT_EQ(a.IntersectPrecise(b, &precise), 1);
    EXPECT_GT(std::fabs(precise.x), 1e11);
    tagPOINT rounded{3, 4};
    EXPECT_EQ(a.Intersect(b, &rounded), 0);
    EXPECT_EQ(rounded.x, 3);
    EXPECT_EQ(rounded.y, 4);
}

} // namespace
