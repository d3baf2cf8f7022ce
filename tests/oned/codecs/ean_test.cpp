// EAN-13, UPC-A and EAN-8 codecs: round trips against zint, the edge cases of the
// layout, the check digit and the restore of one unreadable digit, and mutations.
#include "EanTwoOfFiveHelpers.h"

#include "oned/codecs/EAN13Barcode.h"
#include "oned/codecs/EAN8Barcode.h"
#include "oned/codecs/UPCABarcode.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using eantest::DecodeEitherWay;
using eantest::DecodeEitherWayWithAlternatives;
using eantest::Reading;

namespace {

constexpr const char* kSetA[10] = {"3211", "2221", "2122", "1411", "1132",
                                   "1231", "1114", "1312", "1213", "3112"};

int Ean13Check(const std::string& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (i % 2 == 1 ? 3 : 1) * (twelve[i] - '0');
    return (10 - sum % 10) % 10;
}

std::string Ean13Widths(const std::string& data, std::string* zintText = nullptr)
{
    auto widths = eantest::ZintWidths(BARCODE_EANX, data, {}, zintText);
    EXPECT_TRUE(widths.has_value()) << data;
    return widths.value_or("");
}

// Element offset of digit index i (1..12) of an EAN-13 width string; index 0 is implied.
int Ean13Offset(int i)
{
    return i <= 6 ? 3 + 4 * (i - 1) : 32 + 4 * (i - 7);
}

TEST(Ean13RoundTrip, RandomNumbersDecodeBothWays)
{
    std::mt19937 rng(1301);
    for (int n = 0; n < 300; ++n) {
        const std::string data = eantest::RandomDigits(rng, 12);
        std::string zintText;
        const std::string widths = Ean13Widths(data, &zintText);
        ASSERT_EQ(widths.size(), 59u);
        EAN13Barcode ean13;
        for (const std::string& scan : {widths, eantest::Reversed(widths)}) {
            Reading r = DecodeEitherWay(ean13, scan);
            ASSERT_EQ(r.result, 100) << data;
            EXPECT_EQ(r.text, zintText);
            EXPECT_EQ(r.confidence, 100);
            EXPECT_EQ(r.checkVerified, 1);
            EXPECT_EQ(r.checkCharacterCount, 1);
            EXPECT_EQ(r.forward, scan == widths);
            Reading alt = DecodeEitherWayWithAlternatives(ean13, scan, eantest::Exact(scan));
            EXPECT_EQ(alt.result, 100);
            EXPECT_EQ(alt.text, zintText);
        }
    }
}

TEST(Ean13RoundTrip, UpcANumbersDecodeAsUpcAAndAsEan13)
{
    std::mt19937 rng(1302);
    for (int n = 0; n < 200; ++n) {
        const std::string data = eantest::RandomDigits(rng, 11);
        std::string zintText;
        auto widths = eantest::ZintWidths(BARCODE_UPCA, data, {}, &zintText);
        ASSERT_TRUE(widths) << data;
        UPCABarcode upca;
        EAN13Barcode ean13;
        for (const std::string& scan : {*widths, eantest::Reversed(*widths)}) {
            Reading r = DecodeEitherWay(upca, scan);
            ASSERT_EQ(r.result, 100) << data;
            EXPECT_EQ(r.text, zintText);
            EXPECT_EQ(r.checkVerified, 1);
            EXPECT_EQ(upca.TextLength(), 13);
            EXPECT_EQ(DecodeEitherWay(ean13, scan).text, "0" + zintText);
            Reading alt = DecodeEitherWayWithAlternatives(upca, scan, eantest::Exact(scan));
            EXPECT_EQ(alt.text, zintText);
        }
    }
}

TEST(Ean13RoundTrip, UpcARefusesOtherLeadingDigits)
{
    for (char lead = '1'; lead <= '9'; ++lead) {
        const std::string widths = Ean13Widths(std::string(1, lead) + "12345678901");
        UPCABarcode upca;
        EXPECT_EQ(DecodeEitherWay(upca, widths).result, 0) << lead;
        EXPECT_EQ(upca.Confidence(), 0);
        std::string w(widths), a = eantest::Exact(widths);
        EXPECT_EQ(upca.DecodeWithAlternatives(w.data(), a.data()), 0);
        EAN13Barcode ean13;
        EXPECT_EQ(ean13.Decode(widths.c_str()), 100) << lead;
        EXPECT_EQ(ean13.Text()[0], lead);
    }
}

TEST(Ean13Codec, ClassValues)
{
    EAN13Barcode ean13;
    UPCABarcode upca;
    EXPECT_EQ(ean13.TypeCode(), 0x1000);
    EXPECT_STREQ(ean13.Name(), "EAN 13");
    EXPECT_EQ(upca.TypeCode(), 0x4000);
    EXPECT_STREQ(upca.Name(), "UPC Version A Code");
    for (Barcodes* codec : {static_cast<Barcodes*>(&ean13), static_cast<Barcodes*>(&upca)}) {
        EXPECT_EQ(codec->WidthClassCount(), 4);
        EXPECT_EQ(codec->CheckCharacterCount(), 1);
        EXPECT_EQ(codec->IsCheckMandatory(), 1);
        EXPECT_EQ(codec->MinimumLength(), 59);
    }
    const CharacterRow* table = ean13.CharacterTable();
    for (int d = 0; d < 10; ++d) {
        EXPECT_STREQ(table[d].pattern, kSetA[d]);
        EXPECT_EQ(table[d].value, d);
    }
}

// Hand-made variants of one valid symbol, each named by what was done to it.
TEST(Ean13Codec, LayoutAndCheckCases)
{
    const std::string number = "4006381333931";
    const std::string widths = Ean13Widths(number.substr(0, 12));
    ASSERT_EQ(Ean13Check(number.substr(0, 12)), 1);
    auto unreadable = [&](std::string w, int index) {
        w.replace(Ean13Offset(index), 4, "1111");  // four modules: no digit has that pattern
        return w;
    };
    auto withDigit = [&](std::string w, int index, int digit) {
        w.replace(Ean13Offset(index), 4, kSetA[digit]);
        return w;
    };
    struct Case {
        const char* name;
        std::string widths;
        int result;
        const char* text;
        int checkVerified;
    };
    const Case cases[] = {
        {"valid", widths, 100, "4006381333931", 1},
        {"one element more", widths + "1", 0, "", 0},
        {"one element less", widths.substr(0, 58), 0, "", 0},
        {"wrong start guard", "2" + widths.substr(1), 0, "", 0},
        {"wrong centre guard", widths.substr(0, 29) + "2" + widths.substr(30), 0, "", 0},
        {"wrong stop guard", widths.substr(0, 58) + "2", 0, "", 0},
        // EAN/UPC have no tolerant guard search.
        {"stray bar and space before the start", "11" + widths, 0, "", 0},
        {"junk after the stop", widths + "1111", 0, "", 0},
        {"unreadable right digit restored", unreadable(widths, 9), 50, "4006381333931", 0},
        {"unreadable check digit restored", unreadable(widths, 12), 50, "4006381333931", 0},
        {"unreadable left digit 1 restored", unreadable(widths, 1), 50, "4006381333931", 0},
        {"unreadable left digit 2", unreadable(widths, 2), 0, "", 0},
        {"unreadable left digit 6", unreadable(widths, 6), 0, "", 0},
        {"two unreadable digits", unreadable(unreadable(widths, 8), 10), 0, "", 0},
        {"width digit 5", widths.substr(0, 40) + "5" + widths.substr(41), 50, "4006381333931", 0},
        {"wrong check digit", withDigit(widths, 12, 2), 0, "", 0},
        {"one digit swapped", withDigit(widths, 9, 0), 0, "", 0},
        {"left parity not in the table", withDigit(widths, 2, 0), 0, "", 0},
    };
    for (const Case& c : cases) {
        EAN13Barcode ean13;
        EXPECT_EQ(ean13.Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(ean13.Confidence(), c.result) << c.name;
        EXPECT_STREQ(ean13.Text(), c.text) << c.name;
        EXPECT_EQ(ean13.IsCheckVerified(), c.checkVerified) << c.name;
    }
}

TEST(Ean13Codec, FailedDecodeLeavesNoEarlierResult)
{
    EAN13Barcode ean13;
    const std::string widths = Ean13Widths("400638133393");
    ASSERT_EQ(ean13.Decode(widths.c_str()), 100);
    EXPECT_EQ(ean13.Decode(widths.substr(1).c_str()), 0);
    EXPECT_EQ(ean13.Confidence(), 0);
    EXPECT_EQ(ean13.IsCheckVerified(), 0);
    EXPECT_STREQ(ean13.Text(), "");
    EXPECT_EQ(ean13.Decode(nullptr), 0);
}

TEST(Ean13Alternatives, MismatchedLengthsAreRefused)
{
    EAN13Barcode ean13;
    std::string widths = Ean13Widths("400638133393");
    std::string codes = eantest::Exact(widths) + "\x06";
    EXPECT_EQ(ean13.DecodeWithAlternatives(widths.data(), codes.data()), 0);
    EXPECT_EQ(ean13.DecodeWithAlternatives(widths.data(), nullptr), 0);
}

// An element measured one module off is put back through its alternative code.
TEST(Ean13Alternatives, OneModuleOffPerDigitIsCorrected)
{
    std::mt19937 rng(1303);
    for (int n = 0; n < 200; ++n) {
        const std::string data = eantest::RandomDigits(rng, 12);
        std::string zintText;
        std::string widths = Ean13Widths(data, &zintText);
        std::string codes = eantest::Exact(widths);
        for (int i = 1; i <= 12; ++i) {
            const int e = Ean13Offset(i) + static_cast<int>(rng() % 4);
            if (widths[e] == '4' || (widths[e] != '1' && rng() % 2)) {
                --widths[e];
                codes[e] = 3;  // measured narrow: may be one module wider
            } else {
                ++widths[e];
                codes[e] = 1;  // measured wide: may be one module narrower
            }
        }
        EAN13Barcode ean13;
        EXPECT_EQ(ean13.Decode(widths.c_str()), 0);
        Reading r = DecodeEitherWayWithAlternatives(ean13, widths, codes);
        ASSERT_EQ(r.result, 100) << data;
        EXPECT_EQ(r.text, zintText);
        EXPECT_EQ(r.checkVerified, 1);
    }
}

// "2222" with its first and last element uncertain reads as set A '1' ("2221") and as set B
// '1' ("1222") with one change each. Left digits 3, 5 and 6 made so read first as B B B, the
// parity of leading digit 1; the check fails for that and the search goes on to A A A,
// leading digit 0.
TEST(Ean13Alternatives, ParitySearchTriesTheSetAReadingsOfTiedDigits)
{
    const std::string twelve = "023141100000";
    const std::string number = twelve + std::to_string(Ean13Check(twelve));
    std::string widths = Ean13Widths(twelve);
    std::string codes = eantest::Exact(widths);
    for (int leftDigit : {3, 5, 6}) {
        const int e = Ean13Offset(leftDigit);
        ASSERT_EQ(widths.substr(e, 4), "2221");
        widths.replace(e, 4, "2222");
        codes[e] = 1;
        codes[e + 3] = 1;
    }
    EAN13Barcode ean13;
    Reading r = DecodeEitherWayWithAlternatives(ean13, widths, codes);
    EXPECT_EQ(r.result, 100);
    EXPECT_EQ(r.text, number);
    EXPECT_EQ(r.checkVerified, 1);

    // With a wrong check digit no parity choice passes: nothing is delivered.
    widths.replace(Ean13Offset(12), 4, kSetA[(number[12] - '0' + 1) % 10]);
    r = DecodeEitherWayWithAlternatives(ean13, widths, codes);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.confidence, 0);
    EXPECT_EQ(r.text, "");
}

// A scan whose widths and doubt marks leave four candidate texts, one of which passes the
// check although it is not the printed 3782060544812: the check digit cannot vouch for a
// choice among that many.
TEST(Ean13Alternatives, ManyCandidateReadingsAreNoReading)
{
    const std::string widths = "11112121213221211233111221111111122111311131121222212121111";
    const std::string marks = "61363161111111613116663316316131313166136613316311111613613";
    std::string codes(marks);
    for (char& c : codes)
        c = static_cast<char>(c - '0');
    EAN13Barcode ean13;
    EXPECT_EQ(ean13.Decode(widths.c_str()), 0);
    const Reading r = DecodeEitherWayWithAlternatives(ean13, widths, codes);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.text, "");
}

