// The 1:1:3:1:1 test on five runs and the iteration over a run list's passing groups,
// with and without a colour filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "qr/QRFinderRuns.h"

namespace {

// A run list of alternating colours along row 0, starting with `firstColour`.
void FillRuns(PixelRunList* list, const std::vector<int>& lengths, int firstColour)
{
    list->Reserve(static_cast<int>(lengths.size()) + 1);
    int x = 0;
    int colour = firstColour;
    for (size_t i = 0; i < lengths.size(); ++i) {
        list->runs[i] = PixelRun{colour, lengths[i], x, 0, x + lengths[i] - 1, 0};
        x += lengths[i];
        colour = 3 - colour;
    }
    list->count = static_cast<int>(lengths.size());
}

std::vector<int> Starts(const PixelRunList& list, int filter)
{
    std::vector<int> starts;
    const FinderRunSequence sequence(&list, filter);
    const FinderRunIterator end = FinderRunSequence::End(sequence);
    for (FinderRunIterator it = FinderRunSequence::Begin(sequence); it != end; FinderRunIterator::Next(it))
        starts.push_back(FinderRunIterator::Get(it).firstStart.x);
    return starts;
}

TEST(FinderRunGroup, ProportionTest)
{
    struct Case {
        std::vector<int> lengths;
        bool passes;
    };
    const Case cases[] = {
        {{3, 3, 9, 3, 3}, true},
        {{1, 1, 3, 1, 2}, false},     // module 8 / 7 below 1.75
        {{2, 2, 5, 2, 2}, true},      // total 13, module 1.857
        {{2, 3, 9, 3, 4}, true},      // outer pair fails, both within 1.5 .. 4.5
        {{1, 3, 9, 3, 5}, false},     // outer pair fails and 1 < 1.5
        {{3, 2, 9, 4, 3}, true},      // inner pair fails, both within 1.5 .. 4.5
        {{4, 1, 9, 4, 4}, false},     // inner pair fails, 1 below half a module
        {{2, 3, 9, 1, 6}, false},     // both pairs fail
        {{4, 4, 4, 4, 4}, false},     // centre far from three modules
        {{4, 4, 30, 4, 4}, false},
        {{10, 10, 30, 10, 10}, true},
        {{10, 10, 20, 10, 10}, false}, // 20 + 10 < 0.85 x (25.7 + 10)
        {{8, 12, 30, 10, 10}, true},   // slack of 10 from width 10 on
    };
    for (const Case& c : cases) {
        PixelRunList list(8);
        FillRuns(&list, c.lengths, 1);
        EXPECT_EQ(IsFinderRunGroup(list, 0), c.passes)
            << c.lengths[0] << "," << c.lengths[1] << "," << c.lengths[2] << "," << c.lengths[3] << ","
            << c.lengths[4];
    }
}

// Calls check on every group of short runs, on groups scaled up from 1:1:3:1:1 with each run
// moved around the bounds, and on random long runs; returns the number of exact ties of the
// centre run against three modules among them.
template <class Check>
int ForEachTestGroup(Check check)
{
    for (int a0 = 0; a0 <= 13; ++a0)
        for (int a1 = 0; a1 <= 13; ++a1)
            for (int a2 = 0; a2 <= 42; ++a2)
                for (int a3 = 0; a3 <= 13; ++a3)
                    for (int a4 = 0; a4 <= 13; ++a4) {
                        const int32_t lengths[5] = {a0, a1, a2, a3, a4};
                        check(lengths);
                    }

    int ties = 0;
    for (int module = 2; module <= 400; module += 3) {
        for (int d0 = -module; d0 <= module; d0 += std::max(1, module / 8))
            for (int d2 = -3 * module; d2 <= 3 * module; ++d2)
                for (int d1 : {-module / 2 - 1, -module / 2, 0, module / 2, module / 2 + 1}) {
                    const int32_t lengths[5] = {module + d0, module + d1, 3 * module + d2, module, module};
                    check(lengths);
                    const int64_t total = int64_t{lengths[0]} + lengths[1] + lengths[2] + lengths[3] + lengths[4];
                    const int64_t c = 7 * int64_t{lengths[2]}, t = 3 * total;
                    const int64_t lo = std::min(c, t), hi = std::max(c, t), slack = hi < 70 ? 56 : 70;
                    ties += 20 * (lo + slack) == 17 * (hi + slack) ? 1 : 0;
                }
    }

    std::mt19937 rng(71);
    for (int trial = 0; trial < 200000; ++trial) {
        const int32_t module = 1 + static_cast<int32_t>(rng() % 100000000);
        int32_t lengths[5];
        for (int i = 0; i < 5; ++i) {
            const int32_t base = i == 2 ? 3 * module : module;
            lengths[i] = std::max<int32_t>(1, base + static_cast<int32_t>(rng() % (base + 1u)) - base / 2);
        }
        check(lengths);
    }
    return ties;
}

// The test in integers gives the outcome of the test in doubles on every test group; exact
// ties of the centre run against three modules occur among them.
TEST(FinderRunGroup, IntegerTestAgreesWithTheTestInDoubles)
{
    int passing = 0;
    const int ties = ForEachTestGroup([&passing](const int32_t lengths[5]) {
        ASSERT_EQ(IsFinderRunGroup(lengths), IsFinderRunGroupInDoubles(lengths))
            << lengths[0] << "," << lengths[1] << "," << lengths[2] << "," << lengths[3] << "," << lengths[4];
        passing += IsFinderRunGroupInDoubles(lengths) ? 1 : 0;
    });
    EXPECT_GT(passing, 1000);
    EXPECT_GT(ties, 0);
}

// The size and centre run bounds that let a line's search drop a group early let through
// every group the full test passes, ties included, and drop some of those it fails.
TEST(FinderRunGroup, CentreRunBoundsKeepEveryPassingGroup)
{
    int dropped = 0;
    ForEachTestGroup([&dropped](const int32_t lengths[5]) {
        const bool mayPass = CentreRunMayPass(lengths);
        if (IsFinderRunGroupInDoubles(lengths)) {
            ASSERT_TRUE(mayPass) << lengths[0] << "," << lengths[1] << "," << lengths[2] << "," << lengths[3] << ","
                                 << lengths[4];
        }
        dropped += mayPass ? 0 : 1;
    });
    EXPECT_GT(dropped, 100000);
    // A long centre run among short ones: the bound drops it before the pairs are looked at.
    const int32_t shortRuns[5] = {1, 2, 6, 1, 2};
    EXPECT_FALSE(CentreRunMayPass(shortRuns));
    const int32_t finder[5] = {3, 3, 9, 3, 3};
    EXPECT_TRUE(CentreRunMayPass(finder));
}

TEST(FinderRunGroup, GroupsOutsideTheListFail)
{
    PixelRunList list(8);
    FillRuns(&list, {3, 3, 9, 3, 3, 3}, 1);
    EXPECT_TRUE(IsFinderRunGroup(list, 0));
    EXPECT_FALSE(IsFinderRunGroup(list, 2)); // runs 2..6 do not all exist
    EXPECT_FALSE(IsFinderRunGroup(list, -1));
}

TEST(FinderRunGroup, CandidateRecord)
{
    PixelRunList list(8);
    FillRuns(&list, {5, 4, 4, 12, 4, 4, 6}, 2);
    const std::vector<int> starts = Starts(list, 0);
    ASSERT_EQ(starts, std::vector<int>({5}));
    const FinderRunSequence sequence(&list, 0);
    const tagQRCandidateRun c = FinderRunIterator::Get(FinderRunSequence::Begin(sequence));
    EXPECT_EQ(c.colour, 1);
    EXPECT_EQ(c.total, 28);
    EXPECT_EQ(c.module, 4);
    EXPECT_DOUBLE_EQ(c.moduleSize, 4.0);
    EXPECT_EQ(c.runLengths[2], 12);
    EXPECT_EQ(c.firstStart.x, 5);
    EXPECT_EQ(c.firstEnd.x, 8);
    EXPECT_EQ(c.lastStart.x, 29);
    EXPECT_EQ(c.lastEnd.x, 32);
}

TEST(FinderRunGroup, IterationVisitsEveryPassingStart)
{
    struct Case {
        const char* name;
        std::vector<int> lengths;
        int firstColour;
        int filter;
        std::vector<int> starts; // x of each group's first run
    };
    // Two patterns of opposite first colour: 3 3 9 3 3 at run 0 (colour 1) and, overlapping
    // it, 3 9 3 3 ... which fails; a second pattern 4 4 12 4 4 starting at run 6.
    const std::vector<int> twoPatterns = {3, 3, 9, 3, 3, 20, 4, 4, 12, 4, 4, 20};
    const Case cases[] = {
        {"any colour", twoPatterns, 1, 0, {0, 41}},
        {"colour 1 only", twoPatterns, 1, 1, {0, 41}},
        {"colour 2 only", twoPatterns, 1, 2, {}},
        {"colour 2 first", twoPatterns, 2, 2, {0, 41}},
        {"colour 1, shifted parity", {7, 3, 3, 9, 3, 3, 8}, 2, 1, {7}},
        {"exactly five runs", {3, 3, 9, 3, 3}, 1, 0, {0}},
        {"five runs, wrong colour", {3, 3, 9, 3, 3}, 1, 2, {}},
        {"four runs", {3, 3, 9, 3}, 1, 0, {}},
        {"no runs", {}, 1, 1, {}},
        {"only the centred group", {3, 3, 3, 9, 3, 3, 3}, 1, 0, {3}},
    };
    for (const Case& c : cases) {
        PixelRunList list(16);
        FillRuns(&list, c.lengths, c.firstColour);
        EXPECT_EQ(Starts(list, c.filter), c.starts) << c.name;
    }
}

TEST(FinderRunGroup, GetPastTheEndThrows)
{
    PixelRunList list(8);
    FillRuns(&list, {3, 3, 9, 3, 3}, 1);
    const FinderRunSequence sequence(&list, 0);
    FinderRunIterator it = FinderRunSequence::Begin(sequence);
    FinderRunIterator::Next(it);
    EXPECT_EQ(it, FinderRunSequence::End(sequence));
    EXPECT_THROW(FinderRunIterator::Get(it), std::out_of_range);
}

TEST(FinderRunGroup, PolarityOutsideTheCodesIsNotValid)
{
    for (int p : {0, 1, 2})
        EXPECT_TRUE(IsValidFinderPolarity(p));
    for (int p : {-1, 3, 7})
        EXPECT_FALSE(IsValidFinderPolarity(p));
}

} // namespace
