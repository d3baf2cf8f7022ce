// Trace-core records: parameter clamps, width sequences, chain codes, bartype and Code 128
// pattern strings, corner order, the point-in-quadrilateral test and candidate erasing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "oned/codecs/Code128Barcode.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

namespace {

// Builds a sequence the way a scan would leave it: Reset sizes the width buffer from the
// parameters, the widths are written by index, then the extremes are derived. The buffer does not
// grow here, so the input must fit the default capacity of 1000.
WidthSequence SequenceOf(const std::vector<uint16_t>& widths) {
    TraceParams params;
    WidthSequence seq;
    seq.Reset(&params);
    for (size_t i = 0; i < widths.size(); ++i)
        seq.widths[i] = widths[i];
    // The count has to be set before UpdateMinMax, because a sequence with count 0 leaves the
    // extremes at their reset values.
    seq.count = static_cast<uint16_t>(widths.size());
    seq.UpdateMinMax();
    return seq;
}

TEST(TraceParamsTest, DefaultsAndRasterStepClamp) {
    TraceParams p;
    EXPECT_EQ(p.widthTolerance, 2);
    EXPECT_EQ(p.minMatchingLines, 4);
    EXPECT_EQ(p.parallelLines, 10);
    EXPECT_EQ(p.stackedScans, 30);
    EXPECT_EQ(p.widthCapacity, 1000);
    EXPECT_EQ(p.offsetLine, -15);
    struct Case { int32_t in; uint16_t out; };
    // The step is cut to 16 bits first and then clamped to 1..10. So 65536 becomes 0 and then 1,
    // and 65541 becomes 5, where clamping the full 32-bit value would give 10 for both.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{7, 7}, Case{10, 10}, Case{11, 10},
                          Case{25, 10}, Case{65536, 1}, Case{65537 + 4, 5}}) {
        EXPECT_EQ(p.SetRasterStep(c.in), 0);
        EXPECT_EQ(p.rasterStep, c.out) << c.in;
        // One setter drives two fields: the line spacing must follow the clamped raster step, not
        // the raw input.
        EXPECT_EQ(p.lineSpacing, c.out) << c.in;
    }
    int32_t out = 0;
    // A null output pointer is reported with error code 9001 instead of being written through.
    EXPECT_EQ(p.GetRasterStep(nullptr), 9001);
    EXPECT_EQ(p.GetRasterStep(&out), 0);
    EXPECT_EQ(out, p.rasterStep);
}

