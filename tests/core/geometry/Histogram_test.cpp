// Histograms: profiles against per-pixel loops and rendered bars, projections, counters,
// smoothing, rebinning and both peak finders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "TestBitmap.h"
#include "core/geometry/Histogram.h"
#include "core/util/StatusCodes.h"

namespace {

std::vector<int> Bins(const Histogram& h)
{
    std::vector<int> v;
    for (int i = 0; i < h.binCount; ++i)
        v.push_back(h.bins[i]);
    return v;
}

void Fill(Histogram& h, const std::vector<int>& values)
{
    ASSERT_EQ(h.Create(int(values.size())), StatusOk);
    for (size_t i = 0; i < values.size(); ++i)
        h.bins[i] = values[i];
}

int NaiveColumn(const TestBitmap& t, int x, int yFrom, int yTo)
{
    int n = 0;
    for (int y = yFrom; y <= yTo; ++y)
        n += t.Ink(x, y);
    return n;
}

int NaiveRow(const TestBitmap& t, int xFrom, int xTo, int y)
{
    int n = 0;
    for (int x = xFrom; x <= xTo; ++x)
        n += t.Ink(x, y);
    return n;
}

TEST(HistogramProfileTest, AxisParallelLinesCountRowsAndColumns)
{
    std::mt19937 rng(11);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(37, 29, flags, 2);
        t.Randomise(rng, 40);
        struct {
            int x0, y0, x1, y1, width;
        } lines[] = {
            {3, 10, 30, 10, 4},   // rightward: rows y0-width+1 .. y0
            {30, 10, 3, 10, 4},   // leftward: rows y0+1 .. y0+width
            {5, 2, 5, 25, 6},     // downward: columns x0 .. x0+width-1
            {20, 25, 20, 2, 6},   // upward: columns x0-width .. x0-1
            {-5, 1, 45, 1, 5},    // running off both sides and the top
            {34, -3, 34, 33, 9},  // off the top, bottom and right
        };
        for (const auto& l : lines) {
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " line " << l.x0 << ","
                                              << l.y0 << " -> " << l.x1 << "," << l.y1);
            Histogram h;
            ASSERT_EQ(h.ProfileLine(&t.bitmap, l.x0, l.y0, l.x1, l.y1, l.width), StatusOk);
            std::vector<int> expected;
            if (l.y1 == l.y0 && l.x1 > l.x0)
                for (int k = 0; k < l.x1 - l.x0; ++k)
                    expected.push_back(NaiveColumn(t, l.x0 + k, l.y0 - l.width + 1, l.y0));
            else if (l.y1 == l.y0)
                for (int k = 0; k < l.x0 - l.x1; ++k)
                    expected.push_back(NaiveColumn(t, l.x0 - k, l.y0 + 1, l.y0 + l.width));
            else if (l.y1 > l.y0)
                for (int k = 0; k < l.y1 - l.y0; ++k)
                    expected.push_back(NaiveRow(t, l.x0, l.x0 + l.width - 1, l.y0 + k));
            else
                for (int k = 0; k < l.y0 - l.y1; ++k)
                    expected.push_back(NaiveRow(t, l.x0 - l.width, l.x0 - 1, l.y0 - k));
            EXPECT_EQ(Bins(h), expected);
        }
    }
}

TEST(HistogramProfileTest, AxisParallelDirectionsWalkFromTheStart)
{
    std::mt19937 rng(12);
    TestBitmap t(40, 40, kBitmapInkIsZero);
    t.Randomise(rng, 50);
    const int x = 20, y = 20, n = 15, w = 7;
    struct {
        int dx, dy;
    } dirs[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {5, 0}, {0, -9}};
    for (const auto& d : dirs) {
        SCOPED_TRACE(::testing::Message() << d.dx << "," << d.dy);
        Histogram h;
        ASSERT_EQ(h.ProfileAlong(&t.bitmap, x, y, Direction(d.dx, d.dy), n, w), StatusOk);
        std::vector<int> expected;
        for (int k = 0; k < n; ++k) {
            // The cross walk turns the line direction (sx, sy) to (sy, -sx).
            if (d.dx > 0)
                expected.push_back(NaiveColumn(t, x + k, y - w + 1, y));
            else if (d.dx < 0)
                expected.push_back(NaiveColumn(t, x - k, y, y + w - 1));
            else if (d.dy > 0)
                expected.push_back(NaiveRow(t, x, x + w - 1, y + k));
            else
                expected.push_back(NaiveRow(t, x - w + 1, x, y - k));
        }
        EXPECT_EQ(Bins(h), expected);
    }
}

TEST(HistogramProfileTest, VerticalBarCrossedRightward)
{
    TestBitmap t(30, 20, kBitmapInkIsZero);
    t.FillRect(12, 0, 15, 20); // columns 12..14
    Histogram h;
    ASSERT_EQ(h.ProfileLine(&t.bitmap, 2, 10, 25, 10, 5), StatusOk);
    ASSERT_EQ(h.GetSize(), 23);
    for (int k = 0; k < 23; ++k)
        EXPECT_EQ(h.Get(k), (2 + k >= 12 && 2 + k <= 14) ? 5 : 0) << k;
}

// The stepping of a sloped profile worked by hand for (2, 2) -> (7, 4), width 3 (shallow,
// cross walk up and to the right). Bin 2's cross walk meets w < 0 and turns its diagonal
// step into a sideways one; (5, 2) is then walked by bins 2 and 3, and (6, 2) by none.
TEST(HistogramProfileTest, SlopedProfileStepping)
{
    const std::vector<std::vector<tagPOINT>> walks = {
        {{2, 2}, {2, 1}, {3, 0}},
        {{3, 2}, {3, 1}, {4, 0}},
        {{4, 3}, {4, 2}, {5, 2}},
        {{5, 3}, {5, 2}, {6, 1}},
        {{6, 4}, {6, 3}, {7, 3}},
    };
    for (size_t bin = 0; bin < walks.size(); ++bin) {
        for (const tagPOINT& p : walks[bin]) {
            TestBitmap t(12, 8, kBitmapInkIsZero);
            t.SetInk(p.x, p.y, true);
            Histogram h;
            ASSERT_EQ(h.ProfileLine(&t.bitmap, 2, 2, 7, 4, 3), StatusOk);
            ASSERT_EQ(h.GetSize(), 5);
            EXPECT_EQ(h.Get(int(bin)), 1) << "pixel " << p.x << "," << p.y;
        }
    }
    TestBitmap t(12, 8, kBitmapInkIsZero);
    t.SetInk(5, 2, true);
    t.SetInk(6, 2, true);
    Histogram h;
    ASSERT_EQ(h.ProfileLine(&t.bitmap, 2, 2, 7, 4, 3), StatusOk);
    EXPECT_EQ(Bins(h), (std::vector<int>{0, 0, 1, 1, 0}));

    // Every cross walk of a sloped line inside an all-ink bitmap counts its full width.
    const int lines[][4] = {{10, 30, 50, 41}, {10, 30, 50, 10}, {40, 10, 13, 50}, {10, 10, 40, 40}};
    TestBitmap ink(64, 64, 0);
    ink.FillRect(0, 0, 64, 64);
    for (const auto& l : lines) {
        ASSERT_EQ(h.ProfileLine(&ink.bitmap, l[0], l[1], l[2], l[3], 9), StatusOk);
        EXPECT_EQ(Bins(h), std::vector<int>(h.binCount, 9));
    }
}

