// 2- and 5-digit add-on codecs: round trips against zint (alone and split off a main symbol),
// the parity checks, which are the symbols' only checks, and mutations.
#include "EanTwoOfFiveHelpers.h"

#include "oned/codecs/Add2Barcode.h"
#include "oned/codecs/Add5Barcode.h"
#include "oned/codecs/EAN13Barcode.h"
#include "oned/codecs/UPCEBarcode.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

using eantest::DecodeEitherWay;
using eantest::DecodeEitherWayWithAlternatives;
using eantest::Reading;

namespace {

// Checks the 2- and 5-digit add-on codecs against symbols drawn by zint and against strings
// assembled here from this table of set A digit widths. Each entry is four elements adding up to
// seven modules, and set B is the same entry read backwards. A symbol is the start 112, then the
// digits with 11 between them, so n digits take 3 + 4n + 2(n - 1) elements: 13 for two, 31 for
// five. The value of the digits dictates which of them use set B, and the tests rely on a codec
// refusing any symbol whose parities disagree.
constexpr const char* kSetA[10] = {"3211", "2221", "2122", "1411", "1132",
                                   "1231", "1114", "1312", "1213", "3112"};

// Add-on width string built from digits and a parity string of 'A' / 'B'.
std::string BuildAddOn(const std::string& digits, const std::string& parity)
{
    // Expects characters '0' to '9' and at least one parity letter per digit. BuildAddOn("10",
    // "BA") gives 112, 1222, 11, 3211.
    std::string w = "112";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0)
            w += "11";
        const std::string a = kSetA[digits[i] - '0'];
        w += parity[i] == 'B' ? eantest::Reversed(a) : a;
    }
    return w;
}

std::string AddOnWidths(const std::string& digits)
{
    // If zint refuses the digits, this records a failure and returns an empty string, which the
    // round-trip tests then stop on through their size check.
    auto widths = eantest::ZintWidths(BARCODE_EANX, digits);
    EXPECT_TRUE(widths) << digits;
    return widths.value_or("");
}

TEST(AddOnRoundTrip, EveryTwoDigitValueDecodesBothWays)
{
    Add2Barcode add2;
    Add5Barcode add5;
    for (int v = 0; v < 100; ++v) {
        char digits[3];
        // The leading zero has to stay: 7 becomes "07", since the symbol always carries two
        // digits.
        std::snprintf(digits, sizeof(digits), "%02d", v);
        const std::string widths = AddOnWidths(digits);
        ASSERT_EQ(widths.size(), 13u);
        for (const std::string& scan : {widths, eantest::Reversed(widths)}) {
            Reading r = DecodeEitherWay(add2, scan);
            ASSERT_EQ(r.result, 100) << digits;
            EXPECT_EQ(r.text, digits);
            // The reversed scan must fail as given and decode on the second attempt, so this also
            // proves that a backwards symbol is not misread forwards.
            EXPECT_EQ(r.forward, scan == widths) << digits;
            EXPECT_EQ(r.checkCharacterCount, 0);
            EXPECT_EQ(DecodeEitherWayWithAlternatives(add2, scan, eantest::Exact(scan)).text, digits);
            // The symbol has 13 elements where a 5-digit one has 31, so the other codec must
            // refuse it in both directions.
            EXPECT_EQ(DecodeEitherWay(add5, scan).result, 0);
        }
    }
}

TEST(AddOnRoundTrip, RandomFiveDigitValuesDecodeBothWays)
{
    std::mt19937 rng(1601);
    Add5Barcode add5;
    Add2Barcode add2;
    for (int n = 0; n < 400; ++n) {
        const std::string digits = eantest::RandomDigits(rng, 5);
        const std::string widths = AddOnWidths(digits);
        ASSERT_EQ(widths.size(), 31u);
        for (const std::string& scan : {widths, eantest::Reversed(widths)}) {
            Reading r = DecodeEitherWay(add5, scan);
            ASSERT_EQ(r.result, 100) << digits;
            EXPECT_EQ(r.text, digits);
            EXPECT_EQ(r.forward, scan == widths) << digits;
            EXPECT_EQ(r.checkVerified, 1);
            // The 5-digit codec reports its parity check as one check character after a decode,
            // while the 2-digit codec reports none.
            EXPECT_EQ(r.checkCharacterCount, 1);
            EXPECT_EQ(DecodeEitherWayWithAlternatives(add5, scan, eantest::Exact(scan)).text, digits);
            EXPECT_EQ(DecodeEitherWay(add2, scan).result, 0);
        }
    }
}

