// Australia Post 4-state codec: libzint round trips of every format control code and
// customer-information mode, Reed-Solomon repair and rejection, and symbols built here with
// their own parity to reach the format and sorting-code checks.
#include "oned/codecs/AustralianPostBarcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "PostalTestUtil.h"
#include "core/ecc/ReedSolomon.h"

using postaltest::TextOf;

namespace {

// The index is the two-bit value of a bar state, F 0, A 1, D 2, T 3, so three letters spell one
// 6-bit Reed-Solomon symbol. LetterValue() is the inverse and must keep the same order.
constexpr char kLetters[4] = {'F', 'A', 'D', 'T'};

// Factory in the form BestRead() takes: a plain function that returns the codec through its base
// class.
std::unique_ptr<PostalBarcode> MakeCodec() { return std::make_unique<AustralianPostBarcode>(); }

// Any character other than F, A or D counts as 3, so a letter that is no bar state would silently
// be taken for a tracker.
int LetterValue(char c) { return c == 'F' ? 0 : c == 'A' ? 1 : c == 'D' ? 2 : 3; }

// Parity of the symbol's Reed-Solomon code: GF(64) with x^6 + x + 1, generator roots
// alpha^1 .. alpha^4, highest coefficient first. Written here from the field's definition so
// that the fixtures do not depend on the decoder under test.
class ParityEncoder {
public:
    // Builds the power and logarithm tables first, because Mul() needs both for the generator
    // product that follows.
    ParityEncoder()
    {
        int x = 1;
        for (int i = 0; i < 63; ++i) {
            // The powers repeat with period 63. Storing them twice lets Mul() add two logarithms,
            // at most 62 + 62 = 124, and index the table without a modulo.
            exp_[i] = exp_[i + 63] = x;
            log_[x] = i;
            x <<= 1;
            // Bit 6 set means the value has left the 6-bit field, and the XOR reduces it: 32
            // doubles to 64, and 64 ^ 0x43 = 3.
            if (x & 64)
                x ^= 0x43;
        }
        // generator = (x - a)(x - a^2)(x - a^3)(x - a^4), generator_[0] the x^4 coefficient
        generator_ = {1};
        // Each pass multiplies the polynomial by (x + alpha^root), minus and plus being the same
        // in this field. {1} becomes {1, 2}, then {1, 6, 8}: the middle term is 2 ^ 4 and the last
        // is 2 * 4. Four passes leave five coefficients.
        for (int root = 1; root <= 4; ++root) {
            std::vector<int> next(generator_.size() + 1, 0);
            for (size_t i = 0; i < generator_.size(); ++i) {
                next[i] ^= generator_[i];
                next[i + 1] ^= Mul(generator_[i], exp_[root]);
            }
            generator_ = next;
        }
    }

