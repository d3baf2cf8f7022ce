// Postal symbols encoded by libzint, rendered to grey, binarised as the host does it and read
// through the recogniser: the exact text, type, name and check options for every postal
// symbology over module sizes, small turns and noise; frames without a symbol give nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PostalFrames.h"

namespace {

using namespace postaltest;

struct SymbolCase {
    const char* label;
    int zint;
    const char* data;
    int32_t mask;
    int32_t customerInfo; // Australia Post customer-field rendering
    const char* text;     // expected without check characters
    const char* name;
    int minModulePx = 2;  // smallest module size read (see the case)
};

const SymbolCase kSymbols[] = {
    {"PostNetZip", kZintPostNet, "12345", kMaskPostNet, 0, "12345", "PostNet"},
    // Seven short bars in a row: at 2 px they are specks that split the row into pieces
    // shorter than the shortest row kept.
    {"PostNetZipLeadingZeros", kZintPostNet, "00501", kMaskPostNet, 0, "00501", "PostNet", 3},
    {"PostNetZip4", kZintPostNet, "123456789", kMaskPostNet, 0, "123456789", "PostNet"},
    {"PostNetDeliveryPoint", kZintPostNet, "12345678901", kMaskPostNet, 0, "12345678901", "PostNet"},
    {"RoyalMail", kZintRoyalMail, "SN34RD1A", kMaskRoyalMail, 0, "SN34RD1A", "Royal Post 4 State"},
    {"RoyalMailShort", kZintRoyalMail, "W1A1AA", kMaskRoyalMail, 0, "W1A1AA", "Royal Post 4 State"},
    {"AusPostStandard", kZintAusPost, "96184209", kMaskAustraliaPost, 0, "1196184209",
     "Australian Post 4 State"},
    {"AusPostCustomer2Digits", kZintAusPost, "1234567812345678", kMaskAustraliaPost, 1,
     "591234567812345678", "Australian Post 4 State"},
    {"AusPostCustomer2Characters", kZintAusPost, "12345678ABcd5", kMaskAustraliaPost, 2,
     "5912345678ABcd5", "Australian Post 4 State"},
    {"AusPostCustomer3Characters", kZintAusPost, "12345678ABCDEFGHIJ", kMaskAustraliaPost, 2,
     "6212345678ABCDEFGHIJ", "Australian Post 4 State"},
    {"AusPostCustomer3Digits", kZintAusPost, "12345678123456789012345", kMaskAustraliaPost, 1,
     "6212345678123456789012345", "Australian Post 4 State"},
    {"AusPostReplyPaid", kZintAusReply, "12345678", kMaskAustraliaPost, 0, "4512345678",
     "Australian Post 4 State"},
    {"AusPostRouting", kZintAusRoute, "34567890", kMaskAustraliaPost, 0, "8734567890",
     "Australian Post 4 State"},
    {"AusPostRedirection", kZintAusRedirect, "56781234", kMaskAustraliaPost, 0, "9256781234",
     "Australian Post 4 State"},
    {"IntelligentMailTrackingOnly", kZintIntelligentMail, "01234567094987654321",
     kMaskIntelligentMail, 0, "01234567094987654321", "IntelligentMail"},
    {"IntelligentMailZip", kZintIntelligentMail, "01234567094987654321-01234", kMaskIntelligentMail,
     0, "0123456709498765432101234", "IntelligentMail"},
    {"IntelligentMailZip4", kZintIntelligentMail, "01234567094987654321-012345678",
     kMaskIntelligentMail, 0, "01234567094987654321012345678", "IntelligentMail"},
    {"IntelligentMailDeliveryPoint", kZintIntelligentMail, "01234567094987654321-01234567891",
     kMaskIntelligentMail, 0, "0123456709498765432101234567891", "IntelligentMail"},
};

struct Condition {
    int modulePx;
    double degrees;
    double noise;
};

// Module sizes 2 to 6 pixels, level and turned a little either way, with and without noise.
// At 2 px a turn aliases single bars into neighbours, and Intelligent Mail has no bar
// correction, so 2 px frames stay level.
const Condition kConditions[] = {
    {2, 0.0, 0.0}, {2, 0.0, 6.0}, {3, 0.0, 10.0}, {3, 2.0, 0.0}, {3, -4.0, 0.0}, {4, 5.0, 8.0},
    {4, 0.0, 0.0}, {5, -3.0, 12.0}, {6, 0.0, 0.0}, {6, 4.0, 6.0},
};

int32_t TypeOf(int32_t mask) { return mask; }

// Australia Post format codes other than 11, 45, 59 and 62 (routing 87, redirection 92)
// decode with confidence 90.
int32_t ConfidenceOf(const SymbolCase& c)
{
    const std::string fcc = std::string(c.text).substr(0, 2);
    if (c.mask == kMaskAustraliaPost && fcc != "11" && fcc != "45" && fcc != "59" && fcc != "62")
        return 90;
    return 100;
}

class PostalSymbolRead : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(PostalSymbolRead, ReadsTheExactTextUnderEveryCondition)
{
    const SymbolCase& c = GetParam();
    for (const Condition& k : kConditions) {
        if (k.modulePx < c.minModulePx)
            continue;
        FrameSpec spec;
        spec.modulePx = k.modulePx;
        spec.degrees = k.degrees;
        spec.noise = k.noise;
        spec.seed = static_cast<uint32_t>(k.modulePx * 31 + 7);
        const auto image = RenderSymbol(c.zint, c.data, spec);
        ASSERT_TRUE(image) << "zint refused " << c.data;
        const ReadResult r = Recognise(*image, c.mask, false, 0, c.customerInfo);
        SCOPED_TRACE(testing::Message() << c.label << " at " << k.modulePx << " px, " << k.degrees
                                        << " degrees, noise " << k.noise);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.count, 1);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.type, TypeOf(c.mask));
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.confidence, ConfidenceOf(c));
        EXPECT_EQ(r.checkCount, 0);
    }
}

