// Code 128 and EAN-128 codecs: round trips against libzint, hand-built symbol strings for
// the code-set machine, mutations, the mandatory check and the one-symbol restore.
#include "oned/codecs/Code128Barcode.h"
#include "oned/codecs/EAN128Barcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <string>
#include <vector>

#include "CodecTestUtil.h"

using codectest::DecodeEitherWay;
using codectest::Reverse;
using codectest::TextOf;

namespace {

// Seven elements where a start, data or check symbol has six, so every string from Symbol has 6 +
// 7 = 13 digits around its data and check symbols.
constexpr char kStop[] = "2331112";

// Width string of a start value, the given symbol values, their check symbol and the stop.
std::string Symbol(int start, const std::vector<int>& values, int checkOffset = 0)
{
    // The codec serves only as the source of the pattern table. The check is worked out here,
    // apart from the codec's own sum, so an error in that sum cannot cancel itself out.
    Code128Barcode codec;
    const Code128Row* table = codec.CharacterTable();
    static const char* starts[3] = {"211412", "211214", "211232"};
    // The start value picks its pattern by distance from kStartA, so only kStartA, kStartB and
    // kStartC are valid arguments.
    std::string widths = starts[start - Code128Barcode::kStartA];
    int check = start;
    for (size_t i = 0; i < values.size(); ++i) {
        widths += table[values[i]].pattern;
        // Weights begin at 1 and are reduced mod 103 as well as the sum. Start 104 with values 33
        // and 34 gives (104 + 33) % 103 = 34, then (34 + 2 * 34) % 103 = 102, so the check value
        // is 102.
        check = (check + static_cast<int>((i + 1) % 103) * values[i]) % 103;
    }
    // A checkOffset that is no multiple of 103 prints a different but readable check symbol, which
    // makes a failed check and not an unreadable one.
    widths += table[(check + checkOffset) % 103].pattern;
    return widths + kStop;
}

// Holds for characters from the space upwards: 'A' gives 33 and 'a' gives 65. The number has this
// meaning only while set B is active; in set A the value 65 is the control character 1.
int ValueB(char c) { return c - 32; }

TEST(Code128, TableMatchesItsTree)
{
    Code128Barcode codec;
    const Code128Row* table = codec.CharacterTable();
    for (int v = 0; v < Code128Barcode::kSymbolCount; ++v) {
        // A one-symbol string with each value in turn must read back that value.
        std::string widths = Symbol(Code128Barcode::kStartB, {v, 0});
        // The 0 after v gives a shift, FNC4 or set change a following symbol to act on. A pattern
        // taken for another valid value would break the check sum and give 0.
        ASSERT_GT(codec.Decode(widths.c_str()), 0) << "value " << v << " " << table[v].pattern;
    }
}

TEST(Code128, RoundTripsZintSymbolsBothWays)
{
    std::mt19937 rng(128);
    std::string printable;
    for (int c = 32; c < 127; ++c)
        printable.push_back(static_cast<char>(c));
    // The explicit length 3 keeps the NUL inside "A\0B", which a plain literal would end at. The
    // last two texts hold bytes above 127, both single and five in a row.
    std::vector<std::string> texts = {"A", "12", "1234567890", "abcDEF123456xyz", "Code 128!", "00",
                                      std::string("A\0B", 3), "\x01\x02tab\t", "\xe9t\xe9", "ab\xc0\xc1\xc2\xc3\xc4z"};
    for (int i = 0; i < 60; ++i)
        texts.push_back(codectest::RandomText(rng, printable, 1, 40));
    for (int i = 0; i < 20; ++i)
        texts.push_back(codectest::RandomText(rng, "0123456789", 1, 30));
    for (const std::string& text : texts) {
        testsupport::ZintOptions options;
        // DATA_MODE makes zint take the input as raw bytes; a lone \xe9 is not valid UTF-8.
        options.inputMode = DATA_MODE;
        auto widths = codectest::ZintWidths(BARCODE_CODE128, text, false, options);
        ASSERT_TRUE(widths) << text;
        Code128Barcode codec;
        ASSERT_EQ(codec.Decode(widths->c_str()), 100) << text << " " << *widths;
        EXPECT_EQ(TextOf(codec), text);
        EXPECT_EQ(codec.checkVerified, 1);
        // The check was verified but is not part of the text, because appendCheckCharacters is
        // left at its default.
        EXPECT_EQ(codec.checkCharacterCount, 0);
        // Read from the other end the string must not decode as something else.
        const std::string reversed = Reverse(*widths);
        EXPECT_EQ(codec.Decode(reversed.c_str()), 0) << text;
        // Starts as true so that the EXPECT_FALSE below passes only if DecodeEitherWay really
        // reports the reversed direction.
        bool forward = true;
        auto back = DecodeEitherWay(codec, reversed, &forward);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, text);
        EXPECT_FALSE(forward);
    }
}