// Bars rendered at known places across profiles at many angles: one peak per bar, its
// centroid at the bar's distance along the line.
TEST(HistogramProfileTest, RenderedBarsGivePeaksAtTheirCentres)
{
    const double angles[] = {0, 90, 180, 270, 15, 30, 45, 60, -30, 120, 200, 315, 8, 82};
    const int width = 11;
    const double length = 150;
    const double offsets[] = {20, 38, 60, 80, 101, 124};
    for (double deg : angles) {
        SCOPED_TRACE(::testing::Message() << "angle " << deg);
        const double a = deg * M_PI / 180.0;
        const double ux = std::cos(a), uy = std::sin(a);
        const int x0 = int(std::lround(110 - length / 2 * ux)), y0 = int(std::lround(110 - length / 2 * uy));
        const int x1 = int(std::lround(110 + length / 2 * ux)), y1 = int(std::lround(110 + length / 2 * uy));
        // Unit vector of the rounded line, whose steps the bins follow.
        const double len = std::hypot(x1 - x0, y1 - y0);
        const double lx = (x1 - x0) / len, ly = (y1 - y0) / len;
        TestBitmap t(220, 220, kBitmapInkIsZero);
        for (double s : offsets)
            t.FillBar(x0 + 0.5 + s * lx, y0 + 0.5 + s * ly, deg + 90, 2.5);

        Histogram h;
        ASSERT_EQ(h.ProfileLine(&t.bitmap, x0, y0, x1, y1, width), StatusOk);
        const int major = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        ASSERT_EQ(h.GetSize(), major);
        ASSERT_EQ(h.FindPeaks(0, width / 2), StatusOk);
        ASSERT_EQ(h.GetPeakCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const double centre = h.PeakCentroid(h.GetPeak(i)) * len / major;
            EXPECT_NEAR(centre, offsets[i], 1.0) << "bar " << i;
        }

        // The same profile walked as n steps along the reduced direction finds the same bars
        // at axis-parallel and diagonal angles, where both walks agree.
        if (std::fmod(deg + 360, 45) == 0) {
            Histogram along;
            ASSERT_EQ(along.ProfileAlong(&t.bitmap, x0, y0, Direction(x1 - x0, y1 - y0), major, width),
                      StatusOk);
            ASSERT_EQ(along.FindPeaks(0, width / 2), StatusOk);
            ASSERT_EQ(along.GetPeakCount(), 6);
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(along.PeakCentroid(along.GetPeak(i)) * len / major, offsets[i], 1.0);
        }
    }
}

TEST(HistogramProfileTest, ByteProfilesCountWholeUnits)
{
    std::mt19937 rng(13);
    TestBitmap t(70, 60, kBitmapInkIsZero);
    t.Randomise(rng, 45);
    Histogram h;
    // Rightward along row 23 with width 8: the rectangle from row 15 to row 23 widened to
    // whole 8-row groups (rows 8 .. 23), byte columns 1 .. 4.
    ASSERT_EQ(h.ProfileLineBytes(&t.bitmap, 8, 23, 40, 23, 8), StatusOk);
    std::vector<int> expected;
    for (int c = 1; c <= 4; ++c) {
        int n = 0;
        for (int x = c * 8; x < c * 8 + 8; ++x)
            n += NaiveColumn(t, x, 8, 23);
        expected.push_back(n);
    }
    EXPECT_EQ(Bins(h), expected);

    // Sloped: one bin per unit step from byte column 2, group 2 to column 7, group 5, each
    // crossing two whole 8 x 8 units of an all-ink bitmap.
    TestBitmap ink(70, 60, 0);
    ink.FillRect(0, 0, 70, 60);
    ASSERT_EQ(h.ProfileLineBytes(&ink.bitmap, 20, 20, 60, 44, 16), StatusOk);
    EXPECT_EQ(Bins(h), std::vector<int>(5, 128));
}

TEST(HistogramProfileTest, BadArgumentsAreRejected)
{
    TestBitmap t(16, 16, 0);
    Histogram h;
    EXPECT_EQ(h.ProfileLine(&t.bitmap, 1, 1, 5, 5, 0), ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileLine(&t.bitmap, 3, 3, 3, 3, 4), ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileLine(nullptr, 1, 1, 5, 5, 2), ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileLine(&t.bitmap, std::numeric_limits<int>::min(), 0,
                            std::numeric_limits<int>::max(), 0, 2),
              ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileAlong(&t.bitmap, 1, 1, Direction(), 5, 2), ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileAlong(&t.bitmap, 1, 1, Direction(1, 0), 0, 2), ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileAlong(&t.bitmap, 1, 1, Direction(1, 0), 5, -1), ErrorInvalidArgument);
    EXPECT_EQ(h.ProfileLineBytes(&t.bitmap, 1, 1, 5, 5, 0), ErrorInvalidArgument);
}

TEST(HistogramProfileTest, HugeWidthCountsOnlyThePixelsInside)
{
    TestBitmap t(20, 20, kBitmapInkIsZero);
    t.FillRect(0, 0, 20, 20);
    Histogram h;
    const int huge = std::numeric_limits<int>::max();
    ASSERT_EQ(h.ProfileLine(&t.bitmap, 0, 19, 19, 19, huge), StatusOk);
    EXPECT_EQ(h.Get(0), 20);
    ASSERT_EQ(h.ProfileLine(&t.bitmap, 2, 2, 12, 7, huge), StatusOk);
    EXPECT_GT(h.Get(0), 0);
    EXPECT_LE(h.GetMax(), 20);
}

// A profile does not depend on where the image lies: the same ink inside a wide background
// margin gives the same bins for the translated line. There every cross walk lies inside the
// bitmap, while in the bare image walks run off the edges, start outside and never reach it,
// or stay inside, so each way of counting a walk is checked against the others.
TEST(HistogramProfileTest, ProfilesIgnoreABackgroundMarginAroundTheImage)
{
    std::mt19937 rng(31);
    constexpr int kMargin = 96; // a multiple of 8 so that byte units line up too
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap bare(53, 37, flags);
        bare.Randomise(rng, 45);
        TestBitmap framed(53 + 2 * kMargin, 37 + 2 * kMargin, flags);
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 53; ++x)
                framed.SetInk(x + kMargin, y + kMargin, bare.Ink(x, y));
        auto coordinate = [&](int size) { return int(rng() % (size + 80)) - 40; };
        for (int round = 0; round < 600; ++round) {
            const int x0 = coordinate(53), y0 = coordinate(37), x1 = coordinate(53), y1 = coordinate(37);
            const int width = 1 + int(rng() % 40);
            const Direction d(int(rng() % 7) - 3, int(rng() % 7) - 3);
            const int n = 1 + int(rng() % 90);
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " line " << x0 << "," << y0
                                              << " -> " << x1 << "," << y1 << " width " << width);
            Histogram a, b;
            const int status = a.ProfileLine(&bare.bitmap, x0, y0, x1, y1, width);
            ASSERT_EQ(b.ProfileLine(&framed.bitmap, x0 + kMargin, y0 + kMargin, x1 + kMargin,
                                    y1 + kMargin, width),
                      status);
            EXPECT_EQ(Bins(a), Bins(b));
            ASSERT_EQ(a.ProfileLineBytes(&bare.bitmap, x0, y0, x1, y1, width),
                      b.ProfileLineBytes(&framed.bitmap, x0 + kMargin, y0 + kMargin, x1 + kMargin,
                                         y1 + kMargin, width));
            EXPECT_EQ(Bins(a), Bins(b));
            if (d.dx == 0 && d.dy == 0)
                continue;
            ASSERT_EQ(a.ProfileAlong(&bare.bitmap, x0, y0, d, n, width), StatusOk);
            ASSERT_EQ(b.ProfileAlong(&framed.bitmap, x0 + kMargin, y0 + kMargin, d, n, width), StatusOk);
            EXPECT_EQ(Bins(a), Bins(b)) << "along " << d.dx << "," << d.dy;
        }
    }
}

// The general profile walk pixel by pixel, as documented: every position tested against the
// bitmap, error terms stepped one position at a time. inkAt(x, y) counts one unit: a pixel,
// or for byte profiles an 8 x 8 unit; units outside the bitmap count nothing.
template <typename InkAt>
std::vector<int> PlainProfileWalkOf(const InkAt& inkAt, int x, int y, int dx, int dy, int n, int width)
{
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int64_t major = std::max(std::abs(dx), std::abs(dy)), minor = std::min(std::abs(dx), std::abs(dy));
    const bool steep = std::abs(dy) >= std::abs(dx);
    const int cx = sy, cy = -sx;
    std::vector<int> bins;
    int64_t lineError = major / 2;
    for (int k = 0; k < n; ++k) {
        int px = x, py = y, count = 0;
        int64_t e = major / 2, w = lineError;
        for (int j = 0; j < width; ++j) {
            count += inkAt(px, py);
            const int64_t before = e;
            e += minor;
            int& primary = steep ? px : py;
            int& secondary = steep ? py : px;
            primary += steep ? cx : cy;
            if (e >= major) {
                secondary += steep ? cy : cx;
                w -= minor;
                if (w < 0) {
                    primary -= steep ? cx : cy;
                    e = before - major;
                    w += major;
                } else {
                    e -= major;
                }
            }
        }
        bins.push_back(count);
        lineError += minor;
        if (lineError >= major) {
            lineError -= major;
            x += sx;
            y += sy;
        } else if (steep) {
            y += sy;
        } else {
            x += sx;
        }
    }
    return bins;
}

