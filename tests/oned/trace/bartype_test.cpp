// Width classes of scan lines: threshold estimate, refinement, quantisation, gap detection,
// the ten-element recovery and the stored stacked scans.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "oned/trace/Bartypes.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"
#include "WidthFixtures.h"

using namespace tracefixtures;

namespace {

// Class rank (1 = narrowest) of every element among the distinct widths of its side.
std::string ClassRanks(const std::vector<int>& runs)
{
    std::set<int> bars;
    std::set<int> spaces;
    for (size_t i = 0; i < runs.size(); ++i)
        (i % 2 == 0 ? bars : spaces).insert(runs[i]);
    std::string out;
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::set<int>& side = i % 2 == 0 ? bars : spaces;
        out.push_back(static_cast<char>('1' + std::distance(side.begin(), side.find(runs[i]))));
    }
    return out;
}

// The stacked-scan path of the driver: estimate, refine, quantise, detect, classify.
int Classify(Reader1D& reader, TraceRecord& rec, WidthSequence& seq)
{
    TraceParams params;
    seq.BuildHistograms();
    reader.EstimateBartypeThresholds(rec, seq);
    if (reader.symbologies & kPatchCodeOnlyMask)
        reader.MergePatchWidthPeaks(seq, rec);
    if (rec.bartypeCount == 2)
        reader.RefineTwoBartypeThresholds(rec, seq);
    else
        reader.RefineBartypeThresholds(rec, seq);
    reader.QuantiseWidths(rec, seq);
    const int status = reader.DetectBartypes(rec, params, seq);
    if (status == 0)
        BuildBartypeString(&rec, &seq);
    return status;
}

struct SymbolCase {
    const char* name;
    int symbology;
    const char* data;
    int expectedBartypes;  // 2 for two-width symbols
};

const SymbolCase kSymbols[] = {
    {"Code39", BARCODE_CODE39, "CODE39 TEST", 2},
    {"Interleaved", BARCODE_C25INTER, "12345678", 2},
    {"Codabar", BARCODE_CODABAR, "A40156B", 2},
    {"Code128", BARCODE_CODE128, "Hello World 128", 4},
    {"EAN13", BARCODE_EANX, "400638133393", 4},
    {"Code93", BARCODE_CODE93, "CODE 93 TEXT", 4},
};

struct PixelCase {
    int pixelsPerModule;
    int jitter;
    int inkSpread;
};

const PixelCase kPixels[] = {{2, 0, 0}, {3, 0, 1}, {3, 1, 0}, {4, 1, 0}, {4, 1, 1}, {5, 1, -1}, {6, 1, 0}, {8, 1, 2}};

TEST(BartypeClassesTest, JitteredZintLinesClassifyToTheirModuleClasses)
{
    for (const SymbolCase& s : kSymbols) {
        const std::vector<int> runs = ZintRuns(s.symbology, s.data);
        ASSERT_FALSE(runs.empty()) << s.name;
        const std::string expected = ClassRanks(runs);
        for (const PixelCase& p : kPixels) {
            for (uint32_t seed = 1; seed <= 5; ++seed) {
                Reader1D reader;
                reader.symbologies = 0x187ffff;
                TraceRecord rec;
                rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
                WidthSequence seq = SequenceOf(ToPixels(runs, {p.pixelsPerModule, p.jitter, p.inkSpread, seed}));
                ASSERT_EQ(Classify(reader, rec, seq), 0) << s.name;
                EXPECT_EQ(rec.bartypes, expected) << s.name << " at " << p.pixelsPerModule << " px, jitter "
                                                  << p.jitter << ", spread " << p.inkSpread << ", seed " << seed;
                EXPECT_EQ(rec.bartypeCount, s.expectedBartypes) << s.name;
            }
        }
    }
}