// zint draws the add-on beside the main symbol; the reader hands each part over on its own.
TEST(AddOnRoundTrip, AddOnSplitOffTheMainSymbol)
{
    struct Case {
        int symbology;
        const char* data;
        int mainElements;
        const char* mainText;
        const char* addOnText;
    };
    // An EAN-13 symbol has 3 + 24 + 5 + 24 + 3 = 59 elements and a UPC-E symbol 3 + 24 + 6 = 33.
    // The UPC-E text is expected in expanded form: 123455 ends in 5, so it stands for 0 12345
    // 00005 with check digit 8.
    const Case cases[] = {
        {BARCODE_EANX, "590123412345+12", 59, "5901234123457", "12"},
        {BARCODE_EANX, "590123412345+86104", 59, "5901234123457", "86104"},
        {BARCODE_UPCE, "123455+07", 33, "012345000058", "07"},
        {BARCODE_UPCE, "123455+24595", 33, "012345000058", "24595"},
    };
    for (const Case& c : cases) {
        auto symbol = testsupport::ZintSymbol::Encode(c.symbology, c.data);
        ASSERT_TRUE(symbol) << c.data;
        const std::vector<int> runs = symbol->RowRuns(0);
        std::string mainWidths, addOnWidths;
        // The run at index mainElements matches neither branch and is dropped. It is the gap
        // between the two symbols and belongs to neither width string.
        for (size_t i = 0; i < runs.size(); ++i) {
            if (static_cast<int>(i) < c.mainElements)
                mainWidths += static_cast<char>('0' + runs[i]);
            else if (static_cast<int>(i) > c.mainElements)  // runs[mainElements] is the gap
                addOnWidths += static_cast<char>('0' + runs[i]);
        }
        // Both arms are cast to the base class so that the conditional has a single pointer type.
        std::unique_ptr<Barcodes> main(c.symbology == BARCODE_EANX ? static_cast<Barcodes*>(new EAN13Barcode)
                                                                   : static_cast<Barcodes*>(new UPCEBarcode));
        EXPECT_EQ(DecodeEitherWay(*main, mainWidths).text, c.mainText) << c.data;
        Add2Barcode add2;
        Add5Barcode add5;
        Barcodes& addOn = std::string(c.addOnText).size() == 2 ? static_cast<Barcodes&>(add2) : add5;
        Reading r = DecodeEitherWay(addOn, addOnWidths);
        EXPECT_EQ(r.result, 100) << c.data;
        EXPECT_EQ(r.text, c.addOnText);
    }
}

