// Finder contours and locators: the run graph and outline of one pattern, its corners, the
// side and crossing checks, the covered and repeated-rejection shortcuts, and corner turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "core/geometry/PixelRun.h"
#include "finder_frames.h"
#include "qr/QRPositionLocators.h"

namespace {

using findertest::BitmapFromInk;
using findertest::DrawModules;
using findertest::FinderModules;
using findertest::OwnedBitmap;
using findertest::ThresholdGrey;

// The outline of a square of the given side, 4 * side points from its corner (0, 0) along
// the top, down the right side, back along the bottom and up the left side.
std::vector<tagPOINT> SquareOutline(int side)
{
    std::vector<tagPOINT> p;
    for (int x = 0; x < side; ++x)
        p.push_back({x, 0});
    for (int y = 0; y < side; ++y)
        p.push_back({side, y});
    for (int x = side; x > 0; --x)
        p.push_back({x, side});
    for (int y = side; y > 0; --y)
        p.push_back({0, y});
    return p;
}

// A finder pattern drawn upright with `module` pixels per module at (origin, origin).
OwnedBitmap UprightFinder(int module, int origin, int width, int height)
{
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
    const std::vector<uint8_t> m = FinderModules();
    for (int y = 0; y < 7 * module; ++y)
        for (int x = 0; x < 7 * module; ++x)
            ink[static_cast<size_t>(origin + y) * width + origin + x] = m[(y / module) * 7 + x / module];
    return BitmapFromInk(width, height, ink);
}

// The finder group of row y (the first one of the row's runs).
bool RowCandidate(const Bitmap* bitmap, int y, tagQRCandidateRun* out)
{
    PixelRunList runs(64);
    runs.ScanRow(bitmap, 0, y, bitmap->width);
    const FinderRunSequence sequence(&runs, 1);
    FinderRunIterator it = FinderRunSequence::Begin(sequence);
    if (it == FinderRunSequence::End(sequence))
        return false;
    *out = FinderRunIterator::Get(it);
    return true;
}

RecognizerOptions DarkOnLight()
{
    RecognizerOptions o{};
    o.polarity = 1;
    return o;
}

TEST(FinderLocator, UprightPatternGivesItsOuterCorners)
{
    OwnedBitmap b = UprightFinder(4, 16, 64, 64);
    tagQRCandidateRun c{};
    ASSERT_TRUE(RowCandidate(&b.bitmap, 30, &c));
    EXPECT_EQ(c.total, 28);

    ContourTrace trace;
    trace.TraceRegion(&b.bitmap, c.firstStart, c.total, 2 * c.total);
    // The ring stops at the pattern's own rows: the background row under (and over) it
    // ends the growth instead of adding nodes.
    for (const ContourTrace::GraphNode& n : trace.nodes) {
        EXPECT_GE(n.row, 16);
        EXPECT_LE(n.row, 43);
    }
    trace.WalkOutline();
    EXPECT_GT(trace.outline.size(), 50u);
    ASSERT_FALSE(trace.outline.empty());
    EXPECT_EQ(trace.outline.front().x, 16);
    EXPECT_EQ(trace.outline.front().y, 30);

    QRPositionLocators locators;
    RecognizerOptions options = DarkOnLight();
    ASSERT_TRUE(locators.AddCandidate(c, &b.bitmap, &options));
    ASSERT_EQ(locators.accepted.size(), 1u);
    const QRPositionLocator& l = locators.accepted[0];
    const tagPOINT expected[4] = {{16, 16}, {43, 16}, {43, 43}, {16, 43}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.corners[i].x, expected[i].x) << i;
        EXPECT_EQ(l.corners[i].y, expected[i].y) << i;
    }
    EXPECT_DOUBLE_EQ(l.moduleSize1, 4.0);
    EXPECT_DOUBLE_EQ(l.moduleSize2, 4.0);
    EXPECT_EQ(l.centre.x, 29);
    EXPECT_EQ(l.centre.y, 29);
    EXPECT_EQ(l.bounds[0], 16);
    EXPECT_EQ(l.bounds[1], 16);
    EXPECT_EQ(l.bounds[2], 43);
    EXPECT_EQ(l.bounds[3], 43);
    EXPECT_EQ(l.polarity, 1);
}

