// Scan-line tracing: widths in scan order, the backward extension, the extent and corners,
// the verification over the height, border safety and stacked-scan start points.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TraceFixtures.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TracePixels.h"

namespace {

using tracetest::Canvas;

// Draws synthetic bar symbols on a canvas and checks what the tracer measures against the numbers
// the drawing implies. A small fixture ties parameters, record, reader, width sequence and image
// view together; the steps share state through the record and the sequence, so search comes before
// measurement, measurement before the extent, and the extent before verification. Some tests skip
// the search and fill in by hand the record fields the tested step starts from. Two further tests
// compare fast pixel readers with plain pixel-by-pixel reading on seeded random bitmaps. The
// shared pattern has 63 elements totalling 101 modules, from which the expected coordinates
// follow.
const std::string kPattern = "131131311131111311311311311131131131111311313111131131311131131";

// Each digit is an element's width in modules, so '3' at 4 pixels a module gives 12.
std::vector<uint16_t> Widths(const std::string& pattern, int module) {
    std::vector<uint16_t> w;
    for (char c : pattern)
        w.push_back(static_cast<uint16_t>((c - '0') * module));
    return w;
}

// One tracing run with all its state. The view is taken from the canvas, so keep the canvas alive
// as long as this object.
struct Traced {
    TraceParams params;
    TraceRecord record;
    Reader1D reader;
    WidthSequence seq;
    Bitmap view;