    // Long division by the generator, one data symbol at a time, keeping only the four-symbol
    // remainder. The result is in transmission order, highest coefficient first, and can be
    // appended to the data as it is.
    std::vector<int> Parity(const std::vector<int>& data) const
    {
        std::vector<int> remainder(4, 0);
        for (int symbol : data) {
            // The leading coefficient of the generator is 1, so this sum is the quotient digit
            // itself and needs no division.
            const int feedback = symbol ^ remainder[0];
            for (int i = 0; i < 3; ++i)
                remainder[i] = remainder[i + 1] ^ Mul(feedback, generator_[i + 1]);
            remainder[3] = Mul(feedback, generator_[4]);
        }
        return remainder;
    }

private:
    // Zero has no logarithm; log_[0] merely holds its initial 0, so a zero factor has to be caught
    // before the tables are used.
    int Mul(int a, int b) const { return a && b ? exp_[log_[a] + log_[b]] : 0; }
    int exp_[126] = {};
    int log_[64] = {};
    std::vector<int> generator_;
};

// A whole symbol of `length` bars from the bars between the start pair and the parity
// (format code, sorting code, customer field; short input is filled with trackers).
std::string BuildSymbol(std::string data, size_t length)
{
    // The 16 bars that are not data are two guard pairs and four parity symbols of three bars.
    // Lengths 37, 52 and 67 leave 21, 36 and 51 data bars, that is 7, 12 and 17 whole symbols. The
    // length must be at least 16 and leave a multiple of three, or the subtraction wraps or the
    // loop below reads past the data.
    const size_t dataBars = length - 16;
    if (data.size() < dataBars)
        data.append(dataBars - data.size(), 'T');
    std::vector<int> symbols;
    for (size_t i = 0; i < dataBars; i += 3)
        symbols.push_back(16 * LetterValue(data[i]) + 4 * LetterValue(data[i + 1]) + LetterValue(data[i + 2]));
    std::string bars = "AT" + data;
    // Splits each parity symbol back into bars, high bits first: 39 is 2, 1, 3 and becomes "DAT".
    for (int p : ParityEncoder().Parity(symbols))
        bars += {kLetters[p >> 4], kLetters[(p >> 2) & 3], kLetters[p & 3]};
    return bars + "AT";
}

// Two-bar digits of the format code, sorting code and numeric customer field.
std::string DigitBars(const std::string& digits)
{
    // Digits 0 to 8 are two base-3 digits written with F, A and D, so 5 = 1 * 3 + 2 is "AD". 9 is
    // the only pair with a tracker, which leaves TA, TD, TT, FT, AT and DT without a digit.
    static const char* const kPairs[10] = {"FF", "FA", "FD", "AF", "AA", "AD", "DF", "DA", "DD", "TF"};
    std::string bars;
    for (char d : digits)
        bars += kPairs[d - '0'];
    return bars;
}

// Packs a whole symbol, data and parity, into the 6-bit values ReedSolomon8Bit works on.
std::vector<uint8_t> Symbols(const std::string& bars)
{
    std::vector<uint8_t> symbols;
    // Starts after the first guard pair and stops before the last one: 37 bars give 11 symbols, 7
    // of data and 4 of parity.
    for (size_t i = 2; i + 3 <= bars.size() - 2; i += 3)
        symbols.push_back(uint8_t(16 * LetterValue(bars[i]) + 4 * LetterValue(bars[i + 1]) + LetterValue(bars[i + 2])));
    return symbols;
}

// The value must lie in 0 to 63, since the top two bits index kLetters without a mask.
std::string Triple(int value) { return {kLetters[value >> 4], kLetters[(value >> 2) & 3], kLetters[value & 3]}; }

// Strips the guards and parity from zint's symbols of 37, 52 and 67 bars and lets BuildSymbol()
// add them again. Equality shows that the hand-built symbols in the later tests carry parity the
// real symbology would have.
TEST(AustraliaPost, FixtureEncoderAgreesWithZint)
{
    for (const char* input : {"39987520", "3998752012345678", "39987520AbCdEfGhIj"}) {
        const std::string bars = postaltest::ZintFourStateBars(BARCODE_AUSPOST, input);
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(BuildSymbol(bars.substr(2, bars.size() - 16), bars.size()), bars) << input;
    }
}

TEST(AustraliaPost, RoundTripsZintSymbolsInEveryModeAndOrientation)
{
    const struct {
        int symbology;
        const char* input;
        int mode;
        const char* expected;
        int confidence;
    } cases[] = {
        {BARCODE_AUSPOST, "39987520", 0, "1139987520", 100},
        {BARCODE_AUSPOST, "59564391", 1, "1159564391", 100},
        {BARCODE_AUSPOST, "00000000", 2, "1100000000", 100},
        {BARCODE_AUSREPLY, "12345678", 0, "4512345678", 100},
        {BARCODE_AUSROUTE, "39987520", 0, "8739987520", 90},
        {BARCODE_AUSREDIRECT, "39987520", 0, "9239987520", 90},
        // customer barcode 2, numeric field in two-bar digits
        {BARCODE_AUSPOST, "3998752012345678", 1, "593998752012345678", 100},
        {BARCODE_AUSPOST, "3998752012345678", 2, "5939987520DVNYX", 100},
        {BARCODE_AUSPOST, "3998752012345678", 3, "5939987520", 100},
        {BARCODE_AUSPOST, "3998752012345678", 0, "5939987520FAFDAFAAADDFDADD", 100},
        // customer barcode 2, alphanumeric field in three-bar characters and a filler tracker
        {BARCODE_AUSPOST, "39987520ABA9z", 2, "5939987520ABA9z", 100},
        {BARCODE_AUSPOST, "39987520ABA9z", 1, "59399875200010?8??", 100},
        {BARCODE_AUSPOST, "39987520ABA9z", 3, "5939987520", 100},
        {BARCODE_AUSPOST, "39987520ABA9z", 0, "5939987520FFFFFAFFFTDDTTTT", 100},
        {BARCODE_AUSPOST, "3998752012345", 2, "593998752012345", 100},
        {BARCODE_AUSPOST, "3998752012345", 1, "59399875209?19?3??", 100},
        // customer barcode 3
        {BARCODE_AUSPOST, "39987520123456789012345", 1, "6239987520123456789012345", 100},
        {BARCODE_AUSPOST, "39987520123456789012345", 3, "6239987520", 100},
        {BARCODE_AUSPOST, "39987520AbCdEfGhIj", 2, "6239987520AbCdEfGhIj", 100},
        {BARCODE_AUSPOST, "39987520 #zZ09aAyY", 2, "6239987520 #zZ09aAyY", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " mode " + std::to_string(c.mode));
        const std::string bars = postaltest::ZintFourStateBars(c.symbology, c.input);
        ASSERT_FALSE(bars.empty());
        DecodeOutputOptions options;
        options.australiaPostCustomerInfo = c.mode;
        options.appendCheckCharacters = 1;  // the symbol has no check characters in its text

        AustralianPostBarcode codec;
        codec.outputOptions = options;
        EXPECT_EQ(codec.Decode(bars.c_str()), c.confidence);
        EXPECT_EQ(TextOf(codec), c.expected);
        EXPECT_EQ(codec.Confidence(), c.confidence);
        EXPECT_EQ(codec.IsCheckVerified(), 1);
        EXPECT_EQ(codec.CheckCharacterCount(), 0);

        // The same text and confidence must come out whichever way up the symbol is scanned.
        for (const std::string& seen : {bars, postaltest::UpsideDown(bars)}) {
            auto read = postaltest::BestRead(MakeCodec, seen, options);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text, c.expected);
            EXPECT_EQ(read->confidence, c.confidence);
        }
    }
}