TEST_P(PostalSymbolRead, NothingWithoutItsMaskBit)
{
    const SymbolCase& c = GetParam();
    FrameSpec spec;
    spec.modulePx = 4;
    const auto image = RenderSymbol(c.zint, c.data, spec);
    ASSERT_TRUE(image);
    // Every postal bit but the symbol's own.
    const int32_t others = (kMaskPostNet | kMaskIntelligentMail | kMaskRoyalMail | kMaskAustraliaPost) & ~c.mask;
    const ReadResult r = Recognise(*image, others, false, 0, c.customerInfo);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 0) << "read '" << r.text << "'";
}

TEST_P(PostalSymbolRead, TurnedUpsideDownAndUpright)
{
    const SymbolCase& c = GetParam();
    for (double degrees : {180.0, 90.0, 270.0, 178.0}) {
        FrameSpec spec;
        spec.modulePx = 4;
        spec.degrees = degrees;
        const auto image = RenderSymbol(c.zint, c.data, spec);
        ASSERT_TRUE(image);
        const ReadResult r = Recognise(*image, c.mask, false, 0, c.customerInfo);
        SCOPED_TRACE(testing::Message() << c.label << " turned " << degrees);
        ASSERT_EQ(r.count, 1);
        EXPECT_EQ(r.text, c.text);
    }
}

