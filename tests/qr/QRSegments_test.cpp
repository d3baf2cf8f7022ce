// Data segments read from hand-built bit streams: every mode, the GS1 percent rules, FNC1
// placement, invalid values and the end of the stream.
#include "QRTestGrid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Bits = std::vector<std::pair<int, uint32_t>>;  // (width, value), written in order

// One stream and its expected result. The mode numbers in transitions are the decoder's own, not
// the 4-bit indicators: numeric 0, alphanumeric 1, byte 2, kanji 3, ECI 4, FNC1 first 5, FNC1
// second 6, structured append 7.
struct SegmentCase {
    const char* name;
    int version;
    Bits bits;
    // When false, text and transitions are not compared and stay empty in the table.
    bool ok;
    std::string text;
    // Headers add no text, so they share the position of the data after them, as in {0, 4}, {0, 2}
    // for ECI then byte.
    std::vector<std::pair<int, int>> transitions;  // (position, mode)
};

std::unique_ptr<QRMatrix> MatrixWithStream(int version, const Bits& bits, int confidence = 100)
{
    auto m = qrtest::NewMatrix();
    m->SetVersion(version);
    m->confidence = confidence;
    // The widths are summed first so that the stream ends exactly at the last bit given. The cases
    // for truncated segments and missing terminators depend on that.
    int total = 0;
    for (const auto& [width, value] : bits)
        total += width;
    m->stream.Allocate(total);
    for (const auto& [width, value] : bits)
        m->stream.WriteBits(width, value);
    return m;
}

std::vector<std::pair<int, int>> Transitions(const QRMatrix& m)
{
    // Plain pairs let EXPECT_EQ compare the whole list at once and print it on a mismatch.
    std::vector<std::pair<int, int>> out;
    for (const ModeTransition& t : m.modeTransitions)
        out.emplace_back(t.position, t.mode);
    return out;
}

// The separator that a lone percent becomes in GS1 alphanumeric data: the pair 38 * 45 + 1 is "%1"
// and gives GS followed by 1. It must stay above kCases, whose initialisers use it, because
// objects in one source file are initialised in order of definition.
const std::string GS(1, '\x1d');