// Every single-module change of one element either fails or restores the same number with
// lowered confidence; never a different number.
TEST(Ean13Mutation, OneElementOffByOneModule)
{
    std::mt19937 rng(1304);
    for (int n = 0; n < 40; ++n) {
        const std::string data = eantest::RandomDigits(rng, 12);
        std::string zintText;
        const std::string widths = Ean13Widths(data, &zintText);
        for (size_t e = 0; e < widths.size(); ++e) {
            for (int delta : {-1, 1}) {
                std::string w(widths);
                w[e] = static_cast<char>(w[e] + delta);
                if (w[e] < '1' || w[e] > '4')
                    continue;
                EAN13Barcode ean13;
                UPCABarcode upca;
                for (Barcodes* codec : {static_cast<Barcodes*>(&ean13), static_cast<Barcodes*>(&upca)}) {
                    Reading r = DecodeEitherWay(*codec, w);
                    if (r.result > 0) {
                        EXPECT_EQ(r.confidence, 50);
                        EXPECT_EQ(r.checkVerified, 0);
                        const std::string expected = codec == &upca ? zintText.substr(1) : zintText;
                        EXPECT_EQ(r.text, expected) << "element " << e;
                    }
                }
            }
        }
    }
}

TEST(Ean13Mutation, OneDigitReplacedByAnotherIsRejected)
{
    std::mt19937 rng(1305);
    for (int n = 0; n < 100; ++n) {
        const std::string data = eantest::RandomDigits(rng, 12);
        std::string widths = Ean13Widths(data);
        // Right-hand digits (and the check digit) are all set A, so any other digit keeps the
        // layout and breaks only the check.
        const int index = 7 + static_cast<int>(rng() % 6);
        const std::string number = data + std::to_string(Ean13Check(data));
        const int other = (number[index] - '0' + 1 + static_cast<int>(rng() % 9)) % 10;
        widths.replace(Ean13Offset(index), 4, kSetA[other]);
        EAN13Barcode ean13;
        EXPECT_EQ(DecodeEitherWay(ean13, widths).result, 0) << data << " digit " << index;
        EXPECT_EQ(DecodeEitherWayWithAlternatives(ean13, widths, eantest::Exact(widths)).result, 0);
    }
}

