// Code 93 and Code 93 Extended codecs: round trips against libzint, the C and K checks with
// their one-character correction, guard tolerance and the full-ASCII expansion.
#include "oned/codecs/Code93Barcode.h"
#include "oned/codecs/Code93ExtBarcode.h"
#include "oned/codecs/Code93Tables.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <string>
#include <vector>

#include "CodecTestUtil.h"

using codectest::DecodeEitherWay;
using codectest::Reverse;
using codectest::TextOf;

namespace {

const std::string kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

int ValueOf(char c) { return static_cast<int>(kAlphabet.find(c)); }

// Appends C and K to the data values (weights counted from the right, 20 and 15 cycles).
std::vector<int> WithChecks(std::vector<int> values)
{
    for (int cycle : {20, 15}) {
        long long sum = 0;
        const int n = static_cast<int>(values.size());
        for (int j = 0; j < n; ++j)
            sum += values[static_cast<size_t>(j)] * ((n - 1 - j) % cycle + 1);
        values.push_back(static_cast<int>(sum % 47));
    }
    return values;
}

std::string Symbol(const std::vector<int>& values)
{
    std::string widths = "111141";
    for (int v : values)
        widths += code93::kTable[v].pattern;
    return widths + "1111411";
}

std::vector<int> Values(const std::string& text)
{
    std::vector<int> values;
    for (char c : text)
        values.push_back(ValueOf(c));
    return values;
}

std::string ZintWidths(const std::string& data)
{
    auto widths = codectest::ZintWidths(BARCODE_CODE93, data, false);
    return widths ? *widths : std::string();
}

TEST(Code93, RoundTripsZintSymbolsBothWays)
{
    std::mt19937 rng(93);
    std::vector<std::string> texts = {"A", "CODE 93", "TEST93", std::string(100, 'Z')};
    for (int i = 0; i < 80; ++i)
        texts.push_back(codectest::RandomText(rng, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. ", 1, 40));
    for (int i = 0; i < 10; ++i)
        texts.push_back(codectest::RandomText(rng, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. ", 72, 100));
    for (const std::string& text : texts) {
        const std::string widths = ZintWidths(text);
        ASSERT_FALSE(widths.empty()) << text;
        Code93Barcode codec;
        ASSERT_EQ(codec.Decode(widths.c_str()), 100) << text;
        EXPECT_EQ(TextOf(codec), text);
        EXPECT_EQ(codec.checkVerified, 1);
        EXPECT_EQ(codec.checkCharacterCount, 0);
        EXPECT_EQ(codec.Decode(Reverse(widths).c_str()), 0);
        auto back = DecodeEitherWay(codec, Reverse(widths));
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, text);
    }
}

TEST(Code93, ChecksAndCorrection)
{
    const std::vector<int> good = WithChecks(Values("HELLO93"));
    const int n = static_cast<int>(good.size());
    struct Case {
        const char* name;
        std::vector<int> values;
        int result;
        int verified;
    };
    std::vector<Case> cases = {{"Clean", good, 100, 1}};
    {
        // C holds, K does not: K is what caught the error, so nothing is read.
        auto v = good;
        v[static_cast<size_t>(n - 1)] = (v[static_cast<size_t>(n - 1)] + 5) % 47;
        cases.push_back({"WrongK", v, 0, 0});
    }
    {
        auto v = good;
        const int oldC = v[static_cast<size_t>(n - 2)];
        v[static_cast<size_t>(n - 2)] = (oldC + 3) % 47;
        // K as printed was computed over the true C: K stays consistent with a correction.
        cases.push_back({"WrongC", v, 50, 0});
    }
    for (int pos = 0; pos < n - 2; ++pos) {
        auto v = good;
        v[static_cast<size_t>(pos)] = (v[static_cast<size_t>(pos)] + 11) % 47;
        cases.push_back({"WrongData", v, 50, 0});
    }
    for (const auto& c : cases) {
        Code93Barcode codec;
        ASSERT_EQ(codec.Decode(Symbol(c.values).c_str()), c.result) << c.name;
        EXPECT_EQ(TextOf(codec), c.result > 0 ? "HELLO93" : "") << c.name;
        EXPECT_EQ(codec.checkVerified, c.verified) << c.name;
    }
}

TEST(Code93, ErrorsThatCPassesAreCaughtByK)
{
    // Three characters of CODE 93 misread so that C (14) still holds; K as printed (0)
    // no longer does. Recomputing K would deliver the wrong text.
    std::vector<int> values = Values("CCQE 9A");
    values.push_back(14);
    values.push_back(0);
    ASSERT_EQ(WithChecks(Values("CCQE 9A"))[7], 14);
    ASSERT_NE(WithChecks(Values("CCQE 9A"))[8], 0);
    Code93Barcode codec;
    EXPECT_EQ(codec.Decode(Symbol(values).c_str()), 0);
    EXPECT_EQ(TextOf(codec), "");
}

TEST(Code93, AlternativesReadsMustHoldBothChecks)
{
    // A string read with alternatives has already been fitted element by element, so it
    // gets no correction on top: it reads only when C and K hold as read.
    const std::vector<int> good = WithChecks(Values("HELLO93"));
    struct Case {
        const char* name;
        int position; // character changed, -1 none
        std::string pattern;
        int result;
    };
    const Case cases[] = {
        {"Clean", -1, "", 100},
        {"WrongDataCharacter", 2, code93::kTable[20].pattern, 0},
        {"WrongC", 7, code93::kTable[20].pattern, 0},
        {"UnreadableCharacter", 3, "111111", 0},
    };
    for (const Case& c : cases) {
        std::string widths = Symbol(good);
        if (c.position >= 0)
            widths.replace(static_cast<size_t>(6 + 6 * c.position), 6, c.pattern);
        std::string alternatives(widths.size(), 6);
        Code93Barcode codec;
        EXPECT_EQ(codec.DecodeWithAlternatives(&widths[0], &alternatives[0]), c.result) << c.name;
        EXPECT_EQ(TextOf(codec), c.result > 0 ? "HELLO93" : "") << c.name;
        // The plain decoder still corrects the same strings.
        if (c.position >= 0) {
            EXPECT_EQ(codec.Decode(widths.c_str()), 50) << c.name;
            EXPECT_EQ(TextOf(codec), "HELLO93") << c.name;
        }
    }
}

TEST(Code93, UnreadableCharacters)
{
    const std::string widths = ZintWidths("UNREADABLE");
    Code93Barcode codec;
    ASSERT_EQ(codec.Decode(widths.c_str()), 100);
    const int characters = (static_cast<int>(widths.size()) - 13) / 6;
    // One element off by one module leaves a character of 8 or 10 modules: unreadable,
    // then rebuilt from C and K (data, C and K positions alike).
    for (int ch = 0; ch < characters; ++ch) {
        for (int delta : {-1, 1}) {
            std::string mutated = widths;
            char& digit = mutated[static_cast<size_t>(6 + 6 * ch + 2)];
            if (digit + delta < '1' || digit + delta > '4')
                continue;
            digit = static_cast<char>(digit + delta);
            ASSERT_EQ(codec.Decode(mutated.c_str()), 50) << ch;
            EXPECT_EQ(TextOf(codec), "UNREADABLE") << ch;
            EXPECT_EQ(codec.checkVerified, 0);
        }
    }
    std::string two = widths;
    two[6] = '0';
    two[12] = '0';
    EXPECT_EQ(codec.Decode(two.c_str()), 0);
    EXPECT_EQ(codec.TextLength(), 1);
}

TEST(Code93, GuardsAndJunk)
{
    const std::string widths = ZintWidths("GUARD");
    struct Case {
        const char* name;
        std::string widths;
        int result;
    } cases[] = {
        {"Exact", widths, 100},
        {"StrayBarBeforeStart", "11" + widths, 70},
        {"JunkSpaceAfterStop", widths + code93::kTable[38].pattern, 70},
        {"ShortJunk", widths + "1", 70},
        {"JunkThatIsNoSpace", widths + code93::kTable[10].pattern, 0},
        {"NoStop", widths.substr(0, widths.size() - 7), 0},
        {"TooShort", "1111411311121111411", 0},
    };
    for (const auto& c : cases) {
        Code93Barcode codec;
        EXPECT_EQ(codec.Decode(c.widths.c_str()), c.result) << c.name;
        if (c.result > 0) {
            EXPECT_EQ(TextOf(codec), "GUARD") << c.name;
        }
    }
}

TEST(Code93, AppendsCheckTexts)
{
    // Data "$A" as shift (value 43) and 'A': C and K follow as their table texts.
    const std::vector<int> values = WithChecks({43, 10});
    Code93Barcode codec;
    codec.outputOptions.appendCheckCharacters = 1;
    ASSERT_EQ(codec.Decode(Symbol(values).c_str()), 100);
    std::string expected = "$A";
    expected += code93::kTable[values[2]].text;
    expected += code93::kTable[values[3]].text;
    EXPECT_EQ(TextOf(codec), expected);
    EXPECT_EQ(codec.checkCharacterCount, 2);
}

TEST(Code93, AlternativesAndLengths)
{
    std::string widths = Symbol(WithChecks(Values("ALT")));
    std::string alternatives(widths.size(), 6);
    widths[6] = static_cast<char>(widths[6] + 1); // 'A' = 211113 -> 311113
    alternatives[6] = 1;
    Code93Barcode codec;
    ASSERT_EQ(codec.DecodeWithAlternatives(&widths[0], &alternatives[0]), 100);
    EXPECT_EQ(TextOf(codec), "ALT");
    std::string shorter(widths.size() - 1, 6);
    EXPECT_EQ(codec.DecodeWithAlternatives(&widths[0], &shorter[0]), 0);
}

TEST(Code93Ext, RoundTripsFullAscii)
{
    std::mt19937 rng(1093);
    std::string ascii;
    for (int c = 1; c < 128; ++c)
        ascii.push_back(static_cast<char>(c));
    std::vector<std::string> texts = {"hello", "$A", "%U", "/O", "+A", "a+b=c", "50% $5/2",
                                      std::string("nul\0byte", 8)};
    for (int i = 0; i < 60; ++i)
        texts.push_back(codectest::RandomText(rng, ascii, 1, 25));
    for (const std::string& text : texts) {
        const std::string widths = ZintWidths(text);
        ASSERT_FALSE(widths.empty()) << text;
        Code93ExtBarcode codec;
        ASSERT_EQ(codec.Decode(widths.c_str()), 100) << text;
        EXPECT_EQ(TextOf(codec), text);
        auto back = DecodeEitherWay(codec, Reverse(widths));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, text);
    }
}

TEST(Code93Ext, OnlyShiftCharactersExpand)
{
    struct Case {
        std::vector<int> values;
        std::string text;
    } cases[] = {
        {{39, 10}, "$A"},                 // data '$' and 'A'
        {{43, 10}, "\x01"},               // shift ($) and 'A'
        {{46, 10, 46, 11}, "ab"},         // (+)A (+)B
        {{44, 30, 10}, std::string("\0A", 2)}, // (%)U is NUL, the length stays
        {{45, 24, 40}, "//"},             // (/)O and a data '/'
        {{43, 0, 10}, "0A"},              // shift with a partner out of range is dropped
    };
    for (const auto& c : cases) {
        Code93ExtBarcode codec;
        ASSERT_EQ(codec.Decode(Symbol(WithChecks(c.values)).c_str()), 100);
        EXPECT_EQ(TextOf(codec), c.text);
    }
}

TEST(Code93Ext, TablesAgree)
{
    for (int c = 0; c < 128; ++c) {
        Code93ExtBarcode codec;
        const TextString pattern = codec.CharacterPattern(c);
        ASSERT_GT(pattern.Length(), 0) << c;
        // Values of the pattern's characters, then the checks.
        std::vector<int> values;
        const std::string p = pattern.CStr();
        for (size_t i = 0; i < p.size(); i += 6)
            for (int v = 0; v < 47; ++v)
                if (p.compare(i, 6, code93::kTable[v].pattern) == 0)
                    values.push_back(v);
        ASSERT_EQ(values.size(), p.size() / 6) << c;
        ASSERT_EQ(codec.Decode(Symbol(WithChecks(values)).c_str()), 100) << c;
        EXPECT_EQ(TextOf(codec), std::string(1, static_cast<char>(c))) << c;
    }
}

} // namespace

namespace {

TEST(Code93, EncoderCheckAccumulatorMatchesTheDecoder)
{
    for (const std::string& text : std::vector<std::string>{"HELLO93", "A", std::string(45, 'Q') + "-. $/+%"}) {
        Code93Barcode codec;
        int accumulator = codec.BeginCheckSum(static_cast<int>(text.size()));
        for (char c : text)
            accumulator = codec.AddToCheckSum(accumulator, c);
        accumulator = codec.FinishCheckSum(accumulator);
        const std::vector<int> expected = WithChecks(Values(text));
        const int c = accumulator & 0xff;
        // The accumulator's K sum covers the data; C itself enters K with weight 1.
        const int k = ((accumulator >> 8 & 0xff) + c) % 47;
        EXPECT_EQ(c, expected[expected.size() - 2]) << text;
        EXPECT_EQ(k, expected[expected.size() - 1]) << text;
    }
}

} // namespace
