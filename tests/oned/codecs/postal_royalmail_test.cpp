// Royal Mail 4-state codec: the character table against its construction rule and libzint,
// round trips in every orientation the reader tries, the mandatory check and bar damage.
#include "oned/codecs/RoyalMailBarcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <string>

#include "PostalTestUtil.h"

using postaltest::TextOf;

namespace {

// A character's position in this string is the index its table row must carry: '0' is 0, 'A' is
// 10, 'Z' is 35. The random texts below are drawn from it too.
const std::string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// One letter per bar: F reaches up and down, A only up, D only down, T neither way. The string
// holds the start bar, four bars per character, the check group and the stop bar.
std::string ZintBars(const std::string& data)
{
    return postaltest::ZintFourStateBars(BARCODE_RM4SCC, data);
}

std::unique_ptr<PostalBarcode> MakeCodec() { return std::make_unique<RoyalMailBarcode>(); }

// k / 6 picks the bars that ascend and k % 6 the bars that descend. For 'A', k = 10 gives
// ascenders 0101 and descenders 1010, so the bars must be DADA.
TEST(RoyalMail, TableFollowsTheTwoAscenderTwoDescenderRule)
{
    // The six ways to pick two of four bars, in table order.
    const char* const kPairs[6] = {"0011", "0101", "0110", "1001", "1010", "1100"};
    const RoyalMailRow* table = RoyalMailBarcode::Table();
    for (int k = 0; k < RoyalMailBarcode::kCharacterCount; ++k) {
        SCOPED_TRACE(k);
        const RoyalMailRow& row = table[k];
        EXPECT_EQ(row.character, kAlphabet[k]);
        EXPECT_EQ(row.index, k);
        const char* ascenders = kPairs[k / 6];
        const char* descenders = kPairs[k % 6];
        for (int bar = 0; bar < 4; ++bar) {
            const char expected = ascenders[bar] == '1' ? (descenders[bar] == '1' ? 'F' : 'A')
                                                        : (descenders[bar] == '1' ? 'D' : 'T');
            EXPECT_EQ(row.bars[bar], expected);
        }
        // Both values count 1 to 5 and then wrap to 0, so 'A' has row 2 and column 5, while 'Z' at
        // k = 35 has 0 and 0.
        EXPECT_EQ(row.rowValue, (k / 6 + 1) % 6);
        EXPECT_EQ(row.columnValue, (k % 6 + 1) % 6);
        // Comparing addresses also proves the patterns distinct: two rows with equal bars could
        // not both be the one that FindRow returns.
        EXPECT_EQ(RoyalMailBarcode::FindRow(row.bars), &row);
    }
    EXPECT_EQ(RoyalMailBarcode::FindRow("FFFF"), nullptr);
    EXPECT_EQ(RoyalMailBarcode::FindRow("TTTT"), nullptr);
}

TEST(RoyalMail, RoundTripsZintSymbolsInEveryOrientation)
{
    std::vector<std::string> texts = {"123ABC", "SN34RD1", "ZZZZZZZZ", "000000000", "W1J0LQ"};
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> length(6, 9);
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
    for (int i = 0; i < 60; ++i) {
        std::string text;
        for (int n = length(rng); n > 0; --n)
            text += kAlphabet[pick(rng)];
        texts.push_back(text);
    }
    for (const std::string& data : texts) {
        SCOPED_TRACE(data);
        const std::string bars = ZintBars(data);
        // Four bars for each data character and for the check character, plus the two guard bars:
        // six characters give 30 bars.
        ASSERT_EQ(bars.size(), 4 * (data.size() + 1) + 2);

        RoyalMailBarcode codec;
        ASSERT_EQ(codec.Decode(bars.c_str()), 100);
        EXPECT_EQ(TextOf(codec), data);
        EXPECT_EQ(codec.Confidence(), 100);
        EXPECT_EQ(codec.IsCheckVerified(), 1);
        EXPECT_EQ(codec.CheckCharacterCount(), 0);

        // With the check character kept, the text ends in the character of the last group.
        RoyalMailBarcode withCheck;
        withCheck.outputOptions.appendCheckCharacters = 1;
        ASSERT_EQ(withCheck.Decode(bars.c_str()), 100);
        // The last five bars are the check group and the stop bar, so in 30 bars the group starts
        // at 25. FindRow gets a pointer into the longer string and must look at four bars only.
        const RoyalMailRow* check = RoyalMailBarcode::FindRow(bars.c_str() + bars.size() - 5);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(TextOf(withCheck), data + check->character);
        EXPECT_EQ(withCheck.CheckCharacterCount(), 1);

        for (const std::string& seen : {bars, postaltest::UpsideDown(bars)}) {
            auto read = postaltest::BestRead(MakeCodec, seen);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text, data);
            EXPECT_EQ(read->confidence, 100);
        }
    }
}

