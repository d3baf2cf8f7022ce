// High-level decoding of hand-built codeword streams: compaction modes, shifts, refusals and
// the macro block; and zint's macro and ECI symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf417/PDF417HighLevelDecoder.h"
#include "pdf417/ReaderPDF417.h"
#include "pdfdec_fixtures.h"

namespace {

// Text values of the upper, lower and mixed sub-modes.
int Upper(char c) { return c == ' ' ? 26 : c - 'A'; }
// No range check, so a character outside a to z and the space gives a value outside 0 to 26 and a
// wrong codeword from Pair.
int Lower(char c) { return c == ' ' ? 26 : c - 'a'; }
// 27 stands here twice because its meaning hangs on the current sub-mode: in upper case it latches
// to lower case, while in lower case it shifts just the next value to upper case.
constexpr int LatchLower = 27, ShiftUpper = 27, ShiftPunctuation = 29, LatchMixed = 28;

// Packs two text values into one codeword in base 30, first value high. Pair(0, 1) is 1 and
// decodes as "AB"; Pair(26, 25) is 805 and decodes as " Z". Both values must lie in 0 to 29, or
// the sum reads back as another pair.
int Pair(int a, int b) { return a * 30 + b; }

// Base-900 digits of a decimal text.
std::vector<int> ToBase900(std::string decimal)
{
    // Long division on the text, since 45 digits fit no built-in integer. Each pass divides the
    // whole number by 900 and its remainder is the next higher digit, hence the insertion at the
    // front: "100003" leaves 103 with quotient 111, then 111 with quotient 0, giving {111, 103}.
    std::vector<int> digits;
    // The quotient keeps its leading zeros, so the end shows as a text of zeros and not as an
    // empty one. A text that is empty or all zeros from the start gives no digits.
    while (decimal.find_first_not_of('0') != std::string::npos) {
        std::string quotient;
        int remainder = 0;
        for (char ch : decimal) {
            const int v = remainder * 10 + (ch - '0');
            // The remainder carried in is at most 899, so v is at most 8999 and v / 900 is a
            // single decimal digit.
            quotient.push_back(static_cast<char>('0' + v / 900));
            remainder = v % 900;
        }
        digits.insert(digits.begin(), remainder);
        decimal = quotient;
    }
    return digits;
}

// Reads the bytes as one big-endian number and writes it as five base-900 digits, highest first.
// Six bytes always fit, as 2^48 is below 900^5; a longer input could lose its top part.
std::vector<int> BytesToBase900(const std::vector<uint8_t>& six)
{
    uint64_t v = 0;
    for (uint8_t b : six)
        v = v << 8 | b;
    std::vector<int> out(5);
    // Filled from the back because each division yields the lowest remaining digit; small values
    // keep leading zeros, so the group is five codewords long in every case.
    for (int i = 4; i >= 0; --i) {
        out[i] = static_cast<int>(v % 900);
        v /= 900;
    }
    return out;
}

// data is a copy of the decoded bytes, while area still holds the decoder's own buffers. Each
// caller therefore hands area to PDF417ReleaseDecodeResult when it has finished with it.
struct Outcome {
    bool ok = false;
    std::string data;
    PDF417DecodeResult area{};
};

// data codewords after the length descriptor, followed by two check codewords.
constexpr int kDefault = -1000;

// Runs one stream through DecodeCodewords. The two defaults describe a consistent symbol; a test
// overrides length to make the descriptor lie and dataLimit to move the end of the data region.
Outcome Decode(const std::vector<int>& data, int length = kDefault, int dataLimit = kDefault)
{
    std::vector<int> c;
    // The descriptor counts itself and the data but not the check codewords, so three data
    // codewords give 4.
    c.push_back(length != kDefault ? length : static_cast<int>(data.size()) + 1);
    c.insert(c.end(), data.begin(), data.end());
    // Taken before the check codewords are added, so it covers exactly the descriptor and the
    // data. The decoder gets a writable pointer, and the comparison below demands that any change
    // it makes is undone.
    const std::vector<int> before = c;
    c.push_back(123);
    c.push_back(456);
    Outcome out;
    out.ok = ReaderPDF417::DecodeCodewords(c.data(), &out.area,
                                           dataLimit != kDefault ? dataLimit : static_cast<int>(data.size()) + 1);
    // The length is passed explicitly because decoded bytes may include zeros.
    if (out.ok)
        out.data.assign(reinterpret_cast<const char*>(out.area.data), out.area.dataLength);
    EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + before.size()), before) << "codewords restored";
    // This is the codeword right behind the data, where a marker written past the end and left
    // there would show.
    EXPECT_EQ(c[before.size()], 123);
    return out;
}

} // namespace