// Every angle gives one corner per tip, clockwise, within about half a module.
TEST(FinderLocator, RotatedPatternsGiveTheirCorners)
{
    struct Case {
        double module;
        double degrees;
    };
    std::vector<Case> cases;
    for (double module : {3.0, 4.0, 6.0})
        for (double degrees = 0.5; degrees < 360; degrees += 11.0)
            cases.push_back({module, degrees});
    cases.push_back({4.0, 45.0});
    for (const Case& c : cases) {
        const auto drawn = DrawModules(7, 7, FinderModules(), c.module, 3, c.degrees);
        OwnedBitmap b = ThresholdGrey(drawn.width, drawn.height, drawn.grey);
        const int middle = static_cast<int>(drawn.finderCentres[0].y);
        tagQRCandidateRun candidate{};
        ASSERT_TRUE(RowCandidate(&b.bitmap, middle, &candidate)) << c.module << " " << c.degrees;
        QRPositionLocators locators;
        RecognizerOptions options = DarkOnLight();
        ASSERT_TRUE(locators.AddCandidate(candidate, &b.bitmap, &options)) << c.module << " " << c.degrees;
        const QRPositionLocator& l = locators.accepted[0];
        // Find the drawn corner nearest to corner 0, then the rest must follow clockwise.
        int first = 0;
        double best = 1e9;
        for (int k = 0; k < 4; ++k) {
            const double d = std::hypot(l.corners[0].x - drawn.finderCorners[0][k].x,
                                        l.corners[0].y - drawn.finderCorners[0][k].y);
            if (d < best) {
                best = d;
                first = k;
            }
        }
        for (int i = 0; i < 4; ++i) {
            const auto& e = drawn.finderCorners[0][(first + i) % 4];
            EXPECT_LE(std::hypot(l.corners[i].x - e.x, l.corners[i].y - e.y), 0.5 * c.module + 1.5)
                << "module " << c.module << " angle " << c.degrees << " corner " << i;
        }
        // Module sizes are counted in steps along the crossing, so a diagonal crossing counts
        // fewer steps than pixels of length; both lie between module / sqrt 2 and module.
        for (double m : {l.moduleSize1, l.moduleSize2}) {
            EXPECT_GE(m, c.module / std::sqrt(2.0) - 0.5) << c.module << " " << c.degrees;
            EXPECT_LE(m, c.module + 0.5) << c.module << " " << c.degrees;
        }
    }
}

TEST(FinderLocator, OutlineLengthLimits)
{
    // A square outline of n points starting mid-side.
    const auto square = [](int side) {
        std::vector<tagPOINT> p = SquareOutline(side);
        std::rotate(p.begin(), p.end() - side / 2, p.end());
        return p;
    };
    ContourTrace trace;
    tagPOINT corners[4];
    trace.outline = square(7);
    ASSERT_EQ(trace.outline.size(), 28u);
    EXPECT_TRUE(QRPositionLocators::FindCorners(trace, corners));
    trace.outline.pop_back();
    EXPECT_FALSE(QRPositionLocators::FindCorners(trace, corners));
    trace.outline.clear();
    EXPECT_FALSE(QRPositionLocators::FindCorners(trace, corners));

    trace.outline = square(20);
    ASSERT_TRUE(QRPositionLocators::FindCorners(trace, corners));
    const tagPOINT expected[4] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, expected[i].x) << i;
        EXPECT_EQ(corners[i].y, expected[i].y) << i;
    }
}

// An outline that starts on a corner, with a jagged left side: the extra minima include one
// at each end of the list, which are one corner across the start and merge into it.
TEST(FinderLocator, CornerAcrossTheStartOfTheOutlineMerges)
{
    ContourTrace trace;
    trace.outline = {{0, 13},  {0, 12},  {0, 11},  {-1, 11}, {0, 9},   {0, 8},   {0, 7},   {-1, 6},  {0, 5},
                     {0, 4},   {0, 3},   {0, 2},   {0, 1},   {0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},
                     {5, 0},   {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},  {11, 0},  {12, 0},  {13, 0},
                     {13, 1},  {13, 2},  {13, 3},  {13, 4},  {13, 5},  {13, 6},  {13, 7},  {13, 8},  {13, 9},
                     {13, 10}, {13, 11}, {13, 12}, {13, 13}, {12, 13}, {11, 13}, {10, 13}, {9, 13},  {8, 13},
                     {7, 13},  {6, 13},  {5, 14},  {4, 13},  {3, 13},  {2, 13},  {1, 13}};
    tagPOINT corners[4];
    ASSERT_TRUE(QRPositionLocators::FindCorners(trace, corners));
    const tagPOINT expected[4] = {{0, 0}, {13, 0}, {13, 13}, {0, 13}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(corners[i].x - expected[i].x), 1) << i;
        EXPECT_LE(std::abs(corners[i].y - expected[i].y), 1) << i;
    }
}

// The turning measure read without a wrap test agrees with the cyclic formula at every
// point, the first and last window included, for the shortest outline and window the corner
// search uses and for long ones.
TEST(FinderLocator, TurningMeasureIsCyclic)
{
    std::mt19937 rng(41);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 28 + static_cast<int>(rng() % 300);
        const int w = n >= 50 ? n / 10 : 5;
        std::vector<tagPOINT> outline(static_cast<size_t>(n));
        for (tagPOINT& p : outline)
            p = {static_cast<int>(rng() % 200), static_cast<int>(rng() % 200)};
        std::vector<int> t;
        OutlineTurning(outline, w, &t);
        ASSERT_EQ(static_cast<int>(t.size()), n);
        for (int i = 0; i < n; ++i) {
            const tagPOINT a = outline[(i - w + n) % n], b = outline[i], c = outline[(i + w) % n];
            ASSERT_EQ(t[i], -((a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y))) << n << " " << i;
        }
    }
}