TEST(BartypeClassesTest, MultiWidthLinesGiveTheirModuleWidths)
{
    // With all four widths on both sides the classes are the module widths themselves.
    const std::vector<int> runs = ZintRuns(BARCODE_CODE128, "Hello World 128");
    Reader1D reader;
    reader.symbologies = 0x800;
    TraceRecord rec;
    rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
    WidthSequence seq = SequenceOf(ToPixels(runs, {5, 1, 1, 7}));
    ASSERT_EQ(Classify(reader, rec, seq), 0);
    EXPECT_EQ(rec.bartypes, DigitsOf(runs));
}

TEST(BartypeEstimateTest, UniformWidthsAreOneClassPerSide)
{
    Reader1D reader;
    TraceRecord rec;
    TraceParams params;
    WidthSequence seq = SequenceOf(std::vector<uint16_t>(21, 3));
    EXPECT_EQ(reader.EstimateBartypeThresholds(rec, seq), 0);
    EXPECT_EQ(rec.barClassCount, 1);
    EXPECT_EQ(rec.spaceClassCount, 1);
    EXPECT_EQ(rec.bartypeCount, 2);
    EXPECT_EQ(rec.barLimit, 3);
    EXPECT_EQ(rec.spaceLimit, 3);

    rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
    EXPECT_EQ(reader.DetectBartypes(rec, params, seq), 0);
    EXPECT_EQ(rec.barClassCount, 1);
    EXPECT_EQ(rec.spaceClassCount, 1);
    EXPECT_EQ(rec.barThresholds[0], 3);
    EXPECT_EQ(rec.spaceThresholds[0], 3);
    EXPECT_EQ(rec.bartypeCount, 1);
    EXPECT_EQ(rec.maxBarWidth, 3);
}

TEST(BartypeEstimateTest, ClassPeaksAndLoneWidestElement)
{
    Reader1D reader;
    {
        // Bars at 3 (narrow), 9 and 15: the walk finds two more peaks, 3 classes, bartypeCount 4.
        TraceRecord rec;
        WidthSequence seq = SequenceOf({3, 3, 3, 3, 9, 3, 9, 3, 15, 3, 15, 3, 3, 3, 9});
        reader.EstimateBartypeThresholds(rec, seq);
        EXPECT_EQ(rec.barLimit, 3);
        EXPECT_EQ(rec.barClassCount, 3);
        EXPECT_EQ(rec.barThresholds[0], 9);
        EXPECT_EQ(rec.barThresholds[1], 15);
        EXPECT_EQ(rec.bartypeCount, 4);
    }
    {
        // Two bar classes plus one widest bar alone at the maximum: three classes counted,
        // but the lone bar does not make the symbol multi-width.
        TraceRecord rec;
        WidthSequence seq = SequenceOf({3, 3, 3, 3, 9, 3, 9, 3, 3, 3, 9, 3, 15});
        reader.EstimateBartypeThresholds(rec, seq);
        EXPECT_EQ(rec.barClassCount, 3);
        EXPECT_EQ(rec.bartypeCount, 2);
    }
    {
        // Two copies of the widest bar: a real third class.
        TraceRecord rec;
        WidthSequence seq = SequenceOf({3, 3, 3, 3, 9, 3, 9, 3, 3, 3, 9, 3, 15, 3, 15});
        reader.EstimateBartypeThresholds(rec, seq);
        EXPECT_EQ(rec.bartypeCount, 4);
    }
}

TEST(BartypeEstimateTest, EmptySideStaysOneClassWithoutReadingPastItsHistogram)
{
    Reader1D reader;
    TraceRecord rec;
    WidthSequence seq = SequenceOf({7});
    reader.EstimateBartypeThresholds(rec, seq);
    EXPECT_EQ(rec.spaceClassCount, 1);
    EXPECT_EQ(rec.spaceLimit, 0);
    EXPECT_EQ(rec.barClassCount, 1);
}