TEST(PdfdecHighLevel, Streams)
{
    // The same five codewords serve both byte modes: after 901 they are followed by a single byte
    // 'g', and after 924 they stand alone as one full group of six bytes.
    const std::vector<int> sixFromFive = BytesToBase900({'a', 'b', 'c', 'd', 'e', 'f'});
    std::vector<int> byteSix = {901};
    byteSix.insert(byteSix.end(), sixFromFive.begin(), sixFromFive.end());
    byteSix.push_back('g');
    std::vector<int> byte924 = {924};
    byte924.insert(byte924.end(), sixFromFive.begin(), sixFromFive.end());
    const std::string digits44 = "12345678901234567890123456789012345678901234";
    std::vector<int> numeric = {902};
    // Numeric compaction puts a 1 before the digits so that leading zeros survive. With it the 44
    // digits become 45, which take 15 codewords, one full group.
    for (int d : ToBase900("1" + digits44))
        numeric.push_back(d);
    std::vector<int> numericTwo = numeric;
    // As the first group is full, these two codewords, {1, 107}, start a group of their own: 1 *
    // 900 + 107 is 1007, and dropping the 1 leaves "007".
    for (int d : ToBase900("1007"))
        numericTwo.push_back(d);

    struct Case { const char* name; std::vector<int> data; bool ok; std::string text; };
    // Some rows rest on arithmetic. {902, 1, 223} is 900 + 223 = 1123, so "123" remains after the
    // leading 1, whereas {902, 2, 323} is 2123 and is refused. Five times 899 is 900^5 - 1, more
    // than six bytes can hold. After 900 the pair for "YZ" would come out as "yz" if the
    // lower-case latch were still in force, but after a 913 byte shift that latch must survive.
    const Case cases[] = {
        {"empty", {}, true, ""},
        {"upper", {Pair(Upper('A'), Upper('B')), Pair(Upper(' '), Upper('Z'))}, true, "AB Z"},
        {"upper shift in lower", {Pair(LatchLower, Lower('a')), Pair(ShiftUpper, Upper('B')), Pair(Lower('c'), Lower('d'))},
         true, "aBcd"},
        {"punctuation shift as padding", {Pair(Upper('A'), ShiftPunctuation)}, true, "A"},
        {"mixed digits", {Pair(LatchMixed, 1), Pair(2, 10)}, true, "12&"},
        {"mode 900 resets to upper", {Pair(LatchLower, Lower('x')), 900, Pair(Upper('Y'), Upper('Z'))}, true, "xYZ"},
        {"byte shift", {Pair(LatchLower, Lower('a')), 913, 0xe9, Pair(Lower('b'), Lower('c'))}, true, "a\xe9" "bc"},
        {"byte shift out of range", {913, 900, Pair(0, 1)}, false, ""},
        {"byte shift at the end", {Pair(0, 1), 913}, true, "AB"},
        {"byte 901 five", {901, 'a', 'b', 'c', 'd', 'e'}, true, "abcde"},
        {"byte 901 six", byteSix, true, "abcdefg"},
        {"byte 924 five", byte924, true, "abcdef"},
        {"byte above 255", {901, 'a', 256}, false, ""},
        {"byte group above 2^48", {924, 899, 899, 899, 899, 899}, false, ""},
        {"numeric 44 digits", numeric, true, digits44},
        {"numeric groups", numericTwo, true, digits44 + "007"},
        {"numeric short", {902, 1, 223}, true, "123"},
        {"numeric zero", {902, 0, 0}, false, ""},
        {"numeric without its leading 1", {902, 2, 323}, false, ""},
        {"skipped codewords", {Pair(0, 1), 905, Pair(2, 3)}, true, "ABCD"},
        {"reader initialisation", {921, Pair(0, 1)}, false, ""},
    };
    for (const Case& c : cases) {
        Outcome out = Decode(c.data);
        EXPECT_EQ(out.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out.data, c.text) << c.name;
            // Holds for the empty stream too: a successful decode always supplies a buffer, and
            // the next check needs one to look at the zero behind the last byte.
            ASSERT_NE(out.area.data, nullptr);
            EXPECT_EQ(out.area.data[out.area.dataLength], 0) << c.name;
        }
        // Runs for refused streams as well, so releasing a result must work after a failed decode.
        PDF417ReleaseDecodeResult(&out.area);
    }
}