// The area is kept one pixel inside the bitmap, so a 100 x 80 image allows x in 1..98 and y in
// 1..78. A right or bottom of zero or less stands for the far limit, which makes an all-zero
// rectangle mean the whole image. An area wholly beyond the edge collapses to the corner (98, 78)
// rather than being refused.
TEST(TraceParamsTest, ClampTraceArea) {
    std::vector<uint8_t> rows(100 * 13, 0xff);
    // A row of 100 one-bit pixels needs 13 bytes (104 bits), which is the stride given here.
    Bitmap bm{2, 100, 80, 13, 1, 1, rows.data()};
    struct Case { IntRect in, out; };
    const Case cases[] = {
        {{0, 0, 0, 0}, {1, 1, 98, 78}},
        {{-5, -5, -5, -5}, {1, 1, 98, 78}},
        {{10, 20, 50, 60}, {10, 20, 50, 60}},
        {{99, 79, 99, 79}, {98, 78, 98, 78}},
        {{120, 90, 200, 200}, {98, 78, 98, 78}},
    };
    for (const Case& c : cases) {
        IntRect r;
        ClampTraceArea(&r, &bm, &c.in);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

// Bars sit at the even indexes and spaces at the odd ones. The minima start at 0xFFFF and the
// maxima at 0, so the first real width replaces both.
TEST(WidthSequenceTest, ResetMinMaxAndHistograms) {
    TraceParams params;
    WidthSequence seq;
    seq.Reset(&params);
    EXPECT_EQ(seq.capacity, 1000);
    ASSERT_EQ(seq.widths.size(), 1000u);
    EXPECT_EQ(seq.minBar, 0xFFFF);
    EXPECT_EQ(seq.minSpace, 0xFFFF);
    EXPECT_EQ(seq.maxBar, 0);
    EXPECT_EQ(seq.maxSpace, 0);
    seq.UpdateMinMax();  // empty: unchanged
    EXPECT_EQ(seq.minBar, 0xFFFF);
    EXPECT_EQ(seq.maxSpace, 0);

    // A single bar sets only the bar extremes; the space extremes keep their start values, so
    // callers can meet a minimum of 0xFFFF when no space was seen.
    seq.widths[0] = 4;
    seq.count = 1;
    seq.UpdateMinMax();
    EXPECT_EQ(seq.minBar, 4);
    EXPECT_EQ(seq.maxBar, 4);
    EXPECT_EQ(seq.minSpace, 0xFFFF);
    EXPECT_EQ(seq.maxSpace, 0);

    // Splits into bars 2, 2, 6, 2 and spaces 3, 7, 3.
    WidthSequence s = SequenceOf({2, 3, 2, 7, 6, 3, 2});
    EXPECT_EQ(s.minBar, 2);
    EXPECT_EQ(s.maxBar, 6);
    EXPECT_EQ(s.minSpace, 3);
    EXPECT_EQ(s.maxSpace, 7);
    s.BuildHistograms();
    // A histogram is indexed directly by width, so its size is the maximum plus one: 6 + 1 for
    // bars and 7 + 1 for spaces.
    ASSERT_EQ(s.barHist.size(), 7u);
    ASSERT_EQ(s.spaceHist.size(), 8u);
    EXPECT_EQ(s.barHist[2], 3);
    EXPECT_EQ(s.barHist[6], 1);
    EXPECT_EQ(s.spaceHist[3], 2);
    EXPECT_EQ(s.spaceHist[7], 1);
    // Lookups outside the histogram, negative ones included, count as zero, so callers may probe
    // neighbouring widths without a range check.
    EXPECT_EQ(s.BarHistAt(100), 0);
    EXPECT_EQ(s.SpaceHistAt(-1), 0);
}

TEST(WidthSequenceTest, HistogramIgnoresWidthsAboveStaleMaximum) {
    WidthSequence s = SequenceOf({2, 3, 2});
    // The width is changed without calling UpdateMinMax again, so the histogram is still sized for
    // a maximum of 2. The 50 must be dropped, not written past the end, which leaves one bar of
    // width 2.
    s.widths[2] = 50;  // maxBar still 2
    s.BuildHistograms();
    EXPECT_EQ(s.barHist.size(), 3u);
    EXPECT_EQ(s.barHist[2], 1);
}

TEST(WidthSequenceTest, CopyKeepsWidthsMarksAndRebuildsHistograms) {
    WidthSequence s = SequenceOf({2, 3, 2, 7, 6});
    s.marks = {6, 1, 3, 6, 6, 0};
    s.flag = 1;
    // This test does not call BuildHistograms on the source, so the counts checked below have to
    // come from the copy itself: bars 2, 2, 6 give two entries at width 2.
    WidthSequence copy(s);
    EXPECT_EQ(copy.count, 5);
    EXPECT_EQ(copy.widths.size(), 1000u);
    EXPECT_EQ(copy.widths[3], 7);
    EXPECT_EQ(copy.marks, s.marks);
    EXPECT_EQ(copy.flag, 1);
    ASSERT_EQ(copy.barHist.size(), 7u);
    EXPECT_EQ(copy.barHist[2], 2);
    // An assignment that cleared its own buffers before reading the source would lose the widths
    // here.
    copy = copy;  // self-assignment keeps everything
    EXPECT_EQ(copy.widths[4], 6);
    // marks is its own field: it does not alias the end pixel's byte.
    EXPECT_EQ(copy.endByte, nullptr);
}

TEST(ChainCodeTest, PatternsByAngle) {
    struct Case {
        double angle;
        char octant;
        char main;
        char diagonal;
        int diagonals;
    };
    const Case cases[] = {
        {0.0, 0, 0, 7, 0},
        {std::atan(0.5), 0, 0, 7, 100},
        {1.570796326795, 2, 6, 5, 0},
        {3.14159265359, 4, 4, 3, 0},
        {4.712388980385 + 0.001, 6, 2, 1, 0},
        {-0.1, 7, 0, 1, 20},
    };
    for (const Case& c : cases) {
        char pattern[kChainPatternLength];
        char octant = -1;
        int32_t diagonals = 0;
        EXPECT_EQ(MakeChainCodePattern(c.angle, pattern, &octant, &diagonals), 0);
        EXPECT_EQ(octant, c.octant) << c.angle;
        EXPECT_EQ(diagonals, c.diagonals) << c.angle;
        int counted = 0;
        for (char code : pattern) {
            // The pattern may hold just the two codes of its octant; any third code would send the
            // traced line off its direction.
            ASSERT_TRUE(code == c.main || code == c.diagonal) << int(code);
            counted += code == c.diagonal && c.main != c.diagonal;
        }
        EXPECT_EQ(counted, c.diagonals) << c.angle;
    }
    // atan(1/2): diagonal and main steps alternate, diagonal first.
    char pattern[kChainPatternLength];
    char octant;
    int32_t diagonals = 0;
    // Spreading the diagonals evenly, not bunching them, keeps the stepped line close to the ideal
    // one along its whole length.
    MakeChainCodePattern(std::atan(0.5), pattern, &octant, &diagonals);
    for (int i = 0; i < kChainPatternLength; ++i)
        EXPECT_EQ(pattern[i], i % 2 == 0 ? 7 : 0) << i;
}

TEST(ChainCodeTest, StepAndReverse) {
    // Offsets for codes 0 to 7, starting at right and turning through down, left and up.
    const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    char pattern[kChainPatternLength] = {};
    for (int i = 0; i < 8; ++i)
        pattern[i] = static_cast<char>(i);
    pattern[8] = 9;  // not a code: stays put
    int32_t index = 0, x = 10, y = 10;
    for (int i = 0; i < 8; ++i) {
        int32_t px = x, py = y;
        StepChainCode(pattern, &index, &x, &y);
        EXPECT_EQ(x - px, dx[i]);
        EXPECT_EQ(y - py, dy[i]);
    }
    // The eight codes walked above form a closed loop, so the position is back at (10, 10) before
    // this step reads the invalid code 9 and must leave it there.
    StepChainCode(pattern, &index, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    // Stepping from the last entry wraps the index to 0, so a trace can run longer than the
    // pattern.
    index = kChainPatternLength - 1;
    StepChainCode(pattern, &index, &x, &y);
    EXPECT_EQ(index, 0);

    TraceRecord rec;
    for (int i = 0; i < kChainPatternLength; ++i)
        rec.chainForward[i] = static_cast<char>(i % 8);
    // Adding 4 modulo 8 turns each step to its opposite, for example 1 to 5 and 6 to 2. The
    // entries stay at their positions; the order is not reversed.
    rec.ReverseChainPattern();
    for (int i = 0; i < kChainPatternLength; ++i)
        EXPECT_EQ(rec.chainBackward[i], (i % 8 + 4) % 8);
}

// The class of a width is one more than the number of thresholds it exceeds, with separate
// thresholds for bars and spaces. For thresholds 3, 7 and 11, a width of 2 gives 1, 5 gives 2, 9
// gives 3 and 14 gives 4. An unused threshold holds 0xFFFF, which no 16-bit width exceeds.
TEST(BartypeStringTest, TwoAndMultiWidthClasses) {
    TraceRecord rec;
    const std::vector<uint16_t> widths = {2, 2, 5, 6, 9, 10, 14, 15};
    struct Case {
        uint16_t bartypeCount;
        std::array<uint16_t, 3> bars, spaces;
        const char* expected;
    };
    const Case cases[] = {
        {2, {3, 0xFFFF, 0xFFFF}, {3, 0xFFFF, 0xFFFF}, "11222222"},
        {1, {20, 0xFFFF, 0xFFFF}, {20, 0xFFFF, 0xFFFF}, "11111111"},
        {4, {3, 7, 11}, {3, 7, 11}, "11223344"},
        {3, {3, 7, 0xFFFF}, {3, 7, 0xFFFF}, "11223333"},
        {5, {3, 7, 11}, {3, 7, 11}, ""},
    };
    for (const Case& c : cases) {
        rec.bartypeCount = c.bartypeCount;
        rec.barThresholds = c.bars;
        rec.spaceThresholds = c.spaces;
        // The old text must be replaced even for the unsupported count of 5, which yields an empty
        // string.
        rec.bartypes = "stale";
        BuildBartypeString(&rec, widths.data(), static_cast<int32_t>(widths.size()));
        EXPECT_EQ(rec.bartypes, c.expected) << c.bartypeCount;
    }
    WidthSequence seq = SequenceOf({2, 5, 2});
    rec.bartypeCount = 2;
    rec.barThresholds = {3, 0xFFFF, 0xFFFF};
    rec.spaceThresholds = {3, 0xFFFF, 0xFFFF};
    // The sequence form stops at count: three characters come out although the buffer holds 1000
    // widths.
    BuildBartypeString(&rec, &seq);
    EXPECT_EQ(rec.bartypes, "121");
    rec.ReverseBartypeString();
    EXPECT_EQ(rec.bartypes, "121");
    // The string "121" reads the same both ways, so an asymmetric one is needed to show the
    // reversal.
    rec.bartypes = "1234";
    rec.ReverseBartypeString();
    EXPECT_EQ(rec.bartypes, "4321");
}

// The tracer and the codec hold separate pattern tables; a change to one has to be made in the
// other. Entries 103 to 105 are the start symbols and 106 is the stop.
TEST(Code128PatternTest, TableMatchesCodec) {
    Code128Barcode codec;
    const Code128Row* table = codec.CharacterTable();
    for (int v = 0; v < Code128Barcode::kSymbolCount; ++v)
        EXPECT_STREQ(kCode128Patterns[v], table[v].pattern) << v;
    EXPECT_STREQ(kCode128Patterns[103], "211412");
    EXPECT_STREQ(kCode128Patterns[104], "211214");
    EXPECT_STREQ(kCode128Patterns[105], "211232");
    EXPECT_STREQ(kCode128Patterns[106], "2331112");
    // Every symbol pattern spans 11 modules.
    for (int v = 0; v < 106; ++v) {
        int sum = 0;
        for (const char* p = kCode128Patterns[v]; *p; ++p)
            sum += *p - '0';
        // The stop pattern is left out of this check because its seven elements add up to 13.
        EXPECT_EQ(sum, 11) << v;
    }
}

// The symbol count includes start and stop, so 4 symbols take two value pairs and 2 symbols take
// none. The start set 0, 1 or 2 is added to 103 to find the start pattern, and the last argument
// picks the forward or the backward value of each pair.
TEST(Code128PatternTest, BuildsStartSymbolsStopBySide) {
    TraceRecord rec;
    // Pairs (forward value, backward value) per symbol.
    const uint8_t values[] = {33, 1, 34, 2, 102, 3};
    BuildCode128PatternString(&rec, 1, 4, values, 0);
    EXPECT_EQ(rec.bartypes, std::string("211214") + kCode128Patterns[33] + kCode128Patterns[34] +
                                "2331112");
    BuildCode128PatternString(&rec, 2, 5, values, 1);
    EXPECT_EQ(rec.bartypes, std::string("211232") + kCode128Patterns[1] + kCode128Patterns[2] +
                                kCode128Patterns[3] + "2331112");
    BuildCode128PatternString(&rec, 0, 2, values, 0);
    EXPECT_EQ(rec.bartypes, "2114122331112");
    // A start value instead of a start set indexes past the table: refused.
    for (int bad : {103, 104, 105, -1, 3}) {
        rec.bartypes = "x";
        // Start set 3 would land on entry 106, the stop pattern, which is inside the table but
        // still refused.
        BuildCode128PatternString(&rec, bad, 4, values, 0);
        EXPECT_EQ(rec.bartypes, "") << bad;
    }
    // One value outside the table empties the whole string; no partial pattern is left behind.
    const uint8_t outOfRange[] = {200, 0};
    BuildCode128PatternString(&rec, 0, 3, outOfRange, 0);
    EXPECT_EQ(rec.bartypes, "");
}

TEST(ComparatorTest, OrderAndExtremes) {
    uint16_t pairs[4][2] = {{3, 5}, {7, 2}, {3, 1}, {7, 0}};
    // Sorts by the first element descending and breaks ties by the second ascending. qsort is not
    // stable, so the tie rule is what makes the order repeatable.
    std::qsort(pairs, 4, sizeof pairs[0], CompareCountThenIndex);
    const uint16_t expected[4][2] = {{7, 0}, {7, 2}, {3, 1}, {3, 5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pairs[i][0], expected[i][0]);
        EXPECT_EQ(pairs[i][1], expected[i][1]);
    }
    uint16_t u[] = {65535, 0, 7};
    std::qsort(u, 3, sizeof u[0], CompareUint16Ascending);
    EXPECT_EQ(u[0], 0);
    EXPECT_EQ(u[2], 65535);
    // The distance between these extremes does not fit in 32 bits, so a comparator that returned a
    // plain difference would overflow and sort them wrongly.
    int32_t d[] = {INT32_MIN, 5, INT32_MAX, -3};
    std::qsort(d, 4, sizeof d[0], CompareIntDescending);
    EXPECT_EQ(d[0], INT32_MAX);
    EXPECT_EQ(d[3], INT32_MIN);
    std::qsort(d, 4, sizeof d[0], CompareIntAscending);
    EXPECT_EQ(d[0], INT32_MIN);
    EXPECT_EQ(d[1], -3);
    EXPECT_EQ(d[3], INT32_MAX);
}

TEST(PointInQuadrilateralTest, SquareAcceptsOnePixelMargin) {
    for (int y = -3; y <= 13; ++y)
        for (int x = -3; x <= 13; ++x) {
            // The test lets points lie up to one pixel outside the edges, so a square of 0..10
            // accepts -1..11 on both axes.
            const bool inside = x >= -1 && x <= 11 && y >= -1 && y <= 11;
            EXPECT_EQ(trace1d::PointInQuadrilateral(x, y, 0, 0, 10, 0, 10, 10, 0, 10), inside)
                << x << "," << y;
        }
}

TEST(PointInQuadrilateralTest, TiltedAndOnImage) {
    // A diamond: centre inside, the bounding box's corners outside.
    EXPECT_TRUE(trace1d::PointInQuadrilateral(10, 10, 10, 0, 20, 10, 10, 20, 0, 10));
    // The point (1, 1) is inside the bounding box but more than five pixels from the nearest edge,
    // well past the margin, so a box test alone would wrongly accept it.
    EXPECT_FALSE(trace1d::PointInQuadrilateral(1, 1, 10, 0, 20, 10, 10, 20, 0, 10));
    EXPECT_FALSE(trace1d::PointInQuadrilateral(19, 19, 10, 0, 20, 10, 10, 20, 0, 10));
    Reader1D reader;
    reader.imageWidth = 10;
    reader.imageHeight = 10;
    EXPECT_TRUE(PointInQuadrilateralOnImage(&reader, 9, 9, 0, 0, 10, 0, 10, 10, 0, 10));
    // Column 10 lies on the quadrilateral's edge but is one past the last image column. The image
    // bounds therefore override the margin, as they also do for x = -1 below.
    EXPECT_FALSE(PointInQuadrilateralOnImage(&reader, 10, 9, 0, 0, 10, 0, 10, 10, 0, 10));
    EXPECT_FALSE(PointInQuadrilateralOnImage(&reader, -1, 0, 0, 0, 10, 0, 10, 10, 0, 10));
}

TEST(TraceRecordTest, SetupLinesAndSerial) {
    std::vector<uint8_t> rows(40 * 8, 0xff);
    Bitmap bm{2, 64, 40, 8, 1, 1, rows.data()};
    TraceParams params;
    params.roi = {9, 3, 60, 30};
    TraceRecord a;
    TraceRecord b;
    // The serial is handed out on construction, before any Setup, and goes up by one per record.
    EXPECT_EQ(b.serial, a.serial + 1);
    // Values other than the defaults are planted so the checks below prove that Setup resets them.
    a.barThresholds = {1, 2, 3};
    a.confidence = 12;
    EXPECT_EQ(a.Setup(&bm, &params), 0);
    // Left 9 and top 3 give three rows of 8 bytes plus byte 1. Within that byte pixel 9 is the
    // second from the left, and as the highest bit comes first its mask is 0x80 >> 1 = 0x40.
    EXPECT_EQ(a.areaOrigin, rows.data() + 8 * 3 + 1);
    EXPECT_EQ(a.areaOriginMask, 0x40);
    EXPECT_EQ(a.searchPos.x, 9);
    EXPECT_EQ(a.searchPos.y, 3);
    EXPECT_EQ(a.inkBit, 0);
    EXPECT_EQ(a.confidence, 100);
    EXPECT_EQ(a.barThresholds[0], 0xFFFF);
    EXPECT_EQ(a.spaceThresholds[2], 0xFFFF);
    ASSERT_EQ(a.lines.size(), 10u);
    // Entries are numbered 1..parallelLines; anything else has no entry.
    EXPECT_NE(a.Line(1), nullptr);
    EXPECT_NE(a.Line(10), nullptr);
    EXPECT_EQ(a.Line(0), nullptr);
    EXPECT_EQ(a.Line(11), nullptr);
    EXPECT_EQ(a.Line(1)->widths.size(), 1000u);
    params.polarity = 1;
    // Setup may be called again on a record already in use; the ink bit then follows the new
    // polarity.
    a.Setup(&bm, &params);
    EXPECT_EQ(a.inkBit, 1);
    a.Release();
    EXPECT_TRUE(a.lines.empty());
}

// The quadrant decides which neighbour of P1 is compared with it, and the corners are rotated by
// one place when that neighbour lies higher, meaning a smaller y. Rotation keeps the winding of
// the outline.
TEST(TraceRecordTest, OrderCornersByQuadrant) {
    struct Case {
        uint16_t quadrant;
        std::array<TracePoint, 4> in, out;
    };
    const Case cases[] = {
        // P4 above P1 in quadrant 0: rotate to P4, P1, P2, P3.
        {0, {{{0, 10}, {0, 20}, {50, 20}, {50, 5}}}, {{{50, 5}, {0, 10}, {0, 20}, {50, 20}}}},
        // Same corners in quadrant 1: P2 is not above P1, unchanged.
        {1, {{{0, 10}, {0, 20}, {50, 20}, {50, 5}}}, {{{0, 10}, {0, 20}, {50, 20}, {50, 5}}}},
        // P2 above P1 in quadrant 3: rotate to P2, P3, P4, P1.
        {3, {{{0, 10}, {0, 5}, {50, 5}, {50, 10}}}, {{{0, 5}, {50, 5}, {50, 10}, {0, 10}}}},
        // Already in order.
        {2, {{{0, 0}, {50, 0}, {50, 20}, {0, 20}}}, {{{0, 0}, {50, 0}, {50, 20}, {0, 20}}}},
    };
    for (const Case& c : cases) {
        // Both corner arrays must end up with the same ordered result whichever ink bit is set.
        for (uint16_t ink : {0, 1}) {
            TraceRecord rec;
            rec.quadrant = c.quadrant;
            rec.inkBit = ink;
            rec.ActiveCorners() = c.in;
            rec.OrderCorners();
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(rec.corners[i].x, c.out[i].x) << c.quadrant << " " << i;
                EXPECT_EQ(rec.corners[i].y, c.out[i].y) << c.quadrant << " " << i;
                EXPECT_EQ(rec.altCorners[i].x, c.out[i].x);
                EXPECT_EQ(rec.altCorners[i].y, c.out[i].y);
            }
        }
    }
}

TEST(TraceRecordTest, EraseAndRenewKeepsSearchState) {
    const int w = 64, h = 32, stride = 8;
    std::vector<uint8_t> rows(h * stride, 0x00);  // all ink (ink = 0 bits)
    Bitmap bm{2, w, h, stride, 1, 1, rows.data()};
    TraceParams params;
    params.roi = {1, 1, 62, 30};
    Reader1D reader;
    // The record lives on the heap because the reader gets the address of the pointer and may put
    // another record there; the test deletes whatever the pointer holds at the end.
    auto* rec = new TraceRecord();
    rec->Setup(&bm, &params);
    rec->corners = {{{16, 4}, {40, 4}, {40, 20}, {16, 20}}};
    // Search state is set after Setup, which would move the position back to the corner of the
    // region.
    rec->searchPos = {33, 7};
    rec->direction = 2;
    rec->confidence = 40;
    const int32_t oldSerial = rec->serial;
    reader.EraseAndRenewRecord(&bm, &rec, &params);
    EXPECT_EQ(rec->searchPos.x, 33);
    EXPECT_EQ(rec->searchPos.y, 7);
    EXPECT_EQ(rec->direction, 2u);
    EXPECT_EQ(rec->confidence, 100);
    // Serials are given at construction, so a higher one shows that a fresh record replaced the
    // old one, with only the search position and direction carried over and the confidence back at
    // 100.
    EXPECT_GT(rec->serial, oldSerial);
    EXPECT_EQ(rec->lines.size(), 10u);
    // Whole bytes of columns 16..40 on rows 4..19 are background now.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column 40 opens the byte for pixels 40..47, and erasing works on whole bytes, so the
            // cleared span reaches 47. The bottom row, 20, is not erased.
            const bool erased = y >= 4 && y < 20 && x >= 16 && x < 48;
            EXPECT_EQ(BitmapInkAt(&bm, x, y), erased ? 0 : 1) << x << "," << y;
        }
    delete rec;
}

} // namespace
