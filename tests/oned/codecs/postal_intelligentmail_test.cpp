// Intelligent Mail codec: the published examples, libzint round trips of every routing
// length, the mandatory frame check, codeword and routing ranges, bar damage, and the
// multi-word arithmetic underneath.
#include "oned/codecs/BigNumber.h"
#include "oned/codecs/IntelligentMailBarcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "PostalTestUtil.h"

using postaltest::TextOf;

namespace {

constexpr const char* kTracking = "01234567094987654321";

std::unique_ptr<PostalBarcode> MakeCodec() { return std::make_unique<IntelligentMailBarcode>(); }

// The worked examples of the published standard: the same tracking code with no routing
// code and with routing codes of 5, 9 and 11 digits.
const struct {
    const char* routing;
    const char* bars;
} kPublished[] = {
    {"", "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT"},
    {"01234", "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT"},
    {"012345678", "ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA"},
    {"01234567891", "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA"},
};

// 13-bit character of a codeword, found through the codec's own lookup.
int CharacterOf(int codeword)
{
    for (int c = 0; c < 8192; ++c)
        if (IntelligentMailBarcode::CodewordOf(c) == codeword)
            return c;
    return -1;
}

// Bars of a symbol with the given codewords (A..J as the value uses them, J before its
// doubling). The frame check is computed from the value; frameCheckError is XORed into it
// before it is written, to build symbols whose frame check is wrong.
std::string BuildSymbol(const std::vector<int>& codewords, int frameCheckError = 0)
{
    BigNumber value(104);
    value.MultiplyAdd(1, codewords[0]);
    for (int i = 1; i < 9; ++i)
        value.MultiplyAdd(1365, codewords[i]);
    value.MultiplyAdd(636, codewords[9]);
    uint8_t bytes[13];
    value.ToBytes(102, bytes, true);
    const int fcs = IntelligentMailBarcode::FrameCheck(bytes) ^ frameCheckError;

    std::vector<int> raw = codewords;
    if (fcs & 0x400)
        raw[0] += 659;
    raw[9] *= 2;
    int characters[10];
    for (int i = 0; i < 10; ++i) {
        characters[i] = CharacterOf(raw[i]);
        if (characters[i] < 0)
            return {};
        if (fcs & (1 << i))
            characters[i] ^= 0x1FFF;
    }
    std::string bars;
    const IntelligentMailBarBits* table = IntelligentMailBarcode::BarTable();
    for (int b = 0; b < 65; ++b) {
        const bool descender = characters[table[b].descenderCharacter] >> table[b].descenderBit & 1;
        const bool ascender = characters[table[b].ascenderCharacter] >> table[b].ascenderBit & 1;
        bars += descender && ascender ? 'F' : ascender ? 'A' : descender ? 'D' : 'T';
    }
    return bars;
}

std::string ZintBars(const std::string& tracking, const std::string& routing)
{
    return postaltest::ZintFourStateBars(BARCODE_USPS_IMAIL,
                                         routing.empty() ? tracking : tracking + "-" + routing);
}

TEST(IntelligentMail, PublishedExamples)
{
    EXPECT_EQ(IntelligentMailBarcode::SelfTest(), 1);
    for (const auto& example : kPublished) {
        SCOPED_TRACE(example.routing);
        IntelligentMailBarcode codec;
        ASSERT_EQ(codec.Decode(example.bars), 100);
        EXPECT_EQ(TextOf(codec), std::string(kTracking) + example.routing);
        EXPECT_EQ(codec.IsCheckVerified(), 1);
        EXPECT_EQ(codec.Confidence(), 100);
        EXPECT_EQ(codec.CheckCharacterCount(), 0);
        // libzint draws the same bars.
        EXPECT_EQ(ZintBars(kTracking, example.routing), example.bars);
    }
    // The first example's frame check sequence is 0x051.
    IntelligentMailBarcode codec;
    codec.outputOptions.appendCheckCharacters = 1;
    ASSERT_EQ(codec.Decode(kPublished[0].bars), 100);
    EXPECT_EQ(TextOf(codec), std::string(kTracking) + "051");
    EXPECT_EQ(codec.CheckCharacterCount(), 3);
}

TEST(IntelligentMail, CodewordTables)
{
    std::set<int> codewords;
    int fiveBit = 0, twoBit = 0;
    for (int c = 0; c < 8192; ++c) {
        const int codeword = IntelligentMailBarcode::CodewordOf(c);
        if (codeword < 0)
            continue;
        codewords.insert(codeword);
        const int bits = __builtin_popcount(c);
        if (bits == 5) {
            ++fiveBit;
            EXPECT_LT(codeword, 1287);
        } else {
            EXPECT_EQ(bits, 2) << c;
            ++twoBit;
            EXPECT_GE(codeword, 1287);
        }
    }
    EXPECT_EQ(fiveBit, 1287);
    EXPECT_EQ(twoBit, 78);
    EXPECT_EQ(codewords.size(), 1365u);
    EXPECT_EQ(*codewords.rbegin(), 1364);
    // Each value is followed by its bit reversal; palindromes fill the table from the end.
    const struct {
        int character, codeword;
    } known[] = {{0x001F, 0}, {0x1F00, 1}, {0x002F, 2}, {0x1E80, 3}, {0x0003, 1287},
                 {0x1800, 1288}, {0x01F0, 1286}, {0x00A0, 1364}, {0x1001, 1359}, {0x1FFF, -1}, {-1, -1}, {8192, -1}};
    for (const auto& k : known)
        EXPECT_EQ(IntelligentMailBarcode::CodewordOf(k.character), k.codeword) << k.character;
}

TEST(IntelligentMail, RoundTripsZintSymbolsForEveryRoutingLength)
{
    std::vector<std::pair<std::string, std::string>> cases = {
        {kTracking, "00000"},       {kTracking, "99999"},       {kTracking, "000000000"},
        {kTracking, "999999999"},   {kTracking, "00000000000"}, {kTracking, "99999999999"},
        {"00000000000000000000", ""}, {"94999999999999999999", "99999999999"},
    };
    std::mt19937 rng(65);
    auto digits = [&rng](int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += char('0' + rng() % 10);
        return s;
    };
    for (int i = 0; i < 25; ++i)
        for (int length : {0, 5, 9, 11}) {
            std::string tracking = digits(20);
            tracking[1] = char('0' + rng() % 5);
            cases.push_back({tracking, digits(length)});
        }
    for (const auto& [tracking, routing] : cases) {
        SCOPED_TRACE(tracking + "-" + routing);
        const std::string bars = ZintBars(tracking, routing);
        ASSERT_EQ(bars.size(), 65u);
        IntelligentMailBarcode codec;
        codec.outputOptions.appendCheckCharacters = 1;
        ASSERT_EQ(codec.Decode(bars.c_str()), 100);
        const std::string text = TextOf(codec);
        ASSERT_EQ(text.size(), tracking.size() + routing.size() + 3);
        EXPECT_EQ(text.substr(0, text.size() - 3), tracking + routing);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", text.size() - 3), std::string::npos);
        EXPECT_LE(std::stoi(text.substr(text.size() - 3), nullptr, 16), 0x7FF);
        EXPECT_EQ(codec.CheckCharacterCount(), 3);

        // Turned by 180 degrees the symbol does not read; the reader's turn recovers it.
        IntelligentMailBarcode turned;
        EXPECT_EQ(turned.Decode(postaltest::UpsideDown(bars).c_str()), 0);
        for (const std::string& seen : {bars, postaltest::UpsideDown(bars)}) {
            auto read = postaltest::BestRead(MakeCodec, seen);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text, tracking + routing);
        }
    }
}