std::vector<int> PlainProfileWalk(const TestBitmap& t, int x, int y, int dx, int dy, int n, int width)
{
    return PlainProfileWalkOf([&t](int px, int py) { return int(t.Ink(px, py)); }, x, y, dx, dy, n, width);
}

// Sloped profiles against the plain walk on random ink: every slope class, widths from one
// pixel to more than the image, lines wholly inside, crossing edges and far outside, so that
// walks inside the bitmap, across its edges and outside it all occur in one profile.
TEST(HistogramProfileTest, SlopedProfilesMatchThePlainWalk)
{
    std::mt19937 rng(47);
    for (int flags : {0, kBitmapInkIsZero}) {
        for (int density : {8, 50, 92}) {
            TestBitmap t(71 + int(rng() % 40), 43 + int(rng() % 40), flags, int(rng() % 3));
            t.Randomise(rng, density);
            const int w = t.bitmap.width, h = t.bitmap.height;
            auto coordinate = [&](int size) { return int(rng() % (3 * size)) - size; };
            for (int round = 0; round < 400; ++round) {
                const int x0 = coordinate(w), y0 = coordinate(h);
                int x1 = coordinate(w), y1 = coordinate(h);
                if (round % 4 == 0) // nearly axis-parallel, where splits are rare
                    y1 = y0 + int(rng() % 5) - 2;
                if (x1 == x0 || y1 == y0)
                    continue;
                const int width = round % 25 == 0 ? w + h + int(rng() % 30) : 1 + int(rng() % 45);
                SCOPED_TRACE(::testing::Message() << "flags " << flags << " line " << x0 << "," << y0
                                                  << " -> " << x1 << "," << y1 << " width " << width);
                Histogram line;
                ASSERT_EQ(line.ProfileLine(&t.bitmap, x0, y0, x1, y1, width), StatusOk);
                const int major = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
                EXPECT_EQ(Bins(line), PlainProfileWalk(t, x0, y0, x1 - x0, y1 - y0, major, width));

                const Direction d(int(rng() % 41) - 20, int(rng() % 41) - 20);
                if (d.dx == 0 && d.dy == 0)
                    continue;
                const int n = 1 + int(rng() % 120);
                Histogram along;
                ASSERT_EQ(along.ProfileAlong(&t.bitmap, x0, y0, d, n, width), StatusOk);
                EXPECT_EQ(Bins(along), PlainProfileWalk(t, x0, y0, d.dx, d.dy, n, width))
                    << "along " << d.dx << "," << d.dy;
            }
        }
    }
}

// Lines and directions near an axis, whose cross walks cover many pixels of one row (nearly
// vertical lines) or of one column (nearly horizontal ones) between their other steps: runs
// crossed whole inside the bitmap, runs cut by its edges, walks that leave it and walks that
// start outside.
TEST(HistogramProfileTest, NearAxisProfilesMatchThePlainWalk)
{
    std::mt19937 rng(53);
    for (int flags : {0, kBitmapInkIsZero})
        for (bool vertical : {true, false}) {
            TestBitmap t(150, 90, flags, 1 + int(rng() % 3));
            t.Randomise(rng, 40);
            for (int round = 0; round < 400; ++round) {
                const int x0 = int(rng() % 260) - 55, y0 = int(rng() % 160) - 35;
                const int along = (rng() % 2 ? 1 : -1) * (8 + int(rng() % 150));
                const int aside = (rng() % 2 ? 1 : -1) * (1 + int(rng() % 4));
                const int dx = vertical ? aside : along, dy = vertical ? along : aside;
                const int width = 1 + int(rng() % 220);
                SCOPED_TRACE(::testing::Message() << "flags " << flags << " from " << x0 << "," << y0
                                                  << " by " << dx << "," << dy << " width " << width);
                Histogram line;
                ASSERT_EQ(line.ProfileLine(&t.bitmap, x0, y0, x0 + dx, y0 + dy, width), StatusOk);
                EXPECT_EQ(Bins(line), PlainProfileWalk(t, x0, y0, dx, dy, std::abs(along), width));
                const Direction d(dx, dy);
                const int n = 1 + int(rng() % 90);
                Histogram profile;
                ASSERT_EQ(profile.ProfileAlong(&t.bitmap, x0, y0, d, n, width), StatusOk);
                EXPECT_EQ(Bins(profile), PlainProfileWalk(t, x0, y0, d.dx, d.dy, n, width));
            }
        }
}

// Nearly horizontal lines whose cross walks step back (take back a step down at a step
// across) several times: slopes at the steepest the column walks take (1 in 8) and below,
// widths up to the most steps across they take, lines whose walks run off the top or bottom
// of the bitmap before or after their steps back, or start outside it.
TEST(HistogramProfileTest, CrossWalksThatStepBackMatchThePlainWalk)
{
    struct Slope {
        int along, aside;
    };
    const Slope slopes[] = {{8, 1}, {16, 2}, {24, 3}, {17, 2}, {40, 3}, {9, 1}, {100, 7}};
    std::mt19937 rng(59);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(130, 260, flags, 1 + int(rng() % 3));
        t.Randomise(rng, 45);
        for (const Slope& slope : slopes)
            for (int round = 0; round < 60; ++round) {
                const int x0 = int(rng() % 190) - 30, y0 = int(rng() % 360) - 50;
                const int sense = rng() % 2 ? 1 : -1;
                const int dx = sense * slope.along * (1 + int(rng() % 4));
                const int dy = (rng() % 2 ? 1 : -1) * slope.aside * std::abs(dx / slope.along);
                // Up to 64 steps across: width * aside / along of them.
                const int most = 64 * std::abs(dx) / std::abs(dy);
                const int width = round % 5 == 0 ? most - int(rng() % 3) : 1 + int(rng() % most);
                SCOPED_TRACE(::testing::Message() << "flags " << flags << " from " << x0 << "," << y0
                                                  << " by " << dx << "," << dy << " width " << width);
                Histogram line;
                ASSERT_EQ(line.ProfileLine(&t.bitmap, x0, y0, x0 + dx, y0 + dy, width), StatusOk);
                EXPECT_EQ(Bins(line), PlainProfileWalk(t, x0, y0, dx, dy, std::abs(dx), width));
            }
    }
}

// Sloped byte profiles against the plain walk over 8 x 8 units, on lines that start and end
// far outside the bitmap in every sense and slope, with walks wider than it: the bins whose
// walks lie wholly before or past it along the line are zero, the ones whose walks reach into
// it from outside count what they meet, and the line's phase carries over the bins skipped.
TEST(HistogramProfileTest, ByteProfilesOfLinesPastTheBitmapMatchThePlainWalk)
{
    std::mt19937 rng(61);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(85, 67, flags, 2);
        t.Randomise(rng, 50);
        const int w = t.bitmap.width, h = t.bitmap.height;
        const auto unitInk = [&t](int ux, int uy) {
            int n = 0;
            for (int y = uy * 8; y < uy * 8 + 8; ++y)
                for (int x = ux * 8; x < ux * 8 + 8; ++x)
                    n += t.Ink(x, y);
            return n;
        };
        const auto unit = [](int v) { return v >= 0 ? v / 8 : -((7 - v) / 8); };
        auto coordinate = [&](int size) { return int(rng() % (7 * size)) - 3 * size; };
        for (int round = 0; round < 500; ++round) {
            const int x0 = coordinate(w), y0 = coordinate(h), x1 = coordinate(w), y1 = coordinate(h);
            const int dx = unit(x1) - unit(x0), dy = unit(y1) - unit(y0);
            if (dx == 0 || dy == 0)
                continue;
            const int width = 1 + int(rng() % (3 * (w + h)));
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " line " << x0 << "," << y0 << " -> " << x1
                                              << "," << y1 << " width " << width);
            Histogram bytes;
            ASSERT_EQ(bytes.ProfileLineBytes(&t.bitmap, x0, y0, x1, y1, width), StatusOk);
            EXPECT_EQ(Bins(bytes), PlainProfileWalkOf(unitInk, unit(x0), unit(y0), dx, dy,
                                                      std::max(std::abs(dx), std::abs(dy)), (width + 7) / 8));
        }
    }
}

