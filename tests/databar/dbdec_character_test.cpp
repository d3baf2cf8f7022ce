// Character-level rules of the GS1 DataBar decoders: width ranking and its inverse over
// whole character groups, finder and check shapes, checksum mapping, value combination,
// result texts, votes and the small text helpers.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "databar/CharacterRank.h"
#include "databar/Chomper.h"
#include "databar/CodeRSS14.h"
#include "databar/CodeRSSExpanded.h"
#include "databar/CodeRSSLimited.h"
#include "databar/DataBarText.h"

using namespace veltro;

namespace {

std::vector<int> Scaled(std::vector<int> modules, int scale)
{
    for (int& m : modules)
        m *= scale;
    return modules;
}

}  // namespace

// Every group's ranks 0..count-1 map to distinct valid widths and back, and no rank past
// the group's size has widths: the value ranges of neighbouring groups cannot alias.
TEST(DataBarCharacter, RankAndWidthsAreInverseOverEveryGroup)
{
    struct Group {
        int elements, modules, widest;
        bool noNarrow;
        int combinations;
    };
    const Group groups[] = {
        // Omnidirectional outer odd (no narrow) and even (narrow) of the group O = 10.
        {4, 10, 6, true, 80}, {4, 6, 3, false, 10},
        // Omnidirectional inner odd (narrow) and even (no narrow) of O = 7.
        {4, 7, 4, false, 20}, {4, 8, 5, true, 35},
        // Expanded odd (narrow) and even (no narrow) of O = 8.
        {4, 8, 4, false, 30}, {4, 9, 5, true, 52},
        // Limited odd (no narrow) and even (narrow) of O = 13.
        {7, 13, 5, true, 875}, {7, 13, 4, false, 728},
    };
    for (const Group& g : groups) {
        std::vector<std::vector<int>> seen;
        for (int rank = 0; rank < g.combinations; ++rank) {
            std::vector<int> widths(g.elements);
            ASSERT_TRUE(WidthsOfRank(rank, g.modules, g.elements, g.widest, g.noNarrow, widths.data()))
                << g.modules << " rank " << rank;
            EXPECT_EQ(RankWidths(widths.data(), g.elements, g.widest, g.noNarrow), rank);
            for (const auto& other : seen)
                EXPECT_NE(other, widths);
            seen.push_back(widths);
        }
        std::vector<int> widths(g.elements);
        EXPECT_FALSE(WidthsOfRank(g.combinations, g.modules, g.elements, g.widest, g.noNarrow, widths.data()));
    }
}

TEST(DataBarCharacter, WidthsOutsideTheGroupHaveNoRank)
{
    const int tooWide[4] = {7, 1, 1, 1};   // widest 6
    const int noNarrow[4] = {2, 2, 2, 2};  // narrow element required
    const int zero[4] = {0, 3, 3, 4};
    EXPECT_EQ(RankWidths(tooWide, 4, 6, true), -1);
    EXPECT_EQ(RankWidths(noNarrow, 4, 5, false), -1);
    EXPECT_GE(RankWidths(noNarrow, 4, 5, true), 0);
    EXPECT_EQ(RankWidths(zero, 4, 8, true), -1);
}

TEST(DataBarCharacter, FinderShapes)
{
    struct Case {
        std::vector<int> modules;
        int scale;
        int omni;      // omnidirectional finder index
        int expanded;  // Expanded finder value
    };
    const Case cases[] = {
        {{3, 8, 2}, 1, 0, -1}, {{3, 8, 2}, 7, 0, -1}, {{1, 3, 9}, 5, 8, -1}, {{2, 2, 9}, 4, -1, 5},
        {{1, 8, 4}, 3, -1, 0}, {{3, 6, 4}, 2, -1, 1}, {{2, 7, 4}, 6, 4, -1}, {{5, 5, 3}, 3, -1, -1},
        {{0, 0, 0}, 1, -1, -1},
    };
    for (const Case& c : cases) {
        std::vector<int> runs = Scaled(c.modules, c.scale);
        EXPECT_EQ(CodeRSS14::MatchFinder(runs.data(), 0, 1), c.omni);
        EXPECT_EQ(CodeRSSExpanded::MatchFinder(runs.data(), 0, 1), c.expanded);
        std::vector<int> mirrored(runs.rbegin(), runs.rend());
        EXPECT_EQ(CodeRSS14::MatchFinder(mirrored.data(), 0, 0), c.omni);
    }
}

