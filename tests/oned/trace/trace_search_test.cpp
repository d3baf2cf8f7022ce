// Bar-pattern search: raster walk, probes, alignment of parallel lines, skew and scan start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>

#include "TraceFixtures.h"
#include "oned/trace/Reader1D.h"

namespace {

using tracetest::Canvas;

// Code 39 "*A1*" with narrow gaps: 4 characters, wide elements 3 modules.
const std::string kCode39 =
    "1311313111" "3111131131" "3113111131" "1311313111";
const std::string kPattern = kCode39.substr(0, kCode39.size() - 1);

struct SearchSetup {
    TraceParams params;
    TraceRecord record;
    Reader1D reader;
    Bitmap view;

    SearchSetup(Canvas& canvas, uint32_t direction, int step = 5) : view(canvas.View()) {
        params.SetRasterStep(step);
        IntRect zero{0, 0, 0, 0};
        ClampTraceArea(&params.roi, &view, &zero);
        reader.imageWidth = view.width;
        reader.imageHeight = view.height;
        reader.symbologies = 0x187ffff;
        record.Setup(&view, &params);
        record.direction = direction;
        if (direction == 3)
            record.searchPos = {params.roi.right, params.roi.top};
    }
    int Search() { return reader.SearchBarPattern(&view, &record, &params); }
};

TEST(BarPatternSearchTest, FindsUprightSymbolAlongRows) {
    Canvas canvas(400, 200);
    canvas.DrawPattern(kPattern, 3, 60, 40, 100);
    SearchSetup s(canvas, 0);
    ASSERT_EQ(s.Search(), TraceOk);
    // No skew is quadrant 0: the scan starts at the second probe's last pixel and runs back.
    EXPECT_NEAR(s.record.angleDegrees, 180, 1.0);
    EXPECT_EQ(s.record.quadrant, 0);
    EXPECT_GT(s.record.scanStart.x, 100);
    EXPECT_LE(s.record.scanStart.x, 60 + 3 * 57);
    EXPECT_EQ(s.record.chainForward[0], 4);
    EXPECT_GT(s.record.probeBarLimit, 3);
    EXPECT_GT(s.record.probeSpaceLimit, 3);
}

TEST(BarPatternSearchTest, SkewSignSelectsScanSense) {
    struct Case { double degrees; uint16_t quadrant; double angle; };
    // Turned counter-clockwise on screen by 10 degrees, the scan line rises to the right:
    // a skew of 10 degrees (quadrant 0, scanned backwards: 190); turned the other way 350.
    for (const Case& c : {Case{10, 0, 190}, Case{-10, 1, 350}}) {
        Canvas canvas(500, 300);
        canvas.DrawPattern(kPattern, 3, 90, 80, 120, c.degrees);
        SearchSetup s(canvas, 0);
        ASSERT_EQ(s.Search(), TraceOk) << c.degrees;
        EXPECT_EQ(s.record.quadrant, c.quadrant) << c.degrees;
        EXPECT_NEAR(s.record.angleDegrees, c.angle, 2.0) << c.degrees;
    }
}

TEST(BarPatternSearchTest, ColumnsAndSkewLimit) {
    Canvas canvas(300, 400);
    canvas.DrawPattern(kPattern, 3, 30, 150, 80, 90);
    {
        SearchSetup rows(canvas, 0);
        EXPECT_EQ(rows.Search(), TraceDirectionDone);
    }
    SearchSetup cols(canvas, 1);
    ASSERT_EQ(cols.Search(), TraceOk);
    EXPECT_NEAR(cols.record.angleDegrees, 90, 2.0);
}

TEST(BarPatternSearchTest, EmptyAndOutOfArea) {
    Canvas canvas(200, 100);
    SearchSetup s(canvas, 0);
    EXPECT_EQ(s.Search(), TraceDirectionDone);
    s.record.searchPos = {s.params.roi.left, s.params.roi.bottom + 1};
    EXPECT_EQ(s.Search(), TraceOutOfArea);
}

} // namespace

