// The four postal codecs through the codec interface, as the postal readers drive them:
// class values, the two-string decode, and a codec reused after a failed decode.
#include "oned/codecs/AustralianPostBarcode.h"
#include "oned/codecs/IntelligentMailBarcode.h"
#include "oned/codecs/PostNetBarcode.h"
#include "oned/codecs/RoyalMailBarcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <functional>
#include <memory>
#include <string>

#include "PostalTestUtil.h"

using postaltest::TextOf;

namespace {

// One row of the table that every test here loops over, so a new postal codec is covered by adding
// a row in Cases().
struct CodecCase {
    const char* label;
    // A factory rather than a codec, because a row must stay copyable and each test needs a codec
    // with no earlier state.
    std::function<std::unique_ptr<PostalBarcode>()> make;
    int typeCode;
    const char* name;
    int barStates;
    double shortBarRatio;
    std::string bars;      // a valid symbol
    std::string damaged;   // the same symbol with its check broken
    const char* text;
    // Value a good Decode returns: 100 for the four-state codecs, but 1 for PostNet.
    int result;
};

// One bar turned into a tracker, or a tracker into a full bar.
std::string WithWrongBar(std::string bars, size_t position)
{
    // The replacement always differs from the bar it replaces, so the symbol is certain to change;
    // position must lie inside the string.
    bars[position] = bars[position] == 'T' ? 'F' : 'T';
    return bars;
}

// Each damaged string keeps the length of its symbol, so a decode fails on the content and not on
// the bar count.
std::vector<CodecCase> Cases()
{
    const std::string royalMail = postaltest::ZintFourStateBars(BARCODE_RM4SCC, "123ABC");
    const std::string australiaPost = postaltest::ZintFourStateBars(BARCODE_AUSPOST, "39987520");
    const std::string intelligentMail =
        postaltest::ZintFourStateBars(BARCODE_USPS_IMAIL, "01234567094987654321-01234");
    const std::string postNet = postaltest::ZintPostNetBars("02134");
    std::string royalMailWrongCheck = royalMail;
    // The four bars before the closing bar are the check character; the data bars stay intact.
    royalMailWrongCheck.replace(royalMail.size() - 5, 4, "TTFF");
    std::string australiaPostThreeErrors = australiaPost;
    // Skips the two start bars and spoils three groups of three bars. Four Reed-Solomon check
    // symbols can correct two wrong groups at most, so three are beyond repair.
    australiaPostThreeErrors.replace(2, 9, "TTTDDDTTT");
    std::string postNetWrongCheck = postNet;
    // Swaps the check digit's group, FFHHH for 0, with that of 1. The digits 0+2+1+3+4 make 10, so
    // only check digit 0 gives a multiple of ten.
    postNetWrongCheck.replace(postNet.size() - 6, 5, "HHHFF");
    return {
        {"Royal Mail", [] { return std::make_unique<RoyalMailBarcode>(); }, 0x8000000, "Royal Post 4 State", 4,
         1.0 / 3.0, royalMail, royalMailWrongCheck, "123ABC", 100},
        {"Australia Post", [] { return std::make_unique<AustralianPostBarcode>(); }, 0x10000000,
         "Australian Post 4 State", 4, 1.0 / 3.0, australiaPost, australiaPostThreeErrors, "1139987520", 100},
        {"Intelligent Mail", [] { return std::make_unique<IntelligentMailBarcode>(); }, 0x4000000,
         "IntelligentMail", 4, 1.0 / 3.0, intelligentMail, WithWrongBar(intelligentMail, 10),
         "0123456709498765432101234", 100},
        {"PostNet", [] { return std::make_unique<PostNetBarcode>(); }, 0x400000, "PostNet", 2, 0.5, postNet,
         postNetWrongCheck, "02134", 1},
    };
}

TEST(PostalCodecs, ClassValuesAndFreshState)
{
    for (const CodecCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<PostalBarcode> codec = c.make();
        EXPECT_EQ(codec->TypeCode(), c.typeCode);
        EXPECT_STREQ(codec->Name(), c.name);
        EXPECT_EQ(codec->BarStateCount(), c.barStates);
        EXPECT_DOUBLE_EQ(codec->ShortBarRatio(), c.shortBarRatio);
        EXPECT_EQ(codec->Confidence(), 0);
        EXPECT_EQ(codec->IsCheckVerified(), 0);
        // The length includes the terminating zero, so 1 means empty text.
        EXPECT_EQ(codec->TextLength(), 1);
        EXPECT_EQ(codec->Encode(TextString("123")).Length(), 0);
        // Starts at neither 0 nor -1, so the -1 expected below must have been written by the call.
        int16_t value = 5;
        EXPECT_EQ(codec->LookupBars("FADT", nullptr, 4, &value), 0);
        EXPECT_EQ(value, -1);
    }
}

TEST(PostalCodecs, DecodeWithAlternativesFallsBackToTheSecondString)
{
    for (const CodecCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.bars.empty());
        // Local copies, so that a write by the codec would show in the comparison with the row at
        // the end.
        std::string good = c.bars;
        std::string bad = c.damaged;
        std::unique_ptr<PostalBarcode> codec = c.make();
        EXPECT_EQ(codec->DecodeWithAlternatives(bad.data(), good.data()), c.result);
        EXPECT_EQ(TextOf(*codec), c.text);
        EXPECT_EQ(codec->DecodeWithAlternatives(good.data(), bad.data()), c.result);
        EXPECT_EQ(TextOf(*codec), c.text);
        // Runs on a codec that has just read twice, so a leftover result would show up here.
        EXPECT_EQ(codec->DecodeWithAlternatives(bad.data(), bad.data()), 0);
        // The strings are the caller's and stay as they were.
        EXPECT_EQ(good, c.bars);
        EXPECT_EQ(bad, c.damaged);
    }
}

TEST(PostalCodecs, FailedDecodeLeavesNoEarlierResultBehind)
{
    for (const CodecCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<PostalBarcode> codec = c.make();
        // The good read comes first to fill text and check flag; otherwise the empty values
        // expected after the failure would prove nothing.
        ASSERT_EQ(codec->Decode(c.bars.c_str()), c.result);
        ASSERT_EQ(codec->IsCheckVerified(), 1);
        EXPECT_EQ(codec->Decode(c.damaged.c_str()), 0);
        EXPECT_EQ(codec->IsCheckVerified(), 0);
        EXPECT_EQ(TextOf(*codec), "");
        // Only an upper bound, since a failed check may leave some confidence: Intelligent Mail
        // keeps 30 after a frame check mismatch.
        EXPECT_LT(codec->Confidence(), 100);
        // And the codec reads the next good symbol as a new one would.
        EXPECT_EQ(codec->Decode(c.bars.c_str()), c.result);
        EXPECT_EQ(TextOf(*codec), c.text);
    }
}

} // namespace
