// Base codec: pattern-tree lookups (exact and with alternatives), the guard check and the
// full-ASCII / UPC-E expansions, exercised through a small codec with a made-up table.
#include "oned/codecs/Barcodes.h"
#include "oned/codecs/PatternTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each row is a pattern of four element widths, its text and its value, which equals the row
// index. The total width differs between rows (4 for "1111", 8 for "1313"), so a lookup has to go
// by the individual digits.
constexpr CharacterRow kToyTable[] = {
    {"1111", " ", 0}, {"1122", "A", 1}, {"2211", "B", 2}, {"1313", "C", 3},
    {"3131", "D", 4}, {"2222", "E", 5}, {"4111", "F", 6}, {"1141", "G", 7},
};
// Built at compile time from the eight rows above. The lookup tests pass its data() together with
// the number of elements to follow.
constexpr auto kToyTree =
    patterntree::Build<patterntree::Capacity(8, 4, 4)>(kToyTable, 4, 4);

// A multi-width codec with a 3-element start, a 2-element centre, a 3-element stop and
// 4 elements per character; its space character is "1111".
class ToyCodec : public Barcodes {
public:
    // This and the next two fields are settings that the tests change before a call; the overrides
    // below hand them to the base class.
    int widthClasses = 4;
    int guardSearch = 1;
    // Empty means that the symbol has no centre guard.
    std::string centre;
    int WidthClassCount() override { return widthClasses; }
    TextString StartPattern() override { return TextString("121"); }
    TextString CentrePattern() override { return TextString(centre.c_str()); }
    TextString StopPattern() override { return TextString("212"); }
    int AllowsGuardSearch() override { return guardSearch; }
    // Ten elements are start, one character and stop: 3 + 4 + 3.
    int MinimumLength() override { return 10; }
    int ElementsPerCharacter() override { return 4; }
    int CharacterCompareLength() override { return 4; }
    TextString CharacterPattern(int character) override
    {
        int row = FindText(kToyTable, 8, static_cast<char>(character));
        // A character without a row gives an empty pattern; the check also keeps a negative index
        // away from the table.
        return row < 0 ? TextString() : RowPattern(kToyTable[row]);
    }
};

TEST(PatternLookup, EveryRowFindsItsValue)
{
    ToyCodec codec;
    for (const auto& row : kToyTable) {
        // No row has the value -5, so a lookup that succeeds without writing the value is noticed.
        int16_t value = -5;
        EXPECT_EQ(codec.LookupPattern(row.pattern, kToyTree.data(), 4, &value), 100) << row.pattern;
        EXPECT_EQ(value, row.value) << row.pattern;
    }
}

TEST(PatternLookup, RejectsUnknownAndInvalidDigits)
{
    // The patterns fail for different reasons. "1112" has valid digits but matches no row, while
    // "1131" has a digit that is refused because the codec has just two width classes. "11" is
    // shorter than the count of 4 passed with it, so the lookup has to notice the NUL.
    struct Case {
        const char* widths;
        int widthClasses;
    } cases[] = {
        {"1112", 4}, // not in the table
        {"0111", 4}, // '0' is no width
        {"5111", 4}, // beyond four modules
        {"1131", 2}, // '3' in a two-width codec
        {"11", 4},   // the NUL ends the digits early
    };
    for (const auto& c : cases) {
        ToyCodec codec;
        codec.widthClasses = c.widthClasses;
        int16_t value = 42;
        EXPECT_EQ(codec.LookupPattern(c.widths, kToyTree.data(), 4, &value), 0) << c.widths;
        EXPECT_EQ(value, 42) << "value must be left alone on failure: " << c.widths;
    }
}

TEST(PatternLookup, ZeroCountGivesNoValue)
{
    ToyCodec codec;
    int16_t value = 3;
    // Zero elements count as success without a character: the result is 100 and the value -1. A
    // failed lookup differs in that it returns 0 and leaves the value alone.
    EXPECT_EQ(codec.LookupPattern("", kToyTree.data(), 0, &value), 100);
    EXPECT_EQ(value, -1);
    char w[] = "";
    char a[] = "";
    value = 3;
    EXPECT_EQ(codec.LookupPatternWithAlternatives(w, kToyTree.data(), 0, a, &value), 100);
    EXPECT_EQ(value, -1);
}