// The corner search as plainly stated: every neighbour of the turning measure and of its
// smoothing taken modulo the outline's length.
bool PlainCorners(const std::vector<tagPOINT>& P, tagPOINT out[4])
{
    const int n = static_cast<int>(P.size());
    if (n < 28)
        return false;
    const int w = n >= 50 ? n / 10 : 5;
    const auto at = [n](int i) { return static_cast<size_t>(((i % n) + n) % n); };
    std::vector<int> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const tagPOINT a = P[at(i - w)], b = P[at(i)], c = P[at(i + w)];
        t[at(i)] = -((a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y));
    }
    int lo = t[at(n - w)], hi = lo;
    for (int i = n - w; i < n; ++i) {
        lo = std::min(lo, t[at(i)]);
        hi = std::max(hi, t[at(i)]);
    }
    std::vector<int> found;
    int half = static_cast<int>(hi * 0.5);
    int best = 999999, bestIndex = -1, rise = 999999, g = 0;
    for (int k = 0; k < n; ++k) {
        const int u = (t[at(k - 1)] + 2 * t[at(k)] + t[at(k + 1)]) / 4;
        if (u > rise && bestIndex >= 0) {
            found.push_back(bestIndex);
            best = 999999;
            bestIndex = -1;
            half = static_cast<int>(u * 0.5);
            hi = u;
        } else if (u > rise && u > hi) {
            half = static_cast<int>(u * 0.5);
            g = 2;
            hi = u;
        }
        if (u < half && --g <= 0 && u < best && (k >= w || u < lo)) {
            best = u;
            bestIndex = k;
            rise = std::max(10, static_cast<int>(u * 1.5));
        }
    }
    if (bestIndex >= 0 && (found.empty() || w < n + found.front() - bestIndex + 1))
        found.push_back(bestIndex);
    if (found.size() < 4) {
        found.clear();
        for (int u = 0; u < n - 2;) {
            int a = -1;
            for (int i = u + 1; i < std::min(n - 1, u + n / 4); ++i)
                if (t[at(i - 1)] >= t[at(i)] && t[at(i)] <= t[at(i + 1)] && (a < 0 || t[at(i)] < t[at(a)]))
                    a = i;
            u = a >= 0 ? a + n / 12 - 1 : u + n / 4 - 1;
            if (a >= 0)
                found.push_back(a);
        }
        if (found.size() < 4)
            return false;
    }
    if (found.size() > 4) {
        for (size_t i = 0; i + 1 < found.size();) {
            if (std::abs(found[i] - found[i + 1]) < w) {
                found[i + 1] = (found[i] + found[i + 1]) / 2;
                found.erase(found.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        if (found.size() > 4 && found.front() + n - found.back() < w) {
            const int merged = ((found.back() + found.front() + n) / 2) % n;
            found.pop_back();
            found.erase(found.begin());
            found.push_back(merged);
            std::sort(found.begin(), found.end());
        }
    }
    if (found.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = P[at(found[static_cast<size_t>(i)])];
    return true;
}

// Calls fn(bitmap, row, run) for every finder group of every row of a 160 x 120 frame of
// speckle, each pixel ink but for one in `density`, drawn from the generator seeded `seed`.
template <typename Fn>
void ForEachSpeckledFinderRun(int density, unsigned seed, Fn fn)
{
    std::mt19937 rng(seed);
    const int width = 160, height = 120;
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
    for (auto& v : ink)
        v = static_cast<int>(rng() % density) == 0 ? 0 : 1;
    OwnedBitmap b = BitmapFromInk(width, height, ink);
    PixelRunList runs(64);
    for (int y = 0; y < height; ++y) {
        runs.ScanRow(&b.bitmap, 0, y, width);
        const FinderRunSequence sequence(&runs, 0);
        const FinderRunIterator end = FinderRunSequence::End(sequence);
        for (FinderRunIterator it = FinderRunSequence::Begin(sequence); it != end; FinderRunIterator::Next(it))
            fn(b.bitmap, y, FinderRunIterator::Get(it));
    }
}

// The corner search, which reads the smoothing's neighbours across the start of the outline
// only at its first and last point, agrees with the plain one on jagged squares entered at
// every offset (corners at either end of the list among them), on random point lists and on
// the outlines of speckled frames' finder groups.
TEST(FinderLocator, CornerSearchMatchesThePlainSearch)
{
    std::mt19937 rng(57);
    std::vector<std::vector<tagPOINT>> outlines;
    for (int side : {7, 9, 12, 20, 33, 60}) {
        std::vector<tagPOINT> square = SquareOutline(side);
        for (int jag = 0; jag < 2; ++jag) {
            if (jag == 1)
                for (tagPOINT& p : square)
                    p.x += static_cast<int>(rng() % 3) - 1;
            for (size_t offset = 0; offset < square.size(); ++offset) {
                std::vector<tagPOINT> o(square.begin() + static_cast<long>(offset), square.end());
                o.insert(o.end(), square.begin(), square.begin() + static_cast<long>(offset));
                outlines.push_back(o);
            }
        }
    }
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<tagPOINT> o(static_cast<size_t>(26 + rng() % 200));
        for (tagPOINT& p : o)
            p = {static_cast<int>(rng() % 50), static_cast<int>(rng() % 50)};
        outlines.push_back(o);
    }
    for (int density : {2, 3}) {
        ContourTrace trace;
        ForEachSpeckledFinderRun(density, 200 + density, [&](const Bitmap& b, int, const tagQRCandidateRun& c) {
            trace.TraceRegion(&b, c.firstStart, c.total, 2 * c.total);
            trace.WalkOutline();
            outlines.push_back(trace.outline);
        });
    }
    int cornered = 0;
    ContourTrace trace;
    for (size_t i = 0; i < outlines.size(); ++i) {
        trace.outline = outlines[i];
        tagPOINT fast[4] = {}, plain[4] = {};
        const bool found = QRPositionLocators::FindCorners(trace, fast);
        ASSERT_EQ(found, PlainCorners(outlines[i], plain)) << "outline " << i;
        for (int k = 0; found && k < 4; ++k)
            ASSERT_TRUE(fast[k].x == plain[k].x && fast[k].y == plain[k].y) << "outline " << i << " corner " << k;
        cornered += found ? 1 : 0;
    }
    EXPECT_GT(cornered, 100);
}

TEST(FinderLocator, OppositeSideTolerance)
{
    struct Case {
        int a, b;
        bool agree;
    };
    const Case cases[] = {{40, 48, true}, {48, 40, true}, {40, 49, false}, {20, 25, true},
                          {20, 26, false}, {29, 34, true}, {29, 35, false}, {30, 36, true}, {30, 37, false}};
    for (const Case& c : cases)
        EXPECT_EQ(OppositeSidesAgree(c.a, c.b), c.agree) << c.a << " " << c.b;
}

// A graph whose walk cycles between two runs without meeting node 0 again (links one way
// only) must end with no outline instead of growing without bound.
TEST(FinderLocator, WalkThatNeverReturnsStops)
{
    ContourTrace trace;
    ContourTrace::GraphNode n0{10, 20, 5, 0}, n1{10, 20, 4, 1}, n2{10, 20, 3, 2};
    n0.aboveFirst = n0.aboveLast = 1;
    n1.aboveFirst = n1.aboveLast = 2;
    trace.nodes = {n0, n1, n2};
    trace.linkCount = 2;
    trace.WalkOutline();
    EXPECT_TRUE(trace.outline.empty());
}

// A trace that shares its rows through the row store builds the same graph and outline as one
// that scans its bands, where the band is clipped at the rectangle's edges and where it leaves
// the rectangle (rows then scanned); one trace object serves every candidate in turn.
TEST(FinderLocator, TraceFromKeptRowsMatchesAScanningTrace)
{
    std::mt19937 rng(13);
    const int width = 120, height = 90;
    std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
    for (auto& v : ink)
        v = rng() % 3 == 0 ? 1 : 0;  // speckle, with finder patterns over it
    const std::vector<uint8_t> m = FinderModules();
    const int origins[][2] = {{4, 4}, {60, 30}, {90, 62}};
    for (const auto& o : origins)
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
                ink[static_cast<size_t>(o[1] + y) * width + o[0] + x] = m[(y / 3) * 7 + x / 3];
    OwnedBitmap b = BitmapFromInk(width, height, ink);

    struct Region {
        int left, top, right, bottom;
    };
    for (const Region& region : {Region{0, 0, width - 1, height - 1}, Region{10, 20, 100, 70}}) {
        RowRunCache rows;
        rows.Reset(&b.bitmap, region.left, region.top, region.right, region.bottom);
        PixelRunList runs(64);
        ContourTrace kept;
        int traced = 0;
        for (int y = region.top; y <= region.bottom; ++y) {
            runs.ScanRow(&b.bitmap, region.left, y, region.right - region.left + 1);
            const FinderRunSequence sequence(&runs, 0);
            const FinderRunIterator end = FinderRunSequence::End(sequence);
            for (FinderRunIterator it = FinderRunSequence::Begin(sequence); it != end; FinderRunIterator::Next(it)) {
                const tagQRCandidateRun c = FinderRunIterator::Get(it);
                SCOPED_TRACE(testing::Message() << "region left " << region.left << " row " << y << " x "
                                                << c.firstStart.x);
                ContourTrace scanned;
                scanned.TraceRegion(&b.bitmap, c.firstStart, c.total, 2 * c.total);
                scanned.WalkOutline();
                kept.TraceRegion(&b.bitmap, c.firstStart, c.total, 2 * c.total, &rows);
                kept.WalkOutline();
                ASSERT_EQ(kept.nodes.size(), scanned.nodes.size());
                for (size_t i = 0; i < kept.nodes.size(); ++i) {
                    const ContourTrace::GraphNode &k = kept.nodes[i], &s = scanned.nodes[i];
                    ASSERT_EQ(std::vector<int>({k.startX, k.endX, k.row, k.aboveFirst, k.aboveLast, k.belowFirst,
                                                k.belowLast}),
                              std::vector<int>({s.startX, s.endX, s.row, s.aboveFirst, s.aboveLast, s.belowFirst,
                                                s.belowLast}))
                        << "node " << i;
                }
                EXPECT_EQ(kept.linkCount, scanned.linkCount);
                ASSERT_EQ(kept.outline.size(), scanned.outline.size());
                for (size_t i = 0; i < kept.outline.size(); ++i)
                    ASSERT_TRUE(kept.outline[i].x == scanned.outline[i].x && kept.outline[i].y == scanned.outline[i].y)
                        << "outline point " << i;
                ++traced;
            }
        }
        EXPECT_GT(traced, 20);
    }
}

// A row's runs that reach past the band of the row before are clipped to the band (from ten
// pixels before the previous nodes to nine after them): a single run over both band ends as well as the end runs of a row
// of several, through the row store (whose rows are scanned whole) and through a band scan.
TEST(FinderLocator, RunsPastTheBandAreClippedToIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> ink;  // ink runs of row 11, the row under the start run
        std::vector<std::pair<int, int>> nodes;  // row 11's nodes
    };
    const Case cases[] = {
        {"one run over both ends", {{0, 79}}, {{20, 49}}},
        {"one run over the left end", {{0, 45}}, {{20, 45}}},
        {"one run over the right end", {{25, 79}}, {{25, 49}}},
        {"end runs over both ends", {{0, 33}, {35, 36}, {39, 79}}, {{20, 33}, {35, 36}, {39, 49}}},
        {"two runs over both ends", {{0, 33}, {37, 79}}, {{20, 33}, {37, 49}}},
    };
    const int width = 80, height = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
        for (int x = 30; x <= 40; ++x)
            ink[static_cast<size_t>(10) * width + x] = 1;
        for (const auto& run : c.ink)
            for (int x = run.first; x <= run.second; ++x)
                ink[static_cast<size_t>(11) * width + x] = 1;
        OwnedBitmap b = BitmapFromInk(width, height, ink);
        RowRunCache rows;
        rows.Reset(&b.bitmap, 0, 0, width - 1, height - 1);
        for (RowRunCache* store : {static_cast<RowRunCache*>(nullptr), &rows}) {
            SCOPED_TRACE(store != nullptr ? "row store" : "band scan");
            ContourTrace trace;
            trace.TraceRegion(&b.bitmap, tagPOINT{30, 10}, 11, 8, store);
            ASSERT_EQ(trace.nodes.size(), c.nodes.size() + 1);
            EXPECT_EQ(std::vector<int>({trace.nodes[0].startX, trace.nodes[0].endX, trace.nodes[0].row}),
                      std::vector<int>({30, 40, 10}));
            for (size_t i = 0; i < c.nodes.size(); ++i) {
                const ContourTrace::GraphNode& n = trace.nodes[i + 1];
                EXPECT_EQ(std::vector<int>({n.startX, n.endX, n.row}),
                          std::vector<int>({c.nodes[i].first, c.nodes[i].second, 11}))
                    << "node " << i + 1;
            }
        }
    }
}