TEST(BartypeGapTest, StrictAndTolerantGaps)
{
    struct Case {
        std::vector<uint16_t> hist;
        bool tolerant;
        int status;
        uint16_t gapStart, gapEnd, pos;
    };
    // Narrow 2-3, wide 7-8: gap 4..6.
    const std::vector<uint16_t> twoClusters = {0, 0, 5, 4, 0, 0, 0, 3, 2};
    // 20 bins, one empty bin at 6 inside a long cluster, a real gap 11..13.
    std::vector<uint16_t> long20(21, 1);
    long20[0] = 0;
    long20[6] = 0;
    long20[11] = long20[12] = long20[13] = 0;
    std::vector<uint16_t> noGap20(21, 1);
    noGap20[6] = 0;
    noGap20[7] = 0;
    const Case cases[] = {
        {twoClusters, false, 0, 4, 6, 7},
        {twoClusters, true, 0, 4, 6, 7},  // end <= 15: the strict rule applies
        {long20, false, 0, 6, 6, 7},
        {long20, true, 0, 11, 13, 14},
        {noGap20, true, TraceNoGap, 0, 0, 1},
        {std::vector<uint16_t>(9, 1), false, TraceNoGap, 0, 0, 1},
    };
    for (const Case& c : cases) {
        uint16_t pos = 1;
        while (pos < c.hist.size() && c.hist[pos] == 0)
            ++pos;  // the first bin of the first cluster
        uint16_t gs = 0;
        uint16_t ge = 0;
        const uint16_t end = static_cast<uint16_t>(c.hist.size() - 1);
        const int status = FindHistogramGap(end, c.hist, pos, gs, ge, c.tolerant);
        EXPECT_EQ(status, c.status);
        if (status == 0) {
            EXPECT_EQ(gs, c.gapStart);
            EXPECT_EQ(ge, c.gapEnd);
            EXPECT_EQ(pos, c.pos);
        }
    }
    uint16_t pos = 8;
    uint16_t gs = 0;
    uint16_t ge = 0;
    EXPECT_EQ(FindHistogramGap(8, twoClusters, pos, gs, ge, false), TraceNoGap);
}

