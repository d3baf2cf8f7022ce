// Expansion of GS1 DataBar Expanded data bits: every encodation method, the three
// general-purpose modes, the length indication, linkage, and encodings outside the
// methods' ranges, which are rejected rather than shifted into other digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "databar/CodeRSSExpanded.h"

using veltro::CodeRSSExpanded;

namespace {

class Bits {
public:
    Bits& Add(int64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            bits.push_back(static_cast<int>((value >> i) & 1));
        return *this;
    }
    // Pads with zero bits to `characters` data characters of 12 bits.
    Bits& PadTo(int characters)
    {
        bits.resize(static_cast<size_t>(characters) * 12, 0);
        return *this;
    }
    int Length() const { return static_cast<int>(bits.size()); }
    std::string GS1() const { return CodeRSSExpanded::DecodeGS1Data(bits.data(), Length()); }
    std::string GeneralPurpose() const { return CodeRSSExpanded::DecodeGeneralPurpose(bits.data(), Length(), 0); }

    std::vector<int> bits;
};

// Twelve digits as four 10-bit groups of three.
Bits& AddTwelve(Bits& b, const char* digits)
{
    for (int i = 0; i < 4; ++i)
        b.Add(std::stoi(std::string(digits + 3 * i, 3)), 10);
    return b;
}

// Bits and the text they must decode to.
struct TextCase {
    const char* name;
    Bits bits;
    std::string expected;
};

// Length indication for `characters` data characters (the check character adds one).
int Indication(int characters)
{
    const int symbol = characters + 1;
    return ((symbol % 2 == 1) ? 2 : 0) | (symbol > 14 ? 1 : 0);
}

}  // namespace

TEST(DataBarExpandedData, CompressedGtinMethods)
{
    {
        // Method 1: first digit 9 and twelve digits; 4 data characters.
        Bits b;
        b.Add(0, 1).Add(1, 1).Add(Indication(4), 2).Add(9, 4);
        AddTwelve(b, "889876543210");
        b.PadTo(4);
        EXPECT_EQ(b.GS1(), "0198898765432106");
    }
    {
        // 0100: weight in kilograms.
        Bits b;
        b.Add(0, 1).Add(0b0100, 4);
        AddTwelve(b, "001234567890");
        b.Add(1750, 15);
        EXPECT_EQ(b.GS1(), "0190012345678908" "3103001750");
    }
    {
        // 0101: up to 9999 as 3202, above as 3203 minus 10000.
        Bits low, high;
        low.Add(0, 1).Add(0b0101, 4);
        AddTwelve(low, "001234567890");
        low.Add(9999, 15);
        EXPECT_EQ(low.GS1(), "0190012345678908" "3202009999");
        high.Add(0, 1).Add(0b0101, 4);
        AddTwelve(high, "001234567890");
        high.Add(10000 + 12345, 15);
        EXPECT_EQ(high.GS1(), "0190012345678908" "3203012345");
    }
    {
        // 0111xyz: 320x with date identifier 17; D = 0 is 00 01 00, 38400 is no date.
        Bits dated, undated;
        dated.Add(0, 1).Add(0b0111, 4).Add(1, 1).Add(1, 1).Add(1, 1);
        AddTwelve(dated, "001234567890");
        dated.Add(212345, 20).Add(0, 16);
        EXPECT_EQ(dated.GS1(), "0190012345678908" "3202012345" "17" "000100");
        undated.Add(0, 1).Add(0b0111, 4).Add(0, 3);
        AddTwelve(undated, "001234567890");
        undated.Add(212345, 20).Add(38400, 16);
        EXPECT_EQ(undated.GS1(), "0190012345678908" "3102012345");
    }
}