// Column profiles counted eight columns at a time: shallow lines whose cross walks are column
// segments, axis-parallel lines and column projections, on a bitmap wider than one
// batch of columns (256) and taller than a byte lane holds (255 rows), with stray bits in
// the row padding that must count nothing. Lines run in all four diagonal senses, start at
// every phase (random ends), and lie inside, across the edges or partly outside; columns
// inked from top to bottom fill a lane past its 255 rows.
TEST(HistogramProfileTest, ColumnSegmentProfilesMatchThePlainWalk)
{
    std::mt19937 rng(59);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(301 + int(rng() % 60), 300, flags, 2);
        t.Randomise(rng, 45);
        const int w = t.bitmap.width, h = t.bitmap.height;
        t.FillRect(150, 0, 153, h);
        t.FillRect(w - 2, 0, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = w; x < t.stride * 8; ++x)
                if (rng() % 2)
                    t.bytes[size_t(y) * t.stride + x / 8] ^= uint8_t(0x80 >> (x % 8));
        for (int round = 0; round < 240; ++round) {
            const int x0 = int(rng() % (w + 200)) - 100, y0 = int(rng() % (h + 200)) - 100;
            const int along = (rng() % 2 ? 1 : -1) * (40 + int(rng() % 700));
            const int aside = round % 8 == 0 ? 0 : (rng() % 2 ? 1 : -1) * (1 + int(rng() % 6));
            // Cross walks stay one column segment while (width - 1) * minor < major / 2; wider
            // ones are several, and take a step back at some bins.
            const int widest = std::max(1, std::abs(along) / 2 / std::max(1, std::abs(aside)));
            const int width = 1 + int(rng() % (round % 2 ? 320 : std::min(widest, 320)));
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " from " << x0 << "," << y0
                                              << " by " << along << "," << aside << " width " << width);
            Histogram line;
            ASSERT_EQ(line.ProfileLine(&t.bitmap, x0, y0, x0 + along, y0 + aside, width), StatusOk);
            // A leftward axis-parallel line counts the rows below it, y0 + 1 .. y0 + width.
            const int lineY = aside == 0 && along < 0 ? y0 + 1 : y0;
            EXPECT_EQ(Bins(line), PlainProfileWalk(t, x0, lineY, along, aside, std::abs(along), width));
            const int n = 1 + int(rng() % 600);
            Histogram profile;
            ASSERT_EQ(profile.ProfileAlong(&t.bitmap, x0, y0, Direction(along, aside), n, width), StatusOk);
            EXPECT_EQ(Bins(profile), PlainProfileWalk(t, x0, y0, along, aside, n, width));

            const int top = y0 - int(rng() % 330);
            const IntRect r{x0, top, x0 + std::abs(along), y0};
            if (r.bottom <= r.top)
                continue;
            for (int reverse : {0, 1}) {
                Histogram columns;
                columns.binCount = r.right - r.left;
                ASSERT_EQ(columns.CountColumnInk(&t.bitmap, &r, reverse), StatusOk);
                std::vector<int> expected;
                for (int k = 0; k < r.right - r.left; ++k)
                    expected.push_back(
                        NaiveColumn(t, reverse ? r.right - k : r.left + k, r.top + 1, r.bottom));
                EXPECT_EQ(Bins(columns), expected) << "reverse " << reverse;
            }
        }
    }
}

// Lines far from an axis (minor * 8 > major), whose cross walks step across every few
// positions and step back at most bins: steep and shallow slopes from 1/7.5 to 1 in all four
// senses, random starts (every phase of the line's error term and every bit of a byte), lines
// wholly inside the bitmap and running out of it, narrow and wide walks (past the 127 levels
// and 255 pixels a byte lane counts at once, on the large bitmap), on both ink polarities and
// on rows without padding.
TEST(HistogramProfileTest, DiagonalProfilesMatchThePlainWalk)
{
    struct Slope {
        int along, aside;
    };
    const Slope slopes[] = {{7, 1}, {15, 2}, {13, 2}, {3, 1}, {5, 2}, {8, 5}, {11, 10}, {1, 1}, {97, 61}};
    struct Canvas {
        int width, height, extraBytes, widest;
    };
    const Canvas canvases[] = {{203, 157, 1, 40}, {1000, 1000, 0, 330}};
    std::mt19937 rng(61);
    for (const Canvas& canvas : canvases)
        for (int flags : {0, kBitmapInkIsZero}) {
            TestBitmap t(canvas.width, canvas.height, flags, canvas.extraBytes);
            t.Randomise(rng, 45);
            const int w = t.bitmap.width, h = t.bitmap.height;
            for (const Slope& slope : slopes)
                for (int sense = 0; sense < 8; ++sense) {
                    const int a = (sense & 1 ? -1 : 1) * slope.along, b = (sense & 2 ? -1 : 1) * slope.aside;
                    const int dx = sense & 4 ? b : a, dy = sense & 4 ? a : b;
                    for (int round = 0; round < 12; ++round) {
                        // Even rounds start well inside and stay there; odd ones anywhere near.
                        const bool inside = round % 2 == 0;
                        const int x0 = inside ? w / 3 + int(rng() % (w / 3)) : int(rng() % (w + 80)) - 40;
                        const int y0 = inside ? h / 3 + int(rng() % (h / 3)) : int(rng() % (h + 80)) - 40;
                        const int width = round % 3 == 0 ? 1 + int(rng() % 6)
                                                         : 1 + int(rng() % (inside ? canvas.widest : 2 * h));
                        const int scale = 1 + int(rng() % 3);
                        const int n = 1 + int(rng() % (inside ? 40 : 160));
                        SCOPED_TRACE(::testing::Message()
                                     << "bitmap " << w << "x" << h << " flags " << flags << " from " << x0 << ","
                                     << y0 << " by " << dx * scale << "," << dy * scale << " width " << width
                                     << " bins " << n);
                        Histogram profile;
                        ASSERT_EQ(profile.ProfileAlong(&t.bitmap, x0, y0, Direction(dx * scale, dy * scale), n,
                                                       width),
                                  StatusOk);
                        EXPECT_EQ(Bins(profile), PlainProfileWalk(t, x0, y0, dx * scale, dy * scale, n, width));
                        const int reach = 1 + int(rng() % 9);
                        Histogram line;
                        ASSERT_EQ(line.ProfileLine(&t.bitmap, x0, y0, x0 + dx * reach, y0 + dy * reach, width),
                                  StatusOk);
                        EXPECT_EQ(Bins(line),
                                  PlainProfileWalk(t, x0, y0, dx * reach, dy * reach,
                                                   std::max(std::abs(dx), std::abs(dy)) * reach, width));
                    }
                }
        }
}

// Lines far from an axis whose cross walks meet the edge that each walk's stepped coordinate
// runs into (a shallow line's walks the top or bottom edge, a steep line's the left or right
// one) while their other coordinate stays inside: walks that leave the bitmap after a few
// positions, enter it late, enter just as they end, or miss it, at every distance from the
// edge up to the walk's width, in all eight senses and both polarities.
TEST(HistogramProfileTest, DiagonalWalksCutByAnEdgeMatchThePlainWalk)
{
    struct Slope {
        int along, aside;
    };
    const Slope slopes[] = {{7, 1}, {3, 1}, {5, 2}, {8, 5}, {11, 10}};
    std::mt19937 rng(71);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(160, 120, flags, 1);
        t.Randomise(rng, 45);
        const int w = t.bitmap.width, h = t.bitmap.height;
        for (const Slope& slope : slopes)
            for (int sense = 0; sense < 8; ++sense) {
                const int a = (sense & 1 ? -1 : 1) * slope.along, b = (sense & 2 ? -1 : 1) * slope.aside;
                const bool steep = sense & 4;
                const int dx = steep ? b : a, dy = steep ? a : b;
                for (int width : {3, 9, 30}) {
                    // The walks run across the line, in -sx along y (shallow) or sy along x (steep).
                    const int across = steep ? (dy > 0 ? 1 : -1) : (dx > 0 ? -1 : 1);
                    const int size = steep ? w : h;
                    for (int edge : {0, 1})
                        for (int distance = -width - 2; distance <= width + 2; ++distance) {
                            // Start `distance` positions before the edge the walks run into
                            // (edge 1) or out of (edge 0); the line's own coordinate is central.
                            const int towards = edge ? across : -across;
                            const int limit = towards > 0 ? size - 1 : 0;
                            const int start = limit - towards * distance;
                            const int x0 = steep ? start : w / 2 - 10 * (dx > 0 ? 1 : -1);
                            const int y0 = steep ? h / 2 - 10 * (dy > 0 ? 1 : -1) : start;
                            SCOPED_TRACE(::testing::Message() << "flags " << flags << " from " << x0 << "," << y0
                                                              << " by " << dx << "," << dy << " width " << width);
                            Histogram profile;
                            ASSERT_EQ(profile.ProfileAlong(&t.bitmap, x0, y0, Direction(dx, dy), 20, width),
                                      StatusOk);
                            EXPECT_EQ(Bins(profile), PlainProfileWalk(t, x0, y0, dx, dy, 20, width));
                        }
                }
            }
    }
}