// ECI designators are recorded with their assignment number and the offset of the data they
// govern; their value codewords are no data, and one without its values refuses the symbol.
TEST(PdfdecHighLevel, EciDesignators)
{
    // position counts decoded bytes, not codewords: in {Pair(0, 1), 927, 26, ...} one codeword
    // precedes the designator, but it gave two bytes, so the position is 2.
    struct Eci { int position, number; };
    struct Case { const char* name; std::vector<int> data; bool ok; std::string text; std::vector<Eci> ecis; };
    // The numbers follow three formulas: 927 v is v itself, 926 a b is (a + 1) * 900 + b, and 925
    // v is 810900 + v. So 926 1 5 is 2 * 900 + 5 = 1805, and 926 899 899 is 900 * 900 + 899 =
    // 810899, just below the first number of 925. Designators with no data between them share a
    // position and keep their order.
    const Case cases[] = {
        {"927 default", {927, 0, Pair(0, 1)}, true, "AB", {{0, 0}}},
        {"927 one codeword", {927, 3, Pair(0, 1)}, true, "AB", {{0, 3}}},
        {"926 two codewords", {926, 1, 5, Pair(0, 1)}, true, "AB", {{0, 1805}}},
        {"926 largest", {926, 899, 899, Pair(0, 1)}, true, "AB", {{0, 810899}}},
        {"925 one codeword", {925, 4, Pair(0, 1)}, true, "AB", {{0, 810904}}},
        {"after data, in text", {Pair(0, 1), 927, 26, Pair(2, 3)}, true, "ABCD", {{2, 26}}},
        {"between byte groups", {901, 'a', 'b', 927, 7, 901, 0xb6}, true, "ab\xb6", {{2, 7}}},
        {"two in a row", {927, 3, 926, 0, 0, Pair(0, 1)}, true, "AB", {{0, 3}, {0, 900}}},
        {"927 at the end", {Pair(0, 1), 927}, false, "", {}},
        {"926 cut short", {Pair(0, 1), 926, 4}, false, "", {}},
        {"value is a control codeword", {925, 900, Pair(0, 1)}, false, "", {}},
    };
    for (const Case& c : cases) {
        Outcome out = Decode(c.data);
        EXPECT_EQ(out.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out.data, c.text) << c.name;
            // An assertion and not an expectation, because the loop below indexes the recorded
            // entries by the expected count.
            ASSERT_EQ(out.area.eciCount, static_cast<int>(c.ecis.size())) << c.name;
            for (size_t i = 0; i < c.ecis.size(); ++i) {
                EXPECT_EQ(out.area.ecis[i].position, c.ecis[i].position) << c.name;
                EXPECT_EQ(out.area.ecis[i].number, c.ecis[i].number) << c.name;
            }
        }
        PDF417ReleaseDecodeResult(&out.area);
    }
}