// A readable but wrong check group gives confidence 30, result 0 and an empty text, even when the
// check character is asked for.
TEST(RoyalMail, FailedCheckIsNotARead)
{
    const std::string bars = ZintBars("123ABC");
    const size_t checkAt = bars.size() - 5;
    const RoyalMailRow* table = RoyalMailBarcode::Table();
    for (int k = 0; k < RoyalMailBarcode::kCharacterCount; ++k) {
        std::string damaged = bars;
        damaged.replace(checkAt, 4, table[k].bars);
        if (damaged == bars)
            continue;
        SCOPED_TRACE(table[k].character);
        RoyalMailBarcode codec;
        codec.outputOptions.appendCheckCharacters = 1;
        EXPECT_EQ(codec.Decode(damaged.c_str()), 0);
        EXPECT_EQ(codec.IsCheckVerified(), 0);
        EXPECT_EQ(codec.Confidence(), 30);
        EXPECT_EQ(TextOf(codec), "");
    }
    // A data character changed to another table character breaks the check just the same.
    std::string damaged = bars;
    // Position 1 is the first data group, just after the start bar. Turning '1' into '7' raises
    // the row sum by one and leaves the column sum alone, so the old check character no longer
    // fits.
    damaged.replace(1, 4, table[7].bars);
    RoyalMailBarcode codec;
    EXPECT_EQ(codec.Decode(damaged.c_str()), 0);
}

// Changing one bar alters the number of ascenders or descenders in its group, which then matches
// no table row. That is why confidence is 0 here and not the 30 of a failed check.
TEST(RoyalMail, SingleWrongDataBarIsRejected)
{
    const std::string bars = ZintBars("SN34RD1");
    for (size_t pos = 1; pos + 1 < bars.size(); ++pos)
        for (char letter : {'F', 'A', 'D', 'T'}) {
            if (letter == bars[pos])
                continue;
            std::string damaged = bars;
            damaged[pos] = letter;
            RoyalMailBarcode codec;
            EXPECT_EQ(codec.Decode(damaged.c_str()), 0) << pos << letter;
            EXPECT_EQ(codec.Confidence(), 0);
            // The other orientations have their guards misplaced: never a full-confidence read.
            auto read = postaltest::BestRead(MakeCodec, damaged);
            EXPECT_TRUE(!read || read->confidence <= 30) << pos << letter;
        }
}

// Decode still returns 100 for a wrong guard bar; only Confidence() drops to 30. A caller that
// looks at the return value alone cannot tell such a read from a perfect one.
TEST(RoyalMail, WrongGuardBarLowersConfidenceOnly)
{
    const std::string bars = ZintBars("W1J0LQ");
    const struct {
        size_t position;
        char letter;
    } cases[] = {{0, 'T'}, {0, 'F'}, {0, 'D'}, {bars.size() - 1, 'A'}, {bars.size() - 1, 'T'}};
    for (const auto& c : cases) {
        std::string damaged = bars;
        damaged[c.position] = c.letter;
        RoyalMailBarcode codec;
        EXPECT_EQ(codec.Decode(damaged.c_str()), 100) << c.position << c.letter;
        EXPECT_EQ(TextOf(codec), "W1J0LQ");
        EXPECT_EQ(codec.Confidence(), 30);
        EXPECT_EQ(codec.IsCheckVerified(), 1);
    }
}

TEST(RoyalMail, OnlySymbolLengthsAreDecoded)
{
    const std::string bars = ZintBars("123ABC");
    const std::string longBars = ZintBars("123ABCDEF");
    ASSERT_EQ(longBars.size(), 42u);
    RoyalMailBarcode codec;
    codec.confidence = 55;  // a length that is no symbol leaves every field as it was
    // The lengths are 29, 31, 33, 0, 46 and 26. The last two would fit ten and five characters,
    // but the codec takes neither. One codec serves all the cases, so a stray write to confidence
    // would show up.
    for (const std::string& s : {bars.substr(0, 29), bars + "T", bars + "TTF", std::string(),
                                 longBars + "TTFF", ZintBars("12345") /* 26 bars */}) {
        EXPECT_EQ(codec.Decode(s.c_str()), 0) << s;
        EXPECT_EQ(codec.Confidence(), 55);
    }
    EXPECT_EQ(codec.Decode(nullptr), 0);

    // A group of four full bars is no character.
    std::string fullGroup = bars;
    fullGroup.replace(5, 4, "FFFF");
    // The length of 30 is valid here, so decoding does start and the confidence of 55 gives way to
    // 0.
    EXPECT_EQ(codec.Decode(fullGroup.c_str()), 0);
    EXPECT_EQ(codec.Confidence(), 0);
}

// The sums are reduced modulo 6 and the row with those two values is looked up. Sums 4 and 3
// belong to k / 6 = 3 and k % 6 = 2, so to k = 20, which is 'K'; 7 and 2 reduce to 1 and 2, which
// is '1'.
TEST(RoyalMail, CheckCharacterOfSums)
{
    const struct {
        int rowSum, columnSum;
        char expected;
    } cases[] = {{0, 0, 'Z'}, {1, 1, '0'}, {6, 12, 'Z'}, {4, 3, 'K'}, {7, 2, '1'}, {5, 0, 'T'}};
    for (const auto& c : cases)
        EXPECT_EQ(RoyalMailBarcode::CheckCharacter(c.rowSum, c.columnSum), c.expected)
            << c.rowSum << " " << c.columnSum;
}

} // namespace