// The scan-direction option starts every group along x (1) or y (2) instead of undirected.
TEST_P(PostalSymbolRead, ReadsWithAStartDirection)
{
    const SymbolCase& c = GetParam();
    struct Case {
        int32_t direction;
        double degrees;
    };
    for (const Case& k : {Case{1, 0.0}, Case{1, 3.0}, Case{2, 90.0}, Case{2, 267.0}}) {
        FrameSpec spec;
        spec.modulePx = 3;
        spec.degrees = k.degrees;
        const auto image = RenderSymbol(c.zint, c.data, spec);
        ASSERT_TRUE(image);
        const ReadResult r = Recognise(*image, c.mask, false, k.direction, c.customerInfo);
        SCOPED_TRACE(testing::Message() << c.label << " direction " << k.direction << " turned " << k.degrees);
        ASSERT_EQ(r.count, 1);
        EXPECT_EQ(r.text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Symbols, PostalSymbolRead, ::testing::ValuesIn(kSymbols),
                         [](const auto& info) { return std::string(info.param.label); });

// The reported angle follows the row's reading direction (y pointing down, clockwise turns
// on screen give larger angles), whichever way up the symbol lies.
TEST(PostalAngles, FollowTheReadingDirection)
{
    struct Case {
        int zint;
        const char* data;
        int32_t mask;
    };
    const Case symbols[] = {{kZintPostNet, "12345", kMaskPostNet},
                            {kZintRoyalMail, "SN34RD1A", kMaskRoyalMail},
                            {kZintIntelligentMail, "01234567094987654321", kMaskIntelligentMail}};
    for (const Case& c : symbols)
        for (double degrees : {0.0, 180.0}) {
            FrameSpec spec;
            spec.modulePx = 4;
            spec.degrees = degrees;
            const auto image = RenderSymbol(c.zint, c.data, spec);
            ASSERT_TRUE(image);
            const ReadResult r = Recognise(*image, c.mask);
            ASSERT_EQ(r.count, 1) << c.data << " turned " << degrees;
            // The rendered frame turns counter-clockwise on screen for positive degrees.
            const int expected = degrees == 0.0 ? 0 : 180;
            const int difference = std::abs(((r.angle - expected) % 360 + 540) % 360 - 180);
            EXPECT_LE(difference, 2) << c.data << " turned " << degrees << " reported " << r.angle;
        }
}

// Every whole degree from -8 to 8 at 3 px: Intelligent Mail has no bar correction, so one
// bar traced short (a band side leaning off the bars) loses the read.
TEST(PostalTurns, EveryDegreeOfASmallTurnReads)
{
    struct Case {
        int zint;
        const char* data;
        int32_t mask;
        const char* text;
    };
    const Case cases[] = {
        {kZintIntelligentMail, "01234567094987654321-01234567891", kMaskIntelligentMail,
         "0123456709498765432101234567891"},
        {kZintRoyalMail, "SN34RD1A", kMaskRoyalMail, "SN34RD1A"},
        {kZintPostNet, "123456789", kMaskPostNet, "123456789"},
    };
    for (const Case& c : cases)
        for (int degrees = -8; degrees <= 8; ++degrees) {
            FrameSpec spec;
            spec.modulePx = 3;
            spec.degrees = degrees;
            spec.noise = 6;
            const auto image = RenderSymbol(c.zint, c.data, spec);
            ASSERT_TRUE(image);
            const ReadResult r = Recognise(*image, c.mask);
            EXPECT_EQ(r.count, 1) << c.data << " turned " << degrees;
            if (r.count == 1) {
                EXPECT_EQ(r.text, c.text) << c.data << " turned " << degrees;
            }
        }
}

// With the append option the text keeps its check character and the result counts it.
TEST(PostalCheckCharacters, AppendedWhenAsked)
{
    struct Case {
        int zint;
        const char* data;
        int32_t mask;
        const char* plain;
        const char* appended;
        int count;
    };
    const Case cases[] = {
        // 1+2+3+4+5 = 15, check digit 5.
        {kZintPostNet, "12345", kMaskPostNet, "12345", "123455", 1},
        {kZintPostNet, "00501", kMaskPostNet, "00501", "005014", 1},
        // Royal Mail's row/column check character of SN34RD1A is 'K'.
        {kZintRoyalMail, "SN34RD1A", kMaskRoyalMail, "SN34RD1A", "SN34RD1AK", 1},
    };
    for (const Case& c : cases) {
        FrameSpec spec;
        spec.modulePx = 3;
        const auto image = RenderSymbol(c.zint, c.data, spec);
        ASSERT_TRUE(image);
        const ReadResult plain = Recognise(*image, c.mask, false);
        ASSERT_EQ(plain.count, 1);
        EXPECT_EQ(plain.text, c.plain);
        EXPECT_EQ(plain.checkCount, 0);
        const ReadResult appended = Recognise(*image, c.mask, true);
        ASSERT_EQ(appended.count, 1);
        EXPECT_EQ(appended.text, c.appended);
        EXPECT_EQ(appended.checkCount, c.count);
    }
}

// Frames without a symbol: blank, noise, ink blocks, and a row of equal bars (a linear symbol
// look-alike whose bar count matches no postal code).
TEST(PostalNoSymbol, FramesWithoutASymbolGiveNothing)
{
    const int32_t all = kMaskPostNet | kMaskIntelligentMail | kMaskRoyalMail | kMaskAustraliaPost;
    std::vector<GreyImage> frames;
    frames.push_back(BlankImage(320, 200, 210));
    GreyImage noisy = BlankImage(320, 200, 128);
    uint32_t state = 12345;
    for (uint8_t& p : noisy.pixels) {
        state = state * 1103515245u + 12345u;
        p = static_cast<uint8_t>((state >> 16) & 0xff);
    }
    frames.push_back(noisy);
    GreyImage blocks = BlankImage(320, 200, 210);
    for (int y = 40; y < 160; ++y)
        for (int x = 0; x < 320; ++x)
            if ((x / 40 + y / 40) % 2 == 0)
                blocks.pixels[static_cast<size_t>(y) * 320 + x] = 30;
    frames.push_back(blocks);
    GreyImage bars = BlankImage(400, 120, 210);
    for (int bar = 0; bar < 40; ++bar)
        for (int y = 30; y < 80; ++y)
            for (int x = 20 + bar * 8; x < 23 + bar * 8; ++x)
                bars.pixels[static_cast<size_t>(y) * 400 + x] = 30;
    frames.push_back(bars);
    for (size_t i = 0; i < frames.size(); ++i) {
        const ReadResult r = Recognise(frames[i], all);
        EXPECT_EQ(r.status, 0) << "frame " << i;
        EXPECT_EQ(r.count, 0) << "frame " << i << " read '" << r.text << "'";
    }
}

} // namespace