// The finder of a shape code, over every code a window can have and beyond: each finder's
// first three module widths give its index, every other code (negative ones and very large
// ones included) none.
TEST(DataBarCharacter, FinderOfEveryCode)
{
    struct Case {
        const char* decoder;
        int (*finderOf)(int);
        std::vector<std::vector<int>> finders;  // first three module widths, by index
    };
    const Case cases[] = {
        {"omnidirectional", CodeRSS14::FinderOfCode,
         {{3, 8, 2}, {3, 5, 5}, {3, 3, 7}, {3, 1, 9}, {2, 7, 4}, {2, 5, 6}, {2, 3, 8}, {1, 5, 7}, {1, 3, 9}}},
        {"Expanded", CodeRSSExpanded::FinderOfCode, {{1, 8, 4}, {3, 6, 4}, {3, 4, 6}, {3, 2, 8}, {2, 6, 5}, {2, 2, 9}}},
    };
    for (const Case& c : cases) {
        std::vector<int> expected(1200, -1);
        for (size_t k = 0; k < c.finders.size(); ++k) {
            const std::vector<int>& m = c.finders[k];
            expected[static_cast<size_t>(100 * m[0] + 10 * m[1] + m[2])] = static_cast<int>(k);
        }
        for (int code = 0; code < 1200; ++code)
            ASSERT_EQ(c.finderOf(code), expected[static_cast<size_t>(code)]) << c.decoder << " code " << code;
        for (int code : {-1, -100, -399, INT_MIN, INT_MAX, 1 << 16})
            EXPECT_EQ(c.finderOf(code), -1) << c.decoder << " code " << code;
    }
}

// The finder shape code of three runs against the element-by-element rounding with carry
// of 13 modules, on random widths of every share (a first element of 5 modules and more
// included), read in order and mirrored.
TEST(DataBarCharacter, FinderCodeIsTheRoundingWithCarry)
{
    auto plain = [](const int* e) {
        const int total = e[0] + e[1] + e[2];
        if (total <= 0)
            return -1;
        int m[3], carry = 0;
        for (int k = 0; k < 3; ++k) {
            const int scaled = 13 * e[k] + carry;
            m[k] = scaled / total;
            carry = scaled % total;
            if (m[k] == 0 || carry > total / 2) {
                ++m[k];
                carry -= total;
            }
            if (k == 0) {
                if (m[0] >= 5)
                    return -1;
                if (m[0] == 4) {
                    m[0] = 3;
                    carry += total;
                }
            } else if (k == 1) {
                if (m[1] >= 10)
                    return -1;
                if (m[1] == 9) {
                    m[1] = 8;
                    carry += total;
                }
            }
        }
        if (m[2] > 10)
            return -1;
        if (m[2] == 10) {
            m[2] = 9;
            ++m[1];
        } else if (m[2] == 1) {
            m[2] = 2;
            --m[1];
        }
        return 100 * m[0] + 10 * m[1] + m[2];
    };
    std::mt19937 rng(41);
    int rejectedFirst = 0, coded = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int scale = std::uniform_int_distribution<int>(1, 60)(rng);
        int e[3];
        for (int& x : e)
            x = std::uniform_int_distribution<int>(0, scale)(rng);
        const int expected = plain(e);
        EXPECT_EQ(FinderCode(e, 0, 1), expected) << e[0] << " " << e[1] << " " << e[2];
        const int mirrored[3] = {e[2], e[1], e[0]};
        EXPECT_EQ(FinderCode(mirrored, 0, 0), expected) << e[0] << " " << e[1] << " " << e[2];
        const int total = e[0] + e[1] + e[2];
        rejectedFirst += total > 0 && 13 * e[0] >= 5 * total;
        coded += expected >= 0;
    }
    EXPECT_GT(rejectedFirst, 1000);
    EXPECT_GT(coded, 1000);
}