// The run graph as plainly stated: a row's runs of the region's colour read pixel by pixel,
// every overlapping pair of the kept previous nodes and the new ones linked and joined in a
// union-find by rank, and a row's kept nodes searched for node 0's and the last start node's
// sets over the whole row.
struct PlainGraph {
    std::vector<std::vector<int>> nodes;  // startX, endX, row, aboveFirst, aboveLast, belowFirst, belowLast
    int linkCount = 0;
    int prunedRows = 0;  // rows whose kept nodes are fewer than the nodes made
};

PlainGraph PlainTrace(const Bitmap& b, tagPOINT start, int total, int reach)
{
    const auto bit = [&b](int x, int y) { return (b.rows[static_cast<size_t>(y) * b.stride + x / 8] >> (7 - x % 8)) & 1; };
    // The runs of bit value `value` of row y that meet x0 .. x1, clipped to it.
    const auto runs = [&](int y, int x0, int x1, int value) {
        std::vector<std::pair<int, int>> out;
        for (int x = x0; x <= x1;) {
            if (bit(x, y) != value) {
                ++x;
                continue;
            }
            const int from = x;
            while (x <= x1 && bit(x, y) == value)
                ++x;
            out.emplace_back(from, x - 1);
        }
        return out;
    };
    PlainGraph g;
    std::vector<int> parent, rank;
    const auto find = [&parent](int n) {
        while (parent[n] != n)
            n = parent[n];
        return n;
    };
    const auto add = [&](int x0, int x1, int row) {
        g.nodes.push_back({x0, x1, row, 0, -1, 0, -1});
        parent.push_back(static_cast<int>(parent.size()));
        rank.push_back(0);
    };
    const int value = bit(start.x, start.y);
    for (const auto& run : runs(start.y, start.x, std::min(b.width - 1, start.x + total - 1), value))
        add(run.first, run.second, start.y);
    const int f = static_cast<int>(g.nodes.size()) - 1;
    for (int direction : {1, -1}) {
        int begin = 0, end = f + 1;
        const int stop = direction > 0 ? std::min(b.height, start.y + reach) : std::max(-1, start.y - reach);
        for (int r = start.y + direction; r != stop; r += direction) {
            const int firstStart = g.nodes[begin][0], lastEnd = g.nodes[end - 1][1];
            const int x0 = std::max(0, firstStart - 10), x1 = std::min(b.width, lastEnd + 10) - 1;
            if (x1 < x0)
                break;
            const int current = static_cast<int>(g.nodes.size());
            for (const auto& run : runs(r, x0, x1, value))
                if (run.second >= firstStart && run.first <= lastEnd)
                    add(run.first, run.second, r);
            const int currentEnd = static_cast<int>(g.nodes.size());
            if (current == currentEnd)
                break;
            const int into = direction > 0 ? 5 : 3, back = direction > 0 ? 3 : 5;
            for (int p = begin; p < end; ++p)
                for (int j = current; j < currentEnd; ++j) {
                    if (g.nodes[j][0] > g.nodes[p][1] || g.nodes[j][1] < g.nodes[p][0])
                        continue;
                    int a = find(p), c = find(j);
                    if (a != c) {
                        if (rank[a] < rank[c])
                            std::swap(a, c);
                        parent[c] = a;
                        rank[a] += rank[a] == rank[c] ? 1 : 0;
                    }
                    for (auto [node, side, other] : {std::tuple{p, into, j}, std::tuple{j, back, p}}) {
                        auto& n = g.nodes[node];
                        if (n[side + 1] < 0)
                            n[side] = other;
                        n[side + 1] = other;
                    }
                    g.linkCount += 2;
                }
            int from = -1, to = -1;
            for (int j = current; j < currentEnd; ++j) {
                if (from < 0 && find(j) == find(0))
                    from = j;
                if (find(j) == find(f))
                    to = j;
            }
            if (from < 0 || to < from)
                break;
            g.prunedRows += to - from + 1 < currentEnd - current ? 1 : 0;
            begin = from;
            end = to + 1;
        }
    }
    return g;
}

