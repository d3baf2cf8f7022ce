// Locator triples: the order in which triangles of centres are handed out, taking a decoded
// triple's centres out of play, the bound on the triangles, and the geometric test that orders
// a triple as corner pattern A, B and C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "qr/QRTriangles.h"
#include "qr/ReaderQR.h"

namespace {

// Checks the triangle list by draining it and comparing the index triples with hand-written ones
// or with a brute-force enumeration of the same centres, and checks the triple test with locators
// built from a centre, module sizes and a turn. A list is used up as it is read and a removal acts
// on the triangle handed out last, so each scenario builds its own list. The triple test rewrites
// its arguments, so cases that reuse locators pass copies.
struct Index3 {
    int i, j, k;
    bool operator==(const Index3& o) const { return i == o.i && j == o.j && k == o.k; }
};

// Reads the list to its end, so it can be called once per list. It also checks that the failing
// last call sets all three indices to -1 instead of leaving the previous triangle in them.
std::vector<Index3> Drain(SortedTriangleList& list)
{
    std::vector<Index3> out;
    int i, j, k;
    while (list.NextTriangle(i, j, k))
        out.push_back({i, j, k});
    EXPECT_EQ(i, -1);
    EXPECT_EQ(j, -1);
    EXPECT_EQ(k, -1);
    return out;
}

TEST(TriangleList, ThreeCentresGiveOneTriangle)
{
    SortedTriangleList list({{0, 0}, {50, 0}, {0, 80}});
    const std::vector<Index3> got = Drain(list);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Index3{0, 1, 2}));
    int i, j, k;
    // Asking again after the end must keep returning false.
    EXPECT_FALSE(list.NextTriangle(i, j, k));
}

TEST(TriangleList, FewerThanThreeCentresGiveNothing)
{
    for (const std::vector<tagPOINT>& centres :
         {std::vector<tagPOINT>{}, std::vector<tagPOINT>{{1, 1}}, std::vector<tagPOINT>{{1, 1}, {9, 9}}}) {
        SortedTriangleList list(centres);
        EXPECT_TRUE(Drain(list).empty());
    }
}

