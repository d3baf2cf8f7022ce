// Module grids encoded by libzint decode through the grid entry: every version, level and
// mask, mirrored grids, and the segment records of mixed, ECI, GS1 and structured-append data.
#include "QRTestGrid.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <utility>
#include <vector>

namespace {

using qrtest::DecodeGrid;
using qrtest::EncodeQR;
using qrtest::ModuleGrid;
using qrtest::NewMatrix;
using qrtest::TextOf;

using Transitions = std::vector<std::pair<int, int>>;

// Reduces the records to plain pairs, which compare with == and which gtest can print on a
// mismatch.
Transitions TransitionsOf(const QRMatrix& m)
{
    Transitions out;
    for (const ModeTransition& t : m.modeTransitions)
        out.emplace_back(t.position, t.mode);
    return out;
}

// zint's level option 1..4 is L, M, Q, H; the model indexes levels by their format bits.
constexpr int kLevelOfZint[5] = {-1, QRLevelL, QRLevelM, QRLevelQ, QRLevelH};

// Lower-case text (byte mode) that fills most of the smallest capacity of the version.
std::string PayloadFor(int version)
{
    // Level H has the least room for data, so a text that fits there fits at every level. The 3
    // codewords taken off cover the byte mode header, at most 4 + 16 bits. Version 1 has 26 - 17 -
    // 3 = 6 characters left, which gives "bipwdk".
    const QRVersionInfo& row = *QRVersionRow(version);
    const int capacity = row.totalCodewords - row.levels[QRLevelH].totalEcCodewords - 3;
    std::string text;
    for (int i = 0; text.size() < static_cast<size_t>(capacity); ++i)
        text.push_back(static_cast<char>('a' + (i * 7 + version) % 26));
    return text;
}

// The parameter is the symbol version.
class QRZintVersion : public testing::TestWithParam<int> {};

TEST_P(QRZintVersion, EveryLevelAndMaskDecodesUprightAndMirrored)
{
    const int version = GetParam();
    const std::string payload = PayloadFor(version);
    // One matrix serves all 64 decodes of a version, so state surviving from an earlier symbol
    // would show up as a wrong result.
    auto m = NewMatrix();
    for (int level = 1; level <= 4; ++level) {
        for (int mask = 0; mask < 8; ++mask) {
            SCOPED_TRACE(testing::Message() << "version " << version << " level " << level << " mask " << mask);
            const ModuleGrid grid = EncodeQR(payload, level, version, mask);
            // A refused encode returns size 0 and stops the test here, before the decoder sees an
            // empty grid. Version 1 has 21 modules a side, version 40 has 177.
            ASSERT_EQ(grid.size, 4 * version + 17);

            ASSERT_TRUE(DecodeGrid(*m, grid)) << "confidence " << m->confidence;
            EXPECT_EQ(TextOf(*m), payload);
            // The level is compared through the table because zint's numbers and the decoder's
            // differ.
            EXPECT_EQ(m->ecLevel, kLevelOfZint[level]);
            EXPECT_EQ(m->mask, mask);
            // A grid straight from the encoder has no damaged module, so full confidence is
            // required and not just a successful decode.
            EXPECT_EQ(m->confidence, 100);
            // Corners lie on the outer edges of the symbol, so the far coordinate is grid.size and
            // not grid.size - 1. This corner is the top right one of an upright symbol.
            EXPECT_EQ(m->corners[1].x, grid.size);
            EXPECT_EQ(m->corners[1].y, 0);
            ASSERT_FALSE(m->modeTransitions.empty());
            EXPECT_EQ(m->modeTransitions[0].position, 0);

            // The grid flipped about its main diagonal reads the same, with corners 2 and 4
            // exchanged.
            ASSERT_TRUE(DecodeGrid(*m, qrtest::Transposed(grid))) << "mirrored, confidence " << m->confidence;
            EXPECT_EQ(TextOf(*m), payload);
            EXPECT_EQ(m->mask, mask);
            // The corner that was at the top right is now at the bottom left: corners follow the
            // symbol's own orientation, not the image's.
            EXPECT_EQ(m->corners[1].x, 0);
            EXPECT_EQ(m->corners[1].y, grid.size);
            EXPECT_EQ(m->corners[3].x, grid.size);
            EXPECT_EQ(m->corners[3].y, 0);
        }
    }
}

// The end of Range is exclusive, so this runs versions 1 to 40.
INSTANTIATE_TEST_SUITE_P(Versions, QRZintVersion, testing::Range(1, 41));

// One input for zint with the text and the mode transitions its decode must give. The text differs
// from the data where zint parses the input, as with the brackets of GS1.
struct SegmentCase {
    const char* name;
    std::string data;
    testsupport::ZintOptions options;
    std::string text;
    Transitions transitions;
};

testsupport::ZintOptions Options(int inputMode, int eci = 0, int option3 = 0)
{
    testsupport::ZintOptions o;
    o.inputMode = inputMode;
    o.eci = eci;
    o.option3 = option3;
    return o;
}

// The index counts from 1 here, while the decoder reports it from 0. The id is a string, and the
// tests use decimal numbers because it comes back as the parity value.
testsupport::ZintOptions StructuredAppend(int index, int count, const char* id, int inputMode = DATA_MODE)
{
    testsupport::ZintOptions o;
    o.inputMode = inputMode;
    o.structAppIndex = index;
    o.structAppCount = count;
    o.structAppId = id;
    return o;
}

// The lengths of these strings, 40 and 36, fix the positions 40 and 76 in the mixed case below.
// They must also stay above the table, since they are initialised in order of definition and the
// table copies them.
const std::string kDigits = "0123456789012345678901234567890123456789";
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ";
// Four characters of two bytes each, so the string adds 8 to a byte position.
const std::string kKanji = "\x93\x5f\xe4\xaa\x93\x5f\xe4\xaa";  // Shift JIS
const std::string GS(1, '\x1d');

// Each transition is the byte offset in the decoded text and the mode that begins there: 0
// numeric, 1 alphanumeric, 2 byte, 3 Kanji, 4 ECI, 5 GS1, 7 structured append. Headers yield no
// text, so the segment after them is at position 0 too. In the mixed case the offsets are 0, 0 +
// 40 = 40, 40 + 36 = 76 and 76 + 10 = 86.
const SegmentCase kSegmentCases[] = {
    {"numeric", "01234567", Options(DATA_MODE), "01234567", {{0, 0}}},
    {"alphanumeric", "AC-42", Options(DATA_MODE), "AC-42", {{0, 1}}},
    {"byte", "hello, world", Options(DATA_MODE), "hello, world", {{0, 2}}},
    {"kanji", kKanji, Options(DATA_MODE, 0, ZINT_FULL_MULTIBYTE), kKanji, {{0, 3}}},
    // Eight Kanji so that leaving byte mode pays off for the encoder.
    {"numeric alphanumeric byte kanji", kDigits + kUpper + "abcdefghij" + kKanji + kKanji,
     Options(DATA_MODE, 0, ZINT_FULL_MULTIBYTE), kDigits + kUpper + "abcdefghij" + kKanji + kKanji,
     {{0, 0}, {40, 1}, {76, 2}, {86, 3}}},
    {"byte then numeric", "abcdefghij" + kDigits, Options(DATA_MODE), "abcdefghij" + kDigits, {{0, 2}, {10, 0}}},
    {"eci utf-8", "Gr\xc3\xbc\xc3\x9f" "e", Options(UNICODE_MODE, 26), "Gr\xc3\xbc\xc3\x9f" "e", {{0, 4}, {0, 2}}},
    {"eci two-byte designator", "abc", Options(DATA_MODE, 899), "abc", {{0, 4}, {0, 2}}},
    {"gs1 numeric", "[01]09501101530003[17]140704", Options(GS1_MODE), "010950110153000317140704", {{0, 5}, {0, 0}}},
    {"gs1 separator", "[10]ABC123[21]XYZ", Options(GS1_MODE), "10ABC123" + GS + "21XYZ", {{0, 5}, {0, 1}}},
    {"structured append", "PART TWO", StructuredAppend(2, 3, "77"), "PART TWO", {{0, 7}, {0, 1}}},
    {"structured append gs1", "[01]09501101530003", StructuredAppend(1, 2, "5", GS1_MODE), "0109501101530003",
     {{0, 7}, {0, 5}, {0, 0}}},
};

// gtest finds this by argument-dependent lookup and shows the case's name in failure messages in
// place of a dump of the struct.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class QRZintSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(QRZintSegments, DecodeWithTheirModeTransitions)
{
    const SegmentCase& c = GetParam();
    for (int version : {0, 27}) {  // zint's smallest version and one with the longest counts
        const ModuleGrid grid = EncodeQR(c.data, 2, version, -1, c.options);
        // Data that does not fit or parse gives an empty grid, so a bad table entry is told apart
        // from a decoding failure.
        ASSERT_GT(grid.size, 0) << "zint refused " << c.name;
        auto m = NewMatrix();
        ASSERT_TRUE(DecodeGrid(*m, grid)) << "version " << version;
        EXPECT_EQ(TextOf(*m), c.text) << "version " << version;
        EXPECT_EQ(TransitionsOf(*m), c.transitions) << "version " << version;
    }
}

// gtest accepts only letters, digits and underscores in these names, so "eci utf-8" becomes
// "eci_utf_8". Names must still differ after the replacement.
INSTANTIATE_TEST_SUITE_P(Data, QRZintSegments, testing::ValuesIn(kSegmentCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(QRZintHeaders, EciGs1AndStructuredAppendFields)
{
    // The decodes below share this matrix and their order matters: each one also checks that
    // header fields set by the one before are back at their defaults.
    auto m = NewMatrix();
    ASSERT_TRUE(DecodeGrid(*m, EncodeQR("abc", 2, 0, -1, Options(DATA_MODE, 899))));
    EXPECT_EQ(m->eci, 899);
    EXPECT_EQ(m->gs1, 0);

    ASSERT_TRUE(DecodeGrid(*m, EncodeQR("[10]ABC123[21]XYZ", 2, 0, -1, Options(GS1_MODE))));
    EXPECT_EQ(m->gs1, 1);
    // The 899 of the previous symbol must be gone.
    EXPECT_EQ(m->eci, 0);

    ASSERT_TRUE(DecodeGrid(*m, EncodeQR("PART TWO", 2, 0, -1, StructuredAppend(2, 3, "77"))));
    EXPECT_EQ(m->structuredAppendPosition, 1);  // stored from 0
    EXPECT_EQ(m->structuredAppendTotal, 2);     // stored as count - 1
    EXPECT_EQ(m->structuredAppendParity, 77);

    // The next symbol on the same matrix carries no header: nothing of the last one remains.
    ASSERT_TRUE(DecodeGrid(*m, EncodeQR("PLAIN", 2, 0, -1)));
    // Absent structured append fields read -1 because 0 is a valid position, whereas eci and gs1
    // use 0 for absent.
    EXPECT_EQ(m->structuredAppendPosition, -1);
    EXPECT_EQ(m->structuredAppendTotal, -1);
    EXPECT_EQ(m->structuredAppendParity, -1);
    EXPECT_EQ(m->gs1, 0);
    EXPECT_EQ(m->eci, 0);
}

TEST(QRZintPublishedExample, OneMDigitsGiveThePublishedCodewords)
{
    // Mode 0001, count 0000001000, then 012, 345 and 67 as 10, 10 and 7 bits make 41 bits. The
    // terminator and zero fill bring them to 48, the bytes 16 to 128, and the pad bytes 236 and 17
    // alternate up to 16 codewords.
    const uint8_t data[16] = {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17};
    const uint8_t check[10] = {165, 36, 212, 193, 237, 54, 199, 135, 44, 85};
    // Masking changes only the drawn modules, so all eight masks must give the same codewords once
    // it is undone.
    for (int mask = 0; mask < 8; ++mask) {
        auto m = NewMatrix();
        ASSERT_TRUE(DecodeGrid(*m, EncodeQR("01234567", 2, 1, mask)));
        EXPECT_EQ(TextOf(*m), "01234567");
        EXPECT_EQ(TransitionsOf(*m), (Transitions{{0, 0}}));
        EXPECT_EQ(m->confidence, 100);
        // The readable part of the stream ends with the data codewords. The check codewords are
        // kept apart in ecCodewords.
        EXPECT_EQ(m->stream.GetReadableEnd(), 16 * 8);
        for (int i = 0; i < 16; ++i) {
            uint8_t byte = 0;
            ASSERT_EQ(m->stream.GetByte(i, &byte), 1);
            EXPECT_EQ(byte, data[i]) << "data codeword " << i;
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(m->ecCodewords[i], check[i]) << "check codeword " << i;
    }
}

}  // namespace