TEST(PatternLookup, AlternativesTable)
{
    // In these rows code 6 leaves an element fixed, 1 lets it become one module narrower and 3 one
    // wider. The exact pattern wins if it exists, and each changed element takes one off 100: 1231
    // becomes 1141 with two changes, hence 98. For "2121" the candidates are 2121, 1121, 2131 and
    // 1131, and none is in the table.
    struct Case {
        const char* widths;
        std::vector<char> codes;
        int result;
        int value;
    } cases[] = {
        {"1122", {6, 6, 6, 6}, 100, 1},   // exact
        {"1122", {1, 3, 1, 3}, 100, 1},   // exact even with alternatives available
        {"1121", {6, 6, 6, 3}, 99, 1},    // last element one module wider
        {"2232", {6, 6, 1, 6}, 99, 5},    // one module narrower
        {"1231", {6, 1, 3, 6}, 98, 7},    // two changes: 1 2 3 1 -> 1 1 4 1
        {"2111", {1, 1, 6, 6}, 99, 0},    // a '1' of code 1 cannot shrink; the search backs up
        {"2121", {1, 6, 3, 6}, 0, 0},     // every combination fails
        {"1112", {6, 6, 6, 6}, 0, 0},     // no alternatives at all
    };
    for (const auto& c : cases) {
        ToyCodec codec;
        // The lookup takes writable buffers. Eight zeroed bytes for four elements let the
        // comparisons below also catch a write just behind the elements.
        char widths[8] = {};
        char codes[8] = {};
        std::strcpy(widths, c.widths);
        std::memcpy(codes, c.codes.data(), c.codes.size());
        char widthsBefore[8], codesBefore[8];
        std::memcpy(widthsBefore, widths, 8);
        std::memcpy(codesBefore, codes, 8);
        int16_t value = -7;
        int result = codec.LookupPatternWithAlternatives(widths, kToyTree.data(), 4, codes, &value);
        EXPECT_EQ(result, c.result) << c.widths;
        // The value column of the failing rows is a filler and is not compared.
        if (c.result > 0) {
            EXPECT_EQ(value, c.value) << c.widths;
        }
        // The search may try other widths in place, but it must put back what it changed, on
        // failure as well as on success.
        EXPECT_EQ(std::memcmp(widths, widthsBefore, 8), 0) << "widths changed: " << c.widths;
        EXPECT_EQ(std::memcmp(codes, codesBefore, 8), 0) << "codes changed: " << c.widths;
    }
}

TEST(PatternLookup, AlternativesRefuseMoreElementsThanTheNodeTable)
{
    ToyCodec codec;
    std::string widths(Barcodes::kMaxLookupElements + 1, '1');
    // Filled with the number 6, not the digit '6': codes are plain numbers, whereas widths are
    // digit characters.
    std::string codes(widths.size(), 6);
    int16_t value = 0;
    EXPECT_EQ(codec.LookupPatternWithAlternatives(&widths[0], kToyTree.data(),
                                                  static_cast<int>(widths.size()), &codes[0], &value),
              0);
}

// One symbol and what MatchGuards should make of it. characters leaves out guards and trailing
// junk, and 0 means refused.
struct GuardCase {
    const char* name;
    std::string widths;
    std::string centre;
    int guardSearch;
    int characters;
    int confidence;
    // Where dataStart should point, counted from the start of the buffer. It marks the start
    // guard, not the first character: 0 for an exact symbol, 2 after a stray bar and space.
    int dataOffset;
};

class MatchGuardsTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(MatchGuardsTest, SplitsGuardsAndCharacters)
{
    const GuardCase& c = GetParam();
    ToyCodec codec;
    codec.centre = c.centre;
    codec.guardSearch = c.guardSearch;
    // Exactly-sized heap copy so a read past the end shows under the sanitizer.
    std::vector<char> buffer(c.widths.begin(), c.widths.end());
    buffer.push_back(0);
    const char* dataStart = nullptr;
    EXPECT_EQ(codec.MatchGuards(buffer.data(), &dataStart), c.characters);
    // Checked for refused symbols too, which must leave 0. A clean match gives 100, one that
    // needed the guard search 70.
    EXPECT_EQ(codec.confidence, c.confidence);
    // For a refused symbol dataStart may still be null, so the offset is computed only after a
    // match.
    if (c.characters > 0) {
        EXPECT_EQ(dataStart - buffer.data(), c.dataOffset);
    }
}