TEST(TriangleList, EqualPerimetersComeInIndexOrder)
{
    // Each triangle leaves out one corner of the square and has two sides and a diagonal, about
    // 341.4 in perimeter. With all four equal, only the indices can decide the order.
    SortedTriangleList list({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    EXPECT_EQ(Drain(list), (std::vector<Index3>{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}));

    SortedTriangleList removing({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    int i, j, k;
    ASSERT_TRUE(removing.NextTriangle(i, j, k));
    removing.RemoveLastTriangle();
    // Removal also clears the remembered triangle. Centres 0, 1 and 2 are now out of play, and
    // each of the other three triangles holds two of them, so none may follow.
    EXPECT_EQ(removing.Previous().i, -1);
    EXPECT_FALSE(removing.NextTriangle(i, j, k)); // only the fourth point is left
}

TEST(TriangleList, OrderOfTriangleRecords)
{
    using T = SortedTriangleList::Triangle;
    struct Case {
        T s, t;
        bool less;
    };
    // Perimeters closer than 1e-6 count as equal and fall through to i, then j, then k: 10.0 and
    // 10.0 + 5e-7 are ordered by 5 against 0. A record must not be less than itself, and one with
    // perimeter -1 sorts before any real triangle, even one of perimeter 0.
    const Case cases[] = {
        {{10.0, 5, 6, 7}, {11.0, 0, 1, 2}, true},
        {{11.0, 0, 1, 2}, {10.0, 5, 6, 7}, false},
        {{10.0, 5, 6, 7}, {10.0 + 5e-7, 0, 1, 2}, false}, // within 1e-6: by index
        {{10.0 + 5e-7, 0, 1, 2}, {10.0, 5, 6, 7}, true},
        {{10.0, 0, 1, 3}, {10.0, 0, 2, 3}, true},
        {{10.0, 0, 2, 3}, {10.0, 0, 2, 4}, true},
        {{10.0, 0, 2, 4}, {10.0, 0, 2, 4}, false},
        {{-1.0, -1, -1, -1}, {0.0, 0, 1, 2}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedTriangleList::TriangleLess(c.s, c.t), c.less)
            << c.s.perimeter << " " << c.s.i << c.s.j << c.s.k << " vs " << c.t.perimeter << " " << c.t.i << c.t.j
            << c.t.k;
}

// Against every triple of random centres, sorted by the same order: the list hands out each
// triangle once, smallest perimeter first; after a removal the rest follow without the
// removed centres.
TEST(TriangleList, MatchesAllTriplesSortedByPerimeter)
{
    // The fixed seed gives the same centres in each run, so a reported trial and step can be
    // reproduced.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial) {
        // Runs from 3 to 22 centres. The largest trial makes 22 * 21 * 20 / 6 = 1540 triangles and
        // has no removal, so the test needs a kMaxTriangles of at least that many.
        const int n = 3 + trial;
        std::vector<tagPOINT> centres;
        for (int i = 0; i < n; ++i)
            centres.push_back({static_cast<int>(rng() % 640), static_cast<int>(rng() % 480)});
        std::vector<SortedTriangleList::Triangle> all;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                for (int k = j + 1; k < n; ++k)
                    all.push_back({TrianglePerimeter(centres[i], centres[j], centres[k]), i, j, k});
        // Sorting with the list's own comparison makes ties fall the same way on both sides.
        std::stable_sort(all.begin(), all.end(), SortedTriangleList::TriangleLess);

        SortedTriangleList list(centres);
        // Every third trial removes a triangle a third of the way in: trial 3 has 6 centres and 20
        // triangles, so the one at step 6, the seventh, is removed. In the other trials -1 never
        // equals a step.
        const int removeAt = trial % 3 == 0 ? static_cast<int>(all.size() / 3) : -1;
        std::vector<int> removed;
        size_t expectedAt = 0;
        int step = 0;
        int i, j, k;
        while (list.NextTriangle(i, j, k)) {
            // Moves past expected triangles that hold a removed centre, since the list must not
            // hand them out. Before a removal the set is empty and nothing is skipped.
            while (expectedAt < all.size() &&
                   std::any_of(removed.begin(), removed.end(), [&](int r) {
                       return all[expectedAt].i == r || all[expectedAt].j == r || all[expectedAt].k == r;
                   }))
                ++expectedAt;
            // Stops the test if the list hands out more than expected; the next line would
            // otherwise index past the end.
            ASSERT_LT(expectedAt, all.size());
            EXPECT_EQ((Index3{i, j, k}), (Index3{all[expectedAt].i, all[expectedAt].j, all[expectedAt].k}))
                << "trial " << trial << " step " << step;
            ++expectedAt;
            // The comparison uses the step of the triangle just handed out, before the increment.
            // The removal has to happen here, because the next call replaces the last triangle.
            if (step++ == removeAt) {
                list.RemoveLastTriangle();
                removed = {i, j, k};
            }
        }
        // The tail may consist only of triangles with removed centres. They are skipped too, so
        // that reaching the end means no valid triangle was left out.
        while (expectedAt < all.size() &&
               std::any_of(removed.begin(), removed.end(), [&](int r) {
                   return all[expectedAt].i == r || all[expectedAt].j == r || all[expectedAt].k == r;
               }))
            ++expectedAt;
        EXPECT_EQ(expectedAt, all.size()) << "trial " << trial;
    }
}

// A hundred centres make far more triangles than are handed out: what comes is the start of
// the full perimeter order, drawn from every centre, the last ones found included.
TEST(TriangleList, ManyCentresGiveTheSmallestTrianglesOfAll)
{
    // A 10 by 10 grid, 60 by 45 pixels apart, with small shifts that break up equal perimeters:
    // centre 23 lies at (180 + 7, 90 + 11) = (187, 101). There are 161700 triples in all.
    std::vector<tagPOINT> centres;
    for (int i = 0; i < 100; ++i)
        centres.push_back({(i % 10) * 60 + (i * 7) % 11, (i / 10) * 45 + (i * 5) % 13});
    SortedTriangleList list(centres);
    const std::vector<Index3> got = Drain(list);
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.size(), SortedTriangleList::kMaxTriangles);

    const auto perimeter = [&](const Index3& t) { return TrianglePerimeter(centres[t.i], centres[t.j], centres[t.k]); };
    double last = 0.0;
    std::vector<uint8_t> used(centres.size(), 0);
    for (const Index3& t : got) {
        // Allows a drop of 1e-6, because triangles that close in perimeter are ordered by index.
        EXPECT_GE(perimeter(t), last - 1e-6);
        last = perimeter(t);
        used[t.i] = used[t.j] = used[t.k] = 1;
    }
    // Every centre must occur in some triangle; a list cut off while still going through the
    // centres in index order would miss the last ones.
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 100);
    // Nothing smaller than the last triangle handed out was left out.
    size_t smaller = 0;
    for (int i = 0; i < 100; ++i)
        for (int j = i + 1; j < 100; ++j)
            for (int k = j + 1; k < 100; ++k)
                if (TrianglePerimeter(centres[i], centres[j], centres[k]) < last - 1e-6)
                    ++smaller;
    EXPECT_GE(got.size(), smaller);
    // The list also holds its last triangle and any that tie with it, which the count of smaller
    // ones leaves out; 64 is the room allowed for them.
    EXPECT_LE(got.size(), smaller + 64);
}

TEST(TriangleList, PairFilterLeavesOutTrianglesOfThatPair)
{
    const std::vector<tagPOINT> centres = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The filter returns true to keep a pair. It names the pair only as (0, 2), so the test relies
    // on the smaller index being passed first.
    SortedTriangleList list(centres, [](int i, int j) { return !(i == 0 && j == 2); });
    const std::vector<Index3> got = Drain(list);
    // Of the four triangles, the two that hold both 0 and 2 are gone.
    EXPECT_EQ(got, (std::vector<Index3>{{0, 1, 3}, {1, 2, 3}}));
}

TEST(TriangleList, Perimeter)
{
    EXPECT_DOUBLE_EQ(TrianglePerimeter({0, 0}, {3, 0}, {0, 4}), 12.0);
    EXPECT_DOUBLE_EQ(TrianglePerimeter({5, 5}, {5, 5}, {5, 5}), 0.0);
}

TEST(TripleTest, NearlyParallel)
{
    const double pi = 3.14159265359;
    struct Case {
        double a, b;
        bool parallel;
    };
    // Directions are compared modulo half a turn, and the limit lies between 0.17 and 0.1746,
    // around 10 degrees. For 0.1 and pi - 0.05 the difference is 0.15 short of pi, which passes;
    // 3.0 and -3.0 differ by 6.0, about 0.28 short of a full turn, which fails.
    const Case cases[] = {
        {0.0, 0.0, true},           {0.0, 0.17, true},          {0.0, 0.1746, false},
        {0.0, pi, true},            {0.1, pi - 0.05, true},     {0.0, pi - 0.2, false},
        {-pi / 2, pi / 2, true},    {1.0, 1.0 + 2 * pi, true},  {1.0, -1.0, false},
        {pi / 2, 0.0, false},       {-0.1, 0.05, true},         {3.0, -3.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNearlyParallel(c.a, c.b), c.parallel) << c.a << " " << c.b;
}

// A locator of a finder pattern at `centre`: corners clockwise from the top-left, turned by
// `degrees` about the centre.
QRPositionLocator Locator(int x, int y, double module1, double module2, double degrees = 0.0, int polarity = 1)
{
    QRPositionLocator l;
    l.centre = {x, y};
    l.moduleSize1 = module1;
    l.moduleSize2 = module2;
    l.polarity = polarity;
    // A finder pattern is 7 modules wide, so its edge lies 3.5 modules from the centre. Modules of
    // 4 and 4 give 14 pixels, which puts the corners of a pattern at 100 on 86 and 114. Unequal
    // sizes are averaged, so the outline stays square.
    const double half = 3.5 * (module1 + module2) / 2;
    const double a = degrees * 3.14159265359 / 180.0;
    const double offsets[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int i = 0; i < 4; ++i) {
        // With y pointing down, a positive angle turns the corners clockwise on the image, while
        // their numbering stays with the pattern.
        const double dx = offsets[i][0] * std::cos(a) - offsets[i][1] * std::sin(a);
        const double dy = offsets[i][0] * std::sin(a) + offsets[i][1] * std::cos(a);
        l.corners[i] = {x + static_cast<int>(std::lround(dx)), y + static_cast<int>(std::lround(dy))};
    }
    l.SetBoundingBox(l.corners[0].x, l.corners[0].y, l.corners[1].x, l.corners[1].y, l.corners[2].x,
                     l.corners[2].y, l.corners[3].x, l.corners[3].y);
    return l;
}

TEST(TripleTest, OrdersAnyArgumentOrderAsABC)
{
    const QRPositionLocator tl = Locator(100, 100, 4, 4);
    const QRPositionLocator tr = Locator(200, 100, 4, 4);
    const QRPositionLocator bl = Locator(100, 200, 4, 4);
    const QRPositionLocator* orders[6][3] = {{&tl, &tr, &bl}, {&tl, &bl, &tr}, {&tr, &tl, &bl},
                                             {&tr, &bl, &tl}, {&bl, &tl, &tr}, {&bl, &tr, &tl}};
    for (const auto& order : orders) {
        // Copies, because the check swaps and renumbers its arguments in place and the originals
        // serve all six orders.
        QRPositionLocator a = *order[0], b = *order[1], c = *order[2];
        ASSERT_TRUE(ReaderQR::CheckFinderTriple(a, b, c));
        EXPECT_EQ(a.centre.x, 100);
        EXPECT_EQ(a.centre.y, 100);
        EXPECT_EQ(b.centre.x, 200);
        EXPECT_EQ(b.centre.y, 100);
        EXPECT_EQ(c.centre.x, 100);
        EXPECT_EQ(c.centre.y, 200);
        // Outer corners: A's top-left at 0, B's top-right at 1, C's bottom-left at 3.
        EXPECT_EQ(a.corners[0].x, 86);
        EXPECT_EQ(a.corners[0].y, 86);
        EXPECT_EQ(b.corners[1].x, 214);
        EXPECT_EQ(b.corners[1].y, 86);
        EXPECT_EQ(c.corners[3].x, 86);
        EXPECT_EQ(c.corners[3].y, 214);
    }
}

TEST(TripleTest, TurnedSymbolGetsItsOuterCorners)
{
    // The same symbol turned by 180 degrees: the corner pattern is at the bottom right.
    QRPositionLocator a = Locator(200, 200, 4, 4), b = Locator(100, 200, 4, 4), c = Locator(200, 100, 4, 4);
    // The corner pattern is passed second on purpose. Roles go to argument positions, so
    // afterwards the first argument, b, holds A, the second, a, holds B, and c holds C.
    ASSERT_TRUE(ReaderQR::CheckFinderTriple(b, a, c));
    EXPECT_EQ(b.centre.x, 200);
    EXPECT_EQ(b.centre.y, 200);
    // This point was corner 2 when the locator was built; the check has to renumber the corners by
    // half a turn to make it corner 0.
    EXPECT_EQ(b.corners[0].x, 214); // outermost corner of the corner pattern
    EXPECT_EQ(b.corners[0].y, 214);
    EXPECT_EQ(a.centre.x, 100); // B: clockwise of C as seen from A
    EXPECT_EQ(a.corners[1].x, 86);
    EXPECT_EQ(a.corners[1].y, 214);
    EXPECT_EQ(c.corners[3].x, 214);
    EXPECT_EQ(c.corners[3].y, 86);
}

TEST(TripleTest, Rejections)
{
    struct Case {
        const char* name;
        QRPositionLocator l0, l1, l2;
        bool passes;
    };
    // Most rows sit in pairs on either side of a limit. The arm names give the centre distance
    // plus one: 202 is twice 101 and passes, 203 fails. The module limit scales with size, as 8 to
    // 9.9 passes but 4 to 5.6 fails. The turned rows rotate patterns about their own centres while
    // the arms stay level and upright, so 9 or 20 degrees is the angle between edges and arms.
    const Case cases[] = {
        {"square", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4), Locator(0, 100, 4, 4), true},
        {"arms 101 and 202", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4), Locator(0, 201, 4, 4), true},
        {"arms 101 and 203", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4), Locator(0, 202, 4, 4), false},
        {"equilateral", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4), Locator(50, 87, 4, 4), false},
        {"modules 4, 4.5, 5.4", Locator(0, 0, 4, 4), Locator(100, 0, 4.5, 4), Locator(0, 100, 5.4, 4), true},
        {"modules 4, 4.5, 5.6", Locator(0, 0, 4, 4), Locator(100, 0, 4.5, 4), Locator(0, 100, 5.6, 4), false},
        {"modules 8, 9, 9.9", Locator(0, 0, 8, 8), Locator(100, 0, 9, 8), Locator(0, 100, 9.9, 8), true},
        {"second modules spread", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4), Locator(0, 100, 4, 5.6), false},
        {"polarity", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4, 0, 2), Locator(0, 100, 4, 4), false},
        {"edges turned 9", Locator(0, 0, 4, 4, 9), Locator(100, 0, 4, 4, 9), Locator(0, 100, 4, 4, 9), true},
        {"edges turned 20", Locator(0, 0, 4, 4, 20), Locator(100, 0, 4, 4, 20), Locator(0, 100, 4, 4, 20), false},
        {"one edge turned 20", Locator(0, 0, 4, 4), Locator(100, 0, 4, 4, 20), Locator(0, 100, 4, 4), false},
    };
    for (const Case& c : cases) {
        // The check works on copies, so the table row keeps the original values for the comparison
        // after a failure.
        QRPositionLocator l0 = c.l0, l1 = c.l1, l2 = c.l2;
        EXPECT_EQ(ReaderQR::CheckFinderTriple(l0, l1, l2), c.passes) << c.name;
        if (!c.passes) {
            // A failed test leaves the arguments as they were.
            EXPECT_EQ(l0.centre.x, c.l0.centre.x) << c.name;
            EXPECT_EQ(l0.corners[0].x, c.l0.corners[0].x) << c.name;
            EXPECT_EQ(l2.corners[0].y, c.l2.corners[0].y) << c.name;
        }
    }
}

} // namespace
