// Codabar codec: round trips against libzint, start/stop handling and the keep option,
// the fixed character pitch, and that A to D are no data characters.
#include "oned/codecs/Codabar2Barcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <string>

#include "CodecTestUtil.h"

using codectest::DecodeEitherWay;
using codectest::Reverse;
using codectest::TextOf;

namespace {

std::string Symbol(const std::string& characters)
{
    Codabar2Barcode codec;
    std::string widths;
    for (char c : characters)
        widths += codec.CharacterPattern(c).CStr();
    widths.pop_back(); // no gap after the stop
    return widths;
}

TEST(Codabar, RoundTripsZintSymbolsBothWays)
{
    std::mt19937 rng(2);
    for (int i = 0; i < 80; ++i) {
        const std::string data = codectest::RandomText(rng, "0123456789-$:/.+", 1, 30);
        const std::string start = codectest::RandomText(rng, "ABCD", 1, 1);
        const std::string stop = codectest::RandomText(rng, "ABCD", 1, 1);
        const std::string full = start + data + stop;
        auto widths = codectest::ZintWidths(BARCODE_CODABAR, full, true);
        ASSERT_TRUE(widths) << full;
        for (int keep : {0, 1}) {
            Codabar2Barcode codec;
            codec.outputOptions.keepCodabarStartStop = static_cast<uint8_t>(keep);
            const std::string expected = keep ? full : data;
            ASSERT_EQ(codec.Decode(widths->c_str()), 100) << full;
            EXPECT_EQ(TextOf(codec), expected);
            EXPECT_EQ(codec.checkVerified, 0);
            EXPECT_EQ(codec.checkCharacterCount, 0);
            EXPECT_EQ(codec.Decode(Reverse(*widths).c_str()), 0) << full;
            auto back = DecodeEitherWay(codec, Reverse(*widths));
            ASSERT_TRUE(back) << full;
            EXPECT_EQ(*back, expected);
        }
    }
}

TEST(Codabar, Cases)
{
    const std::string good = Symbol("A1234B");
    struct Case {
        const char* name;
        std::string widths;
        int result;
        const char* text;
    } cases[] = {
        {"Plain", good, 100, "1234"},
        {"StartAStopD", Symbol("A99D"), 100, "99"},
        {"OneCharacter", Symbol("C5C"), 100, "5"},
        {"NoData", Symbol("AB"), 0, ""},
        {"DataLetter", Symbol("A1B2B"), 0, ""},
        {"BadPitch", good.substr(0, 8) + "1" + good.substr(8), 0, ""},
        {"StrayBarsBeforeStart", "11" + good, 0, ""},
        {"JunkAfterStop", good + "11", 0, ""},
        {"NoStart", Symbol("1234B"), 0, ""},
        {"UnknownCharacter", good.substr(0, 8) + "2222222" + good.substr(15), 0, ""},
        {"Empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        Codabar2Barcode codec;
        // A decode before each case proves a failure leaves nothing of it behind.
        ASSERT_EQ(codec.Decode(Symbol("A777A").c_str()), 100);
        EXPECT_EQ(codec.Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(TextOf(codec), c.text) << c.name;
        EXPECT_EQ(codec.Confidence(), c.result) << c.name;
    }
}

TEST(Codabar, NoSingleFlipReadsAsAnotherText)
{
    // No two data characters (nor two start/stop characters) differ in one element; with
    // A to D refused as data, every single narrow/wide flip makes the symbol unreadable.
    const std::string widths = Symbol("A0123456789-$:/.+B");
    for (int keep : {0, 1}) {
        Codabar2Barcode codec;
        codec.outputOptions.keepCodabarStartStop = static_cast<uint8_t>(keep);
        ASSERT_EQ(codec.Decode(widths.c_str()), 100);
        for (size_t pos = 0; pos < widths.size(); ++pos) {
            if (pos % 8 == 7)
                continue; // inter-character gaps are not read
            std::string flipped = widths;
            flipped[pos] = flipped[pos] == '1' ? '2' : '1';
            EXPECT_EQ(codec.Decode(flipped.c_str()), 0) << pos;
        }
    }
}

TEST(Codabar, KeepOptionShowsStartAndStop)
{
    Codabar2Barcode codec;
    codec.outputOptions.keepCodabarStartStop = 1;
    ASSERT_EQ(codec.Decode(Symbol("A1234B").c_str()), 100);
    EXPECT_EQ(TextOf(codec), "A1234B");
}

TEST(Codabar, Alternatives)
{
    std::string widths = Symbol("A12B");
    std::string alternatives(widths.size(), 6);
    // '1' is 1111221: its fifth element read narrow, flagged as possibly wider.
    widths[8 + 4] = '1';
    alternatives[8 + 4] = 3;
    Codabar2Barcode codec;
    EXPECT_EQ(codec.Decode(widths.c_str()), 0);
    ASSERT_EQ(codec.DecodeWithAlternatives(&widths[0], &alternatives[0]), 100);
    EXPECT_EQ(TextOf(codec), "12");
    std::string shorter(widths.size() - 1, 6);
    EXPECT_EQ(codec.DecodeWithAlternatives(&widths[0], &shorter[0]), 0);
}

} // namespace
