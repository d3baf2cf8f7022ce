// Bar-pattern search: raster walk, probes, alignment of parallel lines, skew and scan start.
#include <gtest/gtest.h>

#include <cmath>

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