TEST(Code128, EncoderOutputDecodes)
{
    std::mt19937 rng(7);
    std::string alphabet;
    for (int c = 1; c < 127; ++c)
        alphabet.push_back(static_cast<char>(c));
    // Forty more digits make each digit five times as frequent as a letter, so digit runs turn up
    // among the other characters. The two bytes at the end lie above 127. NUL is not in the
    // alphabet.
    alphabet += "0123456789012345678901234567890123456789\xe4\xf6";
    for (int i = 0; i < 200; ++i) {
        const std::string text = codectest::RandomText(rng, alphabet, 1, 30);
        Code128Barcode codec;
        const TextString widths = codec.Encode(TextString(text.data(), static_cast<int>(text.size())));
        ASSERT_EQ(codec.Decode(widths.CStr()), 100) << widths.CStr();
        EXPECT_EQ(TextOf(codec), text);
        // Starts at an impossible count, so a ValidateText that returns 0 without writing the
        // count is noticed.
        int count = -1;
        EXPECT_EQ(codec.ValidateText(TextString(text.data(), static_cast<int>(text.size())), &count), 0);
        EXPECT_EQ(count, static_cast<int>(text.size()));
    }
}

TEST(EAN128, RoundTripsGs1ElementStrings)
{
    // The brackets tell zint where an element identifier stands and are not encoded. A
    // variable-length element such as [10] or [21] is closed by \x1d when another follows, while
    // the fixed-length [01] needs no separator. The literals are split after \x1d because the hex
    // escape would otherwise swallow the digits behind it.
    struct Case {
        const char* input;
        std::string text;
    } cases[] = {
        {"[01]09501101530003", "0109501101530003"},
        {"[01]09501101530003[10]ABC123", "0109501101530003" "10ABC123"},
        {"[10]ABC[21]XYZ", "10ABC\x1d" "21XYZ"},
        {"[00]095011015300030005", "00095011015300030005"},
        {"[21]12345678[17]251231", "2112345678\x1d" "17251231"},
    };
    for (const auto& c : cases) {
        testsupport::ZintOptions options;
        options.inputMode = GS1_MODE;
        auto widths = codectest::ZintWidths(BARCODE_GS1_128, c.input, false, options);
        ASSERT_TRUE(widths) << c.input;
        EAN128Barcode ean;
        ASSERT_EQ(ean.Decode(widths->c_str()), 100) << c.input;
        EXPECT_EQ(TextOf(ean), c.text);
        EXPECT_EQ(ean.checkVerified, 1);
        auto back = DecodeEitherWay(ean, Reverse(*widths));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.text);
        // Plain Code 128 keeps the leading FNC1 mark.
        Code128Barcode plain;
        ASSERT_EQ(plain.Decode(widths->c_str()), 100);
        EXPECT_EQ(TextOf(plain), "\x02" + c.text);
    }
}

TEST(EAN128, RefusesSymbolsWithoutLeadingFnc1)
{
    EAN128Barcode ean;
    const std::string widths = Symbol(Code128Barcode::kStartB, {ValueB('A'), ValueB('B'), ValueB('C')});
    EXPECT_EQ(ean.Decode(widths.c_str()), 0);
    // A caller must go by the return value here, since confidence alone still looks like a full
    // read.
    EXPECT_EQ(ean.confidence, 100) << "the guard confidence stays when only the FNC1 is missing";
    EAN128Barcode encoder;
    const TextString encoded = encoder.Encode(TextString("ABC12345"));
    // The same decoder refused a symbol without FNC1 just above, so this read shows that Encode
    // puts the leading FNC1 in by itself.
    ASSERT_GT(ean.Decode(encoded.CStr()), 0);
    EXPECT_EQ(TextOf(ean), "ABC12345");
}

