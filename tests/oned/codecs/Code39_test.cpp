// Code 39, Code 39 Extended and Code 32 codecs: round trips against libzint, guard
// tolerance, mutations, the optional Code 39 check and the Code 32 number range and check.
#include "oned/codecs/Code32Barcode.h"
#include "oned/codecs/Code39Barcode.h"
#include "oned/codecs/Code39ExtBarcode.h"
#include "oned/codecs/Code39Tables.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <string>

#include "CodecTestUtil.h"

using codectest::DecodeEitherWay;
using codectest::Reverse;
using codectest::TextOf;

namespace {

const std::string kCode39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Width string of start, the characters of text (Code 39 table) and stop.
std::string Code39Symbol(const std::string& text)
{
    std::string widths = "1211212111";
    for (char c : text)
        widths += code39::PatternOf(c);
    return widths + "121121211";
}

std::string ZintCode39Text(int symbology, const std::string& data, int option2, std::string* widths)
{
    testsupport::ZintOptions options;
    options.option2 = option2;
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options);
    if (!symbol)
        return "<zint failed>";
    widths->clear();
    for (int run : symbol->RowRuns(0))
        widths->push_back(run > 1 ? '2' : '1');
    std::string text = symbol->text;
    // zint shows the start/stop character as '*' and a space check character as '_'.
    if (text.size() >= 2 && text.front() == '*' && text.back() == '*')
        text = text.substr(1, text.size() - 2);
    if (option2 == 1 && !text.empty() && text.back() == '_')
        text.back() = ' ';
    return text;
}

TEST(Code39, RoundTripsZintSymbolsWithAndWithoutCheck)
{
    std::mt19937 rng(39);
    for (int i = 0; i < 80; ++i) {
        const std::string data = codectest::RandomText(rng, kCode39Alphabet, 1, 30);
        for (int withCheck : {0, 1}) {
            std::string widths;
            const std::string expected = ZintCode39Text(BARCODE_CODE39, data, withCheck, &widths);
            Code39Barcode codec;
            ASSERT_EQ(codec.Decode(widths.c_str()), 100) << data;
            EXPECT_EQ(TextOf(codec), expected);
            if (withCheck) {
                EXPECT_EQ(expected.size(), data.size() + 1);
                EXPECT_EQ(codec.checkVerified, 1) << data;
                EXPECT_EQ(codec.checkCharacterCount, 1);
            }
            EXPECT_EQ(codec.Decode(Reverse(widths).c_str()), 0) << "reversed must not read forward";
            bool forward = true;
            auto back = DecodeEitherWay(codec, Reverse(widths), &forward);
            ASSERT_TRUE(back) << data;
            EXPECT_EQ(*back, expected);
            EXPECT_FALSE(forward);
        }
    }
}

TEST(Code39, OptionalCheck)
{
    struct Case {
        const char* text;
        int verified; // also the check character count
    };
    // 10 + 11 + 12 = 33 = 'X'; a lone character has nothing before it to check, not even
    // a '0' that equals the empty sum.
    const Case cases[] = {{"ABC", 0}, {"ABCX", 1}, {"0", 0}, {"A", 0}, {"00", 1}, {"A0", 0}};
    for (const Case& c : cases) {
        Code39Barcode codec;
        ASSERT_EQ(codec.Decode(Code39Symbol(c.text).c_str()), 100) << c.text;
        EXPECT_EQ(TextOf(codec), c.text);
        EXPECT_EQ(codec.checkCharacterCount, c.verified) << c.text;
        EXPECT_EQ(codec.checkVerified, c.verified) << c.text;
    }
    Code39Barcode codec;
    EXPECT_EQ(codec.IsCheckMandatory(), 0);
}