// The outline walk as plainly stated: each node's links listed (above, then below, each in
// increasing index), the link to take searched among them at every step, the steps turned
// into pixels one by one.
std::vector<tagPOINT> PlainOutline(const ContourTrace& trace)
{
    const std::vector<ContourTrace::GraphNode>& nodes = trace.nodes;
    std::vector<std::vector<int>> links(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int j = nodes[i].aboveFirst; j <= nodes[i].aboveLast; ++j)
            links[i].push_back(j);
        for (int j = nodes[i].belowFirst; j <= nodes[i].belowLast; ++j)
            links[i].push_back(j);
    }
    std::vector<std::pair<int, int>> steps{{0, 0}};  // (node, side): 0 left, 1 right
    int current = 0, previous = 0, side = 0;
    for (;;) {
        const int row = nodes[current].row;
        std::vector<int> above, below;
        for (int l : links[current])
            (nodes[l].row == row - 1 ? above : below).push_back(l);
        int next = -1, nextSide = 0;
        if (side == 0) {
            int smaller = -1;
            for (int l : below)
                if (l < previous)
                    smaller = l;
            if (smaller >= 0)
                next = smaller, nextSide = 1;
            else if (above.empty())
                next = below.empty() ? previous : *std::max_element(below.begin(), below.end()), nextSide = 1;
            else
                next = *std::min_element(above.begin(), above.end()), nextSide = 0;
        } else {
            int greater = -1;
            for (int l : above)
                if (l > previous && greater < 0)
                    greater = l;
            if (greater >= 0)
                next = greater, nextSide = 0;
            else if (below.empty())
                next = above.empty() ? previous : *std::min_element(above.begin(), above.end()), nextSide = 0;
            else
                next = *std::max_element(below.begin(), below.end()), nextSide = 1;
        }
        if (next == 0)
            break;
        if (steps.size() > 4 * (nodes.size() + static_cast<size_t>(trace.linkCount)) + 16)
            return {};
        steps.emplace_back(next, nextSide);
        previous = current;
        current = next;
        side = nextSide;
    }
    std::vector<tagPOINT> outline;
    int lastX = nodes[0].startX;
    for (size_t k = 0; k < steps.size(); ++k) {
        const ContourTrace::GraphNode& run = nodes[steps[k].first];
        const ContourTrace::GraphNode& next = nodes[k + 1 < steps.size() ? steps[k + 1].first : 0];
        const int xIn = std::clamp(lastX, run.startX, run.endX);
        int xOut = xIn == run.startX ? run.endX : run.startX;
        if (next.row < run.row)
            xOut = std::clamp(next.startX - 1, run.startX, run.endX);
        else if (next.row > run.row)
            xOut = std::clamp(next.endX + 1, run.startX, run.endX);
        lastX = xOut;
        const int stepX = xOut >= xIn ? 1 : -1;
        for (int x = xIn;; x += stepX) {
            if (outline.empty() || outline.back().x != x || outline.back().y != run.row)
                outline.push_back({x, run.row});
            if (x == xOut)
                break;
        }
    }
    if (outline.size() > 1 && outline.front().x == outline.back().x && outline.front().y == outline.back().y)
        outline.pop_back();
    return outline;
}

