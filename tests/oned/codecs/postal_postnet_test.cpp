// PostNet codec: the digit table, libzint round trips of 5, 9 and 11 digits, the mandatory
// check digit, frame bars and digit counts, and single-bar damage.
#include "oned/codecs/PostNetBarcode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "PostalTestUtil.h"

using postaltest::TextOf;

namespace {

// The published digit table: two full bars of five, weights 7-4-2-1-0, 7 + 4 standing for 0.
const char* const kDigitBars[10] = {"FFHHH", "HHHFF", "HHFHF", "HHFFH", "HFHHF",
                                    "HFHFH", "HFFHH", "FHHHF", "FHHFH", "FHFHH"};

// Frame bar, one group per digit, frame bar; the digits include the check digit.
std::string Symbol(const std::string& digits)
{
    std::string bars = "F";
    for (char d : digits)
        bars += kDigitBars[d - '0'];
    return bars + "F";
}

TEST(PostNet, DigitTable)
{
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(PostNetBarcode::GroupDigit(kDigitBars[d]), d) << kDigitBars[d];
    for (const char* group : {"HHHHH", "FHHHH", "FFFHH", "FFFFF", "HFFFH"})
        EXPECT_EQ(PostNetBarcode::GroupDigit(group), -1) << group;
    // Any letter but 'F' is a half bar.
    EXPECT_EQ(PostNetBarcode::GroupDigit("FFTAD"), 0);
}

TEST(PostNet, PublishedExample)
{
    const std::string bars = Symbol("021340");
    ASSERT_EQ(bars.size(), 32u);
    EXPECT_EQ(postaltest::ZintPostNetBars("02134"), bars);
    PostNetBarcode codec;
    EXPECT_EQ(codec.Decode(bars.c_str()), 1);
    EXPECT_EQ(TextOf(codec), "02134");
    EXPECT_EQ(codec.IsCheckVerified(), 1);
    EXPECT_EQ(codec.CheckCharacterCount(), 1);
}

TEST(PostNet, RoundTripsZintSymbols)
{
    std::vector<std::string> inputs = {"00000", "99999", "000000000", "12345678901", "00000000000"};
    std::mt19937 rng(20);
    for (int i = 0; i < 30; ++i)
        for (int length : {5, 9, 11}) {
            std::string digits;
            for (int k = 0; k < length; ++k)
                digits += char('0' + rng() % 10);
            inputs.push_back(digits);
        }
    for (const std::string& digits : inputs) {
        SCOPED_TRACE(digits);
        const std::string bars = postaltest::ZintPostNetBars(digits);
        ASSERT_EQ(bars.size(), 5 * (digits.size() + 1) + 2);
        PostNetBarcode codec;
        codec.outputOptions.appendCheckCharacters = 1;  // the check digit never enters the text
        ASSERT_EQ(codec.Decode(bars.c_str()), 1);
        EXPECT_EQ(TextOf(codec), digits);
        EXPECT_EQ(codec.IsCheckVerified(), 1);
    }
}

TEST(PostNet, WrongCheckDigitIsNotARead)
{
    for (char check = '1'; check <= '9'; ++check) {
        PostNetBarcode codec;
        EXPECT_EQ(codec.Decode(Symbol(std::string("02134") + check).c_str()), 0) << check;
        EXPECT_EQ(codec.IsCheckVerified(), 0);
        EXPECT_EQ(TextOf(codec), "");
    }
}

TEST(PostNet, SingleWrongBarIsRejected)
{
    const std::string bars = postaltest::ZintPostNetBars("123456789");
    for (size_t pos = 0; pos < bars.size(); ++pos) {
        std::string damaged = bars;
        damaged[pos] = damaged[pos] == 'F' ? 'H' : 'F';
        PostNetBarcode codec;
        EXPECT_EQ(codec.Decode(damaged.c_str()), 0) << pos;
    }
}

TEST(PostNet, FrameBarsAndDigitCountsComeFirst)
{
    const struct {
        std::string bars;
        int result;
        const char* text;
    } cases[] = {
        {Symbol("021340"), 1, "02134"},
        {Symbol("1234567895"), 1, "123456789"},
        {Symbol("123456789014"), 1, "12345678901"},
        {Symbol("0213400"), 0, ""},            // 7 digits
        {Symbol("02134000000"), 0, ""},        // 11 digits
        {Symbol("1234567890123"), 0, ""},      // 13 digits
        // Twenty digits would overflow a 64-bit number if they were gathered first.
        {Symbol("99999999999999999999"), 0, ""},
        {Symbol(std::string(190, '0')), 0, ""},
        {"H" + Symbol("021340").substr(1), 0, ""},
        {Symbol("021340").substr(0, 31) + "H", 0, ""},
        {Symbol("021340").substr(1), 0, ""},   // no opening frame bar
        {Symbol("021340") + "F", 0, ""},
    };
    for (const auto& c : cases) {
        PostNetBarcode codec;
        EXPECT_EQ(codec.Decode(c.bars.c_str()), c.result) << c.bars;
        if (c.result) {
            EXPECT_EQ(TextOf(codec), c.text);
        }
    }
}

TEST(PostNet, TooShortForAnyDigit)
{
    for (const char* bars : {"", "FF", "FHHHF", "FFFFFF"}) {
        PostNetBarcode codec;
        EXPECT_EQ(codec.Decode(bars), 0) << bars;
        EXPECT_EQ(TextOf(codec), "0");
        EXPECT_EQ(codec.IsCheckVerified(), 1);
    }
    PostNetBarcode codec;
    EXPECT_EQ(codec.Decode(nullptr), 0);
}

} // namespace