TEST(DataBarCharacter, LimitedCheckShapes)
{
    const std::vector<int> first = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1};
    const std::vector<int> last = {2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1};
    for (int scale : {1, 4, 9}) {
        EXPECT_EQ(CodeRSSLimited::MatchCheck(Scaled(first, scale).data(), 0), 0);
        EXPECT_EQ(CodeRSSLimited::MatchCheck(Scaled(last, scale).data(), 0), 88);
    }
    // A run above a quarter of the window is no check character.
    const std::vector<int> wide = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6};
    EXPECT_EQ(CodeRSSLimited::MatchCheck(wide.data(), 0), -1);
    const std::vector<int> empty(14, 0);
    EXPECT_EQ(CodeRSSLimited::MatchCheck(empty.data(), 0), -1);
}

// Of every window of 14 elements of one to three modules making 18 modules, each check value
// is matched by exactly one and all others match none, at unit width and scaled.
TEST(DataBarCharacter, LimitedCheckShapesAreMatchedOnlyExactly)
{
    for (int scale : {1, 7}) {
        std::map<int, int> hits;
        int matched = 0;
        std::vector<int> w(14, 1);
        std::function<void(int, int)> fill = [&](int k, int left) {
            if (k == 14) {
                if (left != 0)
                    return;
                const int v = CodeRSSLimited::MatchCheck(Scaled(w, scale).data(), 0);
                if (v >= 0) {
                    ++matched;
                    ++hits[v];
                }
                return;
            }
            for (int m = 1; m <= 3 && m - 1 <= left; ++m) {
                w[k] = m;
                fill(k + 1, left - (m - 1));
            }
        };
        fill(0, 4);
        EXPECT_EQ(matched, 89) << "scale " << scale;
        ASSERT_EQ(hits.size(), 89u) << "scale " << scale;
        EXPECT_EQ(hits.begin()->first, 0);
        EXPECT_EQ(hits.rbegin()->first, 88);
    }
}

// The check patterns as widths-as-decimal-digits to check index.
const std::map<uint64_t, int>& CheckPatternTable()
{
    static const std::map<uint64_t, int> patterns = [] {
        std::map<uint64_t, int> table;
        std::vector<int> w(14, 1);
        std::vector<std::vector<int>> found;
        // The table's patterns, found as the windows MatchCheck itself takes at unit width.
        std::function<void(int, int)> fill = [&](int k, int left) {
            if (k == 14) {
                if (left == 0 && CodeRSSLimited::MatchCheck(w.data(), 0) >= 0) {
                    uint64_t key = 0;
                    for (int m : w)
                        key = key * 10 + static_cast<uint64_t>(m);
                    table[key] = CodeRSSLimited::MatchCheck(w.data(), 0);
                }
                return;
            }
            for (int m = 1; m <= 3 && m - 1 <= left; ++m) {
                w[k] = m;
                fill(k + 1, left - (m - 1));
            }
        };
        fill(0, 4);
        return table;
    }();
    return patterns;
}

// The 14 module widths of check pattern `index`.
std::vector<int> CheckWidths(int index)
{
    for (const auto& [key, check] : CheckPatternTable())
        if (check == index) {
            std::vector<int> widths(14);
            uint64_t digits = key;
            for (int k = 13; k >= 0; --k, digits /= 10)
                widths[static_cast<size_t>(k)] = static_cast<int>(digits % 10);
            return widths;
        }
    return {};
}