// The run graph is the plainly stated one, every link a node keeps is to an overlapping node
// of the row it names and is kept by that node too, and the walk over the kept link ranges
// gives the outline of the plain walk, on the traces of every finder group of speckled frames
// of several densities.
TEST(FinderLocator, WalkOverLinkRangesMatchesThePlainWalk)
{
    int traced = 0, outlined = 0, pruned = 0;
    for (int density : {2, 3, 4}) {
        ContourTrace trace;
        ForEachSpeckledFinderRun(density, 100 + density, [&](const Bitmap& b, int y, const tagQRCandidateRun& c) {
            SCOPED_TRACE(testing::Message() << "density " << density << " row " << y << " x " << c.firstStart.x);
            trace.TraceRegion(&b, c.firstStart, c.total, 2 * c.total);
            const PlainGraph graph = PlainTrace(b, c.firstStart, c.total, 2 * c.total);
            ASSERT_EQ(trace.nodes.size(), graph.nodes.size());
            for (size_t i = 0; i < graph.nodes.size(); ++i) {
                const ContourTrace::GraphNode& n = trace.nodes[i];
                ASSERT_EQ(std::vector<int>({n.startX, n.endX, n.row, n.aboveFirst, n.aboveLast, n.belowFirst,
                                            n.belowLast}),
                          graph.nodes[i])
                    << "node " << i;
            }
            pruned += graph.prunedRows > 0 ? 1 : 0;
            int links = 0;
            for (const ContourTrace::GraphNode& n : trace.nodes) {
                const auto check = [&](int first, int last, int row, bool above) {
                    for (int j = first; j <= last; ++j) {
                        const ContourTrace::GraphNode& o = trace.nodes[static_cast<size_t>(j)];
                        ASSERT_EQ(o.row, row);
                        ASSERT_TRUE(IntervalsOverlap(n.startX, n.endX, o.startX, o.endX));
                        const int backFirst = above ? o.belowFirst : o.aboveFirst;
                        const int backLast = above ? o.belowLast : o.aboveLast;
                        ASSERT_TRUE(backFirst <= n.index && n.index <= backLast);
                        ++links;
                    }
                };
                check(n.aboveFirst, n.aboveLast, n.row - 1, true);
                check(n.belowFirst, n.belowLast, n.row + 1, false);
            }
            EXPECT_EQ(links, trace.linkCount);
            trace.WalkOutline();
            const std::vector<tagPOINT> plain = PlainOutline(trace);
            ASSERT_EQ(trace.outline.size(), plain.size());
            for (size_t i = 0; i < plain.size(); ++i)
                ASSERT_TRUE(trace.outline[i].x == plain[i].x && trace.outline[i].y == plain[i].y) << "point " << i;
            ++traced;
            outlined += plain.size() >= 28 ? 1 : 0;
        });
    }
    EXPECT_GT(traced, 100);
    EXPECT_GT(outlined, 20);
    EXPECT_GT(pruned, 20);  // traces whose sets leave some nodes of a row behind
}

