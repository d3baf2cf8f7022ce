// What a read symbol reports besides its text: ECI designators as mode transitions (their
// digits are not data) and structured-append headers taken out of the data.
#include <gtest/gtest.h>

#include <algorithm>

#include "AztecTestSupport.h"

using namespace testsupport;

namespace {

GreyFrame Render(const ZintSymbol& sym, double module = 4, double rotation = 0)
{
    SceneOptions o;
    o.width = o.height = static_cast<int>(std::max(200.0, sym.rows * module * 1.6 + 40));
    return RenderScene({PlaceSymbol(sym, o.width / 2.0 + 0.3, o.height / 2.0 + 0.2, module, rotation)}, o);
}

std::string Describe(const std::vector<ModeTransition>& ts)
{
    std::string out;
    for (const ModeTransition& t : ts)
        out += "{" + std::to_string(t.position) + "," + std::to_string(t.mode) + "," + std::to_string(t.value) + "}";
    return out;
}

struct SegmentCase {
    const char* name;
    std::string text;  // zint input (UTF-8 when eci is set)
    int eci;
    int index, count;  // structured append, 0 for none
    const char* id;
    std::string data;  // the decoded bytes
    std::vector<ModeTransition> transitions;
};

class AztecSegments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(AztecSegments, DataAndTransitions)
{
    const SegmentCase c = GetParam();
    ZintOptions o;
    o.eci = c.eci;
    o.inputMode = c.eci ? 1 : 0;
    o.structAppIndex = c.index;
    o.structAppCount = c.count;
    o.structAppId = c.id;
    std::string error;
    auto sym = ZintSymbol::Encode(92, c.text, o, &error);
    ASSERT_TRUE(sym) << error;
    const auto reads = aztectest::RecognizeReads(Render(*sym));
    ASSERT_EQ(reads.size(), 1u) << c.name;
    EXPECT_EQ(reads[0].data, c.data) << c.name;
    EXPECT_EQ(Describe(reads[0].transitions), Describe(c.transitions)) << c.name;
    EXPECT_EQ(reads[0].checksumVerified, 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    All, AztecSegments,
    ::testing::Values(
        // zint converts the UTF-8 input to ISO 8859-5, where Zhe is 0xB6.
        SegmentCase{"ECI 7", "\xd0\x96\xd0\x96", 7, 0, 0, "", "\xb6\xb6", {{0, 4, 7}}},
        SegmentCase{"plain text has no transitions", "PLAIN", 0, 0, 0, "", "PLAIN", {}},
        SegmentCase{"structured append", "PART TWO", 0, 2, 3, "", "PART TWO", {{0, 7, 0}}},
        SegmentCase{"structured append with an ID", "3456", 0, 4, 7, "Z1.txt", "3456", {{0, 7, 0}}},
        SegmentCase{"structured append and ECI", "\xd0\x96" "A", 7, 1, 2, "", "\xb6" "A", {{0, 7, 0}, {0, 4, 7}}}));

} // namespace
