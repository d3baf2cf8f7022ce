// Reads with every symbology bit set: a symbol must read as it does with its own bit, and the
// extra codecs and stages that a wide mask brings in must not turn it into another text.
#include <gtest/gtest.h>

#include <string>

#include "TraceRecognize.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"

namespace {

constexpr int32_t kEveryBit = 0x7fffffff;

struct MaskCase {
    const char* path;     // under the shared folder
    const char* expected;
};

// Photos whose space widths fall into two neighbouring classes close to their mean: the
// patch-code width merge, which belongs to patch-code-only requests, joined those classes
// under a wide mask and garbled the symbol (no read, or a wrong text that one correction
// made consistent).
const MaskCase kPhotos[] = {
    {"samples/upca-2/45.png", "075720003259"},
    {"samples/code93-1/2.png", "CODE 93"},
};

TEST(MixedMaskTest, PhotosReadWithEveryBitAsWithTheirOwn) {
    for (const MaskCase& c : kPhotos) {
        const std::string path = testsupport::SharedDir() + "/" + c.path;
        testsupport::GreyFrame frame;
        if (!testsupport::LoadGreyImage(path, &frame))
            GTEST_SKIP() << "no sample image at " << path;
        const tracetest::Recognition r = tracetest::RecognizeGrey(frame, kEveryBit, path, 120);
        ASSERT_GE(r.count, 1) << c.path;
        EXPECT_EQ(r.text, c.expected) << c.path;
    }
}

} // namespace