TEST(FinderLocator, PatternWithoutSeparatorIsRejected)
{
    // A finder pattern touching a solid block on its right: the traced ring grows into the
    // block, the outline is no square and the candidate is recorded as rejected.
    std::vector<uint8_t> ink(80 * 64, 0);
    const std::vector<uint8_t> m = FinderModules();
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 28; ++x)
            ink[(16 + y) * 80 + 16 + x] = m[(y / 4) * 7 + x / 4];
        for (int x = 44; x < 76; ++x)
            ink[(16 + y) * 80 + x] = y < 20 ? 1 : 0;
    }
    ink[(16 + 10) * 80 + 44] = 0; // keep row 26's runs a finder group
    OwnedBitmap b = BitmapFromInk(80, 64, ink);
    tagQRCandidateRun c{};
    ASSERT_TRUE(RowCandidate(&b.bitmap, 26, &c));
    QRPositionLocators locators;
    RecognizerOptions options = DarkOnLight();
    EXPECT_FALSE(locators.AddCandidate(c, &b.bitmap, &options));
    EXPECT_TRUE(locators.accepted.empty());
    EXPECT_EQ(locators.rejected.size(), 1u);
}

TEST(FinderLocator, CoveredAndRepeatedCandidatesAreNotTracedAgain)
{
    OwnedBitmap b = UprightFinder(4, 16, 64, 64);
    RecognizerOptions options = DarkOnLight();
    QRPositionLocators locators;
    tagQRCandidateRun c30{}, c31{};
    ASSERT_TRUE(RowCandidate(&b.bitmap, 30, &c30));
    ASSERT_TRUE(RowCandidate(&b.bitmap, 31, &c31));
    ASSERT_TRUE(locators.AddCandidate(c30, &b.bitmap, &options));
    EXPECT_TRUE(locators.CoversCandidate(c31));
    EXPECT_FALSE(locators.AddCandidate(c31, &b.bitmap, &options));
    EXPECT_EQ(locators.accepted.size(), 1u);
    EXPECT_TRUE(locators.rejected.empty()); // covered candidates are not recorded

    tagQRCandidateRun outside = c31;
    outside.firstStart = {50, 31};
    outside.lastEnd = {70, 31};
    EXPECT_FALSE(locators.CoversCandidate(outside));
    outside.firstStart = {20, 44};
    outside.lastEnd = {40, 44};
    EXPECT_FALSE(locators.CoversCandidate(outside));

    // Repeated rejections: same colour, start and total within one pixel, one row later.
    QRPositionLocators rejecting;
    tagQRCandidateRun r{};
    r.colour = 1;
    r.firstStart = {100, 50};
    r.total = 35;
    rejecting.rejected.push_back(r);
    struct Case {
        int dx, dy, dTotal, colour;
        bool repeats;
    };
    const Case cases[] = {{0, 1, 0, 1, true},  {1, 1, -1, 1, true}, {-1, 0, 1, 1, true}, {2, 1, 0, 1, false},
                          {0, 1, 2, 1, false}, {0, 1, 0, 2, false}, {0, 2, 0, 1, false}};
    for (const Case& c : cases) {
        QRPositionLocators l = rejecting;
        tagQRCandidateRun next = r;
        next.firstStart = {r.firstStart.x + c.dx, r.firstStart.y + c.dy};
        next.total = r.total + c.dTotal;
        next.colour = c.colour;
        EXPECT_EQ(l.RepeatsRejected(next), c.repeats) << c.dx << " " << c.dy << " " << c.dTotal;
        // A repeat is recorded; rows older than the previous one are dropped.
        EXPECT_EQ(l.rejected.size(), c.repeats ? 2u : (c.dy == 2 ? 0u : 1u));
    }
}