// ---------------------------------------------------------------------------------------- EAN-8

int Ean8Offset(int i)  // digit 0..7
{
    return i < 4 ? 3 + 4 * i : 24 + 4 * (i - 4);
}

TEST(Ean8RoundTrip, RandomNumbersDecodeBothWays)
{
    std::mt19937 rng(801);
    for (int n = 0; n < 300; ++n) {
        const std::string data = eantest::RandomDigits(rng, 7);
        std::string zintText;
        auto widths = eantest::ZintWidths(BARCODE_EANX, data, {}, &zintText);
        ASSERT_TRUE(widths);
        ASSERT_EQ(widths->size(), 43u);
        EAN8Barcode ean8;
        for (const std::string& scan : {*widths, eantest::Reversed(*widths)}) {
            Reading r = DecodeEitherWay(ean8, scan);
            ASSERT_EQ(r.result, 100) << data;
            EXPECT_EQ(r.text, zintText);
            EXPECT_EQ(r.checkVerified, 1);
            EXPECT_EQ(r.checkCharacterCount, 1);
            EXPECT_EQ(DecodeEitherWayWithAlternatives(ean8, scan, eantest::Exact(scan)).text, zintText);
        }
        // Neither EAN-13 nor UPC-A takes an EAN-8 symbol.
        EAN13Barcode ean13;
        EXPECT_EQ(DecodeEitherWay(ean13, *widths).result, 0);
    }
}