// Each case feeds raw symbol values, so it reaches sequences an encoder might not choose. The
// meaning of 100 and 101 depends on the active set: 100 is FNC4 in set B but switches to B from
// set C, and 101 is FNC4 in set A but switches to A from set C.
TEST(Code128, CodeSetMachine)
{
    const int A = Code128Barcode::kStartA, B = Code128Barcode::kStartB, C = Code128Barcode::kStartC;
    struct Case {
        const char* name;
        int start;
        // Value 98 shifts only the next symbol: in ShiftBToA the 65 reads as \x01 from set A, and
        // the symbol after it is back in set B. Value 102 gives \x02 as the first or second symbol
        // and \x1d later on.
        std::vector<int> values;
        // FNC4 adds 128 to the next character, so 'a' (0x61) becomes 0xe1. Two in a row latch this
        // until the next pair, and a single one inside the latch exempts one character:
        // Fnc4InsideLatch reads a as 0xe1, b plain and c as 0xe3.
        std::string text;
    } cases[] = {
        {"SetANul", A, {33, 64, 34}, std::string("A\0B", 3)},
        {"SetAControls", A, {65, 95, 0}, "\x01\x1f "},
        {"ShiftAToB", A, {33, 98, ValueB('a'), 33}, "AaA"},
        {"ShiftBToA", B, {ValueB('a'), 98, 65, ValueB('b')}, "a\x01" "b"},
        {"SetCDigitsThenB", C, {12, 34, 100, ValueB('x')}, "1234x"},
        {"SetCToA", C, {99, 101, 65}, "99\x01"},
        {"BToC", B, {ValueB('x'), 99, 5}, "x05"},
        {"Fnc1First", B, {102, ValueB('A')}, "\x02" "A"},
        {"Fnc1Second", B, {ValueB('A'), 102, ValueB('B')}, "A\x02" "B"},
        {"Fnc1Later", C, {1, 2, 102, 3}, "0102\x1d" "03"},
        {"FnTexts", B, {96, 97}, "FN3FN2"},
        {"SingleFnc4", B, {100, ValueB('a'), ValueB('b')}, "\xe1" "b"},
        {"Fnc4Latch", B, {100, 100, ValueB('a'), ValueB('b'), 100, 100, ValueB('c')}, "\xe1\xe2" "c"},
        {"Fnc4InsideLatch", B, {100, 100, ValueB('a'), 100, ValueB('b'), ValueB('c')}, "\xe1" "b\xe3"},
        // After the latch is switched off a single FNC4 must still extend the next character.
        {"Fnc4AfterLatchOff", B, {100, 100, ValueB('a'), 100, 100, ValueB('c'), 100, ValueB('d'), ValueB('e')},
         "\xe1" "c\xe4" "e"},
        {"Fnc4SetA", A, {101, 33}, "\xc1"},
    };
    for (const auto& c : cases) {
        Code128Barcode codec;
        const std::string widths = Symbol(c.start, c.values);
        ASSERT_EQ(codec.Decode(widths.c_str()), 100) << c.name;
        EXPECT_EQ(TextOf(codec), c.text) << c.name;
        // TextLength counts the terminator too, hence the 1 on top of the characters. Comparing
        // lengths also covers a text with a NUL inside.
        EXPECT_EQ(codec.TextLength(), static_cast<int>(c.text.size()) + 1) << c.name;
    }
}

TEST(Code128, AppendsCheckTextOfTheFinalSet)
{
    // 104 + 0 + 2 * 49 = 202 = 99 mod 103: the check value 99 reads "CDC" in set B.
    Code128Barcode codec;
    codec.outputOptions.appendCheckCharacters = 1;
    const std::string widths = Symbol(Code128Barcode::kStartB, {ValueB(' '), ValueB('Q')});
    ASSERT_EQ(codec.Decode(widths.c_str()), 100);
    EXPECT_EQ(TextOf(codec), " QCDC");
    // The count is in characters of the appended text, not in symbols: one check symbol adds the
    // three characters "CDC".
    EXPECT_EQ(codec.checkCharacterCount, 3);
    // The same codec decodes again to show that the option is read at each decode and that the
    // earlier count of 3 does not linger.
    codec.outputOptions.appendCheckCharacters = 0;
    ASSERT_EQ(codec.Decode(widths.c_str()), 100);
    EXPECT_EQ(TextOf(codec), " Q");
    EXPECT_EQ(codec.checkCharacterCount, 0);
}

TEST(Code128, FailedCheckIsNoRead)
{
    // The offsets run 1, 18, 35, 52, 69, 86. None is 0 mod 103, so the printed check is wrong each
    // time. All symbols stay readable, so nothing marks one of them as the symbol to restore.
    for (int offset = 1; offset < 103; offset += 17) {
        Code128Barcode codec;
        const std::string widths = Symbol(Code128Barcode::kStartB, {ValueB('A'), ValueB('B'), ValueB('C')}, offset);
        EXPECT_EQ(codec.Decode(widths.c_str()), 0) << offset;
        EXPECT_EQ(codec.confidence, 0);
        EXPECT_EQ(codec.TextLength(), 1) << "no text is left behind";
    }
}

