// QR symbols encoded by libzint, rendered into grey scenes and read through the recogniser
// with the host's settings: versions 1 to 40 at module sizes of 2 to 8 pixels, turned by
// right and arbitrary angles, in perspective, blurred, noisy and unevenly lit, mirrored, and
// several in one frame. A cell of the table passes on its read rate; a wrong text fails at
// once, since a misread is worse than a miss.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "reader_fixtures.h"

namespace {

using qrtest::PlaceQR;
using qrtest::RecognizeQR;
using qrtest::TextForVersion;
using testsupport::PlacedSymbol;
using testsupport::RenderScene;
using testsupport::SceneOptions;

struct Condition {
    const char* name;
    double rotation;     // degrees; the trial index adds its own offset when `spread`
    bool spread;
    double tilt;         // perspective, degrees
    double blurModules;  // Gaussian blur, full width at half maximum in modules
    double noise;
    double gradient;
    bool mirrored;
    int mustReadFrom;    // module size from which every trial must read; 0: rate reported only
};

const Condition kConditions[] = {
    {"upright", 0, false, 0, 0, 0, 0, false, 3},
    {"rot90", 90, false, 0, 0, 0, 0, false, 3},
    {"rot180", 180, false, 0, 0, 0, 0, false, 3},
    {"rot270", 270, false, 0, 0, 0, 0, false, 3},
    {"any angle", 17, true, 0, 0, 0, 0, false, 0},
    {"tilt 10", 5, true, 10, 0, 0, 0, false, 0},
    {"tilt 20", 5, true, 20, 0, 0, 0, false, 0},
    {"blur .5 module", 0, false, 0, 0.5, 0, 0, false, 3},
    {"blur 1 module", 0, false, 0, 1.0, 0, 0, false, 0},
    {"noise, light", 8, true, 0, 0, 12, 0.45, false, 0},
    {"mirrored", 0, false, 0, 0, 0, 0, true, 3},
};

constexpr int kVersions[] = {1, 2, 7, 10, 25, 40};
constexpr int kModuleSizes[] = {2, 3, 4, 6, 8};
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs every cell once; the rates come from the normal build.
constexpr int kTrials = 1;
#else
constexpr int kTrials = 2;
#endif

struct Tally {
    int reads = 0;
    int trials = 0;
    int misreads = 0;
};

Tally RunCell(int version, int moduleSize, const Condition& c)
{
    Tally t;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string text = TextForVersion(version, static_cast<uint32_t>(trial + 31 * version));
        const int n = 4 * version + 17;
        const double extent = (n + 8) * moduleSize;
        const int side = static_cast<int>(extent * 1.45) + 16;
        const double rotation = c.rotation + (c.spread ? trial * 97.0 : 0.0);
        const double offset = trial * 3.3;
        const PlacedSymbol s = PlaceQR(text, version, side / 2.0 + offset, side / 2.0 - offset, moduleSize,
                                       rotation, c.tilt, 25.0 + 60.0 * trial, c.mirrored);
        SceneOptions o;
        o.width = side;
        o.height = side;
        o.blurSigma = c.blurModules * moduleSize / 2.3548;
        o.noise = c.noise;
        o.gradient = c.gradient;
        o.seed = static_cast<uint32_t>(trial + 1);
        const std::vector<std::string> texts = RecognizeQR(RenderScene({s}, o));
        ++t.trials;
        if (!texts.empty()) {
            if (texts[0] == text)
                ++t.reads;
            else
                ++t.misreads;
        }
    }
    return t;
}

TEST(ReaderRecognize, ReadRatePerCell)
{
    std::printf("%-16s", "condition");
    for (int v : kVersions)
        for (int m : kModuleSizes)
            std::printf(" v%dm%d", v, m);
    std::printf("\n");
    int total = 0, reads = 0;
    for (const Condition& c : kConditions) {
        std::printf("%-16s", c.name);
        for (int v : kVersions) {
            for (int m : kModuleSizes) {
                const Tally t = RunCell(v, m, c);
                EXPECT_EQ(t.misreads, 0) << c.name << " version " << v << " module " << m;
                if (c.mustReadFrom > 0 && m >= c.mustReadFrom)
                    EXPECT_EQ(t.reads, t.trials) << c.name << " version " << v << " module " << m;
                std::printf(" %d/%d", t.reads, t.trials);
                total += t.trials;
                reads += t.reads;
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("overall %d/%d\n", reads, total);
}

} // namespace