TEST(FinderLocator, CrossingHonoursThePolarityFilter)
{
    OwnedBitmap b = UprightFinder(4, 16, 64, 64);
    const tagPOINT p0 = {16, 16}, p1 = {43, 16}, p2 = {43, 43}, p3 = {16, 43};
    tagQRCandidateRun g{};
    struct Case {
        int polarity;
        bool inkIsZero;
        bool found;
    };
    // Dark rings are ink; on a bitmap that stores ink as 1 bits the stored-bit filter values
    // trade places.
    const Case cases[] = {{0, true, true}, {1, true, true}, {2, true, false}, {0, false, true},
                          {1, false, false}, {2, false, true}, {5, true, false}, {-1, true, false}};
    for (const Case& c : cases) {
        Bitmap bitmap = b.bitmap;
        std::vector<uint8_t> rows = b.rows;
        if (!c.inkIsZero) {
            for (uint8_t& v : rows)
                v = static_cast<uint8_t>(~v);
            bitmap.flags = 0;
        }
        bitmap.rows = rows.data();
        RecognizerOptions options{};
        options.polarity = c.polarity;
        EXPECT_EQ(CrossCheckFinderRuns(&bitmap, &options, p0, p3, p1, p2, &g, 0, 1), c.found)
            << c.polarity << " " << c.inkIsZero;
        if (c.found) {
            EXPECT_EQ(g.total, 28);
        }
    }
}

TEST(FinderLocator, PointBeyondEdgeMidpoint)
{
    EXPECT_EQ(PointBeyondEdgeMidpoint({16, 16}, {16, 43}, {43, 16}).x, 12);
    EXPECT_EQ(PointBeyondEdgeMidpoint({16, 16}, {16, 43}, {43, 16}).y, 29);
    EXPECT_EQ(PointBeyondEdgeMidpoint({43, 16}, {43, 43}, {16, 16}).x, 47);
    EXPECT_EQ(PointBeyondEdgeMidpoint({16, 16}, {43, 16}, {16, 43}).y, 12);
}

TEST(FinderLocator, RotateCornersTurnsAndSwapsModuleSizes)
{
    QRPositionLocator l;
    l.moduleSize1 = 4.0;
    l.moduleSize2 = 5.0;
    l.corners[0] = {16, 16};
    l.corners[1] = {43, 16};
    l.corners[2] = {43, 43};
    l.corners[3] = {16, 43};
    l.centre = {29, 29};
    struct Case {
        Direction direction;
        int index;
        tagPOINT corner0;
        bool swapped;
    };
    const Case cases[] = {
        {Direction(-1, -1), 0, {16, 16}, false}, // top-left already at 0
        {Direction(1, -1), 0, {43, 16}, true},   // top-right to 0: one turn
        {Direction(1, 1), 0, {43, 43}, false},   // two turns
        {Direction(-1, 1), 0, {16, 43}, true},   // three turns
        {Direction(-1, -1), 1, {16, 43}, true},  // top-left to index 1
        {Direction(-1, -1), 4, {16, 16}, false}, // index out of range: unchanged
    };
    for (const Case& c : cases) {
        QRPositionLocator t = l;
        t.RotateCorners(c.direction, c.index);
        EXPECT_EQ(t.corners[0].x, c.corner0.x) << c.direction.dx << "," << c.direction.dy << " " << c.index;
        EXPECT_EQ(t.corners[0].y, c.corner0.y) << c.direction.dx << "," << c.direction.dy << " " << c.index;
        EXPECT_DOUBLE_EQ(t.moduleSize1, c.swapped ? 5.0 : 4.0);
        EXPECT_DOUBLE_EQ(t.moduleSize2, c.swapped ? 4.0 : 5.0);
        if (c.index <= 3) {
            // The corners keep their cyclic order.
            int k = 0;
            while (k < 4 && !(l.corners[k].x == t.corners[0].x && l.corners[k].y == t.corners[0].y))
                ++k;
            ASSERT_LT(k, 4);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(t.corners[i].x, l.corners[(k + i) % 4].x);
                EXPECT_EQ(t.corners[i].y, l.corners[(k + i) % 4].y);
            }
        }
    }
}

} // namespace