TEST(PdfdecHighLevel, LengthDescriptor)
{
    // The 900s at the end are padding. With the descriptor the stream has five codewords, so a
    // length of 3 stops right after "ABCD".
    const std::vector<int> data = {Pair(0, 1), Pair(2, 3), 900, 900};
    struct Case { int length, dataLimit; bool ok; std::string text; };
    // The smaller of the two counts decides, and both include the descriptor. With length 5 and
    // limit 2 one data codeword is left, "AB"; with length 1 none is left, which is still a valid,
    // empty symbol.
    const Case cases[] = {
        {3, 5, true, "ABCD"},   // padding after the data is not read
        {5, 2, true, "AB"},     // cut to the data codewords
        {0, 5, false, ""},
        {-4, 5, false, ""},
        {5, 0, false, ""},      // no data codewords at all
        {1, 5, true, ""},
    };
    for (const Case& c : cases) {
        Outcome out = Decode(data, c.length, c.dataLimit);
        EXPECT_EQ(out.ok, c.ok) << c.length << " " << c.dataLimit;
        // Checked for refused lengths too, where Decode leaves the text empty.
        EXPECT_EQ(out.data, c.text);
        PDF417ReleaseDecodeResult(&out.area);
    }
}

TEST(PdfdecHighLevel, MacroBlock)
{
    // The segment index is numeric as well: a leading 1 and five digits, here 00003, always two
    // codewords. 100003 is 111 * 900 + 103.
    const auto segment = ToBase900("100003");
    ASSERT_EQ(segment.size(), 2u);
    // After 928 and the index, the file ID runs until the next control codeword, here 923. Field 0
    // is the file name in text compaction, field 1 the segment count.
    std::vector<int> data = {Pair(0, 1), 928, segment[0], segment[1], 1, 2, 3, 923, 0, Pair(Upper('N'), Upper('M')),
                             923, 1};
    // A 1 and nine digits for the count 12. The value exceeds 900^3 = 729000000, so it fills the
    // four codewords this field takes.
    for (int d : ToBase900("1000000012"))
        data.push_back(d);
    data.push_back(922);
    ASSERT_EQ(data.size(), 17u);
    Outcome out = Decode(data);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.data, "AB");
    // 0x200 goes with the file name, 0x400 with the segment count and 0x20000 with the closing
    // 922.
    EXPECT_EQ(out.area.macroFlags, 0x100u | 0x200u | 0x400u | 0x20000u);
    EXPECT_EQ(out.area.segmentIndex, 3);
    ASSERT_EQ(out.area.fileIdLength, 3);
    EXPECT_EQ(out.area.fileId[0], 1);
    EXPECT_EQ(out.area.fileId[2], 3);
    EXPECT_STREQ(out.area.fileName, "NM");
    EXPECT_EQ(out.area.segmentCount, 12);
    PDF417ReleaseDecodeResult(&out.area);

    struct Case { std::vector<int> data; bool ok; uint32_t flags; };
    // The pair 1, 100 is 900 + 100 = 1000, which has the leading 1 an index needs. A cut count
    // field leaves 0x400 unset without refusing the symbol, but an ECI without its value does
    // refuse it. 0x10000 shows up with fields 3 and 9, not with 0 or 1.
    const Case cases[] = {
        {{928, 1, 2}, false, 0},                                          // too short
        {{928, 1, 100, 7}, true, 0x100},                                  // ends with the data
        {{928, 1, 100, 7, 923, 1, 5, 6}, true, 0x100},                    // numeric field cut by the end
        {{928, 1, 100, 7, 923, 9, 4, 4, 922}, true, 0x100 | 0x10000 | 0x20000},
        // an ECI in the control block is skipped, one in a text field stepped over
        {{928, 1, 100, 7, 925, 4, 923, 3, 927, 5, 1}, true, 0x100 | 0x1000 | 0x10000},
        {{928, 1, 100, 7, 923, 3, 927}, false, 0},                         // ECI without its value
    };
    for (const Case& c : cases) {
        Outcome o = Decode(c.data);
        EXPECT_EQ(o.ok, c.ok) << c.data.size();
        if (c.ok) {
            EXPECT_EQ(o.area.macroFlags, c.flags) << std::hex << o.area.macroFlags;
        }
        PDF417ReleaseDecodeResult(&o.area);
    }
}