TEST(BartypeDetectTest, GapThresholdsAndClassCounts)
{
    Reader1D reader;
    reader.symbologies = 0x187ffff;
    TraceParams params;
    struct Case {
        std::vector<uint16_t> widths;
        uint16_t barThreshold0;
        uint16_t barClasses;
        uint16_t spaceClasses;
        uint16_t bartypeCount;
    };
    const Case cases[] = {
        // Bars 2-3 and 7-8: threshold (4 + 6) / 2 = 5.
        {{2, 2, 3, 2, 7, 2, 8, 7, 2, 7, 3}, 5, 2, 2, 2},
        // Quantised bar widths 2, 6, 14, 20 and spaces 2, 8, 14, 20.
        {{2, 2, 6, 8, 14, 14, 20, 20, 2, 2, 6}, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        TraceRecord rec;
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        WidthSequence seq = SequenceOf(c.widths);
        EXPECT_EQ(reader.DetectBartypes(rec, params, seq), 0);
        EXPECT_EQ(rec.barThresholds[0], c.barThreshold0);
        EXPECT_EQ(rec.barClassCount, c.barClasses);
        EXPECT_EQ(rec.spaceClassCount, c.spaceClasses);
        EXPECT_EQ(rec.bartypeCount, c.bartypeCount);
    }
    TraceRecord rec;
    rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
    WidthSequence seq = SequenceOf({2, 2, 6, 8, 14, 14, 20, 20, 2, 2, 6});
    reader.DetectBartypes(rec, params, seq);
    EXPECT_EQ(rec.barThresholds[1], 10);
    EXPECT_EQ(rec.barThresholds[2], 17);
    EXPECT_EQ(rec.spaceThresholds[0], 5);
    EXPECT_EQ(rec.spaceThresholds[1], 11);
    EXPECT_EQ(rec.spaceThresholds[2], 17);
}

TEST(BartypeDetectTest, FiveClassesFailEvenWhenTolerant)
{
    Reader1D reader;
    TraceParams params;
    TraceRecord rec;
    // Bars of five widths with wide gaps between them.
    WidthSequence seq = SequenceOf({2, 2, 10, 2, 20, 2, 30, 2, 40, 2, 2});
    EXPECT_EQ(reader.DetectBartypes(rec, params, seq), TraceTooManyClasses);
    // A fifth strict class made by a single empty bin inside a cluster is merged by the
    // tolerant search: four classes.
    TraceRecord rec2;
    rec2.maxBarWidth = rec2.maxSpaceWidth = 0xFFFF;
    WidthSequence seq2 = SequenceOf({2, 2, 10, 2, 20, 2, 30, 2, 32, 2, 2});
    EXPECT_EQ(reader.DetectBartypes(rec2, params, seq2), 0);
    EXPECT_EQ(rec2.barClassCount, 4);
}

TEST(BartypeDetectTest, PatchOnlyModeIgnoresAGapRightBeforeTheWidestBin)
{
    TraceParams params;
    // Bars 3, 9 and 11 with the gap 10 right before the maximum 11.
    const std::vector<uint16_t> widths = {3, 5, 9, 5, 3, 5, 11};
    for (int32_t mask : {kPatchCodeOnlyMask, 0x187ffff}) {
        Reader1D reader;
        reader.symbologies = mask;
        TraceRecord rec;
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        WidthSequence seq = SequenceOf(widths);
        reader.DetectBartypes(rec, params, seq);
        EXPECT_EQ(rec.barClassCount, mask == kPatchCodeOnlyMask ? 2 : 3) << std::hex << mask;
    }
}

// A Code 39 line whose bar histogram has no gap (wide bars smeared into the narrow ones).
std::vector<uint16_t> SmearedCode39Bars(int* narrowBarWidthLimit)
{
    const std::vector<int> runs = ZintRuns(BARCODE_CODE39, "AB1");  // q = 5 characters
    std::vector<uint16_t> px;
    int n = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i % 2 == 0) {
            // Narrow bars 3, 4, 5 in turn, wide bars 6 and 7: a continuous histogram.
            px.push_back(static_cast<uint16_t>(runs[i] == 1 ? 3 + (n++ % 3) : 6 + (n++ % 2)));
        } else {
            px.push_back(static_cast<uint16_t>(runs[i] == 1 ? 4 : 10));
        }
    }
    *narrowBarWidthLimit = 5;
    return px;
}

TEST(BartypeRecoveryTest, TenElementRecoveryOfCode39FamilyOnly)
{
    int limit = 0;
    const std::vector<uint16_t> widths = SmearedCode39Bars(&limit);
    ASSERT_EQ((widths.size() + 1) % 10, 0u);
    TraceParams params;
    struct Case {
        int32_t mask;
        bool recovered;
    };
    const Case cases[] = {{0x100, true}, {0x80, true}, {0x800000, true}, {0x400, false}, {0x1000, false}};
    for (const Case& c : cases) {
        Reader1D reader;
        reader.symbologies = c.mask;
        TraceRecord rec;
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        WidthSequence seq = SequenceOf(widths);
        ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0);
        EXPECT_EQ(rec.spaceClassCount, 2) << std::hex << c.mask;
        if (c.recovered) {
            EXPECT_EQ(rec.barClassCount, 2) << std::hex << c.mask;
            EXPECT_EQ(rec.barThresholds[0], limit) << std::hex << c.mask;
            EXPECT_EQ(rec.bartypeCount, 2);
            // The space threshold found by the gap search is kept.
            EXPECT_EQ(rec.spaceThresholds[0], 7);
        } else {
            EXPECT_EQ(rec.barClassCount, 1) << std::hex << c.mask;
        }
    }
}

