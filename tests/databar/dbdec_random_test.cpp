// Random element widths and random data bits: every answer is -1 or a value inside its
// character set's range, every text is free of internal marks, and nothing reads out of
// bounds (run under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "databar/CodeRSS14.h"
#include "databar/CodeRSSExpanded.h"
#include "databar/CodeRSSLimited.h"

using namespace veltro;

TEST(DataBarRandom, CharacterValuesStayInTheirRange)
{
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> width(0, 40);
    int decoded = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        int w[14];
        for (int& x : w)
            x = width(rng);
        const int outer = CodeRSS14::DecodeCharacter(16, 1 + trial % 4, w);
        const int inner = CodeRSS14::DecodeCharacter(15, 1 + trial % 4, w);
        const int limited = CodeRSSLimited::DecodeCharacter(26, trial % 2, w);
        const int expanded = CodeRSSExpanded::DecodeCharacter(w);
        if (outer >= 0) {
            EXPECT_LT(outer / 100, 2841);
            EXPECT_LT(outer % 100, 79);
            ++decoded;
        }
        if (inner >= 0) {
            EXPECT_LT(inner / 100, 1597);
            EXPECT_LT(inner % 100, 79);
        }
        if (limited >= 0) {
            EXPECT_LT(limited / 100, 2013571);
            EXPECT_LT(limited % 100, 89);
        }
        if (expanded >= 0) {
            EXPECT_LT(expanded, 4192);
        }
        EXPECT_GE(outer, -1);
        EXPECT_GE(inner, -1);
        EXPECT_GE(limited, -1);
        EXPECT_GE(expanded, -1);
        const int finder = CodeRSS14::MatchFinder(w, 0, trial % 2);
        EXPECT_TRUE(finder >= -1 && finder <= 8);
        const int check = CodeRSSLimited::MatchCheck(w, 0);
        EXPECT_TRUE(check >= -1 && check <= 88);
    }
    EXPECT_GT(decoded, 0);
}

TEST(DataBarRandom, DataBitsNeverLeaveMarksOrOverrun)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> bit(0, 1);
    std::uniform_int_distribution<int> characters(0, 21);
    for (int trial = 0; trial < 5000; ++trial) {
        // Exactly sized, so that any read past the end is caught by the sanitizers.
        const int length = characters(rng) * 12;
        std::vector<int> bits(static_cast<size_t>(length));
        for (int& b : bits)
            b = bit(rng);
        const std::string text = CodeRSSExpanded::DecodeGS1Data(bits.data(), length);
        EXPECT_EQ(text.find('\xFD'), std::string::npos);
        if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xFE) {
            EXPECT_EQ(text.find('\xFE', 1), std::string::npos);
        }
        for (int start : {0, 5, 48, 60, length})
            (void)CodeRSSExpanded::DecodeGeneralPurpose(bits.data(), length, start);
    }
}