    explicit Traced(Canvas& canvas, uint32_t direction = 0) : view(canvas.View()) {
        params.SetRasterStep(5);
        IntRect zero{0, 0, 0, 0};
        ClampTraceArea(&params.roi, &view, &zero);
        reader.imageWidth = view.width;
        reader.imageHeight = view.height;
        reader.symbologies = 0x187ffff;
        record.Setup(&view, &params);
        // Assigned after Setup, so that the caller's direction is the one the search sees.
        record.direction = direction;
        // Lets tests that never call Measure() set seq.start and go straight to MeasureWidths.
        seq.Reset(&params);
    }
    // Search, first measurement and its backward extension, as the driver does.
    int Measure() {
        int status = reader.SearchBarPattern(&view, &record, &params);
        if (status != TraceOk)
            return status;
        // The reset comes before the start is stored, so the found scan start is what
        // MeasureWidths begins from.
        seq.Reset(&params);
        seq.start = record.scanStart;
        record.lineIndex = 1;
        status = reader.MeasureWidths(&view, &record, &params, &seq);
        if (status != TraceOk)
            return status;
        // TraceStartMoved is a success here as well as TraceOk, which is why callers accept both.
        return reader.MeasureWidthsToEnd(&view, &record, &params, &seq);
    }
    // Copies only the first count entries; what lies behind them in the buffer is not part of the
    // measurement.
    std::vector<uint16_t> SeqWidths() const {
        return std::vector<uint16_t>(seq.widths.begin(), seq.widths.begin() + seq.count);
    }
};

TEST(ScanLineTest, WidthsInScanOrderAcrossTheWholeSymbol) {
    // At 4 pixels a module the symbol covers x 70 to 473, which still leaves a blank margin in the
    // 500-pixel canvas.
    for (int module : {2, 3, 4}) {
        Canvas canvas(500, 200);
        canvas.DrawPattern(kPattern, module, 70, 40, 100);
        Traced t(canvas);
        const int status = t.Measure();
        ASSERT_TRUE(status == TraceOk || status == TraceStartMoved) << status;
        // The pattern is not the same read backwards, so a sequence stored in the wrong order
        // fails the comparison.
        std::vector<uint16_t> expected = Widths(kPattern, module);
        // Upright symbols are scanned from right to left.
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(t.SeqWidths(), expected) << module;
        EXPECT_EQ(t.record.elementCount, kPattern.size());
        // The start is the first bar pixel in scan order, the end the pixel after the last bar.
        EXPECT_EQ(t.seq.start.x, 70 + module * 101 - 1) << module;
        EXPECT_EQ(t.seq.end.x, 69) << module;
    }
}

TEST(ScanLineTest, ExtentAndVerification) {
    Canvas canvas(500, 220);
    canvas.DrawPattern(kPattern, 3, 70, 40, 120);
    Traced t(canvas);
    const int status = t.Measure();
    ASSERT_TRUE(status == TraceOk || status == TraceStartMoved) << status;
    // Works on the scan line Measure() left in the record, and fills in the corners and height
    // read below.
    ASSERT_EQ(t.reader.FindSymbolExtent(&t.view, &t.record, &t.params), TraceOk);
    const auto& c = t.record.corners;
    // The seeds lie outside any canvas coordinate, so the first corner replaces them and the order
    // of the corners does not matter.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    for (const TracePoint& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The drawn box runs from 70 to 373 across and from 40 to 160 down; the tolerance of 3 pixels
    // is one module.
    EXPECT_NEAR(minX, 70, 3);
    EXPECT_NEAR(maxX, 70 + 3 * 101, 3);
    EXPECT_NEAR(minY, 40, 3);
    EXPECT_NEAR(maxY, 160, 3);
    EXPECT_NEAR(t.record.height, 120, 3);
    EXPECT_EQ(t.reader.VerifyCandidate(&t.view, &t.record, &t.params), TraceOk);
}

TEST(ScanLineTest, SymbolAtTheBorderIsTracedSafely) {
    // Bars reach the top and bottom rows and the last column: walks leave the bitmap.
    Canvas canvas(3 * 101 + 40, 60);
    canvas.DrawPattern(kPattern, 3, 40, 0, 60);
    Traced t(canvas);
    const int status = t.Measure();
    // No particular status is required: the test is that the calls return. Later steps still run
    // only after the earlier ones succeed, since they need their results.
    if (status == TraceOk || status == TraceStartMoved) {
        const int extent = t.reader.FindSymbolExtent(&t.view, &t.record, &t.params);
        if (extent == TraceOk)
            t.reader.VerifyCandidate(&t.view, &t.record, &t.params);
    }
    SUCCEED();
}

// The pixel walk ChainWalk replaces: InkAt at each step of the pattern from its first entry.
bool PlainCountsExceed(const Bitmap* image, const TraceRecord* record, const char* pattern,
                       int32_t length, TracePoint start, int32_t tolerance, int32_t* ink,
                       int32_t* background) {
    *ink = *background = 0;
    int32_t index = 0;
    TracePoint p = start;
    for (int32_t k = 0; k < length; ++k) {
        if (trace1d::InkAt(image, record, p.x, p.y))
            ++*ink;
        else
            ++*background;
        // Tested after each pixel, so on an early return the smaller count is exactly tolerance +
        // 1. A fast version has to stop at the same pixel to report equal counts.
        if (*ink > tolerance && *background > tolerance)
            return true;
        // Stepping after counting includes the start pixel and leaves out the one reached by the
        // last step, so exactly length pixels are examined at most.
        trace1d::ChainStep(pattern, &index, &p);
    }
    // Also the result for length 0, with both counts at zero.
    return false;
}

TEST(ScanLineTest, ChainWalkCountsAsThePixelWalk) {
    // Random ink, lines on the bitmap, across its edges and off it, patterns of every angle
    // and some with codes that take no step, lengths past one pattern's length.
    std::mt19937 random(7);
    constexpr int kWidth = 61, kHeight = 37;
    // Each row takes 8 bytes for 61 pixels plus 3 spare ones. The spare bytes are random too, so
    // reading past the width as if it were image would show up as wrong counts.
    std::vector<uint8_t> pixels(static_cast<size_t>((kWidth + 7) / 8 + 3) * kHeight);
    for (uint8_t& byte : pixels)
        byte = static_cast<uint8_t>(random());
    const Bitmap image{0, kWidth, kHeight, (kWidth + 7) / 8 + 3, 1, 1, pixels.data()};
    for (int trial = 0; trial < 4000; ++trial) {
        std::array<char, kChainPatternLength> pattern{};
        char octant = 0;
        int32_t diagonals = 0;
        MakeChainCodePattern(std::uniform_real_distribution<double>(0, 6.3)(random), pattern.data(),
                             &octant, &diagonals);
        // Trial 5 plants -1 and trial 10 plants 9, so codes below and above the valid ones both
        // occur.
        if (trial % 5 == 0)
            pattern[random() % kChainPatternLength] = static_cast<char>(trial % 2 ? -1 : 9);
        TraceRecord record;
        // Alternates the polarity, so both set and cleared bits get to count as ink.
        record.inkBit = static_cast<uint16_t>(trial & 1);
        const int32_t length = trial % 97 == 0 ? 0 : static_cast<int32_t>(random() % 260);
        const int32_t tolerance = static_cast<int32_t>(random() % 40);
        // Starts range from -20 to 80 across and from -20 to 56 down, up to 20 pixels off the
        // bitmap on every side.
        const TracePoint start{static_cast<int32_t>(random() % (kWidth + 40)) - 20,
                               static_cast<int32_t>(random() % (kHeight + 40)) - 20};
        const trace1d::ChainWalk walk(&image, pattern.data(), length);
        // The plain walk always writes its counts, so a -1 left behind by the fast one cannot
        // match.
        int32_t ink = -1, background = -1, plainInk = -1, plainBackground = -1;
        const bool exceeded = walk.CountsExceed(&image, &record, start, tolerance, &ink, &background);
        const bool plain = PlainCountsExceed(&image, &record, pattern.data(), length, start,
                                             tolerance, &plainInk, &plainBackground);
        ASSERT_EQ(exceeded, plain) << trial;
        // Counts are compared for early exits too, not just the verdict.
        ASSERT_EQ(ink, plainInk) << trial;
        ASSERT_EQ(background, plainBackground) << trial;
    }
}

TEST(ScanLineTest, AreaPixelsReadAsInkAt) {
    // Areas on the bitmap, reaching one past each of its edges, and wholly off it; the points
    // cover each area and a margin around it.
    std::mt19937 random(11);
    constexpr int kWidth = 45, kHeight = 23, kStride = (kWidth + 7) / 8 + 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(kStride) * kHeight);
    for (uint8_t& byte : pixels)
        byte = static_cast<uint8_t>(random());
    const Bitmap image{0, kWidth, kHeight, kStride, 1, 1, pixels.data()};
    // Right and bottom are inclusive, so kWidth - 1 is the last column and kWidth is one past it.
    // The last area, with right below left, is empty and must contain no point.
    const IntRect areas[] = {{1, 1, kWidth - 2, kHeight - 2}, {0, 0, kWidth - 1, kHeight - 1},
                             {-1, 0, kWidth - 1, kHeight - 1}, {0, -1, kWidth - 1, kHeight - 1},
                             {0, 0, kWidth, kHeight - 1},      {0, 0, kWidth - 1, kHeight},
                             {-30, -30, -5, -5},               {5, 5, 4, 4}};
    for (const IntRect& area : areas)
        for (uint16_t inkBit : {0, 1}) {
            TraceRecord record;
            record.inkBit = inkBit;
            const trace1d::AreaPixels reader(&image, &record, area);
            for (int y = area.top - 2; y <= area.bottom + 2; ++y)
                for (int x = area.left - 2; x <= area.right + 2; ++x) {
                    const TracePoint p{x, y};
                    ASSERT_EQ(reader.InArea(p), trace1d::InArea(area, x, y)) << x << "," << y;
                    // InkInArea is asked only about points inside the area; outside it, InArea
                    // alone is compared.
                    if (reader.InArea(p)) {
                        ASSERT_EQ(reader.InkInArea(p), trace1d::InkAt(&image, &record, x, y)) << x << "," << y;
                    }
                }
        }
}