// Alternatives may put back one or two elements of a digit; a digit that needs three of its
// four elements changed is guessed rather than read (the check digit would catch only one
// wrong guess in ten), so it is no reading.
TEST(Ean8Alternatives, AtMostTwoElementsOfADigitChange)
{
    std::string zintText;
    const auto widths = eantest::ZintWidths(BARCODE_EANX, "7067972", {}, &zintText);
    ASSERT_TRUE(widths);
    struct Case {
        int digit;        // digit index 0..7
        int changed;      // elements of that digit measured one module narrow
        bool read;
    };
    // Digit 1 is '0' (3211), digit 6 is '2' (2122): each narrowed element is marked "may be
    // one module wider", and no other digit fits the narrowed widths.
    const Case cases[] = {
        {1, 1, true}, {1, 2, true}, {6, 1, true}, {6, 2, true}, {6, 3, false},
    };
    for (const Case& c : cases) {
        std::string w = *widths;
        std::string codes = eantest::Exact(w);
        int changed = 0;
        for (int e = Ean8Offset(c.digit); e < Ean8Offset(c.digit) + 4 && changed < c.changed; ++e) {
            if (w[static_cast<size_t>(e)] > '1') {
                --w[static_cast<size_t>(e)];
                codes[static_cast<size_t>(e)] = 3;
                ++changed;
            }
        }
        ASSERT_EQ(changed, c.changed) << c.digit;
        EAN8Barcode ean8;
        const Reading r = DecodeEitherWayWithAlternatives(ean8, w, codes);
        EXPECT_EQ(r.result == 100, c.read) << "digit " << c.digit << ", " << c.changed << " changed";
        if (c.read) {
            EXPECT_EQ(r.text, zintText);
        }
    }
}

