// Whole-reader tests: zint symbols rendered to grey frames, binarised and recognised through
// the engine with the Aztec mask.
#include <gtest/gtest.h>

#include "AztecTestSupport.h"

using namespace testsupport;

namespace {

// One symbol and how it is drawn. An eccLevel of -1, used throughout the tables below, requests no
// particular level.
struct SceneCase {
    const char* text;
    int eccLevel;
    int size;       // zint option_2, 0 = automatic
    double module;  // pixels per module
    double rotation;
    double blur;
    double noise;
};

class AztecScenes : public ::testing::TestWithParam<SceneCase> {};

// Takes a symbol the whole way from zint through a grey frame to the engine, and demands exactly
// one result with the same text.
TEST_P(AztecScenes, ReadsExactText)
{
    const SceneCase c = GetParam();
    auto sym = aztectest::Encode(c.text, c.eccLevel, c.size);
    ASSERT_TRUE(sym);
    SceneOptions o;
    // The factor 1.6 leaves room for any rotation. For 67 rows at 3 pixels this is 67 * 3 * 1.6 +
    // 40 = 361.6, cut to 361; smaller symbols get 200.
    const double extent = sym->rows * c.module * 1.6 + 40;
    o.width = o.height = static_cast<int>(std::max(200.0, extent));
    o.blurSigma = c.blur;
    o.noise = c.noise;
    PlacedSymbol p = PlaceSymbol(*sym, o.width / 2.0 + 0.3, o.height / 2.0 + 0.2, c.module, c.rotation);
    GreyFrame f = RenderScene({p}, o);
    auto texts = aztectest::Recognize(f);
    ASSERT_EQ(texts.size(), 1u) << "rows " << sym->rows;
    EXPECT_EQ(texts[0], c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Compact, AztecScenes,
    ::testing::Values(SceneCase{"HELLO", -1, 1, 4, 0, 0, 0}, SceneCase{"Hello World", -1, 0, 3, 0, 0, 0},
                      SceneCase{"Hello World", -1, 0, 5, 17, 0, 0},
                      SceneCase{"12345678901234567890", -1, 2, 2.5, 0, 0, 0},
                      SceneCase{"Compact four layers, mixed Case 123", -1, 4, 4, 33, 0.6, 4}));

// Sizes 5, 7, 9 and 16 are full-range symbols of 1, 3, 5 and 12 layers.
INSTANTIATE_TEST_SUITE_P(
    Full, AztecScenes,
    ::testing::Values(SceneCase{"Full range symbol", -1, 5, 4, 0, 0, 0},
                      SceneCase{"Full range symbol with more text in it, 0123456789", -1, 9, 3, 0, 0, 0},
                      SceneCase{"Rotated full range", -1, 7, 4, 70, 0.5, 3},
                      SceneCase{"Large full range", -1, 16, 3, 12, 0, 0}));

} // namespace