// The check-shape match written plainly: every run's range tested first, each element
// rounded by division with its remainder carried, the widths looked up among the patterns.
int PlainMatchCheck(const int* q)
{
    const std::map<uint64_t, int>& patterns = CheckPatternTable();
    int total = 0;
    for (int i = 0; i < 14; ++i)
        total += q[i];
    if (total <= 0)
        return -1;
    for (int i = 0; i < 14; ++i)
        if (q[i] < total / 24 || q[i] > total / 4)
            return -1;
    uint64_t key = 0;
    int carry = 0;
    for (int i = 0; i < 14; ++i) {
        const int scaled = 18 * q[i] + carry;
        int m = scaled / total;
        int r = scaled % total;
        if (m == 0 || r > total / 2) {
            ++m;
            r -= total;
        }
        if (m < 1 || m > 4)
            return -1;
        if (m == 4) {
            m = 3;
            r += total;
        }
        carry = r;
        key = key * 10 + static_cast<uint64_t>(m);
    }
    const auto it = patterns.find(key);
    return it == patterns.end() ? -1 : it->second;
}

// The line scan's check match compares with multiples of the window's total instead of
// dividing per element, and the batched match walks 64 windows at once two elements a
// round: on random windows (noise, scaled and jittered check shapes, runs near a quarter
// or a 24th of the total) both answer what the plain computation answers.
TEST(DataBarCharacter, LimitedCheckMatchAgreesWithPlainRounding)
{
    ASSERT_EQ(PlainMatchCheck(Scaled({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}, 3).data()), 0);
    std::mt19937 rng(2024);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<int> shapes[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1},
        {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    int matched = 0;
    // The windows of one batch side by side, with their totals and plain answers.
    std::vector<int> batch;
    std::vector<int> starts, totals, expectedChecks;
    auto matchBatch = [&]() {
        int found[CodeRSSLimited::kMatchBatch], checks[CodeRSSLimited::kMatchBatch];
        const int n = CodeRSSLimited::MatchChecks(batch.data(), static_cast<int>(starts.size()), starts.data(),
                                                  totals.data(), found, checks);
        std::vector<int> answered(starts.size(), -1);
        for (int k = 0; k < n; ++k) {
            ASSERT_TRUE(k == 0 || found[k] > found[k - 1]);  // in window order
            answered[static_cast<size_t>(found[k])] = checks[k];
        }
        ASSERT_EQ(answered, expectedChecks);
        batch.clear();
        starts.clear();
        totals.clear();
        expectedChecks.clear();
    };
    for (int trial = 0; trial < 500000; ++trial) {
        int q[14];
        switch (trial % 5) {
        case 0:  // noise runs
            for (int& r : q)
                r = uniform(0, 6);
            break;
        case 1: {  // a shape at some scale, each run jittered
            const std::vector<int>& shape = shapes[uniform(0, 3)];
            const int scale = uniform(1, 12);
            for (int i = 0; i < 14; ++i)
                q[i] = std::max(0, shape[static_cast<size_t>(i)] * scale + uniform(-scale / 2, scale / 2));
            break;
        }
        case 2:  // wide windows whose runs sit near the range limits
            for (int& r : q)
                r = uniform(1, 3) == 1 ? uniform(1, 4) : uniform(20, 60);
            break;
        case 3:  // large runs
            for (int& r : q)
                r = uniform(1, 400);
            break;
        default: {  // a pattern of the table at some scale with a few runs moved, up to a module
                    // narrower or two wider: widths near 4 modules and rounding debts
            const std::vector<int> widths = CheckWidths(uniform(0, 88));
            const int scale = uniform(2, 14);
            for (int i = 0; i < 14; ++i)
                q[i] = widths[static_cast<size_t>(i)] * scale;
            for (int moved = uniform(1, 5); moved > 0; --moved) {
                int& r = q[uniform(0, 13)];
                r = std::max(0, r + uniform(-scale, 2 * scale));
            }
            break;
        }
        }
        int total = 0;
        for (int r : q)
            total += r;
        const int expected = PlainMatchCheck(q);
        ASSERT_EQ(CodeRSSLimited::MatchCheck(q, 0), expected) << "trial " << trial;
        ASSERT_EQ(CodeRSSLimited::MatchCheck(q, 0, total), expected) << "trial " << trial;
        matched += expected >= 0;
        starts.push_back(static_cast<int>(batch.size()));
        batch.insert(batch.end(), q, q + 14);
        totals.push_back(total);
        expectedChecks.push_back(expected);
        if (starts.size() == CodeRSSLimited::kMatchBatch || trial % 1000 == 999)
            matchBatch();
    }
    EXPECT_GT(matched, 1000);
}

// Windows whose rounding meets a limit exactly: an element rounding to 4 modules just below
// 5 (read as 3) or at 5, a rounding debt just above or at a whole total below no modules,
// and a window whose first twelve elements round to a pattern's but whose thirteenth does
// not take one module. Each match answers as the plain rounding does, alone and in a batch.
TEST(DataBarCharacter, LimitedCheckMatchAtTheRoundingLimits)
{
    struct Case {
        std::vector<int> runs;
        int check;
    };
    const Case cases[] = {
        {{2, 2, 4, 2, 3, 2, 2, 2, 2, 6, 10, 2, 2, 2}, 1},   // 4 modules, just below 5
        {{2, 2, 2, 2, 2, 2, 2, 2, 4, 10, 4, 2, 2, 2}, 2},   // 4 modules, just below 5
        {{3, 3, 3, 3, 3, 6, 4, 3, 3, 6, 13, 3, 3, 2}, -1},  // 5 modules
        {{2, 1, 1, 2, 2, 2, 2, 2, 2, 9, 6, 6, 2, 2}, 1},    // debt one pixel short of the total
        {{2, 6, 2, 1, 2, 1, 2, 6, 4, 1, 8, 2, 2, 2}, 20},   // debt one pixel short of the total
        {{2, 2, 2, 2, 2, 1, 2, 2, 5, 6, 10, 5, 2, 2}, -1},  // debt of the whole total
        {{2, 4, 2, 4, 4, 2, 2, 2, 2, 2, 4, 2, 4, 1}, -1},   // twelve elements of a pattern, then 2 modules
    };
    std::vector<int> batch, starts, totals, expected;
    for (const Case& c : cases) {
        int total = 0;
        for (int r : c.runs)
            total += r;
        ASSERT_EQ(PlainMatchCheck(c.runs.data()), c.check);
        EXPECT_EQ(CodeRSSLimited::MatchCheck(c.runs.data(), 0), c.check);
        EXPECT_EQ(CodeRSSLimited::MatchCheck(c.runs.data(), 0, total), c.check);
        starts.push_back(static_cast<int>(batch.size()));
        batch.insert(batch.end(), c.runs.begin(), c.runs.end());
        totals.push_back(total);
        expected.push_back(c.check);
    }
    int found[64], checks[64];
    const int n = CodeRSSLimited::MatchChecks(batch.data(), static_cast<int>(starts.size()), starts.data(),
                                              totals.data(), found, checks);
    std::vector<int> answered(starts.size(), -1);
    for (int k = 0; k < n; ++k)
        answered[static_cast<size_t>(found[k])] = checks[k];
    EXPECT_EQ(answered, expected);
}

// The batched match takes its windows four at a time and lists again, in order, those
// still inside a pattern after each round: every batch of one to eight windows, each window
// a match, one that leaves the patterns only in the last round, one that leaves them at
// once or one of no pixels (a total of 0), in every order, answers what the plain rounding
// answers, so that no window left over from the groups of four, or from four windows not
// all of a positive total, is lost, listed twice or answered with another's check.
TEST(DataBarCharacter, LimitedCheckMatchOfShortBatches)
{
    // Check 7 with its ninth to twelfth elements 1, 2, 3, 1 turned to 3, 1, 2, 1: no pattern
    // goes on so after the first eight, so its widths leave the patterns in the last round.
    std::vector<int> late = CheckWidths(7);
    ASSERT_EQ(late, (std::vector<int>{1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 3, 1, 1, 1}));
    late = Scaled({1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 2, 1, 1, 1}, 3);
    const std::vector<int> kinds[] = {Scaled(CheckWidths(7), 3), late, Scaled(CheckWidths(60), 2),
                                      std::vector<int>(14, 2), std::vector<int>(14, 0)};
    int expected[std::size(kinds)];
    for (size_t kind = 0; kind < std::size(kinds); ++kind)
        expected[kind] = PlainMatchCheck(kinds[kind].data());
    ASSERT_GE(expected[0], 0);
    ASSERT_EQ(expected[1], -1);
    ASSERT_GE(expected[2], 0);
    ASSERT_EQ(expected[3], -1);
    ASSERT_EQ(expected[4], -1);
    for (int n = 1; n <= 8; ++n) {
        int orders = 1;
        for (int k = 0; k < n; ++k)
            orders *= static_cast<int>(std::size(kinds));
        for (int order = 0; order < orders; ++order) {
            std::vector<int> batch, starts, totals, answers;
            for (int k = 0, rest = order; k < n; ++k, rest /= static_cast<int>(std::size(kinds))) {
                const size_t kind = static_cast<size_t>(rest) % std::size(kinds);
                starts.push_back(static_cast<int>(batch.size()));
                batch.insert(batch.end(), kinds[kind].begin(), kinds[kind].end());
                int total = 0;
                for (int r : kinds[kind])
                    total += r;
                totals.push_back(total);
                answers.push_back(expected[kind]);
            }
            int found[CodeRSSLimited::kMatchBatch], checks[CodeRSSLimited::kMatchBatch];
            const int count = CodeRSSLimited::MatchChecks(batch.data(), n, starts.data(), totals.data(), found, checks);
            std::vector<int> answered(static_cast<size_t>(n), -1);
            for (int k = 0; k < count; ++k) {
                ASSERT_TRUE(k == 0 || found[k] > found[k - 1]) << "n " << n << " order " << order;
                answered[static_cast<size_t>(found[k])] = checks[k];
            }
            ASSERT_EQ(answered, answers) << "n " << n << " order " << order;
        }
    }
}

TEST(DataBarCharacter, UnreadableCharactersAreRejected)
{
    // An outer character whose odd elements sum to an odd count fails both roundings.
    const int oddOuter[8] = {3, 1, 2, 1, 2, 3, 2, 2};
    EXPECT_EQ(CodeRSS14::DecodeCharacter(16, 1, oddOuter), -1);
    const int zeros[8] = {};
    EXPECT_EQ(CodeRSS14::DecodeCharacter(16, 1, zeros), -1);
    EXPECT_EQ(CodeRSSExpanded::DecodeCharacter(zeros), -1);
    const int zeros14[14] = {};
    EXPECT_EQ(CodeRSSLimited::DecodeCharacter(26, 1, zeros14), -1);
    // A pair of elements wider than 9 modules.
    const int widePair[8] = {1, 1, 1, 1, 1, 1, 5, 5};
    EXPECT_EQ(CodeRSS14::DecodeCharacter(16, 1, widePair), -1);
    const int valid[8] = {1, 1, 3, 1, 3, 1, 5, 1};
    EXPECT_GE(CodeRSS14::DecodeCharacter(16, 1, valid), 0);
    EXPECT_EQ(CodeRSS14::DecodeCharacter(16, 0, valid), -1);  // no such weight row
    EXPECT_EQ(CodeRSS14::DecodeCharacter(17, 1, valid), -1);
}

TEST(DataBarCharacter, ChecksumSelectsFinderPair)
{
    struct Case {
        int checksum, left, right;
    };
    const Case cases[] = {{0, 0, 0}, {7, 0, 7}, {8, 1, 0}, {70, 7, 8}, {71, 8, 1}, {78, 8, 8}};
    for (const Case& c : cases) {
        int left = -1, right = -1;
        CodeRSS14::FinderPairOfChecksum(c.checksum, &left, &right);
        EXPECT_EQ(left, c.left) << c.checksum;
        EXPECT_EQ(right, c.right) << c.checksum;
    }
}

TEST(DataBarCharacter, CombinedValuesAndLinkage)
{
    bool linkage = true;
    // 10^13 - 1 = 2204062 * 4537077 + 993225.
    EXPECT_EQ(CodeRSS14::CombineValues(2204062, 993225, &linkage), 9999999999999LL);
    EXPECT_FALSE(linkage);
    int64_t v = CodeRSS14::CombineValues(2204062, 993231, &linkage);
    EXPECT_TRUE(linkage);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(CodeRSS14::GtinText(std::to_string(v), linkage), std::string("\xFE") + "01" + "000000000000" + "55");

    // The largest pair of half values lies past the linked range.
    EXPECT_EQ(CodeRSS14::CombineValues(4537076, 4537076, &linkage), -1);

    EXPECT_EQ(CodeRSSLimited::CombineValues(0, 0, &linkage), 0);
    EXPECT_FALSE(linkage);
    // 1999999999999 = 993260 * 2013571 + 468539 is the largest unlinked value.
    EXPECT_EQ(CodeRSSLimited::CombineValues(993260, 468539, &linkage), 1999999999999LL);
    EXPECT_FALSE(linkage);
    // 2015133531095 = 1000775 * 2013571 + 2013570 is below the linkage offset but no symbol's value.
    EXPECT_EQ(CodeRSSLimited::CombineValues(1000775, 2013570, &linkage), -1);
    EXPECT_FALSE(linkage);
    EXPECT_EQ(CodeRSSLimited::CombineValues(1000776, 0, &linkage), 0);
    EXPECT_TRUE(linkage);
    EXPECT_EQ(CodeRSSLimited::CombineValues(2013570, 2013570, &linkage), -1);
}

TEST(DataBarCharacter, GtinTexts)
{
    struct Case {
        const char* digits;
        const char* text;
    };
    const Case cases[] = {
        {"0", "0100000000000000"},
        {"123456789012", "0101234567890128"},
        {"1234567890128", "0112345678901286"},
        {"2001234567890", "0120012345678909"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeRSS14::GtinText(c.digits, false), c.text);
}

TEST(DataBarCharacter, ChomperVotes)
{
    Chomper tie;
    for (int v : {7, 5, 7, 5, 7, 5})
        tie.Vote(v);
    EXPECT_EQ(tie.Winner(), 5);
    EXPECT_EQ(tie.TopVotes(), 3);
    tie.Vote(7);
    EXPECT_EQ(tie.Winner(), 7);
    EXPECT_EQ(tie.TopVotes(), 4);

    Chomper none;
    EXPECT_EQ(none.Winner(), -1);
    EXPECT_EQ(none.TopVotes(), -1);
}

TEST(DataBarCharacter, TextHelpers)
{
    EXPECT_EQ(DecimalString(0), "0");
    EXPECT_EQ(DecimalString(1207), "1207");
    EXPECT_EQ(DecimalString(-3), "");
    EXPECT_EQ(CharString(65), "A");
    EXPECT_EQ(CharString(255), "\xFF");
    EXPECT_EQ(CharString(256), "");
    EXPECT_EQ(CharString(-1), "");
    EXPECT_EQ(CodeRSSExpanded::PaddedDecimal(7, 3), "007");
    EXPECT_EQ(CodeRSSExpanded::PaddedDecimal(1234, 3), "1234");
}

TEST(DataBarCharacter, ExpandedChecksumOfNoData)
{
    EXPECT_TRUE(CodeRSSExpanded::VerifyChecksum(nullptr, 0, 0));
    EXPECT_FALSE(CodeRSSExpanded::VerifyChecksum(nullptr, 0, 5));
    const int outOfRange[3] = {5000, 1, 2};
    EXPECT_FALSE(CodeRSSExpanded::VerifyChecksum(outOfRange, 3, 0));
}

TEST(DataBarCharacter, FinderSequences)
{
    EXPECT_EQ(CodeRSSExpanded::SequenceFinder(2, 1), 0);
    EXPECT_EQ(CodeRSSExpanded::SequenceFinder(11, 10), 5);
    EXPECT_EQ(CodeRSSExpanded::SequenceFinder(11, 11), -1);
    EXPECT_EQ(CodeRSSExpanded::SequenceFinder(12, 0), -1);
    EXPECT_EQ(CodeRSSExpanded::SequenceFinder(1, 0), -1);
}