// Doubtful digits read several ways; the check digit picks one reading only when exactly one
// passes. 01734560: digit 0 ('0', 3211) measured 3111 reads 0 or 9; digit 2 ('7', 1312)
// measured 1212 reads 7 or 8. The first fit of each digit is 9 and 8, and 9 with 8 passes the
// check as well as 0 with 7 does.
TEST(Ean8Alternatives, TheCheckPicksOnlyAnUnambiguousReading)
{
    std::string zintText;
    const auto widths = eantest::ZintWidths(BARCODE_EANX, "0173456", {}, &zintText);
    ASSERT_TRUE(widths);
    ASSERT_EQ(zintText, "01734560");
    struct Case {
        const char* name;
        bool secondDoubtful;
        int result;
    };
    const Case cases[] = {{"OneDoubtfulDigit", false, 100}, {"TwoReadingsPass", true, 0}};
    for (const Case& c : cases) {
        std::string w = *widths;
        std::string codes = eantest::Exact(w);
        ASSERT_EQ(w.substr(Ean8Offset(0), 4), "3211");
        w.replace(Ean8Offset(0), 4, "3111");
        codes.replace(Ean8Offset(0), 4, std::string(4, 3));
        if (c.secondDoubtful) {
            ASSERT_EQ(w.substr(Ean8Offset(2), 4), "1312");
            w.replace(Ean8Offset(2), 4, "1212");
            codes.replace(Ean8Offset(2), 4, std::string(4, 3));
        }
        EAN8Barcode ean8;
        const Reading r = DecodeEitherWayWithAlternatives(ean8, w, codes);
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.text, c.result ? zintText : "") << c.name;
    }
}

TEST(Ean8Codec, LayoutAndCheckCases)
{
    std::string zintText;
    const std::string widths = *eantest::ZintWidths(BARCODE_EANX, "9638507", {}, &zintText);
    ASSERT_EQ(zintText, "96385074");
    auto withDigit = [&](int index, const char* pattern) {
        std::string w(widths);
        w.replace(Ean8Offset(index), 4, pattern);
        return w;
    };
    struct Case {
        const char* name;
        std::string widths;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"valid", widths, 100, "96385074"},
        {"44 elements", widths + "1", 0, ""},
        {"wrong centre guard", widths.substr(0, 21) + "2" + widths.substr(22), 0, ""},
        {"unreadable digit", withDigit(2, "1111"), 0, ""},
        {"unreadable check digit", withDigit(7, "1111"), 0, ""},
        {"wrong check digit", withDigit(7, kSetA[5]), 0, ""},
        {"set B digit", withDigit(0, "2113"), 0, ""},
    };
    for (const Case& c : cases) {
        EAN8Barcode ean8;
        EXPECT_EQ(ean8.Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(ean8.Confidence(), c.result) << c.name;
        EXPECT_STREQ(ean8.Text(), c.text) << c.name;
    }
    // The check digit stays in the text whatever the output options say.
    EAN8Barcode ean8;
    ean8.outputOptions.appendCheckCharacters = 1;
    EXPECT_EQ(ean8.Decode(widths.c_str()), 100);
    EXPECT_STREQ(ean8.Text(), "96385074");
    ean8.outputOptions.appendCheckCharacters = 0;
    EXPECT_EQ(ean8.Decode(widths.c_str()), 100);
    EXPECT_STREQ(ean8.Text(), "96385074");
    EXPECT_EQ(ean8.TypeCode(), 0x2000);
    EXPECT_STREQ(ean8.Name(), "EAN 8");
}