// Each row spells out indicator, count and data fields. "numeric groups" has count 8, so two
// 10-bit groups of three digits (012, 345) and one 7-bit pair (67), with leading zeros kept. An
// alphanumeric pair is 45 * first + second: 10 * 45 + 12 is "AC", and 2025 = 45 * 45 is the first
// value out of range. Kanji value 5952 = 31 * 192 is where the lead byte jumps to 0xE0. The
// numeric count field grows from 10 to 12 to 14 bits at versions 10 and 27.
const SegmentCase kCases[] = {
    {"numeric groups", 1, {{4, 1}, {10, 8}, {10, 12}, {10, 345}, {7, 67}, {4, 0}}, true, "01234567", {{0, 0}}},
    {"numeric one digit left", 1, {{4, 1}, {10, 4}, {10, 999}, {4, 9}}, true, "9999", {{0, 0}}},
    {"numeric group above 999", 1, {{4, 1}, {10, 3}, {10, 1000}}, false, "", {}},
    {"numeric pair above 99", 1, {{4, 1}, {10, 2}, {7, 100}}, false, "", {}},
    {"numeric digit above 9", 1, {{4, 1}, {10, 1}, {4, 10}}, false, "", {}},
    {"numeric count width of version 10", 10, {{4, 1}, {12, 3}, {10, 123}}, true, "123", {{0, 0}}},
    {"numeric count width of version 27", 27, {{4, 1}, {14, 1}, {4, 7}}, true, "7", {{0, 0}}},
    {"alphanumeric pairs", 1, {{4, 2}, {9, 5}, {11, 10 * 45 + 12}, {11, 41 * 45 + 4}, {6, 2}}, true, "AC-42", {{0, 1}}},
    {"alphanumeric pair 2025", 1, {{4, 2}, {9, 2}, {11, 2025}}, false, "", {}},
    {"alphanumeric single 45", 1, {{4, 2}, {9, 1}, {6, 45}}, false, "", {}},
    {"alphanumeric percent outside GS1", 1, {{4, 2}, {9, 2}, {11, 10 * 45 + 38}}, true, "A%", {{0, 1}}},
    {"byte", 1, {{4, 4}, {8, 3}, {8, 'a'}, {8, 0}, {8, 0xFF}}, true, std::string("a\0\xff", 3), {{0, 2}}},
    {"byte count width of version 10", 10, {{4, 4}, {16, 1}, {8, 'z'}}, true, "z", {{0, 2}}},
    {"kanji lowest and upper range", 1, {{4, 8}, {8, 2}, {13, 0}, {13, 5952}}, true, "\x81\x40\xe0\x40", {{0, 3}}},
    {"kanji of the published example", 1, {{4, 8}, {8, 2}, {13, 0x0D9F}, {13, 0x1AAA}}, true, "\x93\x5f\xe4\xaa", {{0, 3}}},
    {"mixed segments", 1, {{4, 1}, {10, 3}, {10, 123}, {4, 2}, {9, 2}, {11, 10 * 45 + 11}, {4, 4}, {8, 1}, {8, 'x'}, {4, 0}},
     true, "123ABx", {{0, 0}, {3, 1}, {5, 2}}},
    {"eci 7 bits then byte", 1, {{4, 7}, {8, 26}, {4, 4}, {8, 1}, {8, 'e'}}, true, "e", {{0, 4}, {0, 2}}},
    {"eci 14 bits", 1, {{4, 7}, {2, 2}, {14, 899}, {4, 4}, {8, 1}, {8, 'e'}}, true, "e", {{0, 4}, {0, 2}}},
    {"eci 21 bits", 1, {{4, 7}, {3, 6}, {21, 811799}, {4, 4}, {8, 1}, {8, 'e'}}, true, "e", {{0, 4}, {0, 2}}},
    {"eci prefix 111", 1, {{4, 7}, {3, 7}, {21, 0}}, false, "", {}},
    {"structured append then byte", 1, {{4, 3}, {4, 1}, {4, 2}, {8, 77}, {4, 4}, {8, 1}, {8, 'q'}}, true, "q", {{0, 7}, {0, 2}}},
    {"mode 0110 invalid", 1, {{4, 6}, {8, 0}}, false, "", {}},
    {"mode 1111 invalid", 1, {{4, 15}, {8, 0}}, false, "", {}},
    {"stream ends inside a segment", 1, {{4, 4}, {8, 3}, {8, 'a'}}, false, "", {}},
    {"three bits left without terminator", 1, {{4, 4}, {8, 1}, {8, 'a'}, {3, 5}}, true, "a", {{0, 2}}},
    {"terminator stops the data", 1, {{4, 4}, {8, 1}, {8, 'a'}, {4, 0}, {4, 4}, {8, 1}, {8, 'b'}}, true, "a", {{0, 2}}},
    // GS1: FNC1 in first position switches the percent rules on for alphanumeric data.
    {"gs1 single percent is the separator", 1,
     {{4, 5}, {4, 2}, {9, 5}, {11, 0 * 45 + 1}, {11, 38 * 45 + 1}, {6, 0}}, true, "01" + GS + "10", {{0, 5}, {0, 1}}},
    {"gs1 double percent is a percent", 1,
     {{4, 5}, {4, 2}, {9, 4}, {11, 10 * 45 + 38}, {11, 38 * 45 + 11}}, true, "A%B", {{0, 5}, {0, 1}}},
    {"gs1 trailing percent ends with the separator", 1, {{4, 5}, {4, 2}, {9, 2}, {11, 10 * 45 + 38}}, true, "A" + GS,
     {{0, 5}, {0, 1}}},
    {"gs1 byte data unchanged", 1, {{4, 5}, {4, 4}, {8, 3}, {8, 'A'}, {8, '%'}, {8, 'B'}}, true, "A%B", {{0, 5}, {0, 2}}},
    {"gs1 after structured append", 1,
     {{4, 3}, {4, 0}, {4, 1}, {8, 9}, {4, 5}, {4, 2}, {9, 2}, {11, 10 * 45 + 38}}, true, "A" + GS, {{0, 7}, {0, 5}, {0, 1}}},
    {"gs1 after eci", 1, {{4, 7}, {8, 3}, {4, 5}, {4, 2}, {9, 2}, {11, 10 * 45 + 38}}, true, "A" + GS,
     {{0, 4}, {0, 5}, {0, 1}}},
    {"fnc1 in second position", 1, {{4, 9}, {8, 37}, {4, 2}, {9, 2}, {11, 10 * 45 + 38}}, true, "A" + GS, {{0, 6}, {0, 1}}},
};

// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }

class QRSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(QRSegments, Decodes)
{
    const SegmentCase& c = GetParam();
    auto m = MatrixWithStream(c.version, c.bits);
    EXPECT_EQ(m->DecodeSegments(), c.ok);
    // After a failure only the return value counts, since segments read before the bad one may
    // already have left text.
    if (c.ok) {
        EXPECT_EQ(qrtest::TextOf(*m), c.text);
        EXPECT_EQ(Transitions(*m), c.transitions);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, QRSegments, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // Test names may hold only letters, digits and underscores, and must be unique, so two case
    // names must not differ in punctuation alone. The cast is needed because isalnum is undefined
    // for negative char values.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(QRSegmentState, HeaderFieldsAreRead)
{
    // Structured append (position 1, total 2, parity 77), ECI 899 in the 14-bit form with prefix
    // 10, FNC1 in second position with indicator 37, then one byte. The total is kept as the raw
    // field value, and gs1 is also set for the second position.
    auto m = MatrixWithStream(1, {{4, 3}, {4, 1}, {4, 2}, {8, 77}, {4, 7}, {2, 2}, {14, 899}, {4, 9}, {8, 37}, {4, 4}, {8, 1}, {8, 'q'}});
    ASSERT_TRUE(m->DecodeSegments());
    EXPECT_EQ(m->structuredAppendPosition, 1);
    EXPECT_EQ(m->structuredAppendTotal, 2);
    EXPECT_EQ(m->structuredAppendParity, 77);
    EXPECT_EQ(m->eci, 899);
    EXPECT_EQ(m->applicationIndicator, 37);
    EXPECT_EQ(m->gs1, 1);
}

TEST(QRSegmentState, NothingCarriesOverToTheNextSymbol)
{
    auto m = MatrixWithStream(1, {{4, 3}, {4, 1}, {4, 2}, {8, 77}, {4, 7}, {8, 26}, {4, 5}, {4, 4}, {8, 1}, {8, 'q'}});
    ASSERT_TRUE(m->DecodeSegments());
    // Shows that the first symbol really left header state which the second could inherit.
    ASSERT_EQ(m->structuredAppendTotal, 2);
    // The next symbol on the same matrix has no headers at all.
    m->SetVersion(1);
    // 4 + 8 + 8 bits, without a terminator.
    m->stream.Allocate(20);
    m->stream.WriteBits(4, 4);
    m->stream.WriteBits(8, 1);
    m->stream.WriteBits(8, '%');
    ASSERT_TRUE(m->DecodeSegments());
    // Absent is -1 because 0 is a valid position for the first symbol of a sequence.
    EXPECT_EQ(m->structuredAppendPosition, -1);
    EXPECT_EQ(m->structuredAppendTotal, -1);
    EXPECT_EQ(m->structuredAppendParity, -1);
    EXPECT_EQ(m->eci, 0);
    // Byte data keeps its percent sign with GS1 on or off, so this check, not the text, shows that
    // the flag was cleared.
    EXPECT_EQ(m->gs1, 0);
    EXPECT_EQ(qrtest::TextOf(*m), "%");
    EXPECT_EQ(Transitions(*m), (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST(QRSegmentState, Fnc1AfterDataDoesNotSwitchGs1OnAndLowersTheConfidence)
{
    struct Case {
        const char* name;
        Bits bits;
        std::string text;
    };
    // In "second time" the leading FNC1 has already switched GS1 on, so the last percent still
    // becomes a separator; the later FNC1 only affects the confidence.
    const Case cases[] = {
        {"after byte", {{4, 4}, {8, 1}, {8, 'A'}, {4, 5}, {4, 2}, {9, 1}, {6, 38}}, "A%"},
        {"after numeric", {{4, 1}, {10, 1}, {4, 7}, {4, 5}, {4, 2}, {9, 1}, {6, 38}}, "7%"},
        {"second time", {{4, 5}, {4, 4}, {8, 1}, {8, 'A'}, {4, 5}, {4, 2}, {9, 2}, {11, 10 * 45 + 38}}, "AA" + GS},
    };
    for (const Case& c : cases) {
        // Starting at 80, above the cap of 50, makes the lowering visible.
        auto m = MatrixWithStream(1, c.bits, 80);
        ASSERT_TRUE(m->DecodeSegments()) << c.name;
        EXPECT_EQ(qrtest::TextOf(*m), c.text) << c.name;
        EXPECT_EQ(m->confidence, 50) << c.name;
    }
    auto low = MatrixWithStream(1, cases[0].bits, 40);
    ASSERT_TRUE(low->DecodeSegments());
    EXPECT_EQ(low->confidence, 40);  // only lowered, never raised
}

TEST(QRSegmentState, TextStopsAtItsCapacity)
{
    // Version 40 numeric: 3 digits per 10 bits; 2400 groups give 7200 digits.
    Bits bits = {{4, 1}, {14, 7200}};
    for (int i = 0; i < 2400; ++i)
        bits.push_back({10, 123});
    // Version 40 has the 14-bit count field that 7200 needs. The stream is 4 + 14 + 24000 = 24018
    // bits, more than the 23648 data bits of a 40-L symbol.
    auto m = MatrixWithStream(40, bits);
    // Reaching the capacity is not a failure: the decode still returns true.
    ASSERT_TRUE(m->DecodeSegments());
    EXPECT_EQ(m->textLength, QRMaxTextLength);
}

}  // namespace
