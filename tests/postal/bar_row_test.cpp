// Bar row analysis on drawn rows: bar counts after regularising, the class thresholds, the
// tie and speck rules, bar tracing across gaps, and the extension of bars to full length.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "InkCanvas.h"
#include "core/geometry/Histogram.h"
#include "core/util/StatusCodes.h"
#include "postal/BarRow.h"
#include "postal/ReaderFourState.h"

namespace {

using postaltest::InkCanvas;

// A horizontal 4-state row: one bar per letter, `width` wide at `pitch`, full bars 41 pixels
// tall (length 40), ascender side up. Custom bars give their own top and height.
struct DrawnBar {
    char letter;     // 'F', 'A', 'D', 'T', or 'C' for a custom bar
    int top = 0;     // custom: rows from the row's top
    int height = 0;  // custom: pixels
};

constexpr int kTop = 20;
constexpr int kFull = 41;
constexpr int kLeft = 20;

void DrawBars(InkCanvas& canvas, const std::vector<DrawnBar>& bars, int width, int pitch)
{
    for (size_t i = 0; i < bars.size(); ++i) {
        const int x = kLeft + static_cast<int>(i) * pitch;
        int top = 0, height = kFull;
        switch (bars[i].letter) {
        case 'A': height = 27; break;
        case 'D': top = 14; height = 27; break;
        case 'T': top = 14; height = 13; break;
        case 'C': top = bars[i].top; height = bars[i].height; break;
        default: break;
        }
        canvas.Fill(x, kTop + top, x + width, kTop + top + height);
    }
}

std::vector<DrawnBar> FromLetters(const std::string& letters)
{
    std::vector<DrawnBar> bars;
    for (char c : letters)
        bars.push_back(DrawnBar{c});
    return bars;
}

// The band around the row: P1-P2 above it, P4-P3 below it.
BarcodeResult BandAround(int count, int pitch)
{
    BarcodeResult r;
    const int right = kLeft + count * pitch;
    r.SetCorners(tagPOINT{kLeft - 2, kTop - 3}, tagPOINT{right, kTop - 3},
                 tagPOINT{right, kTop + kFull + 2}, tagPOINT{kLeft - 2, kTop + kFull + 2});
    return r;
}

std::string Classify(const std::vector<DrawnBar>& drawn, int width, int pitch, int* count,
                     InkCanvas* extra = nullptr)
{
    InkCanvas local(kLeft * 2 + static_cast<int>(drawn.size()) * pitch, kTop * 2 + kFull);
    InkCanvas& canvas = extra != nullptr ? *extra : local;
    DrawBars(canvas, drawn, width, pitch);
    Bitmap bitmap = canvas.View();
    BarcodeResult band = BandAround(static_cast<int>(drawn.size()), pitch);
    std::vector<PostalBar> bars(ReaderFourState::kMaxBars);
    EXPECT_EQ(ReaderFourState::ClassifyBars(&bitmap, &band, bars.data(), count, 1), 0);
    std::string letters;
    for (int i = 0; i < *count; ++i)
        letters += static_cast<char>(bars[i].barClass);
    return letters;
}

TEST(ClassifyBars, BarCountsOfThePostalCodesOnly)
{
    const std::string unit = "FADT";
    for (int n : {29, 30, 31, 32, 37, 65, 66, 67}) {
        std::string letters;
        for (int i = 0; i < n; ++i)
            letters += unit[i % 4];
        int count = -1;
        const std::string read = Classify(FromLetters(letters), 2, 5, &count);
        const bool postal = n == 30 || n == 32 || n == 37 || n == 65 || n == 67;
        SCOPED_TRACE(n);
        if (postal) {
            EXPECT_EQ(count, n);
            EXPECT_EQ(read, letters);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
}

TEST(ClassifyBars, ThresholdsOfFullAndTrackerBarsAreStrict)
{
    // maxLen 40: above 30 is full, below 16 is a tracker; 30 and 16 themselves are neither.
    std::string letters = "FTFTFTFTFTFTFTFTFTFTFTFTFTFTFT";
    std::vector<DrawnBar> drawn = FromLetters(letters);
    struct Custom {
        int index;
        int top, height;
        char expected;
    };
    const Custom custom[] = {
        {2, 0, 31, 'A'},  // length 30 from the top: an ascender, not full
        {4, 0, 32, 'F'},  // length 31: full
        {6, 24, 17, 'D'}, // length 16 from the bottom: a descender, not a tracker
        {8, 13, 16, 'T'}, // length 15 about the middle: a tracker
    };
    for (const Custom& c : custom)
        drawn[c.index] = DrawnBar{'C', c.top, c.height};
    int count = 0;
    const std::string read = Classify(drawn, 2, 5, &count);
    ASSERT_EQ(count, 30);
    for (const Custom& c : custom)
        EXPECT_EQ(read[c.index], c.expected) << "bar " << c.index;
}

TEST(ClassifyBars, MiddleLengthBarCentredOnTheTrackerLineIsADescender)
{
    std::vector<DrawnBar> drawn = FromLetters("FTFTFTFTFTFTFTFTFTFTFTFTFTFTFT");
    // Rows 8..32 of the row: ends 12 pixels either side of the tracker line at row 20.
    drawn[10] = DrawnBar{'C', 8, 25};
    int count = 0;
    const std::string read = Classify(drawn, 2, 5, &count);
    ASSERT_EQ(count, 30);
    EXPECT_EQ(read[10], 'D');
}

TEST(ClassifyBars, SpeckBesideABarIsDropped)
{
    std::string letters;
    for (int i = 0; i < 30; ++i)
        letters += "FADT"[i % 4];
    InkCanvas canvas(kLeft * 2 + 30 * 6, kTop * 2 + kFull);
    // A 1 x 5 speck one pixel right of bar 9, two pixels short of bar 10.
    canvas.Fill(kLeft + 9 * 6 + 4, kTop + 18, kLeft + 9 * 6 + 5, kTop + 23);
    int count = 0;
    const std::string read = Classify(FromLetters(letters), 3, 6, &count, &canvas);
    EXPECT_EQ(count, 30);
    EXPECT_EQ(read, letters);
}

TEST(ClassifyBars, CornersMoveOntoTheFirstAndLastBar)
{
    std::string letters;
    for (int i = 0; i < 30; ++i)
        letters += "FADT"[i % 4];
    InkCanvas canvas(kLeft * 2 + 30 * 5, kTop * 2 + kFull);
    DrawBars(canvas, FromLetters(letters), 2, 5);
    Bitmap bitmap = canvas.View();
    BarcodeResult band = BandAround(30, 5);
    std::vector<PostalBar> bars(ReaderFourState::kMaxBars);
    int count = 0;
    ReaderFourState::ClassifyBars(&bitmap, &band, bars.data(), &count, 1);
    ASSERT_EQ(count, 30);
    // The first bar is full, the last a tracker extended to full length; both ends are then
    // pushed out along the row by the first bar's peak extent.
    const int gap = bars[0].gap;
    EXPECT_EQ(band.GetCorner1()->y, kTop);
    EXPECT_EQ(band.GetCorner4()->y, kTop + kFull - 1);
    EXPECT_NEAR(band.GetCorner1()->x, bars[0].end2.x - gap, 1);
    EXPECT_NEAR(band.GetCorner2()->x, bars[29].end2.x + gap, 1);
    EXPECT_EQ(band.GetCorner2()->y, band.GetCorner1()->y);
    EXPECT_EQ(band.GetCorner3()->y, band.GetCorner4()->y);
}

TEST(TraceBar, BridgesGapsUpToThePeakExtent)
{
    struct Case {
        int gap;
        int end1y;
    };
    // Ink rows 0..9 and 12..20 of column 5: the longer run is 0..9, the 2-pixel gap below it
    // is bridged when the bar's gap allows 2.
    const Case cases[] = {{2, 20}, {1, 9}, {0, 9}};
    for (const Case& c : cases) {
        InkCanvas canvas(12, 30);
        canvas.Fill(5, 0, 6, 10);
        canvas.Fill(5, 12, 6, 21);
        Bitmap bitmap = canvas.View();
        PostalBar bar{};
        bar.end1 = tagPOINT{5, 25};
        bar.end2 = tagPOINT{5, -3};
        bar.gap = c.gap;
        ReaderFourState::TraceBar(&bar, &bitmap, 1);
        EXPECT_EQ(bar.end1.y, c.end1y) << "gap " << c.gap;
        EXPECT_EQ(bar.end2.y, 0);
    }
}

TEST(TraceBar, NoInkLeavesTheBar)
{
    InkCanvas canvas(12, 30);
    Bitmap bitmap = canvas.View();
    PostalBar bar{};
    bar.end1 = tagPOINT{5, 25};
    bar.end2 = tagPOINT{5, 2};
    ReaderFourState::TraceBar(&bar, &bitmap, 1);
    EXPECT_EQ(bar.end1.y, 25);
    EXPECT_EQ(bar.end2.y, 2);
}

TEST(ExtendBar, EachClassGrowsTowardsItsMissingSide)
{
    struct Case {
        char letter;
        tagPOINT first, second;
    };
    // end1 (10, 30) on the descender side, end2 (10, 20) towards the ascenders; full length 30.
    const Case cases[] = {
        {'F', {10, 30}, {10, 20}},
        {'D', {10, 30}, {10, 0}},
        {'A', {10, 50}, {10, 20}},
        {'T', {10, 40}, {10, 10}},
    };
    for (const Case& c : cases) {
        PostalBar bar{};
        bar.end1 = tagPOINT{10, 30};
        bar.end2 = tagPOINT{10, 20};
        bar.barClass = c.letter;
        tagPOINT first, second;
        ReaderFourState::ExtendBar(bar, 30, &first, &second);
        EXPECT_EQ(first.y, c.first.y) << c.letter;
        EXPECT_EQ(second.y, c.second.y) << c.letter;
        EXPECT_EQ(first.x, 10);
        EXPECT_EQ(second.x, 10);
    }
}

TEST(BarLines, FitsAndResiduals)
{
    const tagPOINT flat[] = {{0, 10}, {10, 12}, {20, 14}, {30, 16}};
    BarLine line;
    EXPECT_NEAR(FitBarLine(flat, 4, false, &line), 0.0, 1e-9);
    EXPECT_NEAR(line.slope, 0.2, 1e-9);
    EXPECT_NEAR(line.intercept, 10.0, 1e-9);
    // Fitted as x(y) for a vertical row.
    const tagPOINT steep[] = {{5, 0}, {5, 10}, {6, 20}, {5, 30}};
    EXPECT_GT(FitBarLine(steep, 4, true, &line), 0.0);
    EXPECT_TRUE(line.xOfY);
    EXPECT_NEAR(line.intercept, 5.1, 0.2);
    // One point leaves the slope open: the fallback keeps it finite.
    const tagPOINT single[] = {{7, 3}};
    EXPECT_EQ(FitBarLine(single, 1, false, &line, 0.5), 0.0);
    EXPECT_EQ(line.slope, 0.5);
    EXPECT_NEAR(line.intercept, 3.0 - 3.5, 1e-9);
}

TEST(BandCorners, LengthenRoundsHalfAwayFromZero)
{
    BarcodeResult r;
    r.SetCorners(tagPOINT{10, 10}, tagPOINT{110, 10}, tagPOINT{110, 50}, tagPOINT{10, 50});
    // gap 3 over an entry length of 200: 3 * 100 / 200 = 1.5, rounded to 2.
    LengthenAlongRow(&r, 3, 200);
    EXPECT_EQ(r.GetCorner1()->x, 8);
    EXPECT_EQ(r.GetCorner2()->x, 112);
    EXPECT_EQ(r.GetCorner3()->x, 112);
    EXPECT_EQ(r.GetCorner4()->x, 8);
    TurnCorners180(&r);
    EXPECT_EQ(r.GetCorner1()->x, 112);
    EXPECT_EQ(r.GetCorner1()->y, 50);
    EXPECT_EQ(r.GetCorner3()->x, 8);
    EXPECT_EQ(r.GetCorner3()->y, 10);
}

// The row profile of a widened band is cut from the profile ExtendBandEnds took along the
// row when both are axis-parallel: every cut must equal the profile taken afresh, and a line
// the kept one does not cover bin by bin must not be cut.
TEST(RowProfileCut, AxisParallelStretchesEqualTheirOwnProfile)
{
    std::mt19937 rng(1228);
    InkCanvas canvas(97, 61);
    for (int k = 0; k < 2200; ++k) {
        const int x = static_cast<int>(rng() % 97), y = static_cast<int>(rng() % 61);
        canvas.Fill(x, y, x + 1, y + 1);
    }
    const Bitmap bitmap = canvas.View();
    InkCanvas otherCanvas(97, 61);
    const Bitmap other = otherCanvas.View();

    struct Line {
        const char* name;
        tagPOINT from, to;
    } keptLines[] = {
        {"rightward", {-120, 30}, {220, 30}},
        {"leftward", {220, 17}, {-120, 17}},
        {"downward", {40, -90}, {40, 150}},
        {"upward", {11, 150}, {11, -90}},
    };
    for (const Line& line : keptLines) {
        SCOPED_TRACE(line.name);
        for (int width : {1, 7, 23}) {
            LineProfile kept;
            ASSERT_EQ(kept.profile.ProfileLine(&bitmap, line.from.x, line.from.y, line.to.x, line.to.y, width),
                      StatusOk);
            kept.bitmap = &bitmap;
            kept.from = line.from;
            kept.to = line.to;
            kept.width = width;
            const bool horizontal = line.from.y == line.to.y;
            const int sense = horizontal ? (line.to.x > line.from.x ? 1 : -1) : (line.to.y > line.from.y ? 1 : -1);
            const int keptBins = kept.profile.binCount;
            for (int round = 0; round < 200; ++round) {
                const int first = static_cast<int>(rng() % keptBins);
                const int count = 1 + static_cast<int>(rng() % (keptBins - first));
                const int a = (horizontal ? line.from.x : line.from.y) + sense * first;
                const int b = a + sense * count;
                const tagPOINT p0 = horizontal ? tagPOINT{a, line.from.y} : tagPOINT{line.from.x, a};
                const tagPOINT p1 = horizontal ? tagPOINT{b, line.from.y} : tagPOINT{line.from.x, b};
                Histogram cut, fresh;
                ASSERT_TRUE(CutLineProfile(kept, &bitmap, p0.x, p0.y, p1.x, p1.y, width, &cut))
                    << "first " << first << " count " << count;
                ASSERT_EQ(fresh.ProfileLine(&bitmap, p0.x, p0.y, p1.x, p1.y, width), StatusOk);
                ASSERT_EQ(std::vector<int>(cut.bins.get(), cut.bins.get() + cut.binCount),
                          std::vector<int>(fresh.bins.get(), fresh.bins.get() + fresh.binCount))
                    << "first " << first << " count " << count;
            }
            // Lines that share no bin-by-bin stretch with the kept one.
            const tagPOINT s = line.from;
            const auto shifted = [&](int dAlong, int dAcross) {
                return horizontal ? tagPOINT{s.x + dAlong, s.y + dAcross} : tagPOINT{s.x + dAcross, s.y + dAlong};
            };
            struct Miss {
                const char* name;
                tagPOINT p0, p1;
                int width;
                const Bitmap* bitmap;
            } misses[] = {
                {"another width", shifted(sense * 5, 0), shifted(sense * 40, 0), width + 1, &bitmap},
                {"one pixel across", shifted(sense * 5, 1), shifted(sense * 40, 1), width, &bitmap},
                {"the other sense", shifted(sense * 40, 0), shifted(sense * 5, 0), width, &bitmap},
                {"backwards from its start", shifted(0, 0), shifted(-sense * 30, 0), width, &bitmap},
                {"starting before it", shifted(-sense, 0), shifted(sense * 40, 0), width, &bitmap},
                {"ending past it", shifted(sense * 5, 0), shifted(sense * (keptBins + 1), 0), width, &bitmap},
                {"sloped", shifted(sense * 5, 0), shifted(sense * 40, 1), width, &bitmap},
                {"another bitmap", shifted(sense * 5, 0), shifted(sense * 40, 0), width, &other},
            };
            for (const Miss& miss : misses) {
                SCOPED_TRACE(miss.name);
                Histogram out;
                EXPECT_FALSE(CutLineProfile(kept, miss.bitmap, miss.p0.x, miss.p0.y, miss.p1.x, miss.p1.y,
                                            miss.width, &out));
                EXPECT_EQ(out.binCount, 0);
            }
        }
    }
    LineProfile none;
    Histogram out;
    EXPECT_FALSE(CutLineProfile(none, &bitmap, 0, 5, 30, 5, 1, &out));
}

} // namespace