// Lines far from an axis whose cross walks run out of the bitmap across the coordinate they
// step in now and then (a shallow line's walks past the left or right edge, a steep line's past
// the top or bottom one), alone or at a corner together with the edge their stepped coordinate
// runs into: stretches of bins some of whose walks are cut there and some not, the cut moving
// from bin to bin as the walks step across, at every offset from either edge, in all eight
// senses and both polarities.
TEST(HistogramProfileTest, DiagonalWalksCutAcrossMatchThePlainWalk)
{
    struct Slope {
        int along, aside;
    };
    const Slope slopes[] = {{7, 1}, {3, 1}, {5, 2}, {8, 5}, {11, 10}, {97, 61}};
    std::mt19937 rng(73);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(150, 110, flags, 1);
        t.Randomise(rng, 45);
        const int w = t.bitmap.width, h = t.bitmap.height;
        for (const Slope& slope : slopes)
            for (int sense = 0; sense < 8; ++sense) {
                const int a = (sense & 1 ? -1 : 1) * slope.along, b = (sense & 2 ? -1 : 1) * slope.aside;
                const bool steep = sense & 4;
                const int dx = steep ? b : a, dy = steep ? a : b;
                // The edges across the walks' other coordinate: x for a shallow line, y for a
                // steep one; and of the coordinate they step at every position.
                const int acrossSize = steep ? h : w, alongSize = steep ? w : h;
                for (int width : {9, 40, 130})
                    for (int corner : {0, 1})
                        for (int edge : {0, 1})
                            for (int offset = -12; offset <= 12; offset += 2) {
                                const int across = (edge ? acrossSize - 1 : 0) + offset;
                                const int along = corner ? (edge ? 3 : alongSize - 4) : alongSize / 2;
                                const int x0 = steep ? along : across, y0 = steep ? across : along;
                                SCOPED_TRACE(::testing::Message() << "flags " << flags << " from " << x0 << ","
                                                                  << y0 << " by " << dx << "," << dy << " width "
                                                                  << width);
                                Histogram profile;
                                ASSERT_EQ(profile.ProfileAlong(&t.bitmap, x0, y0, Direction(dx, dy), 24, width),
                                          StatusOk);
                                EXPECT_EQ(Bins(profile), PlainProfileWalk(t, x0, y0, dx, dy, 24, width));
                            }
            }
    }
}

// Walks a hair off the diagonal on a bitmap whose every bit is set (ink in one polarity,
// background in the other). Only bins whose line phase has just run out share a stretch here
// (about the 150th, and every 300th after it), and their walks step across and back at
// almost every level, so a bin gains two pixels a level and the counts of the bins counted
// together reach the most a byte lane holds; widths around the lane's span and twice it end
// the walks on either side of a lane being emptied.
TEST(HistogramProfileTest, DenseDiagonalWalksCountEveryPixel)
{
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(1100, 1100, flags, 0);
        if (flags == 0)
            t.FillRect(0, 0, 1100, 1100);
        for (const auto& [along, aside] : {std::pair{300, 299}, {301, 299}})
            for (int sense = 0; sense < 8; ++sense) {
                const int a = (sense & 1 ? -1 : 1) * along, b = (sense & 2 ? -1 : 1) * aside;
                const int dx = sense & 4 ? b : a, dy = sense & 4 ? a : b;
                // The stretch's bins lie near the centre, where walks of every width here fit.
                const int x0 = 550 - 150 * (dx > 0 ? 1 : -1), y0 = 550 - 150 * (dy > 0 ? 1 : -1);
                for (int width : {250, 254, 255, 256, 257, 260, 380, 505, 508, 510, 512, 515}) {
                    SCOPED_TRACE(::testing::Message() << "flags " << flags << " by " << dx << "," << dy << " width "
                                                      << width);
                    Histogram profile;
                    ASSERT_EQ(profile.ProfileAlong(&t.bitmap, x0, y0, Direction(dx, dy), 160, width), StatusOk);
                    EXPECT_EQ(Bins(profile), PlainProfileWalk(t, x0, y0, dx, dy, 160, width));
                }
            }
    }
}

// Shallow diagonal walks whose bins end on the last pixel of the last row, or begin on the
// first pixel of the first row, of a bitmap whose rows fill their bytes and have no padding:
// the bins of a stretch are read a byte or two at a time, and no byte outside the bitmap's
// rows may be touched (the sanitizer build catches a read past either end).
TEST(HistogramProfileTest, DiagonalWalksAtTheBitmapsEndsReadOnlyItsBytes)
{
    std::mt19937 rng(67);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(64, 40, flags, 0);
        t.Randomise(rng, 50);
        const int w = t.bitmap.width, h = t.bitmap.height;
        for (const auto& [along, aside] : {std::pair{7, 1}, {15, 2}, {5, 2}, {3, 1}, {9, 5}})
            for (int offset = 0; offset < 10; ++offset)
                for (int width : {1, 9, h}) {
                    SCOPED_TRACE(::testing::Message() << "flags " << flags << " slope " << along << "/" << aside
                                                      << " offset " << offset << " width " << width);
                    // Rightward bins climbing from the bottom row, their walks running up and left.
                    const int x0 = w - 1 - offset;
                    Histogram right;
                    ASSERT_EQ(right.ProfileAlong(&t.bitmap, x0, h - 1, Direction(along, -aside), 12, width),
                              StatusOk);
                    EXPECT_EQ(Bins(right), PlainProfileWalk(t, x0, h - 1, along, -aside, 12, width));
                    // Leftward bins descending from the top row, their walks running down and right.
                    Histogram left;
                    ASSERT_EQ(left.ProfileAlong(&t.bitmap, offset, 0, Direction(-along, aside), 12, width),
                              StatusOk);
                    EXPECT_EQ(Bins(left), PlainProfileWalk(t, offset, 0, -along, aside, 12, width));
                }
    }
}

// Long lines that meet the bitmap only near one of its corners or across the middle of a
// side, their walks reaching it at every offset from a single pixel on: on a bitmap all ink
// every bin whose walk meets a pixel counts it, so a bin skipped as missing the bitmap while
// it does not, or walked from a wrong place after the bins before it were skipped, shows
// against the plain walk. The slopes are
// far from an axis and near one (walks counted as column segments), in all eight senses;
// ProfileAlong goes on for many times the direction's length.
TEST(HistogramProfileTest, LongLinesGrazingTheBitmapMatchThePlainWalk)
{
    struct Slope {
        int along, aside;
    };
    const Slope slopes[] = {{5, 2}, {7, 3}, {3, 2}, {40, 3}, {97, 1}};
    TestBitmap t(48, 36, 0);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            t.SetInk(x, y, true);
    const int w = t.bitmap.width, h = t.bitmap.height;
    // The corners and the middles of the sides.
    const std::pair<int, int> passes[] = {{0, 0},     {w - 1, 0},     {0, h - 1}, {w - 1, h - 1},
                                          {w / 2, 0}, {w / 2, h - 1}, {0, h / 2}, {w - 1, h / 2}};
    for (const Slope& slope : slopes)
        for (int sense = 0; sense < 8; ++sense) {
            const int a = (sense & 1 ? -1 : 1) * slope.along, b = (sense & 2 ? -1 : 1) * slope.aside;
            const bool steep = sense & 4;
            const int dx = steep ? b : a, dy = steep ? a : b;
            for (int width : {1, 4, 13})
                for (const auto& [passX, passY] : passes)
                    for (int offset = -width - 3; offset <= 3; ++offset) {
                        // The line passes the point `offset` pixels off it across the line,
                        // from 300 bins before it to 300 past it.
                        const int reach = 300;
                        const int x0 = passX - dx * reach / slope.along + (steep ? offset : 0);
                        const int y0 = passY - dy * reach / slope.along + (steep ? 0 : offset);
                        const int x1 = passX + dx * reach / slope.along + (steep ? offset : 0);
                        const int y1 = passY + dy * reach / slope.along + (steep ? 0 : offset);
                        SCOPED_TRACE(::testing::Message() << "line " << x0 << "," << y0 << " -> " << x1 << ","
                                                          << y1 << " width " << width);
                        Histogram line;
                        ASSERT_EQ(line.ProfileLine(&t.bitmap, x0, y0, x1, y1, width), StatusOk);
                        const int major = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
                        EXPECT_EQ(Bins(line), PlainProfileWalk(t, x0, y0, x1 - x0, y1 - y0, major, width));
                        Histogram along;
                        ASSERT_EQ(along.ProfileAlong(&t.bitmap, x0, y0, Direction(dx, dy), 2 * reach, width),
                                  StatusOk);
                        EXPECT_EQ(Bins(along), PlainProfileWalk(t, x0, y0, dx, dy, 2 * reach, width));
                    }
        }
}