TEST(DataBarExpandedData, GeneralPurposeModes)
{
    std::vector<TextCase> cases;
    // v = 113: FNC1 then 3; v = 0: two zeros.
    cases.push_back({"fnc1 digit", Bits().Add(113 + 8, 7), std::string("\xFD") + "3"});
    cases.push_back({"zeros", Bits().Add(8, 7), "00"});
    // 4 to 6 bits left: a single digit, field 1 is the digit 0.
    cases.push_back({"last digit", Bits().Add(1, 4), "0"});
    cases.push_back({"last digit 9", Bits().Add(10, 4).Add(0, 2), "9"});
    // Latch to alphanumeric (0000), "A", "*", digit 7, 000 back to numeric, then 12.
    cases.push_back({"alphanumeric",
                     Bits().Add(0, 4).Add(32, 6).Add(58, 6).Add(12, 5).Add(0, 3).Add(8 + 13, 7),
                     "A*712"});
    // FNC1 in alphanumeric and 646 mode is written and latches to numeric: "12" follows.
    cases.push_back({"alphanumeric fnc1", Bits().Add(0, 4).Add(32, 6).Add(15, 5).Add(8 + 13, 7),
                     std::string("A\xFD") + "12"});
    cases.push_back({"iso646 fnc1", Bits().Add(0, 4).Add(4, 5).Add(90, 7).Add(15, 5).Add(8 + 13, 7),
                     std::string("a\xFD") + "12"});
    // A redundant latch to numeric (000) written right after such an FNC1 is skipped; read
    // as the rule has it, its zeros would latch to alphanumeric and garble the rest.
    // After such an FNC1 the digits 01 (0001001) begin with 000 too, and stay digits.
    cases.push_back({"identifier 01 after fnc1", Bits().Add(0, 4).Add(32, 6).Add(15, 5).Add(8 + 1, 7).Add(8 + 2 * 11 + 3, 7),
                     std::string("A\xFD") + "0123"});
    cases.push_back({"redundant latch after fnc1",
                     Bits().Add(0, 4).Add(32, 6).Add(15, 5).Add(0, 3).Add(8 + 4 * 11 + 2, 7).Add(8 + 2 * 11 + 1, 7),
                     std::string("A\xFD") + "4221"});
    // Alphanumeric, then 646 (00100), "a", "%", space, back to alphanumeric (00100).
    cases.push_back({"iso646",
                     Bits().Add(0, 4).Add(4, 5).Add(90, 7).Add(234, 8).Add(252, 8).Add(4, 5).Add(33, 6),
                     "a% B"});
    // A 646 character that would end beyond the data stops the decoding.
    cases.push_back({"truncated", Bits().Add(0, 4).Add(4, 5).Add(0b1000, 4), ""});
    for (const TextCase& c : cases)
        EXPECT_EQ(c.bits.GeneralPurpose(), c.expected) << c.name;
}

TEST(DataBarExpandedData, SeparatorsAreGroupSeparatorsAndLinkageMarked)
{
    std::vector<TextCase> cases;
    {
        // Method 00, linked: numeric "10", FNC1 3, "45" in 3 data characters.
        Bits b;
        b.Add(1, 1).Add(0, 2).Add(Indication(3), 2).Add(8 + 1 * 11 + 0, 7).Add(8 + 10 * 11 + 3, 7).Add(8 + 4 * 11 + 5, 7);
        cases.push_back({"numeric fnc1, linked", b.PadTo(3), "\xFE" "10\x1D" "345"});
    }
    {
        // [10]12A[422]123: the alphanumeric FNC1 separates and latches to numeric.
        Bits b;
        b.Add(0, 1).Add(0, 2).Add(Indication(5), 2).Add(8 + 1 * 11 + 0, 7).Add(8 + 1 * 11 + 2, 7).Add(0, 4);
        b.Add(32, 6).Add(15, 5).Add(8 + 4 * 11 + 2, 7).Add(8 + 2 * 11 + 1, 7).Add(8 + 2 * 11 + 3, 7);
        cases.push_back({"alphanumeric fnc1", b.PadTo(5), "1012A\x1D" "422123"});
    }
    {
        // [10]1: the FNC1 that pads an odd last digit ends the data and is no separator.
        Bits b;
        b.Add(0, 1).Add(0, 2).Add(Indication(2), 2).Add(8 + 1 * 11 + 0, 7).Add(8 + 1 * 11 + 10, 7);
        cases.push_back({"final pad", b.PadTo(2), "101"});
    }
    for (const TextCase& c : cases)
        EXPECT_EQ(c.bits.GS1(), c.expected) << c.name;
}

