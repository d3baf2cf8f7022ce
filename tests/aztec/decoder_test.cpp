// Character-mode decoding of hand-built bit streams: shifts, latches, binary runs, FLG(n)
// and the ends of the data.
#include <gtest/gtest.h>

#include <string>

#include "aztec/DecoderAztec.h"
#include "core/ecc/BitStream.h"

namespace {

// Feeds hand-written bit strings to DecoderAztec and compares the return code and, on success, the
// decoded bytes. Each table row is one stream: the parameterised test strips the separators,
// writes the remaining bits into a BitStream and decodes that. Two separate tests cover what a
// table row does not: the output limit and a stream without bits.
struct StreamCase {
    const char* name;
    const char* bits;  // '0' and '1'; other characters are separators
    // In the table, 4 goes with bits that end before the announced data, 6 with FLG(7), 7 with an
    // ECI digit outside 0 to 9 and 8 with a malformed structured append header.
    int result;
    // Not compared when result is non-zero, so failing rows leave it empty.
    std::string bytes;
};

class AztecStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AztecStreams, Decode)
{
    const StreamCase c = GetParam();
    std::string bits;
    for (const char* p = c.bits; *p; ++p)
        if (*p == '0' || *p == '1')
            bits.push_back(*p);
    BitStream stream;
    // Reserves at least one byte, even for a case with fewer than 8 bits.
    ASSERT_TRUE(stream.ReserveBits(static_cast<int>(bits.size()) < 8 ? 8 : static_cast<int>(bits.size())));
    for (char b : bits)
        ASSERT_TRUE(stream.WriteBit(b - '0'));
    DecoderAztec decoder(&stream);
    EXPECT_EQ(decoder.Decode(), c.result) << c.name;
    if (c.result == 0) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoder.Data()), decoder.Length()), c.bytes) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, AztecStreams,
    ::testing::Values(
        StreamCase{"upper letters", "00010 00011 00001 11011", 0, "AB Z"},
        StreamCase{"spare bits after the last code", "00010 1111", 0, "A"},
        StreamCase{"P/S with too few bits left", "00010 00000 111", 0, "A"},
        StreamCase{"lower latch and upper shift", "11100 00010 11100 00011 00100", 0, "aBc"},
        StreamCase{"digit latch, comma, point, upper shift", "11110 0010 1100 1101 1111 00010 0011", 0, "0,.A1"},
        StreamCase{"mixed and punct latches", "11101 10100 11110 00110 11111 00010", 0, "@!A"},
        StreamCase{"punct CR LF is two bytes", "00000 00010", 0, "\r\n"},
        StreamCase{"punct pairs", "00000 00011 00000 00100 00000 00101", 0, ". , : "},
        StreamCase{"binary shift of two bytes", "11111 00010 01000001 11111111 00010", 0, "A\xff" "A"},
        StreamCase{"long binary shift announces 31 bytes", "11111 00000 00000000000", 4, ""},
        StreamCase{"binary payload cut short", "11111 00011 01000001 01000010", 4, ""},
        StreamCase{"FNC1 first adds nothing", "00000 00000 000 00010", 0, "A"},
        StreamCase{"FNC1 after one upper letter adds nothing", "00010 00000 00000 000 00011", 0, "AB"},
        StreamCase{"FNC1 after two letters adds GS", "00010 00011 00000 00000 000 00100", 0, "AB\x1d" "C"},
        StreamCase{"FLG(2) with two digits adds nothing", "00010 00000 00000 010 0010 0011 00011", 0, "AB"},
        StreamCase{"FLG(7) fails", "00010 00000 00000 111 0000", 6, ""},
        StreamCase{"ECI digits cut short", "00000 00000 011 0001", 4, ""},
        StreamCase{"structured append header B of C is not data", "11101 11101 00011 00100 00010", 0, "A"},
        StreamCase{"structured append with a message ID", "11101 11101 00001 00011 00001 00011 00100 00010", 0, "A"},
        StreamCase{"structured append position after the count fails", "11101 11101 00100 00011 00010", 8, ""},
        StreamCase{"structured append without its letters fails", "11101 11101 00011", 8, ""},
        StreamCase{"ECI digit outside 0 to 9 fails", "00000 00000 001 1100 00010", 7, ""},
        StreamCase{"binary shift from an upper shift ends in Upper",
                   "11110 0101 1111 11111 00001 01101000 01010", 0, "3hI"}));

// 16 reserved bits are 2 stream bytes, hence room for 8 output bytes. The loop ends only because
// AppendByte reports a full buffer.
TEST(AztecStreams, OutputCapacityIsFourBytesPerStreamByte)
{
    BitStream stream;
    ASSERT_TRUE(stream.ReserveBits(16));
    DecoderAztec decoder(&stream);
    int appended = 0;
    while (decoder.AppendByte('x'))
        ++appended;
    EXPECT_EQ(appended, 8);
}

// Reserved room is not data: with no bit written, decoding succeeds with length 0.
TEST(AztecStreams, EmptyStreamDecodesToNothing)
{
    BitStream stream;
    ASSERT_TRUE(stream.ReserveBits(8));
    DecoderAztec decoder(&stream);
    EXPECT_EQ(decoder.Decode(), 0);
    EXPECT_EQ(decoder.Length(), 0);
}

} // namespace