// A histogram that held other bins before: the profile's bins whose walks miss the bitmap,
// before it and after it along the line, are 0 all the same, and the others count the ink
// inside, as a fresh histogram's profile and the plain walk have them.
TEST(HistogramProfileTest, ProfilesOfAReusedHistogramAreZeroWhereTheyMissTheBitmap)
{
    TestBitmap t(40, 30, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            t.SetInk(x, y, true);
    struct Line {
        const char* name;
        int x0, y0, x1, y1, width;
    };
    const Line lines[] = {
        {"far from an axis, shallow", -60, -20, 100, 50, 7},
        {"far from an axis, steep", 10, -70, 40, 90, 5},
        {"near an axis, shallow", -90, 10, 130, 25, 6},
        {"near an axis, steep", 20, -80, 27, 110, 4},
        {"past the bitmap", 60, 40, 140, 90, 3},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        const int major = std::max(std::abs(line.x1 - line.x0), std::abs(line.y1 - line.y0));
        Histogram reused;
        Fill(reused, std::vector<int>(static_cast<size_t>(major), 7));
        ASSERT_EQ(reused.ProfileLine(&t.bitmap, line.x0, line.y0, line.x1, line.y1, line.width), StatusOk);
        const std::vector<int> plain =
            PlainProfileWalk(t, line.x0, line.y0, line.x1 - line.x0, line.y1 - line.y0, major, line.width);
        EXPECT_EQ(Bins(reused), plain);
        EXPECT_NE(std::count(plain.begin(), plain.end(), 0), 0);
        const Direction d(line.x1 - line.x0, line.y1 - line.y0);
        Fill(reused, std::vector<int>(static_cast<size_t>(major), 7));
        ASSERT_EQ(reused.ProfileAlong(&t.bitmap, line.x0, line.y0, d, major, line.width), StatusOk);
        EXPECT_EQ(Bins(reused), PlainProfileWalk(t, line.x0, line.y0, d.dx, d.dy, major, line.width));
    }
}

TEST(HistogramProjectTest, RectanglesAgainstPixelLoops)
{
    std::mt19937 rng(21);
    for (int flags : {0, kBitmapInkIsZero}) {
        TestBitmap t(45, 33, flags, 3);
        t.Randomise(rng, 35);
        const IntRect rects[] = {{0, 0, 45, 33}, {3, 5, 20, 9}, {-4, -2, 50, 40}, {17, 30, 41, 33}};
        for (const IntRect& r : rects) {
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " rect " << r.left << ","
                                              << r.top << "," << r.right << "," << r.bottom);
            VertHistogram v;
            ASSERT_EQ(v.ProjectRect(&t.bitmap, &r), StatusOk);
            std::vector<int> rows;
            for (int y = r.top; y < r.bottom; ++y)
                rows.push_back(NaiveRow(t, r.left, r.right - 1, y));
            EXPECT_EQ(Bins(v), rows);

            HorzHistogram hz;
            ASSERT_EQ(hz.ProjectRect(&t.bitmap, &r), StatusOk);
            std::vector<int> columns;
            for (int x = r.left; x < r.right; ++x)
                columns.push_back(NaiveColumn(t, x, r.top + 1, r.bottom));
            EXPECT_EQ(Bins(hz), columns);

            // Byte units: 8-row groups and byte columns, widened to whole units.
            const int top8 = int(std::floor(r.top / 8.0)) * 8, bottom8 = int(std::ceil(r.bottom / 8.0)) * 8;
            const int left8 = int(std::floor(r.left / 8.0)) * 8, right8 = int(std::ceil(r.right / 8.0)) * 8;
            VertHistogram vb;
            ASSERT_EQ(vb.ProjectRectBytes(&t.bitmap, &r), StatusOk);
            std::vector<int> groups;
            for (int g = top8; g < bottom8; g += 8) {
                int n = 0;
                for (int y = g; y < g + 8; ++y)
                    n += NaiveRow(t, left8, right8 - 1, y);
                groups.push_back(n);
            }
            EXPECT_EQ(Bins(vb), groups);

            HorzHistogram hb;
            ASSERT_EQ(hb.ProjectRectBytes(&t.bitmap, &r), StatusOk);
            std::vector<int> byteColumns;
            for (int c = left8; c < right8; c += 8) {
                int n = 0;
                for (int x = c; x < c + 8; ++x)
                    n += NaiveColumn(t, x, top8, bottom8 - 1);
                byteColumns.push_back(n);
            }
            EXPECT_EQ(Bins(hb), byteColumns);
        }
    }
}

TEST(HistogramProjectTest, ReversedCountsStartFromTheFarSide)
{
    std::mt19937 rng(22);
    TestBitmap t(30, 30, kBitmapInkIsZero);
    t.Randomise(rng, 50);
    const IntRect r{4, 6, 19, 25};
    Histogram h;
    h.binCount = 10;
    ASSERT_EQ(h.CountRowInk(&t.bitmap, &r, 1), StatusOk);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(h.Get(k), NaiveRow(t, 4, 18, 25 - k)) << k;
    h.binCount = 10;
    ASSERT_EQ(h.CountColumnInk(&t.bitmap, &r, 1), StatusOk);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(h.Get(k), NaiveColumn(t, 19 - k, 7, 25)) << k;
}

TEST(HistogramProjectTest, EmptyRectanglesAreRejected)
{
    TestBitmap t(16, 16, 0);
    const IntRect flat{2, 5, 10, 5}, narrow{7, 1, 7, 9}, noByte{9, 1, 8, 9};
    VertHistogram v;
    HorzHistogram h;
    EXPECT_EQ(v.ProjectRect(&t.bitmap, &flat), ErrorInvalidArgument);
    EXPECT_EQ(h.ProjectRect(&t.bitmap, &narrow), ErrorInvalidArgument);
    EXPECT_EQ(v.ProjectRect(&t.bitmap, nullptr), ErrorInvalidArgument);
    EXPECT_EQ(h.ProjectRectBytes(&t.bitmap, &noByte), ErrorInvalidArgument);
    EXPECT_EQ(v.binCount, 0);
    EXPECT_EQ(v.bins, nullptr);
}

TEST(HistogramBinsTest, CreateAddGetAndBounds)
{
    Histogram h;
    EXPECT_EQ(h.GetScale(), 1);
    EXPECT_EQ(h.Get(0), 0);
    h.Add(0, 5); // no bins: ignored
    h.AddRange(0, 3, 1);
    EXPECT_EQ(h.GetSum(), 0);
    EXPECT_EQ(h.GetMax(), 0);

    ASSERT_EQ(h.Create(6), StatusOk);
    EXPECT_EQ(Bins(h), std::vector<int>(6, 0));
    h.Add(-1, 9);
    h.Add(6, 9);
    h.Add(2, 4);
    h.AddRange(-3, 2, 1);
    h.AddRange(4, 99, 2);
    EXPECT_EQ(Bins(h), (std::vector<int>{1, 1, 4, 0, 2, 2}));
    EXPECT_EQ(h.Get(-1), 0);
    EXPECT_EQ(h.Get(6), 0);
    EXPECT_EQ(h.GetSum(), 10);
    EXPECT_EQ(h.GetMax(), 4);
    h.Invert();
    EXPECT_EQ(Bins(h), (std::vector<int>{3, 3, 0, 4, 2, 2}));

    // A failed Create leaves no bins and a bin count that says so.
    EXPECT_EQ(h.Create(0), ErrorInvalidArgument);
    EXPECT_EQ(h.bins, nullptr);
    EXPECT_EQ(h.GetSize(), 0);

    Fill(h, {-5, -2, -9});
    EXPECT_EQ(h.GetMax(), 0);
}