TEST(IntelligentMail, FixtureEncoderAgreesWithPublishedExample)
{
    EXPECT_EQ(BuildSymbol({0, 0, 0, 0, 559, 202, 508, 451, 124, 17}), kPublished[0].bars);
}

TEST(IntelligentMail, FrameCheckMismatchIsNotARead)
{
    const std::vector<int> codewords = {14, 787, 607, 1022, 861, 19, 816, 1294, 35, 301};
    ASSERT_EQ(BuildSymbol(codewords), kPublished[3].bars);
    // Every character's complement flag and the flag carried by codeword A, alone and together.
    std::vector<int> errors;
    for (int bit = 0; bit <= 10; ++bit)
        errors.push_back(1 << bit);
    errors.push_back(0x7FF);
    errors.push_back(0x401);
    for (int error : errors) {
        const std::string bars = BuildSymbol(codewords, error);
        ASSERT_EQ(bars.size(), 65u);
        IntelligentMailBarcode codec;
        EXPECT_EQ(codec.Decode(bars.c_str()), 0) << error;
        EXPECT_EQ(codec.IsCheckVerified(), 0);
        EXPECT_EQ(codec.Confidence(), 30);
        EXPECT_EQ(TextOf(codec), "");
    }
}

TEST(IntelligentMail, CodewordAndRoutingRanges)
{
    const struct {
        std::vector<int> codewords;
        int result;
        const char* text;
    } cases[] = {
        {{14, 787, 607, 1022, 861, 19, 816, 1294, 35, 301}, 100, "0123456709498765432101234567891"},
        {{14, 787, 607, 1022, 861, 19, 816, 1294, 35, 635}, 100, nullptr},  // largest J
        {{14, 787, 607, 1022, 861, 19, 816, 1294, 35, 636}, 0, nullptr},
        {{14, 787, 607, 1022, 861, 19, 816, 1294, 35, 681}, 0, nullptr},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 636}, 0, nullptr},
        // The largest value: its routing part lies beyond the 11-digit range.
        {{658, 1364, 1364, 1364, 1364, 1364, 1364, 1364, 1364, 635}, 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::string bars = BuildSymbol(c.codewords);
        ASSERT_EQ(bars.size(), 65u);
        IntelligentMailBarcode codec;
        EXPECT_EQ(codec.Decode(bars.c_str()), c.result) << c.codewords[9];
        if (c.text) {
            EXPECT_EQ(TextOf(codec), c.text);
        } else if (!c.result) {
            EXPECT_EQ(TextOf(codec), "");
        }
    }

    // Codeword A above 658 after its flag is removed; found among random fillings whose
    // frame check carries that flag, so that only the range stands between them and a read.
    std::mt19937 rng(659);
    int tested = 0;
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<int> codewords = {659 + int(rng() % 47)};
        for (int i = 1; i < 9; ++i)
            codewords.push_back(int(rng() % 1365));
        codewords.push_back(int(rng() % 636));
        const std::string bars = BuildSymbol(codewords);
        if (bars.empty())
            continue;  // the frame check did not carry the flag: A + 659 is no codeword
        ++tested;
        IntelligentMailBarcode codec;
        EXPECT_EQ(codec.Decode(bars.c_str()), 0);
    }
    EXPECT_GT(tested, 5);
}

