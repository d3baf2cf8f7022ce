// The seven 2 of 5 codecs: round trips against zint for Matrix, Interleaved, IATA, Datalogic
// and Industrial, vectors built from the published patterns for Inverted 2 of 5 and BCD
// Matrix, the check-digit rules of each member, and mutations.
#include "EanTwoOfFiveHelpers.h"

#include "oned/codecs/BCDMatrixBarcode.h"
#include "oned/codecs/DataLogic2of5Barcode.h"
#include "oned/codecs/IATA2of5Barcode.h"
#include "oned/codecs/Industrie2of5Barcode.h"
#include "oned/codecs/Interleaved2of5Barcode.h"
#include "oned/codecs/Invertiert2of5Barcode.h"
#include "oned/codecs/Matrix2of5Barcode.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using eantest::DecodeEitherWay;
using eantest::DecodeEitherWayWithAlternatives;
using eantest::Reading;

namespace {

using eantest::BcdWidths;
using eantest::InvertedWidths;
using eantest::kNarrowWide;
using eantest::Width;

// Check digit over the digits before it, weight 3 on the nearest one, alternating leftwards.
char CheckFromRight(const std::string& digits)
{
    // Subtracting from 4 switches the weight between 3 and 1. For "123" the sum is 3*3 + 2*1 + 1*3
    // = 14 and the check digit 6. The outer % 10 turns a result of 10 into 0.
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += weight * (*it - '0');
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The same sum with weight 3 on the first digit. It differs from the other direction only for an
// even number of digits: "1234" gives 18 and check 2 here, but 22 and check 8 from the right.
char CheckFromLeft(const std::string& digits)
{
    int sum = 0, weight = 3;
    for (char d : digits) {
        sum += weight * (d - '0');
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Random data can end in a fitting digit by chance, so the tests compute the expected flag instead
// of assuming 0. The text must not be empty. A single digit has an empty body with sum 0, so only
// "0" checks itself.
bool LastChecks(const std::string& digits, bool fromLeft = false)
{
    const std::string body = digits.substr(0, digits.size() - 1);
    return digits.back() == (fromLeft ? CheckFromLeft(body) : CheckFromRight(body));
}

// One zint-encodable member: how to build it, where its characters lie, and which of their
// elements carry the pattern (the others are free gaps or must stay narrow).
struct ZintMember {
    const char* name;
    int symbology;
    std::function<std::unique_ptr<Barcodes>()> make;
    // Number of elements before the first character. Character k starts at startLength +
    // characterElements * k, so both counts must match the layout zint draws.
    int startLength;
    // Includes the gap after the character where there is one: Matrix has five pattern elements
    // and one gap, while IATA and Industrial put a space after each of five bars.
    int characterElements;
    // Interleaved holds two digits in one character, the first in the even elements and the second
    // in the odd ones.
    int digitsPerCharacter;
    // Offsets from the start of the character. Datalogic also lists offset 5, its gap, because the
    // plain decode is expected to refuse a symbol whose gap is wide.
    std::vector<int> patternElements;
};

const std::vector<ZintMember>& ZintMembers()
{
    static const std::vector<ZintMember> members = {
        {"Matrix",
         BARCODE_C25STANDARD,
         [] { return std::make_unique<Matrix2of5Barcode>(); },
         6,
         6,
         1,
         {0, 1, 2, 3, 4}},
        {"Interleaved",
         BARCODE_C25INTER,
         [] { return std::make_unique<Interleaved2of5Barcode>(); },
         4,
         10,
         2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"IATA",
         BARCODE_C25IATA,
         [] { return std::make_unique<IATA2of5Barcode>(); },
         4,
         10,
         1,
         {0, 2, 4, 6, 8}},
        {"Datalogic",
         BARCODE_C25LOGIC,
         [] { return std::make_unique<DataLogic2of5Barcode>(); },
         4,
         6,
         1,
         {0, 1, 2, 3, 4, 5}},
        {"Industrial",
         BARCODE_C25IND,
         [] { return std::make_unique<Industrie2of5Barcode>(); },
         6,
         10,
         1,
         {0, 2, 4, 6, 8}},
    };
    return members;
}

// Text the codec delivers for zint's text (which holds a check digit when one was asked for).
std::string ExpectedText(const ZintMember& m, const std::string& zintText, bool appendCheck)
{
    // IATA is the one member here that drops its check digit from the text unless it is asked to
    // append it; the others deliver the last digit whether or not it checks.
    if (m.symbology == BARCODE_C25IATA && !appendCheck)
        return zintText.substr(0, zintText.size() - 1);
    return zintText;
}

// Every second symbol is requested with a check digit. Each symbol is then decoded from both ends
// and with both settings of appendCheckCharacters, and every reading is compared with the text
// zint reports.
TEST(TwoOfFiveRoundTrip, ZintSymbolsDecodeBothWays)
{
    std::mt19937 rng(2501);
    for (const ZintMember& m : ZintMembers()) {
        for (int n = 0; n < 150; ++n) {
            const int length = 1 + static_cast<int>(rng() % 20);
            const bool withCheck = n % 2 == 1;
            const std::string data = eantest::RandomDigits(rng, length);
            testsupport::ZintOptions options;
            // Datalogic is drawn without a check digit in every round, and its codec is expected
            // to report none as verified.
            options.option2 = withCheck && m.symbology != BARCODE_C25LOGIC ? 1 : 0;
            std::string zintText;
            auto modules = eantest::ZintWidths(m.symbology, data, options, &zintText);
            ASSERT_TRUE(modules) << m.name << " " << data;
            const std::string widths = eantest::ToNarrowWide(*modules);
            for (int append = 0; append <= 1; ++append) {
                auto codec = m.make();
                codec->outputOptions.appendCheckCharacters = static_cast<uint8_t>(append);
                for (const std::string& scan : {widths, eantest::Reversed(widths)}) {
                    Reading r = DecodeEitherWay(*codec, scan);
                    // Without a requested check digit about one random IATA number in ten still
                    // ends in a fitting one, so the digits decide which outcome is expected, not
                    // the option.
                    if (m.symbology == BARCODE_C25IATA && !LastChecks(zintText)) {
                        // IATA's check digit is mandatory: a symbol without a valid one is no read.
                        EXPECT_EQ(r.result, 0) << m.name << " " << data;
                        EXPECT_EQ(r.confidence, 0);
                        continue;
                    }
                    ASSERT_GT(r.result, 0) << m.name << " " << data;
                    EXPECT_EQ(r.text, ExpectedText(m, zintText, append == 1)) << m.name << " " << data;
                    EXPECT_EQ(r.forward, scan == widths) << m.name;
                    if (m.symbology == BARCODE_C25LOGIC) {
                        EXPECT_EQ(r.checkVerified, 0);
                        EXPECT_EQ(r.confidence, 100);
                    } else if (m.symbology == BARCODE_C25IATA) {
                        EXPECT_EQ(r.checkCharacterCount, 1);
                        EXPECT_EQ(r.checkVerified, 1) << m.name << " " << data;
                        EXPECT_EQ(r.confidence, 100);
                    } else {
                        EXPECT_EQ(r.checkVerified, LastChecks(zintText) ? 1 : 0) << m.name << " " << data;
                        // Where the check is optional, the count follows the outcome: 1 when the
                        // last digit fits, 0 when it does not. The confidence stays 100 in both
                        // cases.
                        EXPECT_EQ(r.checkCharacterCount, r.checkVerified);
                        EXPECT_EQ(r.confidence, 100);
                    }
                    if (withCheck && m.symbology != BARCODE_C25LOGIC) {
                        EXPECT_EQ(r.checkVerified, 1) << m.name << " " << data;
                    }
                    // Exact() supplies codes that offer no other width for any element, so the
                    // decode with alternatives must agree with the plain one.
                    Reading alt = DecodeEitherWayWithAlternatives(*codec, scan, eantest::Exact(scan));
                    EXPECT_EQ(alt.text, r.text) << m.name;
                }
            }
        }
    }
}

TEST(TwoOfFiveRoundTrip, PublishedPatternVectorsForInvertedAndBcdMatrix)
{
    // Written out once by hand from the digit table as anchors for the builders below.
    ASSERT_EQ(InvertedWidths("1234"), "12121112111111121112111112121211111111111211121211121");
    ASSERT_EQ(BcdWidths("12342"), "1122112111121122111121121111221");

    std::mt19937 rng(2502);
    for (int n = 0; n < 200; ++n) {
        std::string digits = eantest::RandomDigits(rng, 1 + static_cast<int>(rng() % 20));
        Invertiert2of5Barcode inverted;
        BCDMatrixBarcode bcd;
        // The codec pointers are borrowed from the two locals above, which outlive the loop.
        // fromLeft selects the weighting: BCD Matrix puts weight 3 on the first digit, Inverted on
        // the digit nearest the check.
        struct Member {
            Barcodes* codec;
            std::string widths;
            bool fromLeft;
        };
        for (const Member& m :
             {Member{&inverted, InvertedWidths(digits), false}, Member{&bcd, BcdWidths(digits), true}}) {
            for (const std::string& scan : {m.widths, eantest::Reversed(m.widths)}) {
                Reading r = DecodeEitherWay(*m.codec, scan);
                // The result is 100 for each number, fitting last digit or not. In these two
                // codecs the check affects only the verified flag.
                ASSERT_EQ(r.result, 100) << m.codec->Name() << " " << digits;
                EXPECT_EQ(r.text, digits);
                EXPECT_EQ(r.forward, scan == m.widths);
                EXPECT_EQ(r.checkVerified, LastChecks(digits, m.fromLeft) ? 1 : 0)
                    << m.codec->Name() << " " << digits;
                EXPECT_EQ(DecodeEitherWayWithAlternatives(*m.codec, scan, eantest::Exact(scan)).text, digits);
            }
        }
    }
}

TEST(TwoOfFiveCodec, CheckDigitCases)
{
    // Builds one pair: the first digit sets the widths of the bars, the second those of the
    // spaces, taken in turn. For "90" the patterns 12121 and 11221 merge to 1121122211.
    auto interleaved = [](const char* pair) {
        std::string w = "1111";
        for (int i = 0; i < 5; ++i) {
            w += Width(kNarrowWide[pair[0] - '0'][i]);
            w += Width(kNarrowWide[pair[1] - '0'][i]);
        }
        return w + "211";
    };
    // Puts the whole pattern into the bars, each followed by a narrow space, so a digit takes ten
    // elements: 0, with pattern 11221, becomes 1111212111. IATA and Industrial share this layout
    // and differ in their guards.
    auto bars = [](const std::string& start, const std::string& digits, const std::string& stop) {
        std::string w = start;
        for (char d : digits)
            for (int i = 0; i < 5; ++i) {
                w += Width(kNarrowWide[d - '0'][i]);
                w += '1';
            }
        return w + stop;
    };
    // Bars and spaces both carry the pattern here, and a narrow gap ends each digit, so 0 becomes
    // 112211.
    auto matrix = [](const std::string& digits) {
        std::string w = "211111";
        for (char d : digits) {
            for (int i = 0; i < 5; ++i)
                w += Width(kNarrowWide[d - '0'][i]);
            w += '1';
        }
        return w + "21111";
    };
    // The expected result doubles as the expected confidence, and a failed decode must leave an
    // empty text and no check characters.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Barcodes>()> make;
        std::string widths;
        bool append;
        int result;
        const char* text;
        int checkVerified;
        int checkCount;
    };
    auto I25 = [] { return std::make_unique<Interleaved2of5Barcode>(); };
    auto IATA = [] { return std::make_unique<IATA2of5Barcode>(); };
    auto BCD = [] { return std::make_unique<BCDMatrixBarcode>(); };
    auto M25 = [] { return std::make_unique<Matrix2of5Barcode>(); };
    auto IND = [] { return std::make_unique<Industrie2of5Barcode>(); };
    // The Industrial start takes elements 0 to 5. Element 6 is therefore the first bar of digit 1,
    // which is wide and still counts as wide at 3; element 7 is the space after it, which must
    // stay narrow; element 8 is the next bar, where a 0 matches neither width.
    const Case cases[] = {
        {"interleaved 12: 2 is no check digit of 1", I25, interleaved("12"), false, 100, "12", 0, 0},
        {"interleaved 17: 7 checks 1", I25, interleaved("17"), false, 100, "17", 1, 1},
        {"IATA 123 + check 6", IATA, bars("1111", "1236", "211"), false, 100, "123", 1, 1},
        {"IATA 123 + check 6, appended", IATA, bars("1111", "1236", "211"), true, 100, "1236", 1, 1},
        {"IATA 123 + wrong check 7", IATA, bars("1111", "1237", "211"), false, 0, "", 0, 0},
        {"BCD 1234 + 2 (weights from the left)", BCD, BcdWidths("12342"), false, 100, "12342", 1, 1},
        {"BCD 1234 + 8 (weights from the right)", BCD, BcdWidths("12348"), false, 100, "12348", 0, 0},
        {"Matrix single 0 checks itself", M25, matrix("0"), false, 100, "0", 1, 1},
        {"Matrix single 5", M25, matrix("5"), false, 100, "5", 0, 0},
        {"Industrial 1234 + 8", IND, bars("212111", "12348", "21112"), false, 100, "12348", 1, 1},
        {"Industrial with a wide bar measured 3", IND, bars("212111", "12348", "21112").replace(6, 1, "3"),
         false, 100, "12348", 1, 1},
        {"Industrial with one wide space", IND, bars("212111", "12348", "21112").replace(7, 1, "2"), false, 0,
         "", 0, 0},
        {"Industrial with an unreadable element", IND, bars("212111", "12348", "21112").replace(8, 1, "0"),
         false, 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        auto codec = c.make();
        codec->outputOptions.appendCheckCharacters = c.append ? 1 : 0;
        EXPECT_EQ(codec->Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(codec->Confidence(), c.result) << c.name;
        EXPECT_STREQ(codec->Text(), c.text) << c.name;
        EXPECT_EQ(codec->IsCheckVerified(), c.checkVerified) << c.name;
        // This reads the field as the decode left it, not the CheckCharacterCount() value of a
        // fresh codec that the class value test looks at.
        EXPECT_EQ(codec->checkCharacterCount, c.checkCount) << c.name;
    }
}

// Each damaged symbol differs from a readable one in its guards, its element count or one inner
// bar, so a result of 0 can be put down to that single change.
TEST(TwoOfFiveCodec, GuardAndLengthCases)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Barcodes>()> make;
        std::string widths;
        int result;
    };
    const std::string inverted = InvertedWidths("905");
    const std::string bcd = BcdWidths("905");
    std::string i25(*eantest::ZintWidths(BARCODE_C25INTER, "9051"));
    i25 = eantest::ToNarrowWide(i25);
    auto INV = [] { return std::make_unique<Invertiert2of5Barcode>(); };
    auto BCD = [] { return std::make_unique<BCDMatrixBarcode>(); };
    auto I25 = [] { return std::make_unique<Interleaved2of5Barcode>(); };
    // Interleaved takes 4 start elements, 10 for each pair and 3 for the stop, so "9051" has 27.
    // The cases with one or two elements more have 28 and 29, which fit no number of pairs.
    const Case cases[] = {
        {"inverted", INV, inverted, 100},
        {"inverted, one element more", INV, inverted + "1", 0},
        {"inverted, wide bar inside a character", INV, inverted.substr(0, 8) + "2" + inverted.substr(9), 0},
        {"inverted, wrong stop", INV, inverted.substr(0, inverted.size() - 1) + "2", 0},
        {"BCD", BCD, bcd, 100},
        {"BCD, one element less", BCD, bcd.substr(1), 0},
        {"BCD, wrong stop", BCD, bcd.substr(0, bcd.size() - 2) + "11", 0},
        {"interleaved", I25, i25, 100},
        // The guard comparison reads three digits; the exact decode wants all four.
        {"interleaved, start 1112", I25, "1112" + i25.substr(4), 0},
        {"interleaved, odd element count", I25, i25 + "1", 0},
        // No member has the tolerant guard search.
        {"interleaved, stray bar and space before the start", I25, "11" + i25, 0},
        {"interleaved, junk after the stop", I25, i25 + "12", 0},
        {"BCD, stray bar and space before the start", BCD, "11" + bcd, 0},
        {"empty", INV, "", 0},
    };
    for (const Case& c : cases) {
        auto codec = c.make();
        EXPECT_EQ(codec->Decode(c.widths.c_str()), c.result) << c.name;
    }
    Interleaved2of5Barcode interleaved;
    EXPECT_EQ(interleaved.Decode(nullptr), 0);
    // The decode with alternatives compares only three digits of the start.
    std::string w = "1112" + i25.substr(4), a = eantest::Exact(w);
    // The start 1112 that Decode refuses above is accepted here with a full result. The two entry
    // points do not apply the same guard test, and code that moves from one to the other has to
    // allow for it.
    EXPECT_EQ(interleaved.DecodeWithAlternatives(w.data(), a.data()), 100);
    // The call takes no lengths, so a terminating zero now stands where the last element's code
    // was. A code string shorter than the widths must be refused.
    a.pop_back();
    EXPECT_EQ(interleaved.DecodeWithAlternatives(w.data(), a.data()), 0);
}

// The text holds at most 999 characters and its terminating zero: a longer symbol is not
// decoded rather than cut short.
TEST(TwoOfFiveCodec, TextIsBoundedByItsCapacity)
{
    // Digits run 0 to 9 over and over, so the end of a long text can be predicted from its length.
    auto datalogic = [](int digits) {
        std::string w = "1111";
        for (int i = 0; i < digits; ++i) {
            for (int e = 0; e < 5; ++e)
                w += Width(kNarrowWide[i % 10][e]);
            w += '1';
        }
        return w + "211";
    };
    // Pair i holds the digits 2i and 2i + 1 modulo 10, the first in the bars. Only even digit
    // counts can be built this way.
    auto interleaved = [](int pairs) {
        std::string w = "1111";
        for (int i = 0; i < pairs; ++i)
            for (int e = 0; e < 5; ++e) {
                w += Width(kNarrowWide[(2 * i) % 10][e]);
                w += Width(kNarrowWide[(2 * i + 1) % 10][e]);
            }
        return w + "211";
    };
    DataLogic2of5Barcode datalogic999;
    ASSERT_EQ(datalogic999.Decode(datalogic(999).c_str()), 100);
    // TextLength() counts the terminating zero, so 999 digits give 1000.
    EXPECT_EQ(datalogic999.TextLength(), 1000);
    // Positions 990 to 998 hold the last nine digits, 0 to 8. A text cut short or shifted would
    // end differently.
    EXPECT_EQ(std::string(datalogic999.Text()).substr(990), "012345678");
    // The same codec is used again on purpose: refusing the longer symbol must also clear the text
    // of the previous read.
    EXPECT_EQ(datalogic999.Decode(datalogic(1000).c_str()), 0);
    EXPECT_STREQ(datalogic999.Text(), "");
    Interleaved2of5Barcode interleaved2of5;
    // 499 pairs are 998 digits, or 999 with the terminating zero. One more pair makes 1000 digits,
    // so this codec never reaches the limit of 999 exactly.
    EXPECT_EQ(interleaved2of5.Decode(interleaved(499).c_str()), 100);
    EXPECT_EQ(interleaved2of5.TextLength(), 999);
    EXPECT_EQ(interleaved2of5.Decode(interleaved(500).c_str()), 0);
    EXPECT_EQ(interleaved2of5.Confidence(), 0);
}

// These are the values of a fresh codec, before any decode. A mandatory flag of 1 does not mean
// that a failed check rejects the symbol: Inverted, BCD Matrix and Matrix report 1 and still
// deliver unverified text in the tests above, while IATA refuses it.
TEST(TwoOfFiveCodec, ClassValues)
{
    struct Case {
        std::unique_ptr<Barcodes> codec;
        int type;
        const char* name;
        int checkCount;
        int mandatory;
    };
    Case cases[] = {
        {std::make_unique<Industrie2of5Barcode>(), 0x1, "Code 2/5 Industry", 1, 0},
        {std::make_unique<Interleaved2of5Barcode>(), 0x2, "Code 2/5 Interleaved", 1, 0},
        {std::make_unique<IATA2of5Barcode>(), 0x4, "Code 2/5 IATA", 0, 1},
        {std::make_unique<DataLogic2of5Barcode>(), 0x8, "Code 2/5 Datalogic", 0, 1},
        {std::make_unique<Invertiert2of5Barcode>(), 0x10, "Code 2/5 Inverted", 0, 1},
        {std::make_unique<BCDMatrixBarcode>(), 0x20, "Code BCD Matrix", 0, 1},
        {std::make_unique<Matrix2of5Barcode>(), 0x40, "Code 2/5 Matrix", 0, 1},
    };
    for (Case& c : cases) {
        // Each type code is a single bit of its own, from 0x1 to 0x40.
        EXPECT_EQ(c.codec->TypeCode(), c.type);
        EXPECT_STREQ(c.codec->Name(), c.name);
        EXPECT_EQ(c.codec->WidthClassCount(), 2);
        EXPECT_EQ(c.codec->TableSize(), 10);
        EXPECT_EQ(c.codec->CheckCharacterCount(), c.checkCount) << c.name;
        EXPECT_EQ(c.codec->IsCheckMandatory(), c.mandatory) << c.name;
    }
}

// A one-module change of one element breaks the two-wide rule of its character, so it never
// turns into another digit: either the decode fails or, for a free gap, the text stays.
TEST(TwoOfFiveMutation, OneElementChangedNeverGivesAnotherText)
{
    std::mt19937 rng(2503);
    for (const ZintMember& m : ZintMembers()) {
        for (int n = 0; n < 20; ++n) {
            const std::string data = eantest::RandomDigits(rng, 2 + static_cast<int>(rng() % 10));
            std::string zintText;
            const std::string widths =
                eantest::ToNarrowWide(*eantest::ZintWidths(m.symbology, data, {}, &zintText));
            auto codec = m.make();
            // With the check digit appended, IATA delivers all of zint's text as the others do, so
            // one comparison serves every member.
            codec->outputOptions.appendCheckCharacters = 1;
            for (size_t e = 0; e < widths.size(); ++e) {
                std::string w(widths);
                // Every element is changed in turn, guards and gaps included. A decode that fails
                // is a correct outcome; one that succeeds must give the unchanged text.
                w[e] = w[e] == '1' ? '2' : '1';
                Reading r = DecodeEitherWay(*codec, w);
                if (r.result > 0) {
                    EXPECT_EQ(r.text, zintText) << m.name << " " << data << " element " << e;
                }
            }
        }
    }
}

// A digit replaced by another one is caught by the check digit where there is one: the
// text is still delivered where the check is optional, but not as verified; IATA's check is
// mandatory, so there the symbol is not read at all.
TEST(TwoOfFiveMutation, SwappedDigitFailsTheCheck)
{
    std::mt19937 rng(2504);
    for (const ZintMember& m : ZintMembers()) {
        // Datalogic verifies no check digit, so a swapped digit would simply read as another valid
        // number.
        if (m.symbology == BARCODE_C25LOGIC)
            continue;
        for (int n = 0; n < 40; ++n) {
            const std::string data = eantest::RandomDigits(rng, 2 + static_cast<int>(rng() % 10));
            testsupport::ZintOptions options;
            options.option2 = 1;
            std::string zintText;
            std::string widths =
                eantest::ToNarrowWide(*eantest::ZintWidths(m.symbology, data, options, &zintText));
            // Swap one digit's pattern for another digit's, in the elements that carry it.
            const int digitIndex = static_cast<int>(rng() % zintText.size());
            const int character = digitIndex / m.digitsPerCharacter;
            // The added offset lies between 1 and 9, so the new digit always differs from the old
            // one: 7 with offset 5 becomes 2.
            const int other = (zintText[digitIndex] - '0' + 1 + static_cast<int>(rng() % 9)) % 10;
            const int base = m.startLength + m.characterElements * character;
            for (int i = 0; i < 5; ++i) {
                // For Interleaved, digit 5 belongs to character 2, whose elements start at 4 + 10
                // * 2 = 24. Being the second digit of its pair, it takes offsets 1, 3, 5, 7 and 9.
                const int element = m.digitsPerCharacter == 2 ? 2 * i + digitIndex % 2 : m.patternElements[i];
                widths[base + element] = Width(kNarrowWide[other][i]);
            }
            std::string expected = zintText;
            expected[digitIndex] = static_cast<char>('0' + other);
            auto codec = m.make();
            codec->outputOptions.appendCheckCharacters = 1;
            Reading r = DecodeEitherWay(*codec, widths);
            if (m.symbology == BARCODE_C25IATA) {
                EXPECT_EQ(r.result, 0) << m.name << " " << data;
                EXPECT_EQ(r.text, "");
                continue;
            }
            ASSERT_GT(r.result, 0) << m.name << " " << data;
            EXPECT_EQ(r.text, expected);
            // This cannot pass by luck. A change of 1 to 9 multiplied by weight 1 or 3 is never a
            // multiple of 10, so a single replaced digit always upsets the check sum.
            EXPECT_EQ(r.checkVerified, 0) << m.name << " " << data;
            EXPECT_EQ(r.confidence, 100);
        }
    }
}

// One element of each character is measured wrongly, and its code names the width it may have had.
// The plain decode must fail, and the decode with alternatives must find the drawn text again.
TEST(TwoOfFiveAlternatives, OneElementOffPerCharacterIsCorrected)
{
    std::mt19937 rng(2505);
    for (const ZintMember& m : ZintMembers()) {
        for (int n = 0; n < 40; ++n) {
            const std::string data = eantest::RandomDigits(rng, 2 + static_cast<int>(rng() % 12));
            std::string zintText;
            testsupport::ZintOptions options;
            options.option2 = m.symbology == BARCODE_C25IATA ? 1 : 0;  // IATA needs its check digit
            std::string widths =
                eantest::ToNarrowWide(*eantest::ZintWidths(m.symbology, data, options, &zintText));
            // The codes are taken before the damage, so the elements left alone offer no
            // alternative and only the altered ones can be corrected.
            std::string codes = eantest::Exact(widths);
            // Counted in characters, not digits: an Interleaved pair gets one wrong element
            // between its two digits.
            const int characters = static_cast<int>(zintText.size()) / m.digitsPerCharacter;
            for (int k = 0; k < characters; ++k) {
                const int e = m.startLength + m.characterElements * k +
                              m.patternElements[rng() % m.patternElements.size()];
                // Drawn narrow but measured wide: may be one module narrower (1), and the reverse (3).
                codes[e] = widths[e] == '1' ? 1 : 3;
                // The flip has to come after the code is set, because the code is chosen from the
                // width as drawn.
                widths[e] = widths[e] == '1' ? '2' : '1';
            }
            auto codec = m.make();
            codec->outputOptions.appendCheckCharacters = 1;
            // A flipped pattern element leaves one or three wide elements where two are required,
            // so without the codes the character matches no digit.
            EXPECT_EQ(codec->Decode(widths.c_str()), 0) << m.name << " " << data;
            Reading r = DecodeEitherWayWithAlternatives(*codec, widths, codes);
            EXPECT_GT(r.result, 0) << m.name << " " << data;
            EXPECT_EQ(r.text, zintText) << m.name;
        }
    }
}

TEST(TwoOfFiveEncoderSide, PatternsValidationAndCheckSums)
{
    Industrie2of5Barcode industrial;
    Interleaved2of5Barcode interleaved;
    EXPECT_STREQ(industrial.CharacterPattern('0').CStr(), "1111212111");
    // The encoder side gives Interleaved digits one at a time, in the bars with narrow spaces
    // between them. The merging into pairs is not part of this pattern.
    EXPECT_STREQ(interleaved.CharacterPattern('9').CStr(), "1121112111");
    // A character outside the digits gives an empty pattern here, index -1 from CharacterIndex and
    // status 9007 from ValidateText.
    EXPECT_STREQ(industrial.CharacterPattern('A').CStr(), "");
    EXPECT_EQ(industrial.CharacterIndex('7'), 7);
    EXPECT_EQ(interleaved.CharacterIndex('x'), -1);
    int count = 0;
    EXPECT_EQ(industrial.ValidateText(TextString("0123"), &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(industrial.ValidateText(TextString("01A3"), &count), 9007);
    TextString odd("123");
    // Interleaved needs an even number of digits. With 0 as the last argument, "123" is changed in
    // place to "0123"; with 1, the check digit to come makes the count even, so the text is left
    // as it is.
    EXPECT_EQ(interleaved.ValidateText(odd, &count, 0), 0);
    EXPECT_STREQ(odd.CStr(), "0123");
    TextString oddWithCheck("123");
    EXPECT_EQ(interleaved.ValidateText(oddWithCheck, &count, 1), 0);
    EXPECT_STREQ(oddWithCheck.CStr(), "123");
    // 1 2 3 at positions 1 2 3: 1 + 6 + 3 = 10 -> check 0.
    int sum = 0;
    // Positions count from 1. The running sum is passed in and handed back, so each call needs the
    // result of the one before it.
    for (int position = 1; position <= 3; ++position)
        sum = interleaved.AddToCheckSum(sum, '0' + position, position);
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(interleaved.FinishCheckSum(sum), 0);
    // The check digit completes the sum to the next multiple of ten: 14 needs 6, and 10 above
    // needs 0, not 10.
    EXPECT_EQ(industrial.FinishCheckSum(14), 6);
    EXPECT_EQ(industrial.CheckCharacterText(6), '6');
}

}  // namespace