// Four parity symbols can correct two wrong ones at unknown places. Every pair of positions is
// tried, parity included, which makes 66 pairs for the 11 triples of a 37-bar symbol.
TEST(AustraliaPost, OneOrTwoDamagedTriplesAreRepaired)
{
    std::mt19937 rng(37);
    for (const char* input : {"39987520", "3998752012345678", "39987520AbCdEfGhIj"}) {
        SCOPED_TRACE(input);
        const std::string bars = postaltest::ZintFourStateBars(BARCODE_AUSPOST, input);
        AustralianPostBarcode reference;
        ASSERT_GT(reference.Decode(bars.c_str()), 0);
        const std::string expected = TextOf(reference);
        const int triples = int(bars.size() - 4) / 3;
        for (int p1 = 0; p1 < triples; ++p1)
            for (int p2 = p1; p2 < triples; ++p2) {
                std::string damaged = bars;
                // Both replacements start from the undamaged bars, so with p1 == p2 the second
                // overwrites the first and the case is a single error.
                for (int p : {p1, p2}) {
                    const int old = LetterValue(bars[2 + 3 * p]) * 16 + LetterValue(bars[3 + 3 * p]) * 4 +
                                    LetterValue(bars[4 + 3 * p]);
                    // XOR with 1 to 63 changes the triple for certain and keeps it within six
                    // bits.
                    damaged.replace(2 + 3 * p, 3, Triple(old ^ int(1 + rng() % 63)));
                }
                AustralianPostBarcode codec;
                ASSERT_EQ(codec.Decode(damaged.c_str()), 100) << p1 << " " << p2;
                ASSERT_EQ(TextOf(codec), expected);
                ASSERT_EQ(codec.IsCheckVerified(), 1);
            }
        // A bar of no state is repaired like any other damage.
        std::string unreadable = bars;
        // Bars 7 and 20 lie in triples 1 and 6, so two symbols are hit, the most that can be
        // repaired.
        unreadable[7] = '?';
        unreadable[20] = 'x';
        AustralianPostBarcode codec;
        EXPECT_EQ(codec.Decode(unreadable.c_str()), 100);
        EXPECT_EQ(TextOf(codec), expected);
    }
}

