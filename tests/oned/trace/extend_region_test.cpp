// End extension of a region: outside bars of the symbol are taken in, marks that stand
// taller than the bars pull the side in, frame lines, far bars and short sides stop it.
#include <gtest/gtest.h>

#include "RefineFixtures.h"

using namespace tracefix;

namespace {

// Bars of 3 px modules, 48 px high, from x = 60; the first bars are 1, 1, 2 modules wide
// with 1- and 1-module spaces, so the third bar starts at u = 15.
constexpr const char* kWidths = "1121211312112131121";
constexpr double kModule = 3, kHeight = 48, kOriginX = 60, kOriginY = 40;

struct ExtendCase {
    const char* name;
    double regionLeft, regionRightCut; // region [left, length - cut) in pixels along the symbol
    void (*decorate)(TestBitmap&);     // extra ink
    bool p2p3;                         // extend the P2-P3 side instead of P1-P4
    double expectedSide;               // where the extended side ends up (u, pixels)
};

void NoDecoration(TestBitmap&) {}

TEST(RegionExtension, SidesAgainstTheBarsAround)
{
    const ExtendCase cases[] = {
        // Two bars of the symbol left out at the P1-P4 end: both are taken in.
        {"two bars outside, P1-P4", 15, 0, NoDecoration, false, -1},
        // The same at the P2-P3 end: the last two bars (1 and 2 modules) are taken in.
        {"two bars outside, P2-P3", 0, 9, NoDecoration, true, 28 * 3},
        // The first bar continues far above the symbol (a frame line): only the second
        // is taken in.
        {"frame line", 15, 0, [](TestBitmap& bm) { bm.FillRect(60, 0, 63, 40); }, false, 5},
        // An outside mark behind a quiet zone at least as wide as the first bars stays out.
        {"far mark", 0, 0, [](TestBitmap& bm) { bm.FillRect(48, 36, 54, 92); }, false, 0},
        // The first bar is a letter twice as tall as the bars: the side moves in one pitch.
        {"tall letter", 0, 0, [](TestBitmap& bm) { bm.FillRect(60, 0, 63, 40); }, false, 7},
    };
    for (const auto& c : cases) {
        TestBitmap bm(300, 140, kBitmapInkIsZero);
        const Symbol sym = DrawWidths(bm, kWidths, kOriginX, kOriginY, kModule, kHeight);
        c.decorate(bm);
        const double length = sym.modules * kModule;
        const double right = length - c.regionRightCut;
        tagPOINT corners[4] = {sym.At(c.regionLeft, 0), sym.At(right, 0), sym.At(right, kHeight),
                               sym.At(c.regionLeft, kHeight)};
        const tagPOINT before[4] = {corners[0], corners[1], corners[2], corners[3]};
        RegionRefiner refiner;
        refiner.SetAxes(corners);
        if (c.p2p3) {
            ASSERT_EQ(refiner.ExtendSideP2P3(&bm.bitmap, corners), 0);
            EXPECT_EQ(corners[0], before[0]) << c.name;
            EXPECT_EQ(corners[3], before[3]) << c.name;
            EXPECT_NEAR(corners[1].x, kOriginX + c.expectedSide, 1) << c.name;
            EXPECT_EQ(corners[2].x, corners[1].x) << c.name;
        } else {
            ASSERT_EQ(refiner.ExtendSideP1P4(&bm.bitmap, corners), 0);
            EXPECT_EQ(corners[1], before[1]) << c.name;
            EXPECT_EQ(corners[2], before[2]) << c.name;
            EXPECT_NEAR(corners[0].x, kOriginX + c.expectedSide, 1) << c.name;
            EXPECT_EQ(corners[3].x, corners[0].x) << c.name;
        }
        EXPECT_EQ(corners[0].y, before[0].y) << c.name;
        EXPECT_EQ(corners[3].y, before[3].y) << c.name;
        EXPECT_EQ(refiner.length, DistanceL1(corners[0], corners[1])) << c.name;
    }
}

TEST(RegionExtension, ShortSidesNeverGrowOverNearbyInk)
{
    // Sides under 16 px leave the profiles above and below the side with fewer than two bins,
    // too few to tell a bar from a larger ink object: the side must stay, even with ink
    // right next to it.
    for (int height : {6, 10, 15}) {
        TestBitmap bm(120, 60, kBitmapInkIsZero);
        const Symbol sym = DrawWidths(bm, "1111111111111", 40, 20, 2, height);
        bm.FillRect(30, 0, 38, 60); // a dark block just outside the P1-P4 side
        bm.FillRect(66, 0, 74, 60); // and the P2-P3 side
        tagPOINT corners[4] = {sym.At(4, 0), sym.At(22, 0), sym.At(22, height), sym.At(4, height)};
        const tagPOINT before[4] = {corners[0], corners[1], corners[2], corners[3]};
        RegionRefiner refiner;
        refiner.SetAxes(corners);
        ASSERT_EQ(refiner.ExtendSideP1P4(&bm.bitmap, corners), 0);
        ASSERT_EQ(refiner.ExtendSideP2P3(&bm.bitmap, corners), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(corners[k], before[k]) << "height " << height << " corner " << k + 1;
    }
}

TEST(RegionExtension, IsSymbolBar)
{
    TestBitmap bm(100, 140, kBitmapInkIsZero);
    bm.FillRect(20, 40, 23, 88); // ordinary bars
    bm.FillRect(26, 40, 29, 88);
    bm.FillRect(32, 40, 35, 88);
    bm.FillRect(40, 0, 43, 88);  // tall above
    bm.FillRect(46, 40, 49, 136); // tall below
    bm.FillRect(52, 30, 55, 98); // a little taller at both ends
    RegionRefiner refiner;
    tagPOINT corners[4] = {{20, 40}, {60, 40}, {60, 88}, {20, 88}};
    refiner.SetAxes(corners);
    const Direction up(0, -1);
    struct Case {
        int x;
        bool expected;
    } cases[] = {{21, true}, {41, false}, {47, false}, {53, true}};
    for (const auto& c : cases)
        EXPECT_EQ(refiner.IsSymbolBar(&bm.bitmap, up, tagPOINT{c.x, 64}, tagPOINT{27, 64},
                                      tagPOINT{33, 64}),
                  c.expected)
            << c.x;
}

} // namespace

namespace {

TEST(RegionExtension, PullInKeepsLengthForTheOtherEnd)
{
    // A tall letter at the P1-P4 end pulls that side in; the P2-P3 end then takes in the two
    // bars left out there, placed from the new P1 and the new length (a stale length would
    // push P2 one bar pitch too far, into the mark beyond).
    TestBitmap bm(300, 140, kBitmapInkIsZero);
    const Symbol sym = DrawWidths(bm, kWidths, kOriginX, kOriginY, kModule, kHeight);
    bm.FillRect(60, 0, 63, 40);
    const double right = sym.modules * kModule - 9;
    tagPOINT corners[4] = {sym.At(0, 0), sym.At(right, 0), sym.At(right, kHeight), sym.At(0, kHeight)};
    RegionRefiner refiner;
    refiner.SetAxes(corners);
    ASSERT_EQ(refiner.ExtendSideP1P4(&bm.bitmap, corners), 0);
    ASSERT_EQ(refiner.ExtendSideP2P3(&bm.bitmap, corners), 0);
    EXPECT_NEAR(corners[0].x, kOriginX + 7, 1);
    EXPECT_NEAR(corners[1].x, kOriginX + sym.modules * kModule, 1);
}

} // namespace

namespace {

TEST(RegionExtension, TiltedSidesLandOnTheEndBars)
{
    // The cross profile of a tilted side has one bin per major-axis step while s and the
    // moves are L1 steps: peaks must be compared with the side in L1 steps, or an exact
    // side is pushed out over the quiet zone and a short one stops before the end bars.
    for (double degrees : {8.0, 12.0, -12.0, 15.0}) {
        for (double cut : {0.0, 15.0}) {
            TestBitmap bm(300, 200, kBitmapInkIsZero);
            const Symbol sym = DrawWidths(bm, kWidths, kOriginX, 70, kModule, kHeight, degrees);
            const double length = sym.modules * kModule;
            tagPOINT corners[4] = {sym.At(cut, 0), sym.At(length - cut / 3, 0),
                                   sym.At(length - cut / 3, kHeight), sym.At(cut, kHeight)};
            RegionRefiner refiner;
            refiner.SetAxes(corners);
            ASSERT_EQ(refiner.ExtendSideP1P4(&bm.bitmap, corners), 0);
            ASSERT_EQ(refiner.ExtendSideP2P3(&bm.bitmap, corners), 0);
            EXPECT_LE(DistanceChebyshev(corners[0], sym.P1()), 2) << degrees << " cut " << cut << " " << corners[0];
            EXPECT_LE(DistanceChebyshev(corners[3], sym.P4()), 2) << degrees << " cut " << cut << " " << corners[3];
            EXPECT_LE(DistanceChebyshev(corners[1], sym.P2()), 2) << degrees << " cut " << cut << " " << corners[1];
        }
    }
}

} // namespace