namespace {

TEST(BarPatternSearchTest, TiltedByTwoPixelsPerLineMatches) {
    // Each raster line 5 pixels down shifts the bars by 2 pixels.
    Canvas canvas(500, 300);
    canvas.DrawPattern(kPattern, 3, 90, 80, 120, -std::atan(2.0 / 5.0) * 180 / 3.14159265358979);
    SearchSetup s(canvas, 0);
    ASSERT_EQ(s.Search(), TraceOk);
    EXPECT_NEAR(s.record.skew * kTraceDegreesPerRadian, 360 - 21.8, 2.0);
}

TEST(BarPatternSearchTest, TextLikeBlobsGiveNoCandidate) {
    Canvas canvas(400, 200);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 20; ++col)
            if ((row * 7 + col * 3) % 5 != 0)
                canvas.FillRect(10 + col * 19, 10 + row * 30, 10 + col * 19 + 12, 10 + row * 30 + 14);
    SearchSetup s(canvas, 0);
    EXPECT_EQ(s.Search(), TraceDirectionDone);
}

} // namespace

namespace {

TEST(BarPatternSearchTest, ClipLineToArea) {
    TraceParams p;
    p.roi = {10, 10, 100, 50};
    struct Case { int x, y, slope, x0, yLimit; bool found; int outX, outY; };
    const Case cases[] = {
        {20, 20, -1, 10, 50, true, 10, 30},    // meets the left edge inside the area
        {60, 55, -1, 10, 50, true, 65, 50},    // left edge below the area: enters at the bottom
        {150, 80, -1, 10, 50, false, 0, 0},    // bottom entry right of the area
        {20, 5, 1, 10, 10, true, 25, 10},      // left edge above the area: enters at the top
        {30, 30, 1, 10, 10, true, 10, 10},
    };
    for (const Case& c : cases) {
        int outX = 0, outY = 0;
        EXPECT_EQ(ClipLineToArea(c.x, c.y, c.slope, &outX, &outY, c.x0, c.yLimit, &p), c.found)
            << c.x << "," << c.y;
        if (c.found) {
            EXPECT_EQ(outX, c.outX) << c.x << "," << c.y;
            EXPECT_EQ(outY, c.outY) << c.x << "," << c.y;
        }
    }
}

TEST(BarPatternSearchTest, SkewQuadrantsIncludeTheirBoundaries) {
    struct Case { uint32_t direction; double shiftPerLine; int status; uint16_t quadrant; double degrees; };
    const Case cases[] = {
        {0, 0.0, TraceOk, 0, 0},
        // 44.7 degrees rounds to 45: still a row quadrant.
        {0, 4.948, TraceOk, 0, 45},
        {0, -4.948, TraceOk, 1, 315},
        {1, 4.948, TraceOk, 3, 45},
        // Rounds to 135: quadrant 2, not whatever the record held before.
        {1, -4.948, TraceOk, 2, 135},
        {1, 0.0, TraceOk, 2, 90},
        {2, 1.0, TraceOk, 3, 56},
        {3, -1.0, TraceOk, 3, 124},
        {0, 5.0, TraceSkewTooLarge, 99, 0},  // atan(1) exceeds 45 in these units
        {1, -5.5, TraceSkewTooLarge, 99, 0},
    };
    for (const Case& c : cases) {
        TraceParams p;
        p.SetRasterStep(5);
        Reader1D reader;
        TraceRecord rec;
        rec.direction = c.direction;
        rec.quadrant = 99;
        // Three lines matched: the shift over lines 2..4 is two line steps.
        EXPECT_EQ(reader.EstimateSkew(&rec, &p, 2 * c.shiftPerLine, 4), c.status) << c.direction;
        if (c.status != TraceOk)
            continue;
        EXPECT_EQ(rec.quadrant, c.quadrant) << c.direction << " " << c.shiftPerLine;
        EXPECT_NEAR(rec.angleDegrees, c.degrees, 0.5) << c.direction << " " << c.shiftPerLine;
        EXPECT_GE(rec.skew, 0.0);
        EXPECT_LT(rec.skew, kTraceTwoPi);
    }
}

TEST(BarPatternSearchTest, DiagonalDirectionsFindDiagonalSymbols) {
    for (uint32_t direction : {2u, 3u}) {
        Canvas canvas(500, 500);
        canvas.DrawPattern(kPattern, 3, 170, 200, 120, direction == 2 ? 45 : -45);
        SearchSetup s(canvas, direction);
        ASSERT_EQ(s.Search(), TraceOk) << direction;
        EXPECT_EQ(s.record.quadrant, 3);
    }
}

TEST(BarPatternSearchTest, PatchOnlyModeNeedsEightLines) {
    // Four tall bars, the patch-code shape; short bars match on too few lines.
    for (int height : {300, 30}) {
        Canvas canvas(300, 400);
        canvas.DrawPattern("3232121", 4, 100, 20, height);
        SearchSetup s(canvas, 0);
        s.reader.symbologies = kPatchCodeOnlyMask;
        EXPECT_EQ(s.Search(), height == 300 ? TraceOk : TraceDirectionDone) << height;
    }
}

} // namespace