TEST(Code39, Mutations)
{
    const std::string data = "CODE-39";
    std::string widths;
    const std::string expected = ZintCode39Text(BARCODE_CODE39, data, 1, &widths);
    Code39Barcode codec;
    ASSERT_EQ(codec.Decode(widths.c_str()), 100);

    struct Case {
        const char* name;
        std::string widths;
        int result;
        std::string text;
    } cases[] = {
        {"StrayBarBeforeStart", "11" + widths, 70, expected},
        {"JunkSpaceAfterStop", widths + "1" + code39::PatternOf(' '), 70, expected},
        {"TwoJunkSpacesAfterStop", widths + "1" + code39::PatternOf(' ') + code39::PatternOf(' '), 70, expected},
        {"JunkThatIsNoSpace", widths + "1" + std::string(code39::PatternOf('A'), 9), 0, ""},
        {"NoStart", widths.substr(10), 0, ""},
        {"TrailingSpaceElement", widths + "1", 70, expected},
        {"ShortJunkAfterStop", widths + "12", 70, expected},
        {"TooShort", "1211212111121121211", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codec.Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(TextOf(codec), c.text) << c.name;
    }

    // One element of a data character flipped between narrow and wide: no Code 39
    // character has two or four wide elements, so the symbol is not read.
    for (size_t pos = 10; pos + 10 < widths.size(); ++pos) {
        if ((pos - 10) % 10 == 9)
            continue; // the inter-character gap is not looked up
        std::string mutated = widths;
        mutated[pos] = mutated[pos] == '1' ? '2' : '1';
        EXPECT_EQ(codec.Decode(mutated.c_str()), 0) << pos;
    }

    // One character swapped: the optional check no longer matches, the text is data.
    std::string swapped = Code39Symbol("CODF-39" + expected.substr(7));
    ASSERT_EQ(codec.Decode(swapped.c_str()), 100);
    EXPECT_EQ(TextOf(codec), "CODF-39" + expected.substr(7));
    EXPECT_EQ(codec.checkVerified, 0);
    EXPECT_EQ(codec.checkCharacterCount, 0);
}

TEST(Code39, AlternativesFixAFlaggedElement)
{
    std::string widths = Code39Symbol("AB");
    std::string alternatives(widths.size(), 6);
    // Element 0 of 'A' ("2...") measured narrow but flagged as possibly wider.
    widths[10] = '1';
    alternatives[10] = 3;
    Code39Barcode codec;
    EXPECT_EQ(codec.Decode(widths.c_str()), 0);
    ASSERT_EQ(codec.DecodeWithAlternatives(&widths[0], &alternatives[0]), 100);
    EXPECT_EQ(TextOf(codec), "AB");
    std::string shorter(widths.size() - 1, 6);
    EXPECT_EQ(codec.DecodeWithAlternatives(&widths[0], &shorter[0]), 0);
}

TEST(Code39Ext, RoundTripsFullAscii)
{
    std::mt19937 rng(93);
    std::string ascii;
    for (int c = 1; c < 128; ++c)
        ascii.push_back(static_cast<char>(c));
    std::vector<std::string> texts = {"hello", "Hello, World!", "a/b", "%$+", std::string("x\0y", 3)};
    for (int i = 0; i < 60; ++i)
        texts.push_back(codectest::RandomText(rng, ascii, 1, 20));
    for (const std::string& data : texts) {
        std::string widths;
        testsupport::ZintOptions options;
        auto symbol = testsupport::ZintSymbol::Encode(BARCODE_EXCODE39, data, options);
        ASSERT_TRUE(symbol) << data;
        for (int run : symbol->RowRuns(0))
            widths.push_back(run > 1 ? '2' : '1');
        Code39ExtBarcode codec;
        ASSERT_EQ(codec.Decode(widths.c_str()), 100) << data;
        EXPECT_EQ(TextOf(codec), data);
        auto back = DecodeEitherWay(codec, Reverse(widths));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, data);
    }
}

TEST(Code39Ext, ExpansionKeepsNulAndCheck)
{
    Code39ExtBarcode codec;
    ASSERT_EQ(codec.Decode(Code39Symbol("+H+E+L+L+O").c_str()), 100);
    EXPECT_EQ(TextOf(codec), "hello");
    ASSERT_EQ(codec.Decode(Code39Symbol("A%UB").c_str()), 100);
    EXPECT_EQ(codec.TextLength(), 4);
    EXPECT_EQ(TextOf(codec), std::string("A\0B", 3));
    // Sum of "+A" = 41 + 10 = 51 = 8 mod 43: the check '8' stays in the text.
    ASSERT_EQ(codec.Decode(Code39Symbol("+A8").c_str()), 100);
    EXPECT_EQ(TextOf(codec), "a8");
    EXPECT_EQ(codec.checkCharacterCount, 1);
    EXPECT_EQ(codec.Decode("1111"), 0);
    EXPECT_EQ(codec.TextLength(), 1) << "a failed decode leaves no text";
}