TEST(BartypeRecoveryTest, RecoveredBarsLeaveTheFoundSpaceThreshold)
{
    // One wide space a pixel narrower than the others: the cumulative space count reaches
    // 4q exactly at it, which must not become the space threshold once the bars are recovered.
    int limit = 0;
    std::vector<uint16_t> widths = SmearedCode39Bars(&limit);
    for (size_t i = 1; i < widths.size(); i += 2) {
        if (widths[i] == 10) {
            widths[i] = 9;
            break;
        }
    }
    Reader1D reader;
    reader.symbologies = 0x100;
    TraceParams params;
    TraceRecord rec;
    rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
    WidthSequence seq = SequenceOf(widths);
    ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0);
    EXPECT_EQ(rec.barClassCount, 2);
    EXPECT_EQ(rec.barThresholds[0], limit);
    EXPECT_EQ(rec.spaceClassCount, 2);
    EXPECT_EQ(rec.spaceThresholds[0], 7);  // middle of the gap 5..8
}

TEST(BartypeRecoveryTest, NoExactCumulativeCountLeavesOneClass)
{
    int limit = 0;
    std::vector<uint16_t> widths = SmearedCode39Bars(&limit);
    // One narrow bar made as wide as the widest: the cumulative count skips 3q.
    for (size_t i = 0; i < widths.size(); i += 2) {
        if (widths[i] == 5) {
            widths[i] = 7;
            break;
        }
    }
    Reader1D reader;
    reader.symbologies = 0x100;
    TraceParams params;
    TraceRecord rec;
    rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
    WidthSequence seq = SequenceOf(widths);
    ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0);
    EXPECT_EQ(rec.barClassCount, 1);
}

TEST(BartypeRefineTest, NarrowClusterEnd)
{
    struct Case {
        std::vector<uint16_t> hist;
        uint16_t peak, next, expected;
    };
    const Case cases[] = {
        // Clean gap 4..6 between 2-3 and 7: the cluster ends at 4.
        {{0, 0, 5, 4, 0, 0, 0, 3}, 2, 7, 4},
        // A single empty bin (5) is no gap for e - s = 6: scanning goes on to 7 = e.
        {{0, 0, 5, 4, 2, 0, 1, 3}, 2, 7, 7},
        // No empty bin at all: e.
        {{0, 0, 5, 4, 3, 2, 1, 3}, 2, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNarrowClusterEnd(c.hist, c.peak, c.next), c.expected);
}

TEST(BartypeRefineTest, TwoWidthAndMultiWidthRefinement)
{
    Reader1D reader;
    {
        // Narrow 3-4, wide 8-9: the estimate puts t[0] on the wide peak; refinement moves it
        // to the last narrow width.
        TraceRecord rec;
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        WidthSequence seq = SequenceOf({3, 3, 4, 4, 8, 8, 9, 9, 3, 3, 8, 8, 3});
        reader.EstimateBartypeThresholds(rec, seq);
        ASSERT_EQ(rec.bartypeCount, 2);
        reader.RefineTwoBartypeThresholds(rec, seq);
        EXPECT_EQ(rec.barThresholds[0], 4);
        EXPECT_EQ(rec.spaceThresholds[0], 4);
        EXPECT_EQ(rec.barThresholds[1], kThresholdUnset);
        EXPECT_EQ(rec.spaceThresholds[1], kThresholdUnset);
    }
    {
        // One class on a side: no threshold.
        TraceRecord rec;
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        WidthSequence seq = SequenceOf({3, 3, 3, 3, 3, 3, 3});
        reader.EstimateBartypeThresholds(rec, seq);
        reader.RefineTwoBartypeThresholds(rec, seq);
        EXPECT_EQ(rec.barThresholds[0], kThresholdUnset);
        EXPECT_EQ(rec.spaceThresholds[0], kThresholdUnset);
    }
    {
        // Multi-width: thresholds close each cluster at its last width.
        TraceRecord rec;
        WidthSequence seq = SequenceOf({3, 3, 7, 7, 11, 11, 15, 15, 3, 3, 7, 7, 11, 11, 15, 15, 3});
        reader.EstimateBartypeThresholds(rec, seq);
        reader.RefineBartypeThresholds(rec, seq);
        EXPECT_EQ(rec.barThresholds[0], 3);
        EXPECT_EQ(rec.barThresholds[1], 7);
        EXPECT_EQ(rec.barThresholds[2], 11);
    }
}

TEST(BartypeQuantiseTest, ClassesBecomeFixedWidths)
{
    Reader1D reader;
    TraceRecord rec;
    rec.barThresholds = {4, 8, 12};
    rec.spaceThresholds = {4, 8, 12};
    WidthSequence seq = SequenceOf({3, 3, 6, 6, 10, 10, 14, 14});
    reader.QuantiseWidths(rec, seq);
    const std::vector<uint16_t> expected = {2, 2, 6, 8, 14, 14, 20, 20};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seq.widths[i], expected[i]) << i;
    EXPECT_EQ(seq.maxBar, 20);
    EXPECT_EQ(seq.minSpace, 2);
    EXPECT_EQ(seq.barHist.size(), 21u);
    EXPECT_EQ(seq.barHist[6], 1);
    EXPECT_EQ(seq.spaceHist[8], 1);
}

