// PDF417 symbols encoded by zint, rendered to grey and read through the recognizer with the
// PDF417 mask alone: the exact text in every orientation, under small tilts, blur and noise;
// nothing from images without a symbol.
#include <gtest/gtest.h>

#include "pdfloc_fixtures.h"

using namespace pdfloc_test;

namespace {

// Runs encoded texts through the whole path from rendering to recognition and compares what comes
// back with what went in. Each ReadCase supplies one run of the parameterised test, and the two
// instantiations split the cases into clean right-angle scenes and distorted ones. A separate test
// feeds scenes holding no symbol and expects an empty list.
struct ReadCase {
    const char* text;
    int ecLevel;
    int columns;
    double moduleSize;
    double rotation;
    double tilt;
    double blur;
    double noise;
};

class RecognizeTest : public ::testing::TestWithParam<ReadCase> {};

// Error-correction level and column count shape the encoding; the remaining numbers only shape the
// scene.
TEST_P(RecognizeTest, ReadsTheExactText)
{
    const ReadCase& c = GetParam();
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417(c.text, c.ecLevel, c.columns, &s));
    SceneSetup setup;
    setup.moduleSize = c.moduleSize;
    setup.rotation = c.rotation;
    setup.tilt = c.tilt;
    setup.blur = c.blur;
    setup.noise = c.noise;
    const auto texts = RecognizePdf417(RenderPdf417(s, setup));
    // Must stop the test here, because the next line indexes the first text.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.text);
}

// The texts differ in character mix: mostly capitals, mixed case with punctuation, and digits
// alone.
constexpr const char* kShort = "PDF417 test";
constexpr const char* kMixed = "Invoice 2026-12-21, total EUR 1234.56; ref: AB/77 #x";
constexpr const char* kDigits = "31415926535897932384626433832795028841971693993751";

// Values follow the field order, so kMixed, 3, 4, 4, 90 means level 3, four data columns,
// four-pixel modules and a 90 degree turn.
INSTANTIATE_TEST_SUITE_P(
    RightAngles, RecognizeTest,
    ::testing::Values(ReadCase{kShort, 2, 3, 3, 0, 0, 0, 0}, ReadCase{kShort, 2, 3, 3, 90, 0, 0, 0},
                      ReadCase{kShort, 2, 3, 3, 180, 0, 0, 0},
                      ReadCase{kShort, 2, 3, 3, 270, 0, 0, 0},
                      ReadCase{kMixed, 3, 4, 2, 0, 0, 0, 0}, ReadCase{kMixed, 3, 4, 4, 90, 0, 0, 0},
                      ReadCase{kDigits, 2, 5, 5, 180, 0, 0, 0},
                      ReadCase{kDigits, 4, 2, 3, 270, 0, 0, 0}));

// The first cases mostly vary one distortion; the last combines a 183 degree turn with tilt 8,
// blur 0.5 and noise 4.
INSTANTIATE_TEST_SUITE_P(
    TiltsBlurNoise, RecognizeTest,
    ::testing::Values(ReadCase{kShort, 2, 3, 3, 3, 0, 0, 0}, ReadCase{kShort, 2, 3, 3, -4, 0, 0, 0},
                      ReadCase{kMixed, 3, 4, 3, 0, 10, 0, 0},
                      ReadCase{kMixed, 3, 4, 4, 2, 0, 0.6, 0},
                      ReadCase{kDigits, 2, 5, 3, 0, 0, 0, 8},
                      ReadCase{kShort, 2, 3, 4, 92, 0, 0.5, 5},
                      ReadCase{kMixed, 3, 4, 3, 45, 0, 0, 0},
                      ReadCase{kMixed, 3, 4, 3, 135, 0, 0, 0},
                      ReadCase{kDigits, 2, 5, 3, 183, 8, 0.5, 4}));

TEST(RecognizeEmptyTest, ImagesWithoutASymbolGiveNothing)
{
    testsupport::SceneOptions scene;
    scene.width = 320;
    scene.height = 240;
    EXPECT_TRUE(RecognizePdf417(testsupport::RenderScene({}, scene)).empty());
    // Same empty scene, now with noise that must not pass for a symbol.
    scene.noise = 30;
    EXPECT_TRUE(RecognizePdf417(testsupport::RenderScene({}, scene)).empty());
}

}  // namespace
