// Consensus of stacked scans: grouping by element count and direction, the per-element vote
// on class centres with quality marks, and the averaged bartype string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oned/trace/Consensus.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"
#include "WidthFixtures.h"

using namespace tracefixtures;

namespace {

ScanSample SampleOf(const std::vector<uint16_t>& widths, uint16_t directionFlag, uint16_t barPeak = 0,
                    std::array<uint16_t, 3> barCentres = {}, uint16_t spacePeak = 0,
                    std::array<uint16_t, 3> spaceCentres = {})
{
    ScanSample s;
    s.count = static_cast<uint16_t>(widths.size());
    s.directionFlag = directionFlag;
    s.widths = widths;
    s.widths.resize(1000, 0);
    s.barPeak = barPeak;
    s.barCentres = barCentres;
    s.spacePeak = spacePeak;
    s.spaceCentres = spaceCentres;
    return s;
}

struct Consensus {
    WidthSequence* sequences = nullptr;
    ConsensusEntry* entries = nullptr;
    uint16_t count = 0;
    Reader1D reader;
    ~Consensus() { reader.FreeConsensus(&sequences, &entries, count); }
};

TEST(ConsensusGroupTest, GroupsAroundTheModeCount)
{
    struct Case {
        std::vector<std::pair<int, int>> samples;       // count, direction flag
        std::vector<std::pair<int, int>> groups;        // count, direction flag of each group
    };
    const Case cases[] = {
        {{{30, 0}, {50, 0}, {40, 0}, {50, 0}, {30, 0}, {50, 0}}, {{50, 0}}},
        {{{40, 0}, {45, 0}, {40, 0}, {45, 0}, {40, 0}}, {{45, 0}, {40, 0}}},
        {{{50, 0}, {70, 0}, {60, 0}, {70, 0}, {50, 0}, {60, 0}, {70, 0}, {50, 0}}, {{70, 0}}},
        {{{40, 1}, {40, 0}}, {{40, 0}, {40, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ScanSampleList list(30);
        for (const auto& [count, flag] : c.samples)
            list.entries[list.count++] = SampleOf(std::vector<uint16_t>(static_cast<size_t>(count), 4),
                                                  static_cast<uint16_t>(flag), 4, {}, 4, {});
        Consensus out;
        EXPECT_EQ(BuildConsensus(list, &out.sequences, &out.entries, &out.count), 0);
        ASSERT_EQ(out.count, c.groups.size());
        ASSERT_NE(out.sequences, nullptr);
        ASSERT_NE(out.entries, nullptr);
        for (size_t g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(out.sequences[g].count, c.groups[g].first);
            EXPECT_EQ(out.sequences[g].flag, c.groups[g].second);
            EXPECT_EQ(out.entries[g].count, c.groups[g].first);
            EXPECT_EQ(out.entries[g].averagedPattern.size(), static_cast<size_t>(c.groups[g].first));
        }
    }
}

TEST(ConsensusVoteTest, SingleSampleTakesItsOwnCentres)
{
    // Bars centred at 4 and 8, spaces at 3 and 9; an off-centre width takes the nearest
    // centre and is marked narrower or wider.
    ScanSampleList list(30);
    list.entries[list.count++] = SampleOf({4, 3, 8, 9, 5, 4, 7, 10, 4}, 0, 4, {8, 0, 0}, 3, {9, 0, 0});
    Consensus out;
    BuildConsensus(list, &out.sequences, &out.entries, &out.count);
    ASSERT_EQ(out.count, 1);
    const WidthSequence& seq = out.sequences[0];
    const std::vector<uint16_t> widths = {4, 3, 8, 9, 4, 3, 8, 9, 4};
    const std::vector<char> marks = {6, 6, 6, 6, 3, 3, 1, 3, 6};
    for (size_t i = 0; i < widths.size(); ++i) {
        EXPECT_EQ(seq.widths[i], widths[i]) << i;
        EXPECT_EQ(seq.marks[i], marks[i]) << i;
    }
    EXPECT_EQ(seq.marks.size(), widths.size() + 1);
    EXPECT_EQ(seq.marks.back(), 0);
}

TEST(ConsensusVoteTest, ExactMatchOutvotesNearMissesAndMissingCentreVotesZero)
{
    // Three scans, element 0 measured 5, 5 and 4 with bar centres 4 and 6: the exact 4 gets
    // 100 votes, the two 5s one vote each for the first nearest centre (4): 4 wins.
    ScanSampleList list(30);
    list.entries[list.count++] = SampleOf({5, 3, 6}, 0, 4, {6, 0, 0}, 3, {});
    list.entries[list.count++] = SampleOf({5, 3, 6}, 0, 4, {6, 0, 0}, 3, {});
    list.entries[list.count++] = SampleOf({4, 3, 6}, 0, 4, {6, 0, 0}, 3, {});
    Consensus out;
    BuildConsensus(list, &out.sequences, &out.entries, &out.count);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.sequences[0].widths[0], 4);
    EXPECT_EQ(out.sequences[0].marks[0], kMarkWider);  // mean 4.67 above 4
    EXPECT_EQ(out.sequences[0].widths[2], 6);

    // Scans without any bar centre: the element gets centre 0.
    ScanSampleList none(30);
    none.entries[none.count++] = SampleOf({5, 3, 6}, 0, 0, {}, 3, {});
    Consensus out2;
    BuildConsensus(none, &out2.sequences, &out2.entries, &out2.count);
    EXPECT_EQ(out2.sequences[0].widths[0], 0);
}

TEST(ConsensusVoteTest, MedianCentreSkipsScansWithoutTheClass)
{
    // Second bar centre 9, 0 (absent), 11 over three scans: the median of the present ones
    // ((3 + 1) / 2 = index 2 of 0, 9, 11) is 11; the first centre 3, 4, 5 gives 4.
    ScanSampleList list(30);
    list.entries[list.count++] = SampleOf({3, 3, 11}, 0, 3, {9, 0, 0}, 3, {});
    list.entries[list.count++] = SampleOf({4, 3, 11}, 0, 4, {0, 0, 0}, 3, {});
    list.entries[list.count++] = SampleOf({5, 3, 11}, 0, 5, {11, 0, 0}, 3, {});
    Consensus out;
    BuildConsensus(list, &out.sequences, &out.entries, &out.count);
    EXPECT_EQ(out.sequences[0].widths[0], 4);
    EXPECT_EQ(out.sequences[0].widths[2], 11);
}

TEST(ConsensusAverageTest, ModuleDigitsAndMarks)
{
    struct Case {
        std::vector<uint16_t> widths;
        const char* pattern;
        std::vector<char> marks;
    };
    const Case cases[] = {
        // Bars 2, 2, 4, 5, 6: module 2; 4 -> '2', 6 -> '3', 5 -> '3' narrower (ties go up).
        {{2, 2, 2, 2, 4, 2, 5, 2, 6}, "111121313", {6, 6, 6, 6, 6, 6, 1, 6, 6}},
        // A width of 1 on a side whose module is 2: '1', narrower.
        {{2, 2, 1, 2, 2, 4, 2}, "1111121", {6, 6, 1, 6, 6, 6, 6}},
        // Widths of more than four modules stay '4'.
        {{3, 3, 15, 3, 3}, "11411", {6, 6, 3, 6, 6}},
        // A single bar: the space side has no elements and is skipped.
        {{6}, "1", {6}},
    };
    for (const Case& c : cases) {
        ScanSample s = SampleOf(c.widths, 0);
        ConsensusEntry entry;
        EXPECT_EQ(BuildAveragedPattern(&s, entry, 1), 0);
        EXPECT_EQ(entry.averagedPattern, c.pattern);
        ASSERT_EQ(entry.averagedMarks.size(), c.marks.size());
        for (size_t i = 0; i < c.marks.size(); ++i)
            EXPECT_EQ(entry.averagedMarks[i], c.marks[i]) << c.pattern << " at " << i;
    }
}

TEST(ConsensusAverageTest, AveragesRoundAtThreeQuartersAndReplaceTheFirstWidths)
{
    ScanSample group[2] = {SampleOf({4, 4, 8}, 0), SampleOf({5, 4, 8}, 0)};
    ConsensusEntry entry;
    BuildAveragedPattern(group, entry, 2);
    EXPECT_EQ(group[0].widths[0], 5);  // 4.5 + 0.75 -> 5
    ScanSample three[3] = {SampleOf({4}, 0), SampleOf({4}, 0), SampleOf({5}, 0)};
    BuildAveragedPattern(three, entry, 3);
    EXPECT_EQ(three[0].widths[0], 5);  // 4.33 + 0.75 -> 5
    ScanSample five[5] = {SampleOf({4}, 0), SampleOf({4}, 0), SampleOf({4}, 0), SampleOf({4}, 0), SampleOf({5}, 0)};
    BuildAveragedPattern(five, entry, 5);
    EXPECT_EQ(five[0].widths[0], 4);  // 4.2 + 0.75 -> 4
}

// Scans of a zint symbol through the driver's per-scan stages, stored as samples.
void StoreScans(Reader1D& reader, const std::vector<int>& runs, int scans, ScanSampleList& list,
                int jitter, int damagedEvery)
{
    for (int k = 0; k < scans; ++k) {
        std::vector<uint16_t> px = ToPixels(runs, {4, jitter, 0, static_cast<uint32_t>(k + 1)});
        if (damagedEvery > 0 && k % damagedEvery == 0)
            px[px.size() / 2] = static_cast<uint16_t>(px[px.size() / 2] + 9);  // a spot on this scan
        TraceRecord rec;
        WidthSequence seq = SequenceOf(px);
        reader.EstimateBartypeThresholds(rec, seq);
        reader.StoreScanSample(rec, seq, list, 0, 1000);
    }
}

TEST(ConsensusZintTest, NoisyScansAgreeOnTheModuleString)
{
    struct Case {
        const char* name;
        int symbology;
        const char* data;
        int jitter;
        int damagedEvery;
    };
    // The averaged reading rounds to whole modules of a module width taken from the most
    // frequent narrow width, so it is exact only on clean scans whose narrowest class is the
    // most frequent one on each side; the vote also outvotes jitter and a spot on some scans.
    const Case cases[] = {
        {"EAN13 clean", BARCODE_EANX, "501234567890", 0, 0},
        {"Code39 clean", BARCODE_CODE39, "CLEAN 39", 0, 0},
        {"Code128 jitter", BARCODE_CODE128, "Consensus 42", 1, 0},
        {"Code128 spot", BARCODE_CODE128, "Consensus 42", 1, 3},
        {"EAN13 spot", BARCODE_EANX, "501234567890", 1, 4},
    };
    for (const Case& c : cases) {
        const std::vector<int> runs = ZintRuns(c.symbology, c.data);
        Reader1D reader;
        reader.symbologies = 0x187ffff;
        ScanSampleList list(30);
        StoreScans(reader, runs, 9, list, c.jitter, c.damagedEvery);
        Consensus out;
        BuildConsensus(list, &out.sequences, &out.entries, &out.count);
        ASSERT_EQ(out.count, 1) << c.name;
        if (c.jitter == 0 && c.damagedEvery == 0) {
            EXPECT_EQ(out.entries[0].averagedPattern, DigitsOf(runs)) << c.name;
            EXPECT_EQ(out.entries[0].averagedMarks, std::string(runs.size(), kMarkExact)) << c.name;
        }

        WidthSequence& seq = out.sequences[0];
        TraceRecord rec;
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        TraceParams params;
        seq.UpdateMinMax();
        seq.BuildHistograms();
        ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0) << c.name;
        BuildBartypeString(&rec, &seq);
        EXPECT_EQ(rec.bartypes, DigitsOf(runs)) << c.name;
    }
}

} // namespace