TEST(AustraliaPost, ThreeDamagedTriplesAreRejected)
{
    std::mt19937 rng(3);
    int detected = 0;
    for (const char* input : {"39987520", "3998752012345678", "39987520AbCdEfGhIj"}) {
        SCOPED_TRACE(input);
        const std::string bars = postaltest::ZintFourStateBars(BARCODE_AUSPOST, input);
        const int triples = int(bars.size() - 4) / 3;
        for (int trial = 0; trial < 300; ++trial) {
            // A set makes the three positions distinct; a repeated one would leave only two
            // errors, which are repairable.
            std::set<int> positions;
            while (positions.size() < 3)
                positions.insert(int(rng() % triples));
            std::string damaged = bars;
            for (int p : positions) {
                const int old = LetterValue(bars[2 + 3 * p]) * 16 + LetterValue(bars[3 + 3 * p]) * 4 +
                                LetterValue(bars[4 + 3 * p]);
                damaged.replace(2 + 3 * p, 3, Triple(old ^ int(1 + rng() % 63)));
            }
            // Three errors exceed the code's capacity; keep the patterns it detects as such
            // (the others are decoded to a different codeword, as any such code must).
            std::vector<uint8_t> symbols = Symbols(damaged);
            // Same field and parity count as the symbol, run on a copy of the damaged triples, so
            // that its verdict selects the trials to assert on.
            ReedSolomon8Bit rs(64, 0x43);
            if (rs.Decode(symbols.data(), int(symbols.size()), 4) == 0)
                continue;
            ++detected;
            AustralianPostBarcode codec;
            // A rejected symbol returns 0 from Decode() while Confidence() reports 30, so the two
            // values must not be taken as equal on failure.
            ASSERT_EQ(codec.Decode(damaged.c_str()), 0);
            ASSERT_EQ(codec.Confidence(), 30);
            ASSERT_EQ(codec.IsCheckVerified(), 0);
            ASSERT_EQ(TextOf(codec), "");
        }
    }
    EXPECT_GT(detected, 600);
}

// BuildSymbol() computes parity over the invalid pairs too, so error correction has nothing to
// object to and the digit checks alone can reject these symbols. An unknown format code made of
// digits is still delivered, at confidence 90.
TEST(AustraliaPost, FormatAndSortingCodesMustBeDigits)
{
    const std::string sorting = DigitBars("39987520");
    const struct {
        std::string data;  // bars between the start pair and the parity
        size_t length;
        int result;
        const char* expected;
    } cases[] = {
        {DigitBars("11") + sorting, 37, 100, "1139987520"},
        {DigitBars("62") + sorting + DigitBars("123456789012345") + "T", 67, 100, "6239987520123456789012345"},
        {DigitBars("33") + sorting, 37, 90, "3339987520"},  // unknown format code
        {DigitBars("99") + sorting, 37, 90, "9939987520"},
        {"TTFF" + sorting, 37, 0, ""},                      // format code pair no digit
        {"FAFT" + sorting, 37, 0, ""},
        {DigitBars("11") + "TA" + sorting.substr(2), 37, 0, ""},  // sorting code pair no digit
        {DigitBars("59") + sorting.substr(0, 14) + "DT", 52, 0, ""},
        {DigitBars("11") + sorting + "F", 37, 100, "1139987520"},  // filler bar not read
    };
    for (const auto& c : cases) {
        const std::string bars = BuildSymbol(c.data, c.length);
        SCOPED_TRACE(bars);
        // Data longer than the symbol allows would be kept whole by BuildSymbol(), so this catches
        // a table row with too many bars.
        ASSERT_EQ(bars.size(), c.length);
        AustralianPostBarcode codec;
        codec.outputOptions.australiaPostCustomerInfo = 1;
        EXPECT_EQ(codec.Decode(bars.c_str()), c.result);
        EXPECT_EQ(TextOf(codec), c.expected);
        // The flag is expected to be 0 on rejection even though the parity of these symbols is
        // correct.
        EXPECT_EQ(codec.IsCheckVerified(), c.result ? 1 : 0);
    }
}

