// Decoding measured bars: the 4-state reader's choice of codec by bar count and mask, its four
// reading orientations with their corner orders, the rejection of failed checks and guards,
// and the PostNet digits with their check digit, bar ends and walk.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "InkCanvas.h"
#include "oned/codecs/PostalTestUtil.h"
#include "oned/codecs/RoyalMailBarcode.h"
#include "postal/ReaderFourState.h"
#include "postal/ReaderPostNet.h"

namespace {

using postaltest::InkCanvas;

// The mask bits double as type codes: the tests below compare a result's GetType() with the same
// values, 0x8000000 for Royal Mail, 0x10000000 for Australia Post, 0x4000000 for Intelligent Mail
// and 0x100000 for PostNet.
constexpr int32_t kAllPostal = 0x100000 | 0x4000000 | 0x8000000 | 0x10000000;

// Only barClass is filled in, with the letter itself; the end points and gap stay zero, so the
// tests built on this exercise decoding by class, with no geometry from the bars.
std::vector<PostalBar> BarsOf(const std::string& letters)
{
    std::vector<PostalBar> bars(letters.size());
    for (size_t i = 0; i < letters.size(); ++i)
        bars[i].barClass = letters[i];
    return bars;
}

// Four distinct corners, clockwise on screen from the top left (y points down), so a test can tell
// from corner 1 alone which way the band was read.
BarcodeResult Band()
{
    BarcodeResult r;
    r.SetCorners(tagPOINT{10, 10}, tagPOINT{200, 10}, tagPOINT{200, 40}, tagPOINT{10, 40});
    return r;
}

RecognizerOptions Masked(int32_t mask)
{
    RecognizerOptions options;
    options.symbologies = mask;
    return options;
}

// GetDataLength() counts one byte past the text, which is taken off here. Call this only after a
// successful decode: a length of 0 would become a huge size_t.
std::string DataOf(const BarcodeResult& r)
{
    return std::string(reinterpret_cast<const char*>(r.GetData()), static_cast<size_t>(r.GetDataLength() - 1));
}

TEST(FourStateDecode, CodecChosenByBarCountAndMask)
{
    const std::string royal = postaltest::ZintFourStateBars(70, "W1A1AA"); // 30 bars
    const std::string aus = postaltest::ZintFourStateBars(63, "96184209"); // 37 bars
    const std::string imail = postaltest::ZintFourStateBars(85, "01234567094987654321");
    // The bar count steers the choice of codec, so it is pinned before decoding. For Royal Mail,
    // six characters and a check character at four bars each, plus a start and a stop bar, give 7
    // * 4 + 2 = 30.
    ASSERT_EQ(royal.size(), 30u);
    ASSERT_EQ(aus.size(), 37u);
    ASSERT_EQ(imail.size(), 65u);
    struct Case {
        const std::string* bars;
        int32_t mask;
        int32_t type; // 0 = not decoded
    };
    // Each row is tried twice: with its own bit alone, and with every postal bit except its own.
    // The second case shows that no other enabled codec claims the row.
    const Case cases[] = {
        {&royal, 0x8000000, 0x8000000},   {&royal, kAllPostal & ~0x8000000, 0},
        {&aus, 0x10000000, 0x10000000},   {&aus, kAllPostal & ~0x10000000, 0},
        {&imail, 0x4000000, 0x4000000},   {&imail, kAllPostal & ~0x4000000, 0},
    };
    for (const Case& c : cases) {
        ReaderFourState reader;
        BarcodeResult r = Band();
        const auto bars = BarsOf(*c.bars);
        const int decoded = reader.DecodeBars(bars.data(), static_cast<int>(bars.size()), &r, Masked(c.mask));
        SCOPED_TRACE(testing::Message() << c.bars->size() << " bars, mask " << std::hex << c.mask);
        EXPECT_EQ(decoded, c.type != 0 ? 1 : 0);
        EXPECT_EQ(r.GetType(), c.type);
        if (c.type != 0) {
            EXPECT_EQ(r.GetConfidence(), 100);
            EXPECT_EQ(r.GetChecksumVerified(), 1);
        }
    }
}

// Every postal bit is set here, so the mask cannot be the reason for the missing read.
TEST(FourStateDecode, CountsOfNoFourStateCodeStayUndecoded)
{
    for (int n : {32, 62}) {
        // The row opens with 'A' and closes with 'F', as a Royal Mail row does, so its guards are
        // not at fault. For 32 bars, taking off the two guards leaves 30, which four-bar
        // characters cannot fill.
        std::string letters(static_cast<size_t>(n), 'F');
        letters[0] = 'A';
        ReaderFourState reader;
        BarcodeResult r = Band();
        const auto bars = BarsOf(letters);
        EXPECT_EQ(reader.DecodeBars(bars.data(), n, &r, Masked(kAllPostal)), 0);
        EXPECT_EQ(r.GetType(), 0);
    }
}

TEST(FourStateDecode, OrientationsReportTheSymbolsOwnCorners)
{
    using postaltest::Reversed;
    using postaltest::Swapped;
    const std::string bars = postaltest::ZintFourStateBars(70, "SN34RD1A");
    ASSERT_FALSE(bars.empty());
    struct Case {
        const char* label;
        std::string letters;
        int first; // corner of the band that becomes the result's first corner (1..4)
    };
    // Reading from the far end starts at corner 2, a top-to-bottom mirror at corner 4. Both
    // together are a half turn, which starts at the opposite corner, 3.
    const Case cases[] = {
        {"as read", bars, 1},
        {"reversed", Reversed(bars), 2},
        {"mirrored", Swapped(bars), 4},
        {"turned", Reversed(Swapped(bars)), 3},
    };
    for (const Case& c : cases) {
        ReaderFourState reader;
        BarcodeResult r = Band();
        // Copied by value before the decode, because DecodeBars reorders the corners held in r and
        // the getters return pointers.
        const tagPOINT corners[4] = {*r.GetCorner1(), *r.GetCorner2(), *r.GetCorner3(), *r.GetCorner4()};
        const auto measured = BarsOf(c.letters);
        ASSERT_EQ(reader.DecodeBars(measured.data(), static_cast<int>(measured.size()), &r, Masked(0x8000000)), 1)
            << c.label;
        EXPECT_EQ(DataOf(r), "SN34RD1A") << c.label;
        EXPECT_EQ(r.GetCorner1()->x, corners[c.first - 1].x) << c.label;
        EXPECT_EQ(r.GetCorner1()->y, corners[c.first - 1].y) << c.label;
        // The angle runs from the reported first corner to the second.
        const int expected = (c.first == 1 || c.first == 4) ? 0 : 180;
        // Corners 1 to 2 and 4 to 3 both run left to right along the band, giving 0; starting from
        // corner 2 or 3 runs right to left, giving 180.
        EXPECT_EQ(r.GetAngle(), expected) << c.label;
    }
}

TEST(FourStateDecode, FailedCheckOrGuardIsNoRead)
{
    const std::string good = postaltest::ZintFourStateBars(70, "SN34RD1A");
    ASSERT_EQ(good.size(), 38u);
    // Another valid character in the first data position breaks the check character.
    std::string badCheck = good;
    const std::string other = postaltest::ZintFourStateBars(70, "TN34RD1A");
    // Bar 0 is the start bar, so bars 1 to 4 are the first character. Only 'S' becomes 'T'; the
    // check character still belongs to SN34RD1A.
    badCheck.replace(1, 4, other.substr(1, 4));
    ASSERT_NE(badCheck, good);
    // A stop bar that is not full: the codec decodes with confidence 30.
    std::string badGuard = good;
    badGuard[good.size() - 1] = 'T';
    {
        // The codec delivers the guard-less row, at confidence 30, with its check held: a row
        // cut short at one end can pass the check by chance, so the reader does not take it.
        RoyalMailBarcode codec;
        EXPECT_GT(codec.Decode(badGuard.c_str()), 0);
        EXPECT_EQ(codec.Confidence(), 30);
        EXPECT_EQ(codec.IsCheckVerified(), 1);
    }
    // Both damaged rows keep all 38 bars and the Royal Mail bit is set, so the refusal comes from
    // the damage and not from the count or mask. The result's type must stay 0.
    for (const std::string* letters : {&badCheck, &badGuard}) {
        ReaderFourState reader;
        BarcodeResult r = Band();
        const auto bars = BarsOf(*letters);
        EXPECT_EQ(reader.DecodeBars(bars.data(), static_cast<int>(bars.size()), &r, Masked(0x8000000)), 0);
        EXPECT_EQ(r.GetType(), 0);
    }
}

TEST(FourStateDecode, CheckCharacterCountFollowsTheAppendOption)
{
    const std::string bars = postaltest::ZintFourStateBars(70, "SN34RD1A");
    for (int append : {0, 1}) {
        ReaderFourState reader;
        reader.outputOptions.appendCheckCharacters = static_cast<uint8_t>(append);
        RecognizerOptions options = Masked(0x8000000);
        // The option exists both on the reader and in the options passed to DecodeBars; the two
        // are kept equal so the test does not depend on which one is consulted.
        options.outputOptions.appendCheckCharacters = static_cast<uint8_t>(append);
        BarcodeResult r = Band();
        const auto measured = BarsOf(bars);
        ASSERT_EQ(reader.DecodeBars(measured.data(), static_cast<int>(measured.size()), &r, options), 1);
        // 'K' is the check character of SN34RD1A. It is verified in either case; the option
        // decides whether it appears in the text and is counted.
        EXPECT_EQ(DataOf(r), append ? "SN34RD1AK" : "SN34RD1A");
        EXPECT_EQ(r.GetCheckCharacterCount(), append);
        EXPECT_EQ(r.GetDataLength(), static_cast<int>(DataOf(r).size()) + 1);
    }
}

TEST(FourStateDecode, KeepBetterDecodeKeepsTheMoreConfident)
{
    // Sets the confidence directly, without decoding, so the comparison can be tested with exact
    // values. The result is converted to the base pointer type that KeepBetterDecode takes.
    auto make = [](int confidence) {
        auto codec = std::make_unique<RoyalMailBarcode>();
        codec->confidence = confidence;
        return std::unique_ptr<PostalBarcode>(std::move(codec));
    };
    struct Case {
        int p, q;     // confidences; -1 = absent
        int kept;
    };
    const Case cases[] = {{-1, 70, 70}, {70, -1, 70}, {50, 90, 90}, {90, 50, 90}, {60, 60, 60}};
    for (const Case& c : cases) {
        auto p = c.p < 0 ? nullptr : make(c.p);
        auto q = c.q < 0 ? nullptr : make(c.q);
        // The address is taken before the move, since p is empty afterwards. It serves only to
        // identify the object in the tie case and is not dereferenced.
        PostalBarcode* first = p.get();
        auto kept = ReaderFourState::KeepBetterDecode(std::move(p), std::move(q));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Confidence(), c.kept);
        if (c.p == c.q) {
            EXPECT_EQ(kept.get(), first) << "a tie keeps the first";
        }
    }
}