TEST(IntelligentMail, SingleWrongBarIsRejected)
{
    const std::string bars = kPublished[2].bars;
    for (size_t pos = 0; pos < bars.size(); ++pos)
        for (char letter : {'F', 'A', 'D', 'T'}) {
            if (letter == bars[pos])
                continue;
            std::string damaged = bars;
            damaged[pos] = letter;
            IntelligentMailBarcode codec;
            EXPECT_EQ(codec.Decode(damaged.c_str()), 0) << pos << letter;
            EXPECT_FALSE(postaltest::BestRead(MakeCodec, damaged)) << pos << letter;
        }
}

TEST(IntelligentMail, OnlySixtyFiveBarsAreDecoded)
{
    const std::string bars = kPublished[1].bars;
    IntelligentMailBarcode codec;
    for (const std::string& s : {bars.substr(1), bars + "T", std::string()}) {
        codec.confidence = 77;
        EXPECT_EQ(codec.Decode(s.c_str()), 0) << s.size();
        EXPECT_EQ(codec.Confidence(), 0);
    }
    EXPECT_EQ(codec.Decode(nullptr), 0);
}

TEST(BigNumber, ArithmeticAgainstWideIntegers)
{
    using Wide = unsigned __int128;
    std::mt19937_64 rng(104);
    for (int trial = 0; trial < 200; ++trial) {
        BigNumber number(104);
        ASSERT_EQ(number.WordCount(), 7);
        Wide expected = 0;
        for (int step = 0; step < 8; ++step) {
            const uint32_t factor = 1 + uint32_t(rng() % 2000);
            const uint32_t addend = uint32_t(rng() % 2000);
            ASSERT_TRUE(number.MultiplyAdd(factor, addend));
            expected = expected * factor + addend;
        }
        expected &= (Wide(1) << 104) - 1;  // the products stay far below, but be exact
        uint8_t bytes[13];
        number.ToBytes(104, bytes, false);
        Wide fromBytes = 0;
        for (int b = 12; b >= 0; --b)
            fromBytes = fromBytes << 8 | bytes[b];
        ASSERT_EQ(fromBytes, expected);

        const uint32_t divisor = 2 + uint32_t(rng() % 1000);
        ASSERT_EQ(number.Divide(divisor), uint32_t(expected % divisor));
        expected /= divisor;
        number.ToBytes(104, bytes, true);
        fromBytes = 0;
        for (int b = 0; b < 13; ++b)
            fromBytes = fromBytes << 8 | bytes[b];
        ASSERT_EQ(fromBytes, expected);
    }
}

TEST(BigNumber, EdgesOfTheRepresentation)
{
    BigNumber number(104);
    EXPECT_TRUE(number.IsZero());
    EXPECT_EQ(number.ToHex(), "0");
    number.MultiplyAdd(1, 0xABC);
    EXPECT_EQ(number.ToHex(), "ABC");
    for (int i = 0; i < 12; ++i)
        number.MultiplyAdd(256, 0xFF);
    EXPECT_EQ(number.ToHex(), "ABCFFFFFFFFFFFFFFFFFFFFFFFF");
    // Bits above the requested count are not written.
    uint8_t bytes[13];
    number.ToBytes(102, bytes, true);
    EXPECT_EQ(bytes[0], 0xBC & 0x3F);
    number.ToBytes(12, bytes, false);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x0F);
    // A product that leaves the words is reported.
    EXPECT_FALSE(number.MultiplyAdd(1u << 20, 0));
    EXPECT_EQ(number.Divide(0), 0u);
    number.Clear();
    EXPECT_TRUE(number.IsZero());

    BigNumber smallest(0);
    EXPECT_EQ(smallest.WordCount(), 1);
    EXPECT_EQ(smallest.BitCount(), 0);
    BigNumber oneWord(16);
    EXPECT_EQ(oneWord.WordCount(), 1);
    BigNumber twoWords(17);
    EXPECT_EQ(twoWords.WordCount(), 2);
}

} // namespace