TEST(Code39Ext, TablesAgree)
{
    Code39ExtBarcode codec;
    for (int c = 0; c < 128; ++c) {
        const TextString pattern = codec.CharacterPattern(c);
        ASSERT_GT(pattern.Length(), 0) << c;
        Code39ExtBarcode decoder;
        const std::string symbol = "1211212111" + std::string(pattern.CStr()) + "121121211";
        ASSERT_EQ(decoder.Decode(symbol.c_str()), 100) << c;
        EXPECT_EQ(TextOf(decoder), std::string(1, static_cast<char>(c))) << c;
    }
    int count = 0;
    EXPECT_EQ(codec.ValidateText(TextString("aB"), &count), 0);
    EXPECT_EQ(count, 3);
}

TEST(Code32, RoundTripsZintSymbols)
{
    std::mt19937 rng(32);
    for (int i = 0; i < 60; ++i) {
        const std::string data = codectest::RandomText(rng, "0123456789", 8, 8);
        testsupport::ZintOptions options;
        auto symbol = testsupport::ZintSymbol::Encode(BARCODE_CODE32, data, options);
        ASSERT_TRUE(symbol) << data;
        std::string widths;
        for (int run : symbol->RowRuns(0))
            widths.push_back(run > 1 ? '2' : '1');
        Code32Barcode codec;
        ASSERT_EQ(codec.Decode(widths.c_str()), 100) << data;
        EXPECT_EQ(TextOf(codec), symbol->text);
        EXPECT_EQ(TextOf(codec).substr(1, 8), data);
        EXPECT_EQ(codec.checkVerified, 1);
        EXPECT_EQ(codec.checkCharacterCount, 1);
        auto back = DecodeEitherWay(codec, Reverse(widths));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, symbol->text);
    }
}

TEST(Code32, LengthRangeAndCheck)
{
    struct Case {
        const char* characters;
        int result;
        const char* text;
    } cases[] = {
        {"000000", 100, "A000000000"},
        {"00000", 0, ""},
        {"0000000", 0, ""},
        {"3Q3Q3Q", 0, ""},  // 123852918: check digit should be 5
        {"ZZZZZZ", 0, ""},  // 2^30 - 1: ten digits, not cut to nine
        {"XTPLJ0", 0, ""},  // 1,000,000,000 exactly
        // 1,000,000,012: its first nine digits and its last nine both pass the check digit, so
        // only the range test keeps a cut number from reading.
        {"XTPLJD", 0, ""},
    };
    for (const auto& c : cases) {
        Code32Barcode codec;
        EXPECT_EQ(codec.Decode(Code39Symbol(c.characters).c_str()), c.result) << c.characters;
        EXPECT_EQ(TextOf(codec), c.text) << c.characters;
    }
    // A valid number with its check digit off by one is a misread and is refused.
    auto valid = testsupport::ZintSymbol::Encode(BARCODE_CODE32, "12345678", {});
    ASSERT_TRUE(valid);
    std::string widths;
    for (int run : valid->RowRuns(0))
        widths.push_back(run > 1 ? '2' : '1');
    Code32Barcode codec;
    ASSERT_EQ(codec.Decode(widths.c_str()), 100);
    // Base 32 of 123456789 (check digit 8 -> 9) replaces the symbol's characters.
    long long wrong = 123456789;
    std::string chars;
    const char* alphabet = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";
    for (int i = 0; i < 6; ++i, wrong /= 32)
        chars.insert(chars.begin(), alphabet[wrong % 32]);
    EXPECT_EQ(codec.Decode(Code39Symbol(chars).c_str()), 0);
    EXPECT_EQ(codec.checkVerified, 0);
}

} // namespace