// PostNet bars from digits (check digit included): frame bars tall, two tall bars per digit.
std::vector<PostalBar> PostNetBars(const std::string& digits)
{
    // Bar positions weigh 7, 4, 2, 1 and 0, and a digit is the sum of its two tall bars: "01010"
    // is 4 + 1 = 5. Zero is the exception, written as 7 + 4. The index d - '0' needs pure digit
    // strings.
    static const char* const kPatterns[10] = {"11000", "00011", "00101", "00110", "01001",
                                              "01010", "01100", "10001", "10010", "10100"};
    std::string pattern = "1";
    for (char d : digits)
        pattern += kPatterns[d - '0'];
    pattern += "1";
    // Five bars per digit plus two frame bars: "123455" gives 6 * 5 + 2 = 32. Unlike the
    // four-state rows, barClass holds the numbers 1 (tall) and 0 (short), not letters.
    std::vector<PostalBar> bars(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i)
        bars[i].barClass = pattern[i] == '1' ? 1 : 0;
    return bars;
}

TEST(PostNetDecode, DigitsAndCheckDigit)
{
    struct Case {
        const char* digits; // with the check digit
        bool append;
        const char* text;   // empty: no read
        int checkCount;
    };
    // A row passes when its digits, check digit included, sum to a multiple of 10: 1+2+3+4+5+5 =
    // 20. All zeros sum to 0 and must still be read.
    const Case cases[] = {
        {"123455", false, "12345", 0},
        {"123455", true, "123455", 1},
        {"005014", false, "00501", 0},           // leading zeros kept
        {"005014", true, "005014", 1},
        {"1234567895", false, "123456789", 0},   // ZIP+4
        {"123456789014", false, "12345678901", 0},
        {"000000000000", true, "000000000000", 1},
        {"123454", false, "", 0},                // sum 19: check fails
    };
    for (const Case& c : cases) {
        ReaderPostNet reader;
        // DecodeDigits takes no options argument, so the append setting has to be on the reader
        // itself.
        reader.outputOptions.appendCheckCharacters = c.append ? 1 : 0;
        const auto bars = PostNetBars(c.digits);
        BarcodeResult r = Band();
        const int decoded = reader.DecodeDigits(bars.data(), static_cast<int>(bars.size()), &r);
        SCOPED_TRACE(c.digits);
        // Leaves before DataOf, which needs a decoded result.
        if (*c.text == '\0') {
            EXPECT_EQ(decoded, 0);
            EXPECT_EQ(r.GetType(), 0);
            continue;
        }
        ASSERT_EQ(decoded, 1);
        EXPECT_EQ(DataOf(r), c.text);
        EXPECT_EQ(r.GetType(), 0x100000);
        EXPECT_EQ(r.GetCheckCharacterCount(), c.checkCount);
        EXPECT_EQ(r.GetConfidence(), 100);
        EXPECT_EQ(r.GetChecksumVerified(), 1);
        EXPECT_EQ(std::string(r.GetName().CStr()), "PostNet");
    }
}

