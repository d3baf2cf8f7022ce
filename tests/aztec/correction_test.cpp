// Codeword correction on zint symbols read through the layout: errors and erasures within
// the capacity are corrected, beyond it the block is refused; a refused block is never a read.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "AztecTestSupport.h"

using aztectest::Encode;
using aztectest::ReadModules;

namespace {

struct DamageCase {
    int size;        // zint option_2
    int ecc;         // zint option_1
    int errors;      // wrong data codewords (non-zero values)
    int erasures;    // data codewords set to 0
    bool corrected;  // within the capacity
    const char* text = nullptr;  // the default text when null
    uint32_t seeds = 5;
};

class AztecDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(AztecDamage, CorrectsWithinCapacityOnly)
{
    const DamageCase c = GetParam();
    const std::string text = c.text ? c.text : "Damage " + std::to_string(c.size) + " 0123456789";
    auto sym = Encode(text, c.ecc, c.size);
    ASSERT_TRUE(sym);
    for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
        auto m = ReadModules(*sym);
        ASSERT_TRUE(m.matrix);
        const int d = m.dataCodewords, n = m.matrix->GetCodewordCount();
        const int mask = (1 << m.matrix->GetBitsPerCodeword()) - 1;
        std::mt19937 rng(seed);
        std::set<int> used;
        auto pick = [&](int limit) {
            int p;
            do
                p = static_cast<int>(rng() % static_cast<uint32_t>(limit));
            while (used.count(p));
            used.insert(p);
            return p;
        };
        ASSERT_LE(c.erasures, d);
        ASSERT_LE(c.errors + c.erasures, n);
        for (int i = 0; i < c.erasures; ++i)
            m.words[static_cast<size_t>(pick(d))] = 0;
        for (int i = 0; i < c.errors; ++i) {
            const int p = pick(n);
            int v;
            do
                v = static_cast<int>(rng()) & mask;
            while (v == m.words[static_cast<size_t>(p)] || v == 0);
            m.words[static_cast<size_t>(p)] = v;
        }
        std::vector<int32_t> w = m.words;
        const int ok = m.matrix->CorrectCodewords(w.data()) && m.matrix->DecodeData(w.data());
        const std::string decoded(reinterpret_cast<const char*>(m.matrix->GetData()), m.matrix->GetDataLength());
        if (c.corrected) {
            ASSERT_TRUE(ok) << "seed " << seed;
            EXPECT_EQ(decoded, text);
            EXPECT_LT(m.matrix->GetConfidence(), c.errors + c.erasures ? 100 : 101);
            EXPECT_GE(m.matrix->GetConfidence(), 50);
        } else if (ok) {
            // Beyond the capacity a decode that lands on another codeword is a misread.
            EXPECT_EQ(decoded, text) << "seed " << seed << ": miscorrected";
        } else {
            EXPECT_EQ(m.matrix->GetConfidence(), 0);
        }
    }
}

// Codewords: compact 2 layers 40, full 4 layers 88, full 8 layers 240.
INSTANTIATE_TEST_SUITE_P(
    All, AztecDamage,
    ::testing::Values(DamageCase{2, -1, 0, 0, true}, DamageCase{2, -1, 3, 0, true}, DamageCase{2, -1, 0, 4, true},
                      DamageCase{2, -1, 2, 3, true}, DamageCase{8, -1, 20, 0, true},
                      DamageCase{8, -1, 10, 10, true}, DamageCase{12, 4, 60, 0, true},
                      DamageCase{2, -1, 20, 0, false}, DamageCase{8, -1, 60, 0, false},
                      // 13 data and 4 check codewords of 6 bits: three errors reach another
                      // codeword within two corrections for about one word in five.
                      DamageCase{1, -1, 3, 0, false, "DAMAGE 1 0123456", 40}));

TEST(AztecCorrection, OneErasureLowersTheConfidenceByItsShare)
{
    auto sym = Encode("ERASURE TEST", -1, 3);
    ASSERT_TRUE(sym);
    auto m = ReadModules(*sym);
    ASSERT_TRUE(m.matrix);
    std::vector<int32_t> w = m.words;
    w[0] = 0;
    ASSERT_TRUE(m.matrix->CorrectCodewords(w.data()));
    EXPECT_EQ(w, m.words);
    const int c = m.matrix->GetCodewordCount() - m.dataCodewords;
    // One erasure uses one check word of c: reserve (c - 1) * 100 / c.
    const int reserve = (c - 1) * 100 / c;
    const int expected = reserve > 61 ? (10 * reserve - 620) / 38 + 90 : 0;
    EXPECT_EQ(m.matrix->GetConfidence(), expected);
}

TEST(AztecCorrection, ZeroWordsAtHalfTheCheckWordsAreRefusedUnread)
{
    auto sym = Encode("ZERO WORDS IN THE DATA PART 0123456789 ABCDEFGHIJ", 1, 3);
    ASSERT_TRUE(sym);
    auto m = ReadModules(*sym);
    ASSERT_TRUE(m.matrix);
    const int d = m.dataCodewords, n = m.matrix->GetCodewordCount(), c = n - d;
    ASSERT_LE(c / 2 + 1, d);
    std::vector<int32_t> w = m.words;
    for (int i = 0; i < c / 2; ++i)
        w[static_cast<size_t>(i)] = 0;
    EXPECT_TRUE(m.matrix->CorrectCodewords(w.data()));
    w = m.words;
    for (int i = 0; i <= c / 2; ++i)
        w[static_cast<size_t>(i)] = 0;
    EXPECT_FALSE(m.matrix->CorrectCodewords(w.data()));
    EXPECT_EQ(m.matrix->GetConfidence(), 0);
}

TEST(AztecCorrection, NoCheckWordsIsNoRead)
{
    auto sym = Encode("NO CHECKS", -1, 2);
    ASSERT_TRUE(sym);
    auto m = ReadModules(*sym);
    ASSERT_TRUE(m.matrix);
    m.matrix->SetDataCodewords(m.matrix->GetCodewordCount());
    m.matrix->SetConfidence(77);
    std::vector<int32_t> w = m.words;
    EXPECT_FALSE(m.matrix->CorrectCodewords(w.data()));
    EXPECT_EQ(m.matrix->GetConfidence(), 77);
}

} // namespace
