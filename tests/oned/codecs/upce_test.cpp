// UPC-E codec: round trips against zint (delivered as the UPC-A number), the expansion rules,
// the parity-encoded check digit and mutations.
#include "EanTwoOfFiveHelpers.h"

#include "oned/codecs/UPCEBarcode.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using eantest::DecodeEitherWay;
using eantest::DecodeEitherWayWithAlternatives;
using eantest::Reading;

namespace {

// The zero-suppression rule as the UPC-E standard gives it, written out independently of the
// codec: the UPC-A number (system 0) with its check digit.
std::string ExpandToUpcA(const std::string& six)
{
    // The last digit tells where the zeros were dropped. For "123455" it is 5, so the body is
    // 12345, four zeros and 5.
    const char x = six[5];
    std::string body;
    if (x <= '2')
        body = six.substr(0, 2) + x + "0000" + six.substr(2, 3);
    else if (x == '3')
        body = six.substr(0, 3) + "00000" + six.substr(3, 2);
    else if (x == '4')
        body = six.substr(0, 4) + "00000" + six.substr(4, 1);
    else
        body = six.substr(0, 5) + "0000" + x;
    std::string upcA = "0" + body;
    int sum = 0;
    // Even indexes, starting with the number system at 0, have weight 3. For 01234500005 the sum
    // is 3 * 11 + 9 = 42, so the check digit is 8.
    for (int i = 0; i < 11; ++i)
        sum += (i % 2 == 0 ? 3 : 1) * (upcA[i] - '0');
    return upcA + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// A set B pattern is the set A pattern read backwards: digit 1 is 2221 in set A and 1222 in set B.
std::string Reverse4(const std::string& pattern)
{
    return eantest::Reversed(pattern);
}

TEST(UpcERoundTrip, RandomNumbersDecodeBothWaysAsUpcA)
{
    std::mt19937 rng(1501);
    int encoded = 0;
    for (int n = 0; n < 400; ++n) {
        const std::string six = eantest::RandomDigits(rng, 6);
        std::string zintText;
        auto widths = eantest::ZintWidths(BARCODE_UPCE, six, {}, &zintText);
        if (!widths)
            continue;  // zint refuses the forms the standard does not allow (e.g. d5 = 0 with x >= 5)
        ++encoded;
        // Three start elements, six digits of four elements and six stop elements make 33. The
        // check digit takes no elements of its own, as it lies in the choice of sets.
        ASSERT_EQ(widths->size(), 33u);
        const std::string upcA = ExpandToUpcA(six);
        // zint's text is the 8-digit UPC-E form; its check digit is the UPC-A one.
        ASSERT_EQ(zintText.back(), upcA.back()) << six;
        UPCEBarcode upce;
        for (const std::string& scan : {*widths, eantest::Reversed(*widths)}) {
            Reading r = DecodeEitherWay(upce, scan);
            ASSERT_EQ(r.result, 100) << six;
            EXPECT_EQ(r.text, upcA);
            EXPECT_EQ(r.checkVerified, 1);
            EXPECT_EQ(r.checkCharacterCount, 1);
            EXPECT_EQ(r.forward, scan == *widths);
            EXPECT_EQ(DecodeEitherWayWithAlternatives(upce, scan, eantest::Exact(scan)).text, upcA);
        }
    }
    // Numbers that zint refuses are skipped, so this makes sure that more than half of the 400
    // were really tested.
    EXPECT_GT(encoded, 200);
}

TEST(UpcECodec, CasesFromTheStandard)
{
    // Digits 1 2 3 4 5 5, parity of check digit 8 (BABAAB).
    auto build = [](const char* parity) {
        // The four widths of each digit add up to seven modules. The digits are fixed and only the
        // parity varies, so the parity alone decides whether the check holds.
        constexpr const char* setA[10] = {"3211", "2221", "2122", "1411", "1132",
                                          "1231", "1114", "1312", "1213", "3112"};
        const std::string digits = "123455";
        std::string w = "111";
        for (int i = 0; i < 6; ++i) {
            std::string p = setA[digits[i] - '0'];
            w += parity[i] == 'B' ? Reverse4(p) : p;
        }
        return w + "111111";
    };
    const std::string valid = build("BABAAB");
    struct Case {
        const char* name;
        std::string widths;
        int result;
        const char* text;
    };
    // Digits start at element 3, so replacing elements 7 to 10 hits the second one; 1111 is only
    // four modules wide and fits no digit. BBAAAB is a real parity pattern, but it stands for 3
    // while the number needs 8.
    const Case cases[] = {
        {"check digit 8", valid, 100, "012345000058"},
        {"parity of check digit 3", build("BBAAAB"), 0, ""},
        {"parity not in the table", build("AAAAAA"), 0, ""},
        {"34 elements", valid + "1", 0, ""},
        {"stop guard 111112", valid.substr(0, 32) + "2", 0, ""},
        {"unreadable digit", valid.substr(0, 7) + "1111" + valid.substr(11), 0, ""},
    };
    for (const Case& c : cases) {
        UPCEBarcode upce;
        EXPECT_EQ(upce.Decode(c.widths.c_str()), c.result) << c.name;
        EXPECT_EQ(upce.Confidence(), c.result) << c.name;
        EXPECT_STREQ(upce.Text(), c.text) << c.name;
        EXPECT_EQ(upce.IsCheckVerified(), c.result > 0 ? 1 : 0) << c.name;
    }
    UPCEBarcode upce;
    EXPECT_EQ(upce.TypeCode(), 0x8000);
    EXPECT_STREQ(upce.Name(), "UPC Version E Code");
}

// The parity is the check: reading one digit in the other number set (its pattern reversed)
// changes the parity pattern, which must then fail.
TEST(UpcEMutation, FlippedParityOrSwappedDigitIsRejected)
{
    std::mt19937 rng(1502);
    for (int n = 0; n < 150; ++n) {
        const std::string six = eantest::RandomDigits(rng, 6);
        auto widths = eantest::ZintWidths(BARCODE_UPCE, six);
        if (!widths)
            continue;
        UPCEBarcode upce;
        for (int i = 0; i < 6; ++i) {
            std::string w(*widths);
            const int e = 3 + 4 * i;
            w.replace(e, 4, Reverse4(w.substr(e, 4)));
            if (w == *widths)
                continue;
            // Each UPC-E parity pattern has three digits from set B. One flipped digit leaves two
            // or four, which is no pattern at all, so the symbol fails whatever its number is.
            EXPECT_EQ(DecodeEitherWay(upce, w).result, 0) << six << " digit " << i;
        }
        for (size_t e = 0; e < widths->size(); ++e) {
            for (int delta : {-1, 1}) {
                std::string w(*widths);
                // One module more or less makes a digit six or eight modules wide instead of
                // seven. The guards are altered in the same way and must be refused as well.
                w[e] = static_cast<char>(w[e] + delta);
                // Only widths of 1 to 4 modules occur in a symbol, so changes that leave this
                // range are skipped.
                if (w[e] < '1' || w[e] > '4')
                    continue;
                EXPECT_EQ(DecodeEitherWay(upce, w).result, 0) << six << " element " << e;
            }
        }
    }
}

TEST(UpcEAlternatives, OneModuleOffPerDigitIsCorrected)
{
    std::mt19937 rng(1503);
    for (int n = 0; n < 150; ++n) {
        const std::string six = eantest::RandomDigits(rng, 6);
        auto zint = eantest::ZintWidths(BARCODE_UPCE, six);
        if (!zint)
            continue;
        std::string widths = *zint;
        std::string codes = eantest::Exact(widths);
        for (int i = 0; i < 6; ++i) {
            const int e = 3 + 4 * i + static_cast<int>(rng() % 4);
            // A width of 4 can only shrink and a width of 1 can only grow; 2 and 3 go either way
            // at random. This keeps each measured width between 1 and 4.
            if (widths[e] == '4' || (widths[e] != '1' && rng() % 2)) {
                --widths[e];
                // Code 3 says the element may really be one module wider, code 1 one module
                // narrower. A 4 measured as 3 gets code 3, which leads back to the drawn width.
                codes[e] = 3;
            } else {
                ++widths[e];
                codes[e] = 1;
            }
        }
        UPCEBarcode upce;
        // Each digit is now six or eight modules wide, so without the codes not one of them can be
        // read.
        EXPECT_EQ(upce.Decode(widths.c_str()), 0);
        Reading r = DecodeEitherWayWithAlternatives(upce, widths, codes);
        EXPECT_EQ(r.result, 100) << six;
        EXPECT_EQ(r.text, ExpandToUpcA(six));
    }
}

TEST(UpcEEncoderSide, ValidationAndPatterns)
{
    UPCEBarcode upce;
    struct Case {
        const char* text;
        int status;
    };
    // Six digits are the short form; ten, eleven and twelve are the full number without system and
    // check digit, with the system digit, and with both. Status 9010 marks full numbers that
    // cannot be shortened: 12345 allows only the items 5 to 9, so 00004 and 00105 fail, and system
    // 1 fails as well. A wrong length gives 9007, just as a letter does.
    const Case cases[] = {
        {"123455", 0},        {"1200000345", 0},     {"01200000345", 0}, {"012000003455", 0},
        {"1230000045", 0},    {"1234000005", 0},     {"1234500005", 0},  {"1234500004", 9010},
        {"1234500105", 9010}, {"11200000345", 9010}, {"12345", 9007},    {"12345X", 9007},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(upce.ValidateText(TextString(c.text), &count), c.status) << c.text;
    }
    // Check digit 8 = BABAAB: position 0 set B, position 1 set A.
    EXPECT_STREQ(upce.ParityPattern('1', 8, 0).CStr(), "1222");
    EXPECT_STREQ(upce.ParityPattern('1', 8, 1).CStr(), "2221");
    EXPECT_EQ(upce.EanCheckDigit(TextString("01234500005"), 11, 0), '8');
}

}  // namespace