// The guard bars lie outside the Reed-Solomon data, so a wrong one cannot be repaired. Only the
// ascender of each pair, at position 0 and at the last but one, decides.
TEST(AustraliaPost, GuardsAndLengths)
{
    const std::string bars = postaltest::ZintFourStateBars(BARCODE_AUSPOST, "39987520");
    const size_t last = bars.size() - 1;
    const struct {
        size_t position;
        char letter;
        int result;
        int confidence;
    } cases[] = {
        {0, 'T', 0, 30},
        {0, 'F', 0, 30},
        {last - 1, 'D', 0, 30},
        {1, 'F', 100, 100},     // the trackers of the guards are not compared
        {last, 'A', 100, 100},
    };
    for (const auto& c : cases) {
        std::string damaged = bars;
        damaged[c.position] = c.letter;
        AustralianPostBarcode codec;
        EXPECT_EQ(codec.Decode(damaged.c_str()), c.result) << c.position << c.letter;
        EXPECT_EQ(codec.Confidence(), c.confidence);
    }
    AustralianPostBarcode codec;
    // Lengths one off 37, 52 and 67. The strings of 'A' have the right letter in both compared
    // guard positions, so their length is what has to stop them.
    for (const std::string& s : {bars.substr(0, 36), bars + "T", std::string(51, 'A'), std::string(66, 'A'),
                                 std::string()})
        EXPECT_EQ(codec.Decode(s.c_str()), 0) << s.size();
    EXPECT_EQ(codec.Decode(nullptr), 0);
}

TEST(AustraliaPost, BarTables)
{
    const struct {
        const char* bars;
        int digit;
    } pairs[] = {{"FF", 0}, {"FA", 1}, {"FD", 2}, {"AF", 3}, {"AA", 4}, {"AD", 5}, {"DF", 6},
                 {"DA", 7}, {"DD", 8}, {"TF", 9}, {"TA", -1}, {"FT", -1}, {"TT", -1}, {"F?", -1}};
    for (const auto& p : pairs)
        EXPECT_EQ(AustralianPostBarcode::PairDigit(p.bars), p.digit) << p.bars;
    // Four bars make two digits, TF = 9 and DD = 8; one bad pair makes the whole number -1.
    EXPECT_EQ(AustralianPostBarcode::TwoDigitNumber("TFDD"), 98);
    EXPECT_EQ(AustralianPostBarcode::TwoDigitNumber("TFTT"), -1);

    // Every triple is a character, and no two triples share one.
    std::set<char> characters;
    // The values 0 to 63 run through all combinations of three bars, and a set of 64 different
    // characters then proves the mapping one to one.
    for (int v = 0; v < 64; ++v) {
        const char c = AustralianPostBarcode::TripleCharacter(Triple(v).c_str());
        EXPECT_NE(c, 0) << Triple(v);
        characters.insert(c);
    }
    EXPECT_EQ(characters.size(), 64u);
    EXPECT_EQ(AustralianPostBarcode::TripleCharacter("DDD"), '0');
    EXPECT_EQ(AustralianPostBarcode::TripleCharacter("FAT"), '#');
    // 0 marks a triple with an unreadable bar, which is why no valid triple may map to it.
    EXPECT_EQ(AustralianPostBarcode::TripleCharacter("FF?"), 0);
}

} // namespace