TEST(Ean8Mutation, OneElementOffOrOneDigitSwappedIsRejected)
{
    std::mt19937 rng(802);
    for (int n = 0; n < 60; ++n) {
        const std::string data = eantest::RandomDigits(rng, 7);
        std::string zintText;
        const std::string widths = *eantest::ZintWidths(BARCODE_EANX, data, {}, &zintText);
        EAN8Barcode ean8;
        for (size_t e = 0; e < widths.size(); ++e) {
            for (int delta : {-1, 1}) {
                std::string w(widths);
                w[e] = static_cast<char>(w[e] + delta);
                if (w[e] < '1' || w[e] > '4')
                    continue;
                EXPECT_EQ(DecodeEitherWay(ean8, w).result, 0) << data << " element " << e;
            }
        }
        const int index = static_cast<int>(rng() % 8);
        const int other = (zintText[index] - '0' + 1 + static_cast<int>(rng() % 9)) % 10;
        std::string w(widths);
        w.replace(Ean8Offset(index), 4, kSetA[other]);
        EXPECT_EQ(DecodeEitherWay(ean8, w).result, 0) << data << " digit " << index;
    }
}

TEST(EanEncoderSide, ValidationCheckDigitsAndPatterns)
{
    EAN13Barcode ean13;
    UPCABarcode upca;
    EAN8Barcode ean8;
    int count = -1;
    struct Case {
        Barcodes* codec;
        const char* text;
        int status;
    };
    const Case cases[] = {
        {&ean13, "400638133393", 0},    {&ean13, "4006381333931", 0}, {&ean13, "40063813339", 9007},
        {&ean13, "40063813339A", 9007}, {&upca, "01234567890", 0},    {&upca, "012345678905", 0},
        {&upca, "0123456789012", 9007}, {&ean8, "9638507", 0},        {&ean8, "96385074", 0},
        {&ean8, "963850", 9007},        {&ean8, "963850-", 9007},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.codec->ValidateText(TextString(c.text), &count), c.status) << c.text;
    EXPECT_EQ(ean13.ValidateText(TextString("400638133393"), &count), 0);
    EXPECT_EQ(count, 12);
    // Weights 3, 1, 3, ... from the first digit handed over.
    EXPECT_EQ(ean8.EanCheckDigit(TextString("9638507"), 7, 0), '4');
    EXPECT_EQ(ean13.EanCheckDigit(TextString("400638133393"), 12, 0), '7');  // 12 digits, weights 3 first
    EXPECT_EQ(ean13.EanCheckDigit(TextString("00638133393"), 11, 4), '1');   // leading 4 passed as initial
    // Leading digit 1 = AABABB: position 2 is set B (the set A pattern reversed).
    EXPECT_STREQ(ean13.ParityPattern('5', 1, 2).CStr(), "1321");
    EXPECT_STREQ(ean13.ParityPattern('5', 1, 1).CStr(), "1231");
    EXPECT_STREQ(ean13.ParityPattern('5', 1, 7).CStr(), "1231");
    EXPECT_STREQ(ean13.ParityPattern('X', 1, 2).CStr(), "");
    EXPECT_STREQ(upca.CharacterPattern('7').CStr(), "1312");
    EXPECT_STREQ(ean8.CharacterPattern('0').CStr(), "3211");
    EXPECT_STREQ(ean8.CharacterPattern('A').CStr(), "");
}

}  // namespace