TEST(DataBarExpandedData, RejectedData)
{
    struct Case {
        const char* name;
        Bits bits;
    };
    std::vector<Case> cases;
    {
        // Wrong length indication: 4 data characters make a 5-character symbol (odd).
        Bits b;
        b.Add(0, 1).Add(1, 1).Add(Indication(4) ^ 2, 2).Add(9, 4);
        AddTwelve(b, "889876543210");
        cases.push_back({"indication", b.PadTo(4)});
    }
    {
        // A 10-bit group above 999 would write four digits into a GTIN.
        Bits b;
        b.Add(0, 1).Add(1, 1).Add(Indication(4), 2).Add(9, 4).Add(1000, 10).Add(0, 30);
        cases.push_back({"group 1000", b.PadTo(4)});
    }
    {
        // A first digit above 9.
        Bits b;
        b.Add(0, 1).Add(1, 1).Add(Indication(4), 2).Add(12, 4);
        AddTwelve(b, "889876543210");
        cases.push_back({"first digit", b.PadTo(4)});
    }
    {
        // A date beyond year 99.
        Bits b;
        b.Add(0, 1).Add(0b0111, 4).Add(0, 3);
        AddTwelve(b, "001234567890");
        b.Add(212345, 20).Add(100 * 12 * 32 + 32, 16);
        cases.push_back({"date", b});
    }
    {
        // A weight field above 999999.
        Bits b;
        b.Add(0, 1).Add(0b0111, 4).Add(0, 3);
        AddTwelve(b, "001234567890");
        b.Add(1000000, 20).Add(38400, 16);
        cases.push_back({"weight", b});
    }
    {
        // Fixed-length fields that run past the data: a weight cut after 10 of its 15 bits,
        // a date missing from a 0111 symbol, a GTIN cut inside its last group.
        Bits weight, date, gtin;
        weight.Add(0, 1).Add(0b0100, 4);
        AddTwelve(weight, "001234567890");
        cases.push_back({"weight past the data", weight.Add(0, 10)});
        date.Add(0, 1).Add(0b0111, 4).Add(0, 3);
        AddTwelve(date, "001234567890");
        cases.push_back({"date past the data", date.Add(212345, 20).PadTo(6)});
        gtin.Add(0, 1).Add(1, 1).Add(Indication(3), 2).Add(9, 4);
        AddTwelve(gtin, "889876543210");
        gtin.bits.resize(36);
        cases.push_back({"gtin past the data", gtin});
    }
    // Unassigned general-purpose values after the digits "12": alphanumeric 63, ISO/IEC 646
    // 253 to 255.
    cases.push_back({"alphanumeric 63", Bits().Add(0, 3).Add(2, 2).Add(8 + 13, 7).Add(0, 4).Add(63, 6).PadTo(2)});
    for (int value : {253, 254, 255})
        cases.push_back({"iso646 unassigned",
                         Bits().Add(0, 3).Add(0, 2).Add(8 + 13, 7).Add(0, 4).Add(4, 5).Add(value, 8).PadTo(3)});
    cases.push_back({"too short", Bits().Add(0, 4)});
    for (const Case& c : cases)
        EXPECT_EQ(c.bits.GS1(), "") << c.name;

    Bits tail;
    tail.Add(12, 4);
    EXPECT_EQ(tail.GeneralPurpose(), "") << "4-bit digit 11";
}
