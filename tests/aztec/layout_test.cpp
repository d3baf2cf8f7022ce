// Layout, correction and data decoding on zint's module matrices, sampled directly.
#include <gtest/gtest.h>

#include <random>

#include "AztecTestSupport.h"

using aztectest::Encode;
using aztectest::ReadModules;

namespace {

std::string Decode(aztectest::MatrixRead& m)
{
    std::vector<int32_t> w = m.words;
    if (!m.matrix->CorrectCodewords(w.data()))
        return "<uncorrectable>";
    if (!m.matrix->DecodeData(w.data()))
        return "<undecodable>";
    return std::string(reinterpret_cast<const char*>(m.matrix->GetData()), m.matrix->GetDataLength());
}

struct SizeCase {
    int size;  // zint option_2: 1..4 compact, 5..36 full range with 1..32 layers
    int rows;
};

class AztecSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AztecSizes, EveryLayerCountDecodes)
{
    const SizeCase c = GetParam();
    const std::string text = "Az" + std::to_string(c.size) + (c.size == 1 || c.size == 5 ? "" : " layout check 0123456789");
    auto sym = Encode(text, -1, c.size);
    ASSERT_TRUE(sym);
    ASSERT_EQ(sym->rows, c.rows);
    auto m = ReadModules(*sym);
    ASSERT_TRUE(m.matrix) << "mode message";
    EXPECT_EQ(m.matrix->GetRows(), c.rows);
    EXPECT_EQ(Decode(m), text);
    EXPECT_EQ(m.matrix->GetConfidence(), 100);
}

INSTANTIATE_TEST_SUITE_P(All, AztecSizes,
                         ::testing::Values(SizeCase{1, 15}, SizeCase{2, 19}, SizeCase{3, 23}, SizeCase{4, 27},
                                           SizeCase{5, 19}, SizeCase{6, 23}, SizeCase{7, 27}, SizeCase{8, 31},
                                           SizeCase{9, 37}, SizeCase{10, 41}, SizeCase{12, 49},
                                           SizeCase{13, 53}, SizeCase{16, 67}, SizeCase{20, 83},
                                           SizeCase{25, 105}, SizeCase{26, 109}, SizeCase{27, 113},
                                           SizeCase{28, 117}, SizeCase{31, 131}, SizeCase{36, 151}));

} // namespace

namespace {

// Texts that make the encoder move between the modes, shifts and binary runs.
class AztecTexts : public ::testing::TestWithParam<std::string> {};

TEST_P(AztecTexts, RoundTripThroughModules)
{
    const std::string text = GetParam();
    auto sym = Encode(text);
    ASSERT_TRUE(sym);
    auto m = ReadModules(*sym);
    ASSERT_TRUE(m.matrix);
    EXPECT_EQ(Decode(m), text);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AztecTexts,
    ::testing::Values(std::string("UPPER lower MiXeD 0123 4567, 89."), std::string("a\r\nb. c, d: e!?"),
                      std::string("12345\xe9\xe8" "67890 12"), std::string("\x01\x02\x1b@\\^_`|~\x7f" "abc"),
                      std::string("x1y2z3\xff\xfe\xfd" "AB"), std::string("123\xe9" "ABC\xe9" "456\xe9" "abc"),
                      std::string("9\xe4" "9\xe4" "9\xe4" "9"), std::string(40, '\xaa') + "tail 12",
                      std::string(300, 'b') + std::string(70, '\x80') + "end",
                      std::string("[{<(#$%&'*+-/;=>)}]"), std::string("Tab\tand\x1f" "ctl 42 end."),
                      // One long binary run of zero bytes in 12-bit codewords: every byte is data.
                      std::string(996, '\0')));

} // namespace

namespace {

// Every padding length of the last codeword, in each codeword size: the pad bits (all 1)
// must end the data however many of them there are.
TEST(AztecPadding, EveryPadLengthEndsTheData)
{
    for (int size : {1, 3, 13, 28}) {
        for (int length = 1; length <= 24; ++length) {
            for (char base : {'A', 'a', '7'}) {
                std::string text;
                for (int i = 0; i < length; ++i)
                    text.push_back(static_cast<char>(base + i % 9));
                auto sym = Encode(text, -1, size);
                if (!sym)
                    continue;
                auto m = ReadModules(*sym);
                ASSERT_TRUE(m.matrix);
                EXPECT_EQ(Decode(m), text) << "size " << size << " length " << length;
            }
        }
    }
}

} // namespace