TEST(BartypePatchTest, SpacesAroundTheMeanMergeIntoOneClass)
{
    Reader1D reader;
    TraceRecord rec;
    // Spaces 8, 9, 10, 11: mean 9, range 7..11 merged into bin 9.
    WidthSequence seq = SequenceOf({4, 8, 12, 9, 4, 10, 12, 11, 4});
    reader.MergePatchWidthPeaks(seq, rec);
    EXPECT_EQ(seq.spaceHist[9], 4);
    EXPECT_EQ(seq.spaceHist[8], 0);
    EXPECT_EQ(seq.minSpace, 9);
    EXPECT_EQ(seq.maxSpace, 9);
    EXPECT_EQ(rec.spaceLimit, 9);
    EXPECT_EQ(rec.maxSpaceWidth, 9);
    EXPECT_EQ(rec.spaceClassCount, 1);

    // No spaces: nothing changes.
    TraceRecord rec2;
    rec2.spaceClassCount = 7;
    WidthSequence bar = SequenceOf({4});
    reader.MergePatchWidthPeaks(bar, rec2);
    EXPECT_EQ(rec2.spaceClassCount, 7);
}

TEST(BartypeSampleTest, StoredSampleKeepsCentresAndIsBounded)
{
    Reader1D reader;
    TraceRecord rec;
    WidthSequence seq = SequenceOf({3, 4, 9, 10, 15, 4, 3});
    rec.barLimit = 3;
    rec.spaceLimit = 4;
    rec.barThresholds = {9, 15, 20};
    rec.barClassCount = 5;  // an estimate may count five classes
    rec.spaceThresholds = {10, 10, 10};
    rec.spaceClassCount = 2;
    ScanSampleList list(1);  // room for two samples
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reader.StoreScanSample(rec, seq, list, static_cast<uint16_t>(i % 2), 1000), 0);
    EXPECT_EQ(list.count, 2);
    const ScanSample& s = list.entries[1];
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.directionFlag, 1);
    EXPECT_EQ(s.widths.size(), 1000u);
    EXPECT_EQ(s.widths[2], 9);
    EXPECT_EQ(s.barPeak, 3);
    EXPECT_EQ(s.spacePeak, 4);
    EXPECT_EQ(s.barCentres, (std::array<uint16_t, 3>{9, 15, 20}));
    EXPECT_EQ(s.spaceCentres, (std::array<uint16_t, 3>{10, 0, 0}));
    EXPECT_EQ(s.maxBar, 15);
    EXPECT_EQ(s.maxSpace, 10);
}

} // namespace