TEST(ScanLineTest, LineThroughQuietZoneHasNoExtent) {
    Canvas canvas(500, 200);
    canvas.DrawPattern(kPattern, 3, 70, 40, 100);
    Traced t(canvas);
    // The search fills the record from the real symbol, so that only the scan line's place is
    // changed afterwards.
    ASSERT_EQ(t.reader.SearchBarPattern(&t.view, &t.record, &t.params), TraceOk);
    // A scan line placed in the blank area below the symbol.
    t.record.scanStart = {80, 180};
    t.record.scanEnd = {400, 180};
    // Measurement is skipped here, so the element count it would have left, that of kPattern, is
    // supplied by hand.
    t.record.elementCount = 63;
    EXPECT_EQ(t.reader.FindSymbolExtent(&t.view, &t.record, &t.params), TraceNoExtent);
}

TEST(ScanLineTest, MeasureRejectsImplausibleLines) {
    struct Case { std::string pattern; int expected; };
    const Case cases[] = {
        {"1111111111111111", TraceOk},
        // A bar 16 times the narrowest (more than 15 times).
        {"1111111111111g11", TraceLineRejected},
    };
    for (const Case& c : cases) {
        Canvas canvas(300, 40);
        std::string p = c.pattern;
        for (char& ch : p)
            if (ch == 'g')
                ch = static_cast<char>('0' + 16);
        // At 2 pixels a module the wide element is 32 pixels against a narrowest of 2, a ratio of
        // 16.
        canvas.DrawPattern(p, 2, 20, 5, 30);
        Traced t(canvas);
        t.record.lineIndex = 1;
        char octant;
        int32_t diagonals = 0;
        // Angle 0 scans from left to right, unlike the searched upright symbols above. The forward
        // pattern is filled before the reversal is requested.
        MakeChainCodePattern(0, t.record.chainForward.data(), &octant, &diagonals);
        t.record.ReverseChainPattern();
        t.seq.start = {5, 20};
        // Both limits are far above the 32-pixel element, so they do not decide the outcome.
        t.record.probeBarLimit = 200;
        t.record.probeSpaceLimit = 200;
        EXPECT_EQ(t.reader.MeasureWidths(&t.view, &t.record, &t.params, &t.seq), c.expected)
            << c.pattern;
    }
}

