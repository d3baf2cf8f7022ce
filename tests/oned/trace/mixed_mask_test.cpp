// Reads with every symbology bit set: a symbol must read as it does with its own bit, and the
// extra codecs and stages that a wide mask brings in must not turn it into another text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TraceRecognize.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"

namespace {

constexpr int32_t kEveryBit = 0x7fffffff;

// Renders as an Android or desktop application hands them over: a grey PNG decoded into
// sRGB pixels, which lifts the linear grey levels.
testsupport::GreyFrame AsApplicationSees(testsupport::GreyFrame frame) {
    for (uint8_t& p : frame.pixels) {
        const double v = p / 255.0;
        const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        p = static_cast<uint8_t>(std::lround(s * 255));
    }
    return frame;
}

struct MaskCase {
    const char* path;  // under the shared folder
    const char* expected;
    bool mustRead;     // else: read right or not at all
};

const MaskCase kCases[] = {
    // Photos whose space widths fall into two neighbouring classes close to their mean: the
    // patch-code width merge, which belongs to patch-code-only requests, joined those
    // classes under a wide mask and garbled the symbol (no read, or a wrong text that one
    // correction made consistent).
    {"samples/upca-2/45.png", "075720003259", true},
    {"samples/code93-1/2.png", "CODE 93", true},
    // Renders whose widths fit a wrong text that passed its symbology's check: a Code 128
    // winner of two voting lines that the other lines contradict in four symbols, an EAN-13
    // fit chosen among four candidate readings, an EAN-8 fit taken first although two
    // passed, and a UPC-A whose spaces the patch-code merge garbled.
    {"synthetic/gs1-128/gs1-128-017.png", "0180971572116894115001281536112117000217", false},
    {"synthetic/ean13/ean13-017.png", "3782060544812", false},
    {"synthetic/ean8+5/ean8+5-004.png", "13692704", false},
    {"synthetic/upca/upca-020.png", "268280247311", false},
};

TEST(MixedMaskTest, SharedImagesReadRightWithEveryBit) {
    for (const MaskCase& c : kCases) {
        const std::string path = testsupport::SharedDir() + "/" + c.path;
        testsupport::GreyFrame frame;
        if (!testsupport::LoadGreyImage(path, &frame))
            GTEST_SKIP() << "no shared image at " << path;
        // Photos are read as stored; renders as an application would hand them over.
        const tracetest::Recognition r =
            tracetest::RecognizeGrey(c.mustRead ? frame : AsApplicationSees(frame), kEveryBit, path, 120);
        const bool read = r.count > 0 && r.type != 0;
        if (c.mustRead) {
            EXPECT_TRUE(read) << c.path;
        }
        if (read) {
            EXPECT_EQ(r.text, c.expected) << c.path;
        }
    }
}

} // namespace