TEST(HistogramBinsTest, AddInterpolatedSplitsAroundFlooredPosition)
{
    struct {
        float x;
        std::vector<int> expected;
    } cases[] = {
        {2.25f, {0, 0, 75, 25, 0}},
        {0.0f, {100, 0, 0, 0, 0}},
        {-0.25f, {75, 0, 0, 0, 0}}, // between bins -1 and 0, not a negative share for bin 1
        {-1.0f, {0, 0, 0, 0, 0}},
        {-1.5f, {0, 0, 0, 0, 0}},
        {4.5f, {0, 0, 0, 0, 50}},
        {5.0f, {0, 0, 0, 0, 0}},
        {1e30f, {0, 0, 0, 0, 0}},
        {-1e30f, {0, 0, 0, 0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Histogram h;
        ASSERT_EQ(h.Create(5), StatusOk);
        h.AddInterpolated(c.x, 100);
        EXPECT_EQ(Bins(h), c.expected);
    }
}

TEST(HistogramBinsTest, ConvolveAndRebin)
{
    Histogram h;
    const int kernel[] = {1, 2, 1};
    Fill(h, {0, 0, 4, 0, 0});
    ASSERT_EQ(h.Convolve(3, kernel), StatusOk);
    EXPECT_EQ(Bins(h), (std::vector<int>{0, 1, 2, 1, 0}));
    // The edges are divided by the whole kernel sum; an even kernel leans left.
    const int pair[] = {1, 1};
    Fill(h, {8, 0, 0, 6});
    ASSERT_EQ(h.Convolve(2, pair), StatusOk);
    EXPECT_EQ(Bins(h), (std::vector<int>{4, 4, 0, 3}));

    const int zeroSum[] = {1, -1};
    EXPECT_EQ(h.Convolve(2, zeroSum), ErrorInvalidArgument);
    EXPECT_EQ(h.Convolve(0, kernel), ErrorInvalidArgument);
    EXPECT_EQ(h.Convolve(3, nullptr), ErrorInvalidArgument);

    Fill(h, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_EQ(h.Rebin(3), StatusOk);
    EXPECT_EQ(Bins(h), (std::vector<int>{6, 15, 24, 10}));
    EXPECT_EQ(h.GetScale(), 3);
    ASSERT_EQ(h.Rebin(2), StatusOk);
    EXPECT_EQ(Bins(h), (std::vector<int>{21, 34}));
    EXPECT_EQ(h.GetScale(), 6);
    ASSERT_EQ(h.Rebin(1), StatusOk);
    EXPECT_EQ(h.GetScale(), 6);
    ASSERT_EQ(h.Rebin(50), StatusOk);
    EXPECT_EQ(Bins(h), (std::vector<int>{55}));

    Histogram empty;
    EXPECT_EQ(empty.Rebin(2), ErrorInvalidArgument);
    EXPECT_EQ(empty.Convolve(3, kernel), ErrorInvalidArgument);
}

struct PeakShape {
    int start, firstMax, max, plateauEnd, end, leftValley, value, rightValley;
};

void ExpectPeaks(Histogram& h, const std::vector<PeakShape>& expected)
{
    ASSERT_EQ(h.GetPeakCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const HistogramPeak* p = h.GetPeak(int(i));
        ASSERT_NE(p, nullptr);
        const PeakShape& e = expected[i];
        EXPECT_EQ(p->start, e.start);
        EXPECT_EQ(p->firstMaxIndex, e.firstMax);
        EXPECT_EQ(p->maxIndex, e.max);
        EXPECT_EQ(p->plateauEnd, e.plateauEnd);
        EXPECT_EQ(p->end, e.end);
        EXPECT_EQ(p->leftValley, e.leftValley);
        EXPECT_EQ(p->peakValue, e.value);
        EXPECT_EQ(p->rightValley, e.rightValley);
    }
}

TEST(HistogramPeaksTest, FindPeaksByProminence)
{
    struct {
        const char* name;
        std::vector<int> bins;
        int maxPeaks, minRise;
        std::vector<PeakShape> peaks;
    } cases[] = {
        {"two separate peaks", {0, 5, 0, 5, 0}, 0, 2,
         {{1, 1, 1, 1, 1, 0, 5, 0}, {3, 3, 3, 3, 3, 0, 5, 0}}},
        {"a small dip stays inside", {0, 5, 4, 5, 0}, 0, 2, {{1, 1, 1, 3, 3, 0, 5, 0}}},
        {"full array drops the less prominent", {0, 3, 0, 9, 0}, 1, 1, {{3, 3, 3, 3, 3, 0, 9, 0}}},
        // 3 rises only 2 over the valley while both kept peaks are more prominent: dropped, and
        // the threshold becomes 5, so the last peak (rise 7) replaces the weaker first one.
        {"threshold raised by a full array", {0, 4, 0, 9, 1, 3, 0, 7, 0}, 2, 1,
         {{3, 3, 3, 3, 3, 0, 9, 0}, {7, 7, 7, 7, 7, 0, 7, 0}}},
        {"wide peak extent at half height", {1, 2, 6, 9, 9, 7, 3, 1, 1}, 0, 3,
         {{2, 3, 3, 4, 5, 0, 9, 0}}},
        {"leading peak at the first bin", {8, 2, 8}, 0, 1,
         {{0, 0, 0, 0, 0, 0, 8, 2}, {2, 2, 2, 2, 2, 2, 8, 0}}},
        {"flat histogram has none", {4, 4, 4, 4}, 0, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Histogram h;
        Fill(h, c.bins);
        ASSERT_EQ(h.FindPeaks(c.maxPeaks, c.minRise), StatusOk);
        ExpectPeaks(h, c.peaks);
    }
}

TEST(HistogramPeaksTest, FindPeaksAboveHeight)
{
    struct {
        const char* name;
        std::vector<int> bins;
        int maxPeaks, minHeight;
        std::vector<PeakShape> peaks;
    } cases[] = {
        // The second peak is still above the threshold at the last bin: it ends there.
        {"open at the last bin", {0, 6, 7, 2, 0, 5, 5}, 0, 4,
         {{1, 2, 2, 2, 3, 0, 7, 0}, {5, 5, 5, 6, 6, 0, 5, 0}}},
        {"one bin, above", {9}, 0, 1, {{0, 0, 0, 0, 0, 0, 9, 0}}},
        {"a bin below the threshold ends the peak", {5, 5, 1, 5}, 0, 3,
         {{0, 0, 0, 1, 2, 0, 5, 1}, {3, 3, 3, 3, 3, 1, 5, 0}}},
        {"a dip above the threshold stays inside", {0, 9, 6, 8, 0}, 0, 5, {{1, 1, 1, 1, 4, 0, 9, 0}}},
        {"limited to one peak", {0, 4, 0, 9, 0, 5, 0}, 1, 2, {{3, 3, 3, 3, 4, 0, 9, 0}}},
        {"nothing reaches the threshold", {1, 2, 3, 2}, 0, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Histogram h;
        Fill(h, c.bins);
        ASSERT_EQ(h.FindPeaksAbove(c.maxPeaks, c.minHeight), StatusOk);
        ExpectPeaks(h, c.peaks);
    }
}

// The limited finders as the rule reads: at every rise that finds the array full, every kept
// peak's prominence is computed afresh and the least prominent (the first on ties) gives way
// or the threshold rises. `aboveHeight` selects the absolute-height finder.
std::vector<HistogramPeak> PlainLimitedPeaks(const std::vector<int>& bins, int maxPeaks, int limit,
                                             bool aboveHeight)
{
    std::vector<HistogramPeak> peaks;
    const int n = int(bins.size());
    const size_t capacity = size_t(std::min(maxPeaks, n));
    limit = std::max(limit, 1);
    int valley = 0;
    int i = 0;
    const auto prominence = [](const HistogramPeak& p) {
        return int64_t{p.peakValue} - std::max(p.leftValley, p.rightValley);
    };
    while (i < n) {
        int h = bins[size_t(i)];
        if (h < valley) {
            valley = h;
            if (!peaks.empty())
                peaks.back().rightValley = h;
            ++i;
            continue;
        }
        if (aboveHeight ? h < limit : int64_t{h} - valley < limit) {
            ++i;
            continue;
        }
        if (peaks.size() == capacity) {
            size_t weakest = 0;
            for (size_t p = 1; p < peaks.size(); ++p)
                if (prominence(peaks[p]) < prominence(peaks[weakest]))
                    weakest = p;
            if (prominence(peaks[weakest]) >= int64_t{h} - valley) {
                limit = int(std::min<int64_t>(prominence(peaks[weakest]) + 1, std::numeric_limits<int>::max()));
                ++i;
                continue;
            }
            if (weakest + 1 < peaks.size())
                peaks[weakest + 1].leftValley = std::min(peaks[weakest + 1].leftValley, peaks[weakest].leftValley);
            peaks.erase(peaks.begin() + std::ptrdiff_t(weakest));
        }
        HistogramPeak peak{};
        peak.firstMaxIndex = peak.maxIndex = peak.plateauEnd = i;
        peak.peakValue = h;
        peak.leftValley = valley;
        if (aboveHeight)
            peak.start = i;
        peaks.push_back(peak);
        ++i;
        bool closed = false;
        while (i < n && !closed) {
            HistogramPeak& last = peaks.back();
            h = bins[size_t(i)];
            if (h > last.peakValue) {
                last.firstMaxIndex = last.maxIndex = last.plateauEnd = i;
                last.peakValue = h;
            } else if (h == last.peakValue) {
                last.plateauEnd = i;
            } else if (aboveHeight ? h < limit : last.peakValue - int64_t{h} >= limit) {
                last.rightValley = h;
                if (aboveHeight)
                    last.end = i;
                valley = h;
                closed = true;
            }
            ++i;
        }
        if (aboveHeight && !closed)
            peaks.back().end = n - 1;
    }
    if (!aboveHeight && !peaks.empty())
        peaks.back().rightValley = 0;
    return peaks;
}

// The finders keep every prominence but the last peak's between the rises that find the
// array full; they must keep exactly the peaks that computing them afresh keeps. Small values
// give ties and plateaus, noise-like rows give many more rises than room.
TEST(HistogramPeaksTest, LimitedFindersKeepThePeaksOfThePlainRanking)
{
    std::mt19937 rng(20261228);
    struct Shape {
        const char* name;
        int low, high; // bin values
        int minBins, maxBins;
    } shapes[] = {
        {"small values", 0, 4, 1, 60},
        {"with negative bins", -3, 3, 1, 60},
        {"noise-like rows", 0, 30, 200, 1400},
        {"a long row of ties", 0, 1, 300, 900},
    };
    const int limits[] = {1, 2, 3, 5, 8, 84, 130};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 150; ++round) {
            const int n = std::uniform_int_distribution<int>(shape.minBins, shape.maxBins)(rng);
            std::vector<int> bins(static_cast<size_t>(n));
            std::uniform_int_distribution<int> value(shape.low, shape.high);
            for (int& b : bins)
                b = value(rng);
            const int maxPeaks = limits[size_t(round) % std::size(limits)];
            const int limit = std::uniform_int_distribution<int>(0, std::max(1, shape.high / 4))(rng);
            for (bool aboveHeight : {false, true}) {
                SCOPED_TRACE(testing::Message() << "round " << round << " bins " << n << " maxPeaks " << maxPeaks
                                                << " limit " << limit << (aboveHeight ? " above" : " rise"));
                Histogram h;
                Fill(h, bins);
                ASSERT_EQ(aboveHeight ? h.FindPeaksAbove(maxPeaks, limit) : h.FindPeaks(maxPeaks, limit), StatusOk);
                std::vector<HistogramPeak> expected = PlainLimitedPeaks(bins, maxPeaks, limit, aboveHeight);
                if (!aboveHeight) {
                    Histogram plain;
                    Fill(plain, bins);
                    for (HistogramPeak& p : expected)
                        plain.ComputePeakExtent(&p);
                }
                ASSERT_EQ(h.peakCount, int(expected.size()));
                for (int k = 0; k < h.peakCount; ++k) {
                    const HistogramPeak& got = h.peaks[size_t(k)];
                    const HistogramPeak& want = expected[size_t(k)];
                    SCOPED_TRACE(testing::Message() << "peak " << k);
                    EXPECT_EQ(got.start, want.start);
                    EXPECT_EQ(got.firstMaxIndex, want.firstMaxIndex);
                    EXPECT_EQ(got.maxIndex, want.maxIndex);
                    EXPECT_EQ(got.plateauEnd, want.plateauEnd);
                    EXPECT_EQ(got.end, want.end);
                    EXPECT_EQ(got.leftValley, want.leftValley);
                    EXPECT_EQ(got.peakValue, want.peakValue);
                    EXPECT_EQ(got.rightValley, want.rightValley);
                }
            }
        }
    }
}

TEST(HistogramPeaksTest, FinderArgumentsAndLookups)
{
    Histogram h;
    EXPECT_EQ(h.FindPeaks(0, 1), ErrorInvalidArgument);
    EXPECT_EQ(h.FindPeaksAbove(0, 1), ErrorInvalidArgument);
    Fill(h, {0, 3, 0});
    EXPECT_EQ(h.FindPeaks(-1, 1), ErrorInvalidArgument);
    // A huge limit is no different from a limit of the bin count.
    ASSERT_EQ(h.FindPeaks(std::numeric_limits<int>::max(), 1), StatusOk);
    EXPECT_EQ(h.GetPeakCount(), 1);
    EXPECT_EQ(h.GetPeak(-1), nullptr);
    EXPECT_EQ(h.GetPeak(1), nullptr);
    EXPECT_NE(h.GetPeak(0), nullptr);
}

TEST(HistogramPeaksTest, MergeAndRemovePeaks)
{
    Histogram h;
    Fill(h, {0, 5, 1, 8, 0});
    ASSERT_EQ(h.FindPeaks(0, 2), StatusOk);
    ASSERT_EQ(h.GetPeakCount(), 2);
    h.MergePeakWithNext(1); // no next peak: nothing
    h.MergePeakWithNext(-1);
    ASSERT_EQ(h.GetPeakCount(), 2);
    h.MergePeakWithNext(0);
    ExpectPeaks(h, {{1, 1, 3, 3, 3, 0, 8, 0}});

    Fill(h, {0, 5, 1, 8, 2, 6, 0});
    ASSERT_EQ(h.FindPeaks(0, 2), StatusOk);
    ASSERT_EQ(h.GetPeakCount(), 3);
    h.RemovePeak(3);
    h.RemovePeak(-1);
    ASSERT_EQ(h.GetPeakCount(), 3);
    h.RemovePeak(1); // its left valley 1 is lower than the next peak's 2
    ExpectPeaks(h, {{1, 1, 1, 1, 1, 0, 5, 1}, {5, 5, 5, 5, 5, 1, 6, 0}});

    Fill(h, {0, 5, 3, 8, 1, 6, 0});
    ASSERT_EQ(h.FindPeaks(0, 2), StatusOk);
    h.RemovePeak(1); // its right valley 1 is lower than the previous peak's 3
    ExpectPeaks(h, {{1, 1, 1, 1, 1, 0, 5, 1}, {5, 5, 5, 5, 5, 1, 6, 0}});
}

TEST(HistogramPeaksTest, Centroid)
{
    Histogram h;
    Fill(h, {0, 1, 3, 1, 0, 0, 2, 2});
    HistogramPeak p{};
    p.start = 0, p.end = 4;
    EXPECT_FLOAT_EQ(h.PeakCentroid(&p), 2.0f);
    p.start = 5, p.end = 20; // indexes past the bins are skipped
    EXPECT_FLOAT_EQ(h.PeakCentroid(&p), 6.5f);
    p.start = 4, p.end = 5; // all zero
    EXPECT_EQ(h.PeakCentroid(&p), 0.0f);
    p.start = 3, p.end = 2;
    EXPECT_EQ(h.PeakCentroid(&p), 0.0f);
    EXPECT_EQ(h.PeakCentroid(nullptr), 0.0f);
}

} // namespace
