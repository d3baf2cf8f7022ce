// Region refinement: corners moved onto drawn symbols (then measured and decoded), side
// fitting on tilted bars, centring on the bar ends and the peak and height comparisons.
#include <zint.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "RefineFixtures.h"
#include "support/ZintSymbol.h"

using namespace tracefix;

namespace {

int MaxCornerError(const tagPOINT a[4], const tagPOINT b[4])
{
    int worst = 0;
    for (int k = 0; k < 4; ++k)
        worst = std::max(worst, DistanceChebyshev(a[k], b[k]));
    return worst;
}

TEST(RegionRefiner, MisplacedCornersOfCode128MoveOntoTheSymbol)
{
    const auto symbol = testsupport::ZintSymbol::Encode(BARCODE_CODE128, "REFINE42");
    ASSERT_TRUE(symbol);
    const std::string widths = symbol->RowWidthString(0);
    struct Case {
        const char* name;
        double uLeft, uRight;  // corner offsets along the bars' reading direction (pixels)
        double vLeftTop, vLeftBottom;
    } cases[] = {
        {"exact", 0, 0, 0, 0},
        {"left side 10 px short", 0, 0, 5, -5},
        {"both ends 4 modules short", 12, -12, 0, 0},
        {"left end 2 modules short, side short", 6, 0, 8, -2},
    };
    for (double degrees : {0.0, 8.0, -6.0}) {
        TestBitmap bm(480, 200, kBitmapInkIsZero);
        const Symbol sym = DrawWidths(bm, widths, 40, 60, 3, 60, degrees);
        const double length = sym.modules * 3.0;
        const tagPOINT truth[4] = {sym.P1(), sym.P2(), sym.P3(), sym.P4()};
        for (const auto& c : cases) {
            tagPOINT corners[4] = {sym.At(c.uLeft, c.vLeftTop), sym.At(length + c.uRight, 0),
                                   sym.At(length + c.uRight, 60), sym.At(c.uLeft, 60 + c.vLeftBottom)};
            RegionRefiner refiner;
            refiner.Reset();
            ASSERT_EQ(refiner.Refine(&bm.bitmap, corners), 0);
            EXPECT_LE(MaxCornerError(corners, truth), 6) << c.name << " at " << degrees;

            ScanlineWidths line{};
            SetCorners(line, corners);
            ASSERT_EQ(MeasureScanline(&bm.bitmap, &line), 1);
            EXPECT_EQ(line.count, int(widths.size())) << c.name << " at " << degrees;
            Decoder1D decoder;
            decoder.SetTypes(1 << 11, DecodeOutputOptions{});
            BarcodeResult result;
            ASSERT_EQ(decoder.DecodeScanline(line, result), 0);
            ASSERT_TRUE(result.IsRecognized()) << c.name << " at " << degrees;
            EXPECT_STREQ(reinterpret_cast<const char*>(result.GetData()), "REFINE42");
        }
    }
}

TEST(RegionRefiner, UprightSymbolStretchesShortSideAndKeepsExactCorners)
{
    TestBitmap bm(200, 120, kBitmapInkIsZero);
    const Symbol sym = DrawWidths(bm, "2112142311311321131", 30, 30, 3, 60);
    const tagPOINT truth[4] = {sym.P1(), sym.P2(), sym.P3(), sym.P4()};
    struct Case {
        const char* name;
        tagPOINT corners[4];
    } cases[] = {
        {"exact", {truth[0], truth[1], truth[2], truth[3]}},
        // The P1-P4 side 10 px shorter than P2-P3, every bar end found: 5 px more at each end.
        {"short left side",
         {{truth[0].x, truth[0].y + 5}, truth[1], truth[2], {truth[3].x, truth[3].y - 5}}},
    };
    for (const auto& c : cases) {
        tagPOINT corners[4] = {c.corners[0], c.corners[1], c.corners[2], c.corners[3]};
        RegionRefiner refiner;
        refiner.Reset();
        ASSERT_EQ(refiner.Refine(&bm.bitmap, corners), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(corners[k], truth[k]) << c.name << " corner " << k + 1;
        EXPECT_TRUE(refiner.validP1 && refiner.validP2 && refiner.validP3 && refiner.validP4) << c.name;
    }
}

TEST(RegionRefiner, FewBarsNearACornerTakeTheEndsFromTheOppositeCorner)
{
    // Only three bars: no corner finds four, so no bar ends are valid and nothing moves.
    TestBitmap bm(160, 120, kBitmapInkIsZero);
    const Symbol sym = DrawWidths(bm, "31313", 40, 30, 3, 60);
    tagPOINT corners[4] = {sym.P1(), sym.P2(), sym.P3(), sym.P4()};
    RegionRefiner refiner;
    refiner.Reset();
    ASSERT_EQ(refiner.Refine(&bm.bitmap, corners), 0);
    EXPECT_FALSE(refiner.validP1 || refiner.validP2 || refiner.validP3 || refiner.validP4);

    // Ink covering the bottom-left corner hides its bars: P4's ends come from P1's.
    TestBitmap bm2(240, 140, kBitmapInkIsZero);
    const Symbol sym2 = DrawWidths(bm2, "21121421131132113", 60, 30, 3, 80);
    bm2.FillRect(40, 70, 110, 114);
    tagPOINT corners2[4] = {sym2.P1(), sym2.P2(), sym2.P3(), sym2.P4()};
    RegionRefiner refiner2;
    refiner2.Reset();
    refiner2.Analyse(&bm2.bitmap, corners2);
    ASSERT_TRUE(refiner2.validP1);
    ASSERT_FALSE(refiner2.validP4);
    ASSERT_EQ(refiner2.Refine(&bm2.bitmap, corners2), 0);
    EXPECT_TRUE(refiner2.validP4 && refiner2.agreeP1P4);
    for (int k = 0; k < 4; ++k) // followed down from the top ends, into the covering ink
        EXPECT_GE(refiner2.barEndsP4[k].y, sym2.P4().y) << k;
}

TEST(RegionRefiner, FitSideExtentPlacesTiltedSideOnTheBarEnds)
{
    // The profile along a tilted side has one bin per major-axis step; the ends must be
    // placed in L1 steps, or a side at 35 degrees ends a third short.
    for (double degrees : {0.0, 20.0, 35.0, -30.0}) {
        TestBitmap bm(300, 220, kBitmapInkIsZero);
        const Symbol sym = DrawWidths(bm, "3121213", 120, 50, 4, 100, degrees);
        const double length = sym.modules * 4.0;
        tagPOINT corners[4] = {sym.At(0, 10), sym.At(length, 10), sym.At(length, 90), sym.At(0, 90)};
        RegionRefiner refiner;
        refiner.Reset();
        refiner.SetAxes(corners);
        tagPOINT top = corners[0], bottom = corners[3];
        ASSERT_EQ(refiner.FitSideExtent(&bm.bitmap, top, bottom), 0);
        EXPECT_LE(DistanceChebyshev(top, sym.At(0, 0)), 2) << degrees << " top " << top;
        EXPECT_LE(DistanceChebyshev(bottom, sym.At(0, 100)), 3) << degrees << " bottom " << bottom;
    }
}

TEST(RegionRefiner, FitSideExtentWithoutInkLeavesTheSide)
{
    TestBitmap bm(100, 100, 0);
    RegionRefiner refiner;
    tagPOINT corners[4] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    refiner.SetAxes(corners);
    tagPOINT a = corners[0], b = corners[3];
    EXPECT_EQ(refiner.FitSideExtent(&bm.bitmap, a, b), 0);
    EXPECT_EQ(a, corners[0]);
    EXPECT_EQ(b, corners[3]);
}

TEST(RegionRefiner, CentreSideOnBars)
{
    // Side (10, 100) - (10, 164); r is twice the offset of the bars' centres from the side's.
    struct Case {
        const char* name;
        int stickUp;   // every bar end lies this far above the side's top
        int stickDown; // and this far below its bottom
        bool moved;
        int topShift, bottomShift; // upward
    } cases[] = {
        {"bars stick out 6 px upward", 6, 0, true, 3, 3},
        // r = (-24 + 2) / 4 = -5 and both halves truncate toward zero.
        {"bars stick out 6 px downward", 0, 6, true, -2, -2},
        {"bars shifted 6 px up", 6, -6, true, 6, 6},
        {"within 2 px", 2, 0, false, 0, 0},
        {"bars much longer than the side", 20, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        RegionRefiner refiner;
        tagPOINT corners[4] = {{10, 100}, {90, 100}, {90, 164}, {10, 164}};
        refiner.SetAxes(corners);
        tagPOINT a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = tagPOINT{12 + 4 * k, 100 - c.stickUp};
            b[k] = tagPOINT{12 + 4 * k, 164 + c.stickDown};
        }
        tagPOINT top = corners[0], bottom = corners[3];
        EXPECT_EQ(refiner.CentreSideOnBars(top, bottom, a, b), c.moved) << c.name;
        EXPECT_EQ(top.y, 100 - c.topShift) << c.name;
        EXPECT_EQ(bottom.y, 164 - c.bottomShift) << c.name;
    }
}

TEST(RegionRefiner, SideHeightsConsistent)
{
    RegionRefiner refiner;
    tagPOINT corners[4] = {{0, 0}, {80, 0}, {80, 64}, {0, 64}};
    refiner.SetAxes(corners); // height 64: the first bar may be under 16 px longer
    struct Case {
        int first, others;
        bool expected;
    } cases[] = {{64, 64, true}, {79, 64, true}, {80, 64, false}, {30, 64, true}};
    for (const auto& c : cases) {
        tagPOINT a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = tagPOINT{4 * k, 0};
            b[k] = tagPOINT{4 * k, k == 0 ? c.first : c.others};
        }
        EXPECT_EQ(refiner.SideHeightsConsistent(a, b), c.expected) << c.first << " vs " << c.others;
    }
}

TEST(RegionRefiner, PeakPositionsAgree)
{
    const auto profile = [](std::initializer_list<int> bins) {
        auto h = std::make_unique<Histogram>();
        h->Create(int(bins.size()));
        int i = 0;
        for (int v : bins)
            h->bins[i++] = v;
        h->FindPeaks(0, 2);
        return h;
    };
    const auto a = profile({0, 9, 9, 0, 0, 9, 0, 9, 9, 0, 0, 9, 0});
    const auto same = profile({0, 9, 9, 0, 0, 9, 0, 9, 9, 0, 0, 9, 0});
    const auto shifted = profile({0, 0, 0, 0, 0, 0, 9, 9, 0, 0, 9, 0, 0, 9, 9, 0, 0, 9, 0, 0, 0});
    const auto fewer = profile({0, 9, 9, 0, 0, 9, 0});
    const auto empty = profile({0, 0, 0});
    EXPECT_TRUE(PeakPositionsAgree(*a, *same, 4));
    EXPECT_FALSE(PeakPositionsAgree(*a, *shifted, 4));
    EXPECT_FALSE(PeakPositionsAgree(*a, *fewer, 4));
    EXPECT_TRUE(PeakPositionsAgree(*a, *fewer, 2));
    EXPECT_TRUE(PeakPositionsAgree(*a, *shifted, 0));
    EXPECT_TRUE(PeakPositionsAgree(*empty, *empty, 3));
}

} // namespace