// Adjacent literals join into one symbol, written apart to show start, characters, centre and
// stop. "LengthOffByOne" has 15 elements; less 6 for the guards that leaves 9, no multiple of 4.
// "Centre" has 16; less 6 and the centre's 2 that leaves 8, or two characters with the centre
// between them. Trailing junk is dropped only if it reads "1111", the space character, and guard
// search is on. "OnlyStart" reaches the minimum of ten but ends in 111 instead of 212.
INSTANTIATE_TEST_SUITE_P(
    Guards, MatchGuardsTest,
    ::testing::Values(
        GuardCase{"Exact", "121" "1122" "2211" "212", "", 1, 2, 100, 0},
        GuardCase{"StrayBarBeforeStart", "11" "121" "1122" "2211" "212", "", 1, 2, 70, 2},
        GuardCase{"StrayBarWithoutSearch", "11" "121" "1122" "2211" "212", "", 0, 0, 0, 0},
        GuardCase{"WrongStart", "122" "1122" "2211" "212", "", 1, 0, 0, 0},
        GuardCase{"JunkSpaceAfterStop", "121" "1122" "2211" "212" "1111", "", 1, 2, 70, 0},
        GuardCase{"TwoJunkSpacesAfterStop", "121" "1122" "2211" "212" "1111" "1111", "", 1, 2, 70, 0},
        GuardCase{"JunkThatIsNoSpace", "121" "1122" "2211" "212" "1122", "", 1, 0, 0, 0},
        GuardCase{"JunkWithoutSearch", "121" "1122" "2211" "212" "1111", "", 0, 0, 0, 0},
        GuardCase{"LengthOffByOne", "121" "1122" "2211" "1" "212", "", 0, 0, 0, 0},
        GuardCase{"Centre", "121" "1122" "33" "2211" "212", "33", 0, 2, 100, 0},
        GuardCase{"WrongCentre", "121" "1122" "34" "2211" "212", "33", 0, 0, 0, 0},
        GuardCase{"TooShort", "121" "1" "212", "", 1, 0, 0, 0},
        GuardCase{"OnlyStart", "1211111111", "", 1, 0, 0, 0},
        GuardCase{"Empty", "", "", 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FullAscii, ExpandsPairsAndKeepsLength)
{
    // Outputs that contain a NUL are built with an explicit length, since a plain literal would be
    // cut there. "+A%U/Z" shows three shifts: +A gives 'a', %U gives NUL and /Z gives ':'.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"+A%U/Z", std::string("a\0:", 3)},
        {"$1", "1"},                        // '$' with no partner is dropped
        {"$A$Z%A%E", "\x01\x1a\x1b\x1f"},
        {"%F%J%K%O%P%S", ";?[_{~"},
        {"%V%W%T%X%Y%Z", "@`\x7f\x7f\x7f\x7f"},
        {"/A/L/O", "!,/"},
        {"/M", "M"},                        // outside '/' range: shift dropped
        {"AB-.", "AB-."},
        {"%U%U", std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        ToyCodec codec;
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back(0);
        // The count includes the terminating NUL both going in and coming out: "$1" enters as 3
        // and returns as 2.
        int count = static_cast<int>(text.size());
        EXPECT_EQ(codec.ExpandFullAscii(text.data(), &count), 0);
        ASSERT_EQ(count, static_cast<int>(c.out.size()) + 1) << c.in;
        EXPECT_EQ(std::string(text.data(), c.out.size()), c.out) << c.in;
        EXPECT_EQ(text[c.out.size()], 0) << c.in;
    }
}

TEST(FullAscii, LastCharacterOfTheCountIsCopied)
{
    ToyCodec codec;
    char text[] = "A$";
    // This count leaves out the NUL. The '$' then has no successor within the count and is copied
    // as it is, unlike the '$' in "$1", which is dropped.
    int count = 2; // the '$' is the last byte handed over
    codec.ExpandFullAscii(text, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(text, 2), "A$");
}

TEST(UpcE, ExpandsByLength)
{
    // Six digits expand by the last one: 5 gives d1 to d5, then 0000 and the 5 itself. Ten digits
    // are copied. With eleven the first is the number system, and with twelve the last digit is
    // dropped as well. Other lengths and non-digits are refused.
    struct Case {
        const char* in;
        const char* body;
        int result;
        int numberSystem;
    } cases[] = {
        {"123455", "1234500005", 1, -1},
        {"120003", "1200000000", 1, -1},  // 3: d1 d2 d3 00000 d4 d5
        {"123404", "1234000000", 1, -1},  // 4: d1 d2 d3 d4 00000 d5
        {"121230", "1200000123", 1, -1},  // x = 0: d1 d2 x 0000 d3 d4 d5
        {"12345X", "", 0, -1},
        {"1234567", "", 0, -1},
        {"0123456789", "0123456789", 1, -1},
        {"10123456789", "0123456789", 1, 1},
        {"201234567895", "0123456789", 1, 2},
    };
    for (const auto& c : cases) {
        ToyCodec codec;
        char body[16];
        // The filler shows whether the body gets its own terminator. A refused input must still
        // write an empty string over it.
        std::memset(body, 'x', sizeof(body));
        // Keeps -1 when the input carries no number system digit.
        int numberSystem = -1;
        EXPECT_EQ(codec.ExpandUpcE(c.in, body, &numberSystem), c.result) << c.in;
        EXPECT_STREQ(body, c.body) << c.in;
        EXPECT_EQ(numberSystem, c.numberSystem) << c.in;
    }
}

TEST(CodecBase, NewCodecIsCleared)
{
    ToyCodec codec;
    EXPECT_EQ(codec.checkVerified, 0);
    EXPECT_EQ(codec.confidence, 0);
    EXPECT_EQ(codec.checkCharacterCount, 0);
    EXPECT_EQ(codec.outputOptions.appendCheckCharacters, 0);
    EXPECT_EQ(codec.outputOptions.keepCodabarStartStop, 0);
    EXPECT_EQ(codec.outputOptions.australiaPostCustomerInfo, 0);
    // An assertion that ends the test, so a text that is not cleared reports one failure instead
    // of one per byte.
    for (char ch : codec.text)
        ASSERT_EQ(ch, 0);
    // The length is 1 even for an empty text, in line with the counts above that include the NUL.
    EXPECT_EQ(codec.TextLength(), 1);
    // ToyCodec overrides neither this method nor Decode, so both lines check the defaults of the
    // base class.
    EXPECT_EQ(codec.IsCheckMandatory(), 1);
    EXPECT_EQ(codec.Decode("1111"), 0);
}

} // namespace
