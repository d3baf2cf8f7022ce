// Sub-pixel width measurement of a quadrilateral: edges at half height, element layout,
// the element limit, and a tilted symbol whose profile must stay within the symbol.
#include <gtest/gtest.h>

#include "RefineFixtures.h"

using namespace tracefix;

namespace {

TEST(MeasureScanline, UprightBarsGiveExactWidths)
{
    struct Case {
        const char* widths;
        int module;
    } cases[] = {{"3", 1}, {"1", 3}, {"21312", 2}, {"1111111", 1}, {"41213", 3}};
    for (const auto& c : cases) {
        TestBitmap bm(200, 60, kBitmapInkIsZero);
        const Symbol sym = DrawWidths(bm, c.widths, 20, 10, c.module, 40);
        ScanlineWidths line{};
        const tagPOINT corners[4] = {sym.P1(), sym.P2(), tagPOINT{sym.P3().x, sym.P3().y - 1},
                                     tagPOINT{sym.P4().x, sym.P4().y - 1}};
        SetCorners(line, corners);
        ASSERT_EQ(MeasureScanline(&bm.bitmap, &line), 1) << c.widths;
        const std::string w = c.widths;
        ASSERT_EQ(line.count, int(w.size())) << c.widths;
        for (int i = 0; i < line.count; ++i) {
            EXPECT_FLOAT_EQ(line.widths[i], float((w[i] - '0') * c.module)) << c.widths << " element " << i;
            EXPECT_EQ(line.levels[i], i % 2 == 0 ? line.maxLevel : 0) << c.widths << " element " << i;
        }
    }
}

TEST(MeasureScanline, NoInkMeasuresNothing)
{
    TestBitmap bm(100, 40, 0);
    ScanlineWidths line{};
    line.count = 77;
    const tagPOINT corners[4] = {{10, 5}, {90, 5}, {90, 35}, {10, 35}};
    SetCorners(line, corners);
    EXPECT_EQ(MeasureScanline(&bm.bitmap, &line), 1);
    EXPECT_EQ(line.count, 0);
}

TEST(MeasureScanline, DegenerateQuadrilateralFails)
{
    TestBitmap bm(50, 20, 0);
    ScanlineWidths line{};
    const tagPOINT corners[4] = {{10, 5}, {10, 5}, {10, 5}, {10, 5}};
    SetCorners(line, corners);
    EXPECT_EQ(MeasureScanline(&bm.bitmap, &line), 0);
}

TEST(MeasureScanline, ElementLimit)
{
    // 500 one-pixel bars fit (999 elements); 501 do not.
    for (int bars : {500, 501}) {
        TestBitmap bm(2 * bars + 20, 12, 0);
        std::string widths;
        for (int i = 0; i < bars; ++i)
            widths += i + 1 < bars ? "11" : "1";
        DrawWidths(bm, widths, 10, 2, 1, 8);
        ScanlineWidths line{};
        const tagPOINT corners[4] = {{10, 2}, {10 + 2 * bars, 2}, {10 + 2 * bars, 9}, {10, 9}};
        SetCorners(line, corners);
        const int result = MeasureScanline(&bm.bitmap, &line);
        if (bars == 500) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(line.count, 999);
        } else {
            EXPECT_EQ(result, 0);
        }
    }
}

TEST(MeasureScanline, TiltedSymbolProfileStaysBelowInkAbove)
{
    // A symbol turned by 30 degrees with a solid block of print right above its top side.
    // The profile must integrate the symbol's own height only: counted in L1 steps it would
    // reach into the block and fill the spaces.
    const std::string widths = "212131211";
    for (double degrees : {20.0, 30.0, -25.0}) {
        TestBitmap bm(260, 220, kBitmapInkIsZero);
        const Symbol sym = DrawWidths(bm, widths, 70, 80, 4, 60, degrees);
        FillTurnedRect(bm, 70, 80, degrees, -10, sym.modules * 4 + 10, -30, -1);
        ScanlineWidths line{};
        const tagPOINT corners[4] = {sym.P1(), sym.P2(), sym.P3(), sym.P4()};
        SetCorners(line, corners);
        ASSERT_EQ(MeasureScanline(&bm.bitmap, &line), 1);
        ASSERT_EQ(line.count, int(widths.size())) << degrees;
        // Bins are steps along the bottom side's major axis: a module spans 4 cos(tilt).
        const double scale = 4.0 * std::cos(degrees * M_PI / 180.0);
        for (int i = 0; i < line.count; ++i)
            EXPECT_NEAR(line.widths[i], (widths[i] - '0') * scale, 1.0) << degrees << " element " << i;
        for (int i = 1; i < line.count; i += 2)
            EXPECT_LE(line.levels[i], 2) << degrees << " space " << i; // nothing from the block above
    }
}

} // namespace