TEST(PostNetDecode, MalformedBarRowsAreNoRead)
{
    // The digit 1 occupies bars 1 to 5 as 0,0,0,1,1. Raising bar 3 gives three tall bars; clearing
    // bar 4 in the next row leaves one. Neither is a valid digit.
    auto threeTall = PostNetBars("123455");
    threeTall[3].barClass = 1; // group 1 (bars 1..5) "00011" gets a third tall bar
    auto oneTall = PostNetBars("123455");
    oneTall[4].barClass = 0;
    auto shortFrame = PostNetBars("123455");
    shortFrame.back().barClass = 0;
    auto shortRow = PostNetBars("123455");
    // Without the closing frame bar 31 bars remain, so the row no longer has the 5n + 2 length,
    // and it now ends on the short last bar of the final 5.
    shortRow.pop_back();
    for (const auto* bars : {&threeTall, &oneTall, &shortFrame, &shortRow}) {
        ReaderPostNet reader;
        BarcodeResult r = Band();
        EXPECT_EQ(reader.DecodeDigits(bars->data(), static_cast<int>(bars->size()), &r), 0);
    }
}

TEST(PostNetBarEnds, RowWithTheBaselineOnTheOtherSideIsTurned)
{
    // Horizontal row: the second ends (P1-P2 side, y = 10) line up, the first ends scatter.
    std::vector<PostalBar> bars(4);
    // barClass serves as a tag for the original position, so the checks can see whether the order
    // was reversed. First ends alternate between y = 40 and y = 30.
    for (int i = 0; i < 4; ++i) {
        bars[i].end1 = tagPOINT{20 + 10 * i, i % 2 == 0 ? 40 : 30};
        bars[i].end2 = tagPOINT{20 + 10 * i, 10};
        bars[i].barClass = i;
    }
    BarcodeResult r = Band();
    ASSERT_EQ(ReaderPostNet::FitBarEnds(bars.data(), 4, &r), 0);
    // The turn reverses the bars and swaps their ends: the former last bar, at x = 50, comes
    // first, and its second end at y = 10 becomes its first.
    EXPECT_EQ(bars[0].barClass, 3);
    EXPECT_EQ(bars[0].end1.y, 10);
    EXPECT_EQ(bars[0].end1.x, 50);
    // The band turns with the bars, so the former corner 3 is now corner 1.
    EXPECT_EQ(r.GetCorner1()->x, 200);
    EXPECT_EQ(r.GetCorner1()->y, 40);
    // Lined up first ends stay as they are.
    ASSERT_EQ(ReaderPostNet::FitBarEnds(bars.data(), 4, &r), 0);
    EXPECT_EQ(bars[0].barClass, 3);
}