TEST(Code128, MutationsOfZintSymbols)
{
    std::mt19937 rng(3);
    for (const char* text : {"HELLO world", "0123456789AB", "x"}) {
        testsupport::ZintOptions options;
        auto widths = codectest::ZintWidths(BARCODE_CODE128, text, false, options);
        ASSERT_TRUE(widths);
        // The 13 digits are the start (6) and the stop (7). The data part includes any set changes
        // zint inserted, so this can differ from the number of text characters.
        const int symbols = (static_cast<int>(widths->size()) - 13) / 6; // data + check
        // One element of a data symbol off by one module: the symbol no longer adds up to
        // 11 modules, reads as unreadable and is restored through the check.
        for (int s = 0; s < symbols - 1; ++s) {
            for (int e = 0; e < 6; ++e) {
                std::string mutated = *widths;
                char& digit = mutated[static_cast<size_t>(6 + 6 * s + e)];
                // Element widths run from 1 to 4, so a 4 is narrowed where the others are widened,
                // and the digit stays in range.
                digit = digit == '4' ? '3' : static_cast<char>(digit + 1);
                Code128Barcode codec;
                // With one value v unknown at weight w, the check leaves w * v fixed mod 103. As
                // 103 is prime and w is not a multiple of it, just one v fits.
                ASSERT_EQ(codec.Decode(mutated.c_str()), 50) << text << " symbol " << s;
                EXPECT_EQ(TextOf(codec), text);
                EXPECT_EQ(codec.checkVerified, 0) << "a restored symbol is not a verified check";
            }
        }
        // The check symbol itself cannot be restored.
        std::string badCheck = *widths;
        char& digit = badCheck[static_cast<size_t>(6 + 6 * (symbols - 1))];
        digit = digit == '4' ? '3' : static_cast<char>(digit + 1);
        Code128Barcode codec;
        // The check symbol is the equation a restore solves, so with it unreadable nothing
        // confirms the data.
        EXPECT_EQ(codec.Decode(badCheck.c_str()), 0);
        // One symbol swapped for another valid symbol fails the check.
        for (int s = 0; s < symbols - 1; ++s) {
            std::string swapped = *widths;
            const std::string original = swapped.substr(static_cast<size_t>(6 + 6 * s), 6);
            const Code128Row* table = codec.CharacterTable();
            int v = std::uniform_int_distribution<int>(0, 102)(rng);
            // A draw equal to the original symbol would leave the string intact and decode at 100,
            // so the next value is taken, wrapping from 102 to 0.
            if (original == table[v].pattern)
                v = (v + 1) % 103;
            swapped.replace(static_cast<size_t>(6 + 6 * s), 6, table[v].pattern);
            // Swapping values moves the sum by w times their difference, which is never 0 mod 103
            // for the small weights here, so the check notices each swap.
            EXPECT_EQ(codec.Decode(swapped.c_str()), 0) << text << " symbol " << s;
        }
        // Two unreadable symbols are beyond repair.
        if (symbols >= 3) {
            // Positions 6 and 12 are the first elements of the first two symbols after the start.
            // With only two symbols, as "x" may give, the second would be the check itself, hence
            // the condition on symbols.
            std::string two = *widths;
            two[6] = two[6] == '4' ? '3' : static_cast<char>(two[6] + 1);
            two[12] = two[12] == '4' ? '3' : static_cast<char>(two[12] + 1);
            EXPECT_EQ(codec.Decode(two.c_str()), 0);
        }
        // Code 128 has no tolerant start search: stray bars before the start fail.
        EXPECT_EQ(codec.Decode(("11" + *widths).c_str()), 0);
        // Junk after the stop: a space and a space symbol, or a short run of elements.
        ASSERT_EQ(codec.Decode((*widths + "1212222").c_str()), 70) << text;
        EXPECT_EQ(TextOf(codec), text);
        ASSERT_EQ(codec.Decode((*widths + "12").c_str()), 70) << text;
        EXPECT_EQ(TextOf(codec), text);
        // After the one-module gap, 311111 adds up to 8 modules, so it matches no symbol, and it
        // is too long to pass as a short run.
        EXPECT_EQ(codec.Decode((*widths + "1311111").c_str()), 0) << "junk that is no space symbol";
    }
}