TEST(AddOnCodec, ParityCases)
{
    struct Case {
        const char* name;
        std::string widths;
        bool fiveDigits;
        int result;
        const char* text;
    };
    // For 24595 the check value is 3 * (2 + 5 + 5) + 9 * (4 + 9) = 153, whose last digit is 3. In
    // the 5-digit strings the second digit occupies indexes 9 to 12 and the separator after it 13
    // and 14, which is where the last two cases cut.
    const Case cases[] = {
        // 34 mod 4 = 2: parities B A.
        {"2 digits, parity met", BuildAddOn("34", "BA"), false, 100, "34"},
        {"2 digits, parity failed", BuildAddOn("34", "AA"), false, 0, ""},
        {"2 digits, 14 elements", BuildAddOn("34", "BA") + "1", false, 0, ""},
        {"2 digits, wrong separator",
         "1122" + BuildAddOn("34", "BA").substr(4, 3) + "2" + BuildAddOn("34", "BA").substr(8), false, 0, ""},
        // 2 4 5 9 5: K = 3; BAAAB carries 3, ABBAA carries 4.
        {"5 digits, parity met", BuildAddOn("24595", "BAAAB"), true, 100, "24595"},
        {"5 digits, parity of another value", BuildAddOn("24595", "ABBAA"), true, 0, ""},
        // AABBB carries no check value at all.
        {"5 digits, parity without value", BuildAddOn("24595", "AABBB"), true, 0, ""},
        {"5 digits, 32 elements", BuildAddOn("24595", "BAAAB") + "1", true, 0, ""},
        {"5 digits, wrong start", "2" + BuildAddOn("24595", "BAAAB").substr(1), true, 0, ""},
        {"5 digits, wrong separator",
         BuildAddOn("24595", "BAAAB").substr(0, 13) + "12" + BuildAddOn("24595", "BAAAB").substr(15), true, 0,
         ""},
        {"5 digits, unreadable digit",
         BuildAddOn("24595", "BAAAB").substr(0, 9) + "1111" + BuildAddOn("24595", "BAAAB").substr(13), true,
         0, ""},
    };
    for (const Case& c : cases) {
        // New codecs for each case, so the confidence and empty text expected of a refusal cannot
        // be left over from an earlier decode.
        Add2Barcode add2;
        Add5Barcode add5;
        Barcodes& codec = c.fiveDigits ? static_cast<Barcodes&>(add5) : add2;
        EXPECT_EQ(codec.Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(codec.Confidence(), c.result) << c.name;
        EXPECT_STREQ(codec.Text(), c.text) << c.name;
        // With every element marked certain, the alternatives path has nothing to vary and must
        // give the same result as Decode.
        std::string w(c.widths), a = eantest::Exact(c.widths);
        EXPECT_EQ(codec.DecodeWithAlternatives(w.data(), a.data()), c.result) << c.name;
    }
    Add2Barcode add2;
    Add5Barcode add5;
    EXPECT_EQ(add2.TypeCode(), 0x20000);
    EXPECT_STREQ(add2.Name(), "Additional 2 Digit Code");
    EXPECT_EQ(add5.TypeCode(), 0x10000);
    EXPECT_STREQ(add5.Name(), "Additional 5 Digit Code");
    // These codecs have decoded nothing yet; the count of 1 seen in the 5-digit round trip appears
    // after a successful decode.
    EXPECT_EQ(add2.CheckCharacterCount(), 0);
    EXPECT_EQ(add5.CheckCharacterCount(), 0);
}

// "2222" with its first and last element uncertain reads as set A '1' and as set B '1' with
// one change each; a tie goes to set B. 10 mod 4 = 2 needs the parities B A, so only the set B
// reading passes the check.
TEST(AddOnAlternatives, TiedDigitTakesSetB)
{
    std::string widths = BuildAddOn("10", "BA");
    ASSERT_EQ(widths.substr(3, 4), "1222");
    // Widening the first element makes the digit eight modules wide, so it matches no table entry
    // and plain Decode must fail. Code 1 marks an element that may really be one module narrower:
    // narrowing the first gives 1222, set B, and narrowing the last gives 2221, set A.
    widths.replace(3, 4, "2222");
    std::string codes = eantest::Exact(widths);
    codes[3] = 1;
    codes[6] = 1;
    Add2Barcode add2;
    EXPECT_EQ(add2.Decode(widths.c_str()), 0);
    std::string w(widths), a(codes);
    EXPECT_EQ(add2.DecodeWithAlternatives(w.data(), a.data()), 100);
    EXPECT_STREQ(add2.Text(), "10");
}

// Reading one digit in the other number set flips one parity, which both checks catch.
TEST(AddOnMutation, FlippedParityIsRejected)
{
    std::mt19937 rng(1602);
    Add2Barcode add2;
    Add5Barcode add5;
    for (int n = 0; n < 200; ++n) {
        const int count = n % 2 == 0 ? 2 : 5;
        const std::string digits = eantest::RandomDigits(rng, count);
        const std::string widths = AddOnWidths(digits);
        Barcodes& codec = count == 2 ? static_cast<Barcodes&>(add2) : add5;
        for (int i = 0; i < count; ++i) {
            std::string w(widths);
            // Digits start every six elements, four for the digit and two for the separator, so
            // digit 1 starts at index 9.
            const int e = 3 + 6 * i;
            w.replace(e, 4, eantest::Reversed(w.substr(e, 4)));
            // The digits keep their values while one parity changes. With two digits the new pair
            // belongs to another remainder modulo 4; with five, valid patterns have exactly two B
            // digits, and a flip leaves one or three.
            EXPECT_EQ(DecodeEitherWay(codec, w).result, 0) << digits << " digit " << i;
            std::string a = eantest::Exact(w);
            EXPECT_EQ(codec.DecodeWithAlternatives(w.data(), a.data()), 0);
        }
        for (size_t e = 0; e < widths.size(); ++e) {
            // One module more or less leaves a digit with six or eight modules instead of seven,
            // or breaks the start or a separator, so no single change may decode.
            for (int delta : {-1, 1}) {
                std::string w(widths);
                w[e] = static_cast<char>(w[e] + delta);
                // Element widths run from 1 to 4; changes that leave this range are skipped.
                if (w[e] < '1' || w[e] > '4')
                    continue;
                EXPECT_EQ(DecodeEitherWay(codec, w).result, 0) << digits << " element " << e;
            }
        }
    }
}

TEST(AddOnAlternatives, OneModuleOffPerDigitIsCorrected)
{
    std::mt19937 rng(1603);
    for (int n = 0; n < 200; ++n) {
        const int count = n % 2 == 0 ? 2 : 5;
        const std::string digits = eantest::RandomDigits(rng, count);
        std::string widths = AddOnWidths(digits);
        std::string codes = eantest::Exact(widths);
        for (int i = 0; i < count; ++i) {
            const int e = 3 + 6 * i + static_cast<int>(rng() % 4);
            // Keeps the damaged width between 1 and 4: a 4 is always narrowed, a 1 always widened,
            // and the others go either way at random. The code points back to the true width, 3
            // for an element that may be one wider and 1 for one that may be one narrower. For
            // example, 2221 damaged in its last element becomes 2222 with code 1 there.
            if (widths[e] == '4' || (widths[e] != '1' && rng() % 2)) {
                --widths[e];
                codes[e] = 3;
            } else {
                ++widths[e];
                codes[e] = 1;
            }
        }
        Add2Barcode add2;
        Add5Barcode add5;
        Barcodes& codec = count == 2 ? static_cast<Barcodes&>(add2) : add5;
        // Every digit is now one module off, so the plain decode must fail. With a single
        // uncertain element per digit, just one correction restores seven modules, which is why
        // the original digits are expected back.
        EXPECT_EQ(codec.Decode(widths.c_str()), 0);
        Reading r = DecodeEitherWayWithAlternatives(codec, widths, codes);
        EXPECT_EQ(r.result, 100) << digits;
        EXPECT_EQ(r.text, digits);
    }
}

}  // namespace