TEST(PostNetMeasureBar, WalksTheBarFromTheBandEdge)
{
    struct Case {
        const char* label;
        int startX;    // where the walk starts on the P4-P3 edge
        bool broken;   // a one-row break in the bar
    };
    const Case cases[] = {{"on the bar", 20, false}, {"beside the bar", 21, false}, {"across a break", 20, true}};
    for (const Case& c : cases) {
        InkCanvas canvas(60, 60);
        canvas.Fill(20, 10, 21, 41); // one pixel wide, rows 10..40
        Bitmap bitmap = canvas.View();
        // Clears the single ink pixel at x = 20, y = 25: byte 2 of the row, mask 0x80 >> 4, as the
        // leftmost pixel is the highest bit.
        if (c.broken)
            bitmap.rows[25 * bitmap.stride + 20 / 8] &= static_cast<uint8_t>(~(0x80 >> (20 % 8)));
        PostalBar bar{};
        // Both ends start at the same point, ten rows below the last ink row, so the walk must
        // first reach the bar before it can measure it.
        bar.end1 = bar.end2 = tagPOINT{c.startX, 50};
        bar.gap = 2;
        // Row along +x: P2 - P1 = (100, 0); the P1-P2 side is up.
        ReaderPostNet::MeasureBar(&bar, &bitmap, 100, 0);
        // The ends are the outermost ink rows, 40 and 10, in all three cases. Stopping at the
        // break would have put the second end at row 26.
        EXPECT_EQ(bar.end1.y, 40) << c.label;
        EXPECT_EQ(bar.end2.y, 10) << c.label;
    }
}

} // namespace