TEST(ScanLineTest, OverlongBarEndsScanOnABar) {
    // 14 narrow elements, then a space and an over-long bar: the space is taken back.
    Canvas canvas(400, 40);
    canvas.DrawPattern("11111111111111" "1" "9", 3, 20, 5, 30);
    Traced t(canvas);
    t.record.lineIndex = 1;
    char octant;
    int32_t diagonals = 0;
    MakeChainCodePattern(0, t.record.chainForward.data(), &octant, &diagonals);
    t.record.ReverseChainPattern();
    t.seq.start = {5, 20};
    ASSERT_EQ(t.reader.MeasureWidths(&t.view, &t.record, &t.params, &t.seq), TraceOk);
    // An odd count means that the sequence both begins and ends with a bar.
    EXPECT_EQ(t.seq.count % 2, 1);
    // The fifteen one-module elements are kept and the nine-module one is not counted.
    EXPECT_EQ(t.seq.count, 15);
    // The start moved from the blank pixel at 5 to the first bar pixel.
    EXPECT_EQ(t.seq.start.x, 20);
}

TEST(ScanLineTest, StackedStartsAdvanceAndSkipBars) {
    Canvas canvas(300, 200);
    canvas.FillRect(100, 0, 103, 200);  // one bar at x 100..102
    Traced t(canvas);
    char octant;
    int32_t diagonals = 0;
    // Three quarters of a turn points down the image, towards larger y, so a spacing of 4 takes y
    // from 20 to 24.
    MakeChainCodePattern(3 * 1.570796326795, t.record.chainDown.data(), &octant, &diagonals);
    t.record.stackSpacing = 4;
    t.record.oddLineStart = {101, 20};
    t.record.evenLineStart = {250, 20};
    // An odd line index selects the odd start, the one checked below.
    t.record.lineIndex = 1;
    t.reader.AdvanceScanStart(&t.record, &t.params);
    EXPECT_EQ(t.record.oddLineStart.x, 101);
    EXPECT_EQ(t.record.oddLineStart.y, 24);
    t.reader.SkipBarAtStart(&t.view, &t.record, &t.params, &t.seq);
    // The odd start lies left of the even one: it moves outwards, to the left.
    EXPECT_EQ(t.record.oddLineStart.x, 98);
    // AdvanceScanStart is not given the sequence, so it is SkipBarAtStart that stores the final
    // start there.
    EXPECT_EQ(t.seq.start.x, 98);
    EXPECT_EQ(t.seq.start.y, 24);
}

} // namespace