TEST(Code128, StopWithoutLastBar)
{
    const std::string widths = Symbol(Code128Barcode::kStartB, {ValueB('O'), ValueB('K')});
    // The length stays the same; only the last element of the stop changes, from 2 to 3.
    std::string cut = widths.substr(0, widths.size() - 1) + "3";
    Code128Barcode codec;
    ASSERT_EQ(codec.Decode(cut.c_str()), 100);
    EXPECT_EQ(TextOf(codec), "OK");
    std::string alternatives(cut.size(), 6);
    // The plain decoder accepts this stop, but a read with alternatives does not. The flags are
    // bytes of value 6, one per element, not the digit '6'.
    EXPECT_EQ(codec.DecodeWithAlternatives(&cut[0], &alternatives[0]), 0);
    EAN128Barcode ean;
    EXPECT_EQ(ean.Decode(cut.c_str()), 0);
}

TEST(Code128, RestoreRefusedWhereTheWeightVanishes)
{
    // 110 data symbols: position 102 has weight 103 = 0 mod 103 and cannot be restored,
    // position 101 can.
    std::vector<int> values(110);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(i % 100);
    const std::string widths = Symbol(Code128Barcode::kStartC, values);
    std::string expected;
    for (int v : values) {
        // Each value gives two digits including a leading zero, so 7 reads "07" and the 110
        // symbols give 220 digits.
        expected.push_back(static_cast<char>('0' + v / 10));
        expected.push_back(static_cast<char>('0' + v % 10));
    }
    Code128Barcode codec;
    ASSERT_EQ(codec.Decode(widths.c_str()), 100);
    EXPECT_EQ(TextOf(codec), expected);
    for (int position : {101, 102}) {
        std::string broken = widths;
        // No element has width 0, so this makes exactly one symbol unreadable without changing the
        // string's length.
        broken[static_cast<size_t>(6 + 6 * position)] = '0';
        const int result = codec.Decode(broken.c_str());
        if (position == 102) {
            // With weight 0 the lost symbol adds nothing to the sum, so every value would satisfy
            // the check and none can be chosen.
            EXPECT_EQ(result, 0);
        } else {
            // Position 101 has weight 102, which is not 0 mod 103, so the check still determines a
            // single value.
            EXPECT_EQ(result, 50);
            EXPECT_EQ(TextOf(codec), expected);
        }
    }
}

TEST(Code128, TextLongerThanTheBufferFails)
{
    std::vector<int> values(500, 12); // 1000 digits in set C
    const std::string widths = Symbol(Code128Barcode::kStartC, values);
    Code128Barcode codec;
    EXPECT_EQ(codec.Decode(widths.c_str()), 0);
    values.resize(499); // 998 digits fit
    const std::string fits = Symbol(Code128Barcode::kStartC, values);
    EXPECT_EQ(codec.Decode(fits.c_str()), 100);
    // 998 digits and the terminator. Set C adds digits in pairs, so the next longer text is the
    // 1000 digits refused above.
    EXPECT_EQ(codec.TextLength(), 999);
}

TEST(Code128, AlternativesRepairOneElement)
{
    const std::string widths = Symbol(Code128Barcode::kStartB, {ValueB('a'), ValueB('b'), ValueB('c')});
    // Widen the first element of 'b' by one module and mark it as measured wide.
    std::string measured = widths;
    std::string alternatives(widths.size(), 6);
    // Six digits of start and six of 'a' come first, so index 12 is where 'b' begins.
    const size_t pos = 12;
    measured[pos] = static_cast<char>(measured[pos] + 1);
    alternatives[pos] = 1;
    Code128Barcode codec;
    EXPECT_EQ(codec.Decode(measured.c_str()), 50) << "plain decode restores through the check";
    // Here the flagged element itself is corrected, so all symbols read and the check is left to
    // confirm them. That is why the result is 100 with checkVerified set, not the 50 of a restore.
    ASSERT_EQ(codec.DecodeWithAlternatives(&measured[0], &alternatives[0]), 100);
    EXPECT_EQ(TextOf(codec), "abc");
    EXPECT_EQ(codec.checkVerified, 1);
    // One flag too few for the elements: the two strings must be equally long, or the decoder
    // refuses them.
    std::string shortAlternatives(widths.size() - 1, 6);
    EXPECT_EQ(codec.DecodeWithAlternatives(&measured[0], &shortAlternatives[0]), 0);
}

} // namespace
