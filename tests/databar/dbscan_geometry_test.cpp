// Plane geometry and edges of the DataBar reader: rectangle tests, segment projection,
// polygon tests, the step tracker, and edge growth, fitting and pairing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "databar/Edge.h"
#include "databar/Geometry.h"

namespace veltro {
namespace {

TEST(DbscanRectangle, ContainsIsStrictAndTouchingIsNoIntersection) {
    const Rectangle r(10, 10, 5, 5);
    struct Case { int x, y; bool inside; };
    const Case cases[] = {{10, 12, false}, {11, 12, true}, {14, 14, true}, {15, 12, false}, {12, 10, false}};
    for (const Case& c : cases) EXPECT_EQ(r.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(r.Intersects(Rectangle(15, 10, 5, 5)));  // shares the side x = 15
    EXPECT_FALSE(r.Intersects(Rectangle(10, 15, 5, 5)));
    EXPECT_TRUE(r.Intersects(Rectangle(14, 14, 5, 5)));
    EXPECT_TRUE(r.Intersection(Rectangle(15, 10, 5, 5)).Equals(Rectangle()));
    EXPECT_TRUE(r.Intersection(Rectangle(12, 13, 10, 10)).Equals(Rectangle(12, 13, 3, 2)));
    EXPECT_TRUE(r.Union(Rectangle(0, 20, 2, 2)).Equals(Rectangle(0, 10, 15, 12)));
}

TEST(DbscanSegment, ProjectExtendAndBounds) {
    Segment s(0, 0, 10, 10);
    const PointDouble foot = s.Project(PointDouble(10, 0));
    EXPECT_DOUBLE_EQ(foot.x, 5.0);
    EXPECT_DOUBLE_EQ(foot.y, 5.0);
    Segment vertical(3, 0, 3, 8);
    EXPECT_DOUBLE_EQ(vertical.Project(PointDouble(9, 4)).x, 3.0);
    EXPECT_DOUBLE_EQ(vertical.Project(PointDouble(9, 4)).y, 4.0);
    // A point projecting past the second end moves that end; one inside changes nothing.
    s.Extend(PointDouble(20, 20));
    EXPECT_DOUBLE_EQ(s.GetX2(), 20.0);
    s.Extend(PointDouble(5, 5));
    EXPECT_DOUBLE_EQ(s.GetX1(), 0.0);
    EXPECT_DOUBLE_EQ(s.GetX2(), 20.0);
    s.Extend(PointDouble(-4, -4));
    EXPECT_DOUBLE_EQ(s.GetX1(), -4.0);
    EXPECT_TRUE(Segment(7.9, 3.2, 2.5, 9.9).GetBoundingRectangle().Equals(Rectangle(2, 3, 5, 6)));
}

TEST(DbscanPolygon, SharedPointsCrossingSidesAndCyclicEquality) {
    const int32_t ax[] = {0, 10, 10, 0};
    const int32_t ay[] = {0, 0, 10, 10};
    const PolygonDouble a(ax, ay, 4);
    const int32_t bx[] = {10, 0, 0, 10};
    const int32_t by[] = {10, 10, 0, 0};
    EXPECT_TRUE(a.Equals(PolygonDouble(bx, by, 4)));  // same corners, read from another start
    const int32_t rx[] = {0, 0, 10, 10};
    const int32_t ry[] = {0, 10, 10, 0};
    EXPECT_FALSE(a.Equals(PolygonDouble(rx, ry, 4)));  // reversed order
    const int32_t cx[] = {5, 15, 15, 5};
    const int32_t cy[] = {-5, -5, 3, 3};
    const PolygonDouble crossing(cx, cy, 4);
    EXPECT_TRUE(a.Intersects(crossing));
    EXPECT_FALSE(a.SharesPoint(crossing));
    const int32_t fx[] = {20, 30, 30, 20};
    const PolygonDouble far(fx, ay, 4);
    EXPECT_FALSE(a.Intersects(far));
    EXPECT_TRUE(a.IsVertex(PointDouble(10.7, 0.2)));
    EXPECT_EQ(Polygon().BoundingRectangle().width, 0);
    EXPECT_EQ(PolygonDouble(nullptr, nullptr, 3).PointCount(), 0);
}

TEST(DbscanStepTracker, FollowsUnitStepsAndRejectsJumps) {
    StepTracker t(10, 1);
    EXPECT_EQ(t.At(0), 7);
    EXPECT_EQ(t.At(2), 9);
    t.Push(10);
    EXPECT_EQ(t.At(0), 8);
    EXPECT_EQ(t.Value(), 10);
    t.Push(12);
    EXPECT_EQ(t.At(0), 9);
    EXPECT_EQ(t.At(1), 10);
    EXPECT_EQ(t.At(2), 12);
    EXPECT_EQ(t.Value(), 10);
    t.Push(15);
    EXPECT_EQ(t.At(0), 9);
    EXPECT_EQ(t.At(1), 10);
    EXPECT_EQ(t.At(2), 15);
    StepTracker down(10, 0);
    EXPECT_EQ(down.At(0), 13);
    down.Push(10);
    EXPECT_EQ(down.Value(), 10);
}

// A row-scan edge at angle 90, orientation 1, whose hits start at x = x0 + slope*row.
std::unique_ptr<Edge> RowEdge(int x0, double slope, int firstRow, int rows, int width, int threshold = 100) {
    auto e = std::make_unique<Edge>(90, 3, Rectangle(x0 + static_cast<int>(slope * firstRow), firstRow, width, 1),
                                    1, 0.0, 5, threshold);
    for (int i = 1; i < rows; ++i) {
        const int row = firstRow + 5 * i;
        e->AddRectangle(Rectangle(x0 + static_cast<int>(slope * row), row, width, 1));
    }
    return e;
}

TEST(DbscanEdge, AddRectangleIgnoresRepeatAndTracksMeanWidth) {
    Edge e(90, 1, Rectangle(5, 5, 20, 1), 1, 0.0, 5, 100);
    e.AddRectangle(Rectangle(5, 5, 40, 1));
    EXPECT_EQ(e.RectangleCount(), 1);
    EXPECT_EQ(e.MeanWidth(), 20);
    e.AddRectangle(Rectangle(6, 10, 30, 1));
    EXPECT_EQ(e.MeanWidth(), 25);
    e.FreezeMeanWidth();
    e.AddRectangle(Rectangle(6, 15, 90, 1));
    EXPECT_EQ(e.MeanWidth(), 25);
    EXPECT_TRUE(e.ReachesLine(30));
    EXPECT_FALSE(e.ReachesLine(40));
    // A column edge sums heights, not widths.
    Edge col(180, 1, Rectangle(5, 5, 1, 12), 1, 0.0, 5, 100);
    EXPECT_EQ(col.MeanWidth(), 12);
    const Edge copy(e);
    EXPECT_EQ(copy.RectangleCount(), 3);
    EXPECT_EQ(copy.MeanWidth(), 0);  // sums start empty in a copy
}

// An edge keeps its first two rectangles inside itself and moves them to the heap with the
// third: through growth, removals at every position (as the fit drops outliers), clearing
// and copying, the list holds what a plain vector holds.
TEST(DbscanEdge, RectangleListKeepsOrderAcrossItsInlineAndHeapForms) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 2000; ++trial) {
        EdgeRectangleList list;
        std::vector<Rectangle> model;
        for (int step = 0; step < 12; ++step) {
            const unsigned action = rng() % 8;
            if (action < 5 || model.empty()) {
                const Rectangle r(static_cast<int>(rng() % 100), step, static_cast<int>(rng() % 9) + 1, 1);
                list.push_back(r);
                model.push_back(r);
            } else if (action < 7) {
                const size_t at = rng() % model.size();
                list.erase(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                list.clear();
                model.clear();
            }
            const EdgeRectangleList copy = list;
            for (const EdgeRectangleList* l : {static_cast<const EdgeRectangleList*>(&list), &copy}) {
                ASSERT_EQ(l->size(), model.size());
                ASSERT_EQ(l->empty(), model.empty());
                const std::vector<Rectangle> v = l->ToVector();
                for (size_t i = 0; i < model.size(); ++i) {
                    ASSERT_TRUE((*l)[i].Equals(model[i])) << "trial " << trial << " step " << step << " at " << i;
                    ASSERT_TRUE(v[i].Equals(model[i]));
                }
                if (!model.empty()) {
                    ASSERT_TRUE(l->back().Equals(model.back()));
                }
            }
        }
    }
}

TEST(DbscanEdge, FitBuildsSegmentAndDropsOutliers) {
    auto e = RowEdge(50, 0.0, 10, 3, 60);
    ASSERT_TRUE(e->Fit());
    ASSERT_NE(e->GetSegment(), nullptr);
    EXPECT_DOUBLE_EQ(e->GetSegment()->GetY1(), 10.0);
    EXPECT_DOUBLE_EQ(e->GetSegment()->GetY2(), 20.0);
    EXPECT_DOUBLE_EQ(e->GetSegment()->GetX1(), 50.0);

    auto noisy = RowEdge(50, 0.0, 10, 6, 60);
    noisy->AddRectangle(Rectangle(80, 45, 60, 1));  // 30 px off a 60-px pattern's line
    ASSERT_TRUE(noisy->Fit());
    EXPECT_EQ(noisy->RectangleCount(), 6);
    EXPECT_NEAR(noisy->GetSegment()->GetX2(), 50.0, 1e-9);

    EXPECT_FALSE(RowEdge(50, 0.0, 10, 2, 60)->Fit());
    // Hits all on one row have no line across the rows.
    Edge flat(90, 1, Rectangle(5, 5, 20, 1), 1, 0.0, 5, 100);
    flat.AddRectangle(Rectangle(9, 5, 20, 1));
    flat.AddRectangle(Rectangle(13, 5, 20, 1));
    EXPECT_FALSE(flat.Fit());
    EXPECT_EQ(flat.GetSegment(), nullptr);
}

TEST(DbscanEdge, ContinuesWithinAFractionOfTheWidth) {
    auto e = RowEdge(50, 0.0, 10, 3, 60);
    EXPECT_TRUE(e->Continues(Rectangle(51, 25, 60, 1), false, 2));
    EXPECT_FALSE(e->Continues(Rectangle(51, 55, 60, 1), false, 2));  // too many lines away
    EXPECT_FALSE(e->Continues(Rectangle(90, 25, 60, 1), false, 2));  // off the fitted line
    Edge one(90, 1, Rectangle(50, 10, 60, 1), 1, 0.0, 5, 100);
    EXPECT_TRUE(one.Continues(Rectangle(100, 12, 60, 1), false, 2));   // overlaps
    EXPECT_FALSE(one.Continues(Rectangle(100, 12, 60, 1), true, 2));   // tight: shift 50 >= 30
    EXPECT_TRUE(one.Continues(Rectangle(55, 12, 62, 1), true, 2));
    EXPECT_FALSE(one.Continues(Rectangle(50, 12, 60, 1), false, 0));
}

// A hit continues an edge of one rectangle up to width / divisor lines away (integer
// division) and no further, along rows and columns, loose and tight, for the decoders'
// divisors and others; the test of a held hit answers as the edge's own test.
TEST(DbscanEdge, OneRectangleReachesWidthOverDivisorLines) {
    for (const int angle : {90, 270, 180, 360}) {
        const bool rows = Edge::IsRowAngle(angle);
        for (const int divisor : {2, 3, 6, 7}) {
            for (int width = 1; width <= 130; ++width) {
                const Rectangle first = rows ? Rectangle(40, 200, width, 1) : Rectangle(200, 40, 1, width);
                const Edge edge(angle, 1, first, 1, 0.0, 5, 100);
                const int reach = width / divisor;
                for (const bool tight : {false, true}) {
                    for (int lines = reach - 1; lines <= reach + 1; ++lines) {
                        if (lines < 0) continue;
                        const Rectangle hit = rows ? Rectangle(40, 200 + lines, width, 1)
                                                   : Rectangle(200 + lines, 40, 1, width);
                        // Tight asks for a shift and a size gap below the reach: none at a reach of 0.
                        const bool expected = lines <= reach && (!tight || reach > 0);
                        EXPECT_EQ(Edge::ContinuesAlone(first, angle, hit, tight, divisor), expected)
                            << "angle " << angle << " divisor " << divisor << " width " << width << " lines "
                            << lines << " tight " << tight;
                        EXPECT_EQ(edge.Continues(hit, tight, divisor), expected)
                            << "angle " << angle << " divisor " << divisor << " width " << width << " lines "
                            << lines << " tight " << tight;
                    }
                }
            }
        }
    }
    EXPECT_FALSE(Edge::ContinuesAlone(Rectangle(40, 200, 60, 1), 90, Rectangle(40, 200, 60, 1), false, 0));
}

TEST(DbscanEdge, PartnerNeedsOrderWidthSlopeAndThresholds) {
    struct Case {
        const char* name;
        int bx;
        double aSlope, bSlope;
        int bWidth;
        int aThreshold, bThreshold;
        int pass;
        bool partner;
    };
    const Case cases[] = {
        {"side by side", 200, 0.1, 0.1, 60, 100, 100, 0, true},
        {"b left of a", 10, 0.1, 0.1, 60, 100, 100, 0, false},
        {"slopes 0.1 and 0.4", 200, 0.1, 0.4, 60, 100, 100, 0, true},
        {"slopes 0.1 and 0.6", 200, 0.1, 0.6, 60, 100, 100, 0, false},
        {"widths differ", 200, 0.1, 0.1, 130, 100, 100, 0, false},
        {"pass 1 equal", 200, 0.1, 0.1, 60, 100, 100, 1, true},
        {"pass 1 at 128", 200, 0.1, 0.1, 60, 128, 128, 1, false},
        {"pass 2 equal", 200, 0.1, 0.1, 60, 100, 100, 2, false},
        {"pass 2 differ", 200, 0.1, 0.1, 60, 100, 90, 2, true},
    };
    for (const Case& c : cases) {
        auto a = RowEdge(50, c.aSlope, 10, 8, 60, c.aThreshold);
        auto b = RowEdge(c.bx, c.bSlope, 10, 8, c.bWidth, c.bThreshold);
        ASSERT_TRUE(a->Fit()) << c.name;
        ASSERT_TRUE(b->Fit()) << c.name;
        EXPECT_EQ(a->IsPartner(b.get(), 18, c.pass), c.partner) << c.name;
    }
    auto unfitted = RowEdge(200, 0.1, 10, 8, 60);
    auto a = RowEdge(50, 0.1, 10, 8, 60);
    ASSERT_TRUE(a->Fit());
    EXPECT_FALSE(a->IsPartner(unfitted.get(), 18, 0));
}

TEST(DbscanEdge, PartnerLinksCountReferences) {
    auto a = RowEdge(50, 0.0, 10, 3, 60);
    auto b = RowEdge(200, 0.0, 10, 3, 60);
    a->LinkPartner(b.get());
    EXPECT_EQ(b->GetReferenceCount(), 2);
    EXPECT_EQ(a->GetPartners().size(), 1u);
    a->ClearPartners();
    EXPECT_EQ(b->GetReferenceCount(), 1);
    EXPECT_TRUE(a->GetPartners().empty());
}

TEST(DbscanEdge, MatchesProfileChecksTheRunsAfterTheWideRun) {
    Edge e(90, 1, Rectangle(0, 0, 40, 1), 1, 0.0, 5, 100);
    // Runs: 4, 2 reach 6; then a 30 wide run completes 3/4 of 40 at index 2 (k - 1 = 1 odd).
    const int odd[] = {4, 2, 30, 3, 3, 3, 3, 3};
    EXPECT_FALSE(e.MatchesProfile(0, nullptr, 8, odd, 40));
    const int good[] = {2, 30, 3, 3, 3, 3, 3};  // k = 1
    EXPECT_TRUE(e.MatchesProfile(0, nullptr, 7, good, 40));
    const int firstLong[] = {35, 3, 3, 3, 3, 3};
    EXPECT_FALSE(e.MatchesProfile(0, nullptr, 6, firstLong, 40));
    const int shortProfile[] = {2, 3, 3};
    EXPECT_FALSE(e.MatchesProfile(0, nullptr, 3, shortProfile, 40));
    double sums[4] = {0, 0, 0, 0};
    EXPECT_TRUE(e.MatchesProfile(-1, sums, 7, good, 40));
    EXPECT_TRUE(e.MatchesProfile(-1, sums, 7, good, 40));
    EXPECT_DOUBLE_EQ(sums[0], 6.0);
    EXPECT_DOUBLE_EQ(sums[1], 6.0);
    EXPECT_DOUBLE_EQ(sums[2], 0.0);
    EXPECT_TRUE(e.MatchesProfile(1, sums, 7, good, 40));
    const int wide[] = {2, 30, 13, 3, 3, 3, 3};
    EXPECT_FALSE(e.MatchesProfile(1, sums, 7, wide, 40));
    // Too few runs after the wide run for the sums to be read is no match, not a read past the end.
    const int truncated[] = {2, 30, 3};
    EXPECT_FALSE(e.MatchesProfile(1, sums, 3, truncated, 40));
}

}  // namespace
}  // namespace veltro