TEST(PdfdecHighLevel, Base900Conversions)
{
    LimbNumber number;
    // The largest number of 15 base-900 digits, 900^15 - 1 or about 2.06 * 10^44: it loads, yet as
    // decimal text it has 45 digits and does not begin with 1.
    const int fifteen[15] = {899, 899, 899, 899, 899, 899, 899, 899, 899, 899, 899, 899, 899, 899, 899};
    EXPECT_EQ(LoadBase900Digits(15, fifteen, &number), 1);
    std::vector<int> many(17, 899);
    EXPECT_EQ(LoadBase900Digits(17, many.data(), &number), 0);  // 900^17 > 2^160
    int length = 0;
    // Room for 44 digits, the most a group of 15 codewords yields once its leading 1 is gone, and
    // a terminator.
    char text[45];
    EXPECT_EQ(Base900ToDecimal(15, fifteen, &length, text), 0);  // leading digit 2, not 1
    const int bad[2] = {1, 900};
    EXPECT_EQ(Base900ToDecimal(2, bad, &length, text), 0);
    uint8_t bytes[6];
    // Zero is a valid byte group, six zero bytes, although numeric compaction refuses it for want
    // of a leading 1.
    const int zero[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(Base900ToBytes(zero, bytes), 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), std::vector<uint8_t>(6, 0));
    // 2^48 - 1, the largest value six bytes can hold and so the upper end of what the conversion
    // accepts.
    const auto ff = BytesToBase900({0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    EXPECT_EQ(Base900ToBytes(ff.data(), bytes), 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), std::vector<uint8_t>(6, 0xff));
}

// zint symbols with a structured-append block and with an ECI.
TEST(PdfdecHighLevel, ZintMacroAndEci)
{
    testsupport::ZintOptions options;
    options.structAppIndex = 2;
    options.structAppCount = 3;
    options.structAppId = "123456";
    auto m = pdfdec_test::EncodeMatrix("SEGMENT TWO", 2, 4, options);
    ASSERT_TRUE(m);
    ReaderPDF417 reader;
    auto cw = m->Codewords();
    std::vector<int> erasures(cw.size());
    PDF417DecodeResult area{};
    // Returns 0 for success, unlike DecodeCodewords with its true. The 2 before the result is the
    // error correction level given to EncodeMatrix and has to match it.
    ASSERT_EQ(reader.CorrectAndDecodeCodewords(cw.data(), nullptr, erasures.data(), 0, m->columns, m->rows, 2, &area), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data), area.dataLength), "SEGMENT TWO");
    EXPECT_TRUE(area.macroFlags & 0x100);
    EXPECT_EQ(area.segmentIndex, 1);  // zero-based
    // zint writes the segment count in two codewords; the fixed four-codeword field runs into
    // the end of the data and ends the block without it.
    EXPECT_FALSE(area.macroFlags & 0x400);
    // zint packs the digits of the ID three to a codeword, so "123456" arrives as 123 and 456.
    ASSERT_EQ(area.fileIdLength, 2);
    EXPECT_EQ(area.fileId[0], 123);
    EXPECT_EQ(area.fileId[1], 456);
    // The same result is filled again below, so the first symbol's buffers have to go before that.
    PDF417ReleaseDecodeResult(&area);

    // Another character set: the bytes as encoded, with the ECI recorded for the text layer.
    testsupport::ZintOptions eci;
    eci.eci = 7;
    // Makes zint take the input as UTF-8. The two bytes are one Cyrillic letter, which ECI 7 turns
    // into the single byte 0xb6.
    eci.inputMode = UNICODE_MODE;
    auto e = pdfdec_test::EncodeMatrix("\xd0\x96", 2, 3, eci);
    ASSERT_TRUE(e);
    auto ecw = e->Codewords();
    ASSERT_EQ(reader.CorrectAndDecodeCodewords(ecw.data(), nullptr, erasures.data(), 0, e->columns, e->rows, 2, &area), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data), area.dataLength), "\xb6");  // ISO 8859-5
    // Exactly one: nothing recorded for the first symbol may carry over into the reused result.
    ASSERT_EQ(area.eciCount, 1);
    EXPECT_EQ(area.ecis[0].position, 0);
    EXPECT_EQ(area.ecis[0].number, 7);
    PDF417ReleaseDecodeResult(&area);
}