namespace {

TEST(BarPatternSearchTest, ParallelToleranceIsSigned) {
    auto probe = [](uint16_t minBar, uint16_t maxBar, uint16_t minSpace, uint16_t maxSpace) {
        WidthSequence s;
        s.minBar = minBar;
        s.maxBar = maxBar;
        s.minSpace = minSpace;
        s.maxSpace = maxSpace;
        return s;
    };
    struct Case { WidthSequence first, second; int expected; };
    const Case cases[] = {
        {probe(2, 9, 2, 9), probe(2, 9, 2, 9), 2},   // wide shared range: the parameter
        {probe(3, 6, 3, 6), probe(3, 7, 3, 7), 1},   // (6 - 3) / 3
        {probe(3, 4, 3, 4), probe(3, 4, 3, 4), 0},
        // No shared range: negative, where an unsigned difference wrapped to a huge value.
        {probe(3, 3, 3, 3), probe(6, 9, 6, 9), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParallelLineTolerance(c.first, c.second, 2), c.expected);
}

} // namespace

namespace {

// The alignment test of two probes, width by width.
bool WithinTolerance(const uint16_t* first, const uint16_t* stretch, int n, int tolerance)
{
    for (int j = 0; j < n; ++j)
        if (std::abs(int(first[j]) - int(stretch[j])) > tolerance)
            return false;
    return true;
}

// The test of four widths at a time against the width-by-width one: narrow widths and widths at
// and past the lanes' limit, differences at the tolerance and one past it, first probes of 0
// to 13 widths, tolerances from negative to past the lanes' limit, and too little room to
// read a whole word.
TEST(BarPatternSearchTest, AlignmentTestMatchesWidthByWidth) {
    std::mt19937 rng(20261228);
    const int tolerances[] = {-1, 0, 1, 2, 3, 0x3FFE, 0x3FFF, 0x4000, 0x7FFF};
    const uint16_t wide[] = {0x3FFE, 0x3FFF, 0x4000, 0x7FFF, 0x8000, 0xBFFF, 0xC000, 0xFFFF};
    auto width = [&]() -> uint16_t {
        return rng() % 8 == 0 ? wide[rng() % std::size(wide)] : static_cast<uint16_t>(rng() % 9);
    };
    int held = 0, failed = 0;
    for (int round = 0; round < 20000; ++round) {
        const int n = static_cast<int>(rng() % 14);
        const int tolerance = tolerances[rng() % std::size(tolerances)];
        uint16_t first[16], stretch[16];
        for (int j = 0; j < 16; ++j) {
            first[j] = width();
            // Mostly near the first probe's width, so that whole alignments hold.
            const int offsets[] = {0, tolerance, -tolerance, tolerance + 1, -tolerance - 1, 1, -1};
            const int b = rng() % 4 == 0 ? width() : first[j] + offsets[rng() % std::size(offsets)];
            stretch[j] = static_cast<uint16_t>(std::clamp(b, 0, 0xFFFF));
        }
        const size_t room = rng() % 4 == 0 ? rng() % 13 : 16;
        const size_t firstRoom = rng() % 4 == 0 ? rng() % 13 : 16;
        const bool expected = WithinTolerance(first, stretch, n, tolerance);
        const WidthAlignment alignment(first, firstRoom, n, tolerance, room);
        ASSERT_EQ(alignment.Holds(stretch), expected)
            << "round " << round << " n " << n << " tolerance " << tolerance << " room " << room;
        ++(expected ? held : failed);
    }
    // Both outcomes come up often enough to matter.
    EXPECT_GT(held, 2000);
    EXPECT_GT(failed, 2000);
}

} // namespace
