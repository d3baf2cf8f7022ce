// What the 1D reader must not report, through the request path with every symbology asked
// for: frames of random bar patterns that hold no symbol, and symbols whose text no check
// vouches for and that are too short for a second scan line to make good.
#include <gtest/gtest.h>
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TraceRecognize.h"
#include "core/result/SymbologyMask.h"
#include "support/GreyRender.h"
#include "support/ZintSymbol.h"

namespace {

constexpr int32_t kEveryBit = 0x7fffffff;

// One seeded frame: a row of 40 to 90 modules of bars and spaces, 1 to 4 modules each,
// drawn 2 or 3 pixels per module with noise; some frames are light on dark.
testsupport::GreyFrame StripeFrame(uint32_t seed)
{
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int columns = uniform(40, 90);
    std::vector<uint8_t> modules;
    bool bar = true;
    while (static_cast<int>(modules.size()) < columns) {
        modules.insert(modules.end(), static_cast<size_t>(uniform(1, 4)), bar ? 1 : 0);
        bar = !bar;
    }
    testsupport::GreyRenderOptions options;
    options.moduleWidth = uniform(2, 3);
    options.moduleHeight = uniform(20, 40);
    options.quietZone = uniform(1, 6);
    options.noise = uniform(0, 12);
    options.inverted = uniform(0, 7) == 0;
    options.seed = seed;
    return testsupport::RenderGrey(1, static_cast<int>(modules.size()), modules, options);
}

// OV_STRIPE_FRAMES sets another number of frames (the seeds go on from the same start).
TEST(FalseReadsTest, RandomStripesGiveNoRead)
{
    int frames = 3000;
    if (const char* n = std::getenv("OV_STRIPE_FRAMES"))
        frames = std::atoi(n);
    int reads = 0;
    for (int i = 0; i < frames; ++i) {
        const uint32_t seed = 1000u + static_cast<uint32_t>(i);
        const tracetest::Recognition r = tracetest::RecognizeGrey(StripeFrame(seed), kEveryBit, "stripes", 60);
        ASSERT_EQ(r.status, 0) << "seed " << seed;
        if (r.count > 0 && r.type != 0) {
            ++reads;
            ADD_FAILURE() << "seed " << seed << ": type 0x" << std::hex << r.type << std::dec << " conf "
                          << r.confidence << " \"" << r.text << "\"";
        }
    }
    std::printf("%d frames, %d reads\n", frames, reads);
}

// Random stripes that gave Datalogic reads: one run of bars and spaces of the given module
// counts, full height, so every scan line reads alike and confirms the last. Drawn with
// light noise, their stacked scans show four width classes a side. The 1D reader's own
// symbologies are asked for.
TEST(FalseReadsTest, RandomFullHeightStripesGiveNoTwoWidthRead)
{
    struct Case {
        const char* runs;
        int moduleWidth;
    } cases[] = {
        {"22132242424322413221322144212144114114", 2},  // once Datalogic 41100
        {"22132242424322413221322144212144114114", 3},
        {"23424433124112424234323314424223412321", 3},  // once Datalogic 13217
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> modules;
        for (size_t i = 0; c.runs[i] != 0; ++i)
            modules.insert(modules.end(), static_cast<size_t>(c.runs[i] - '0'), i % 2 == 0 ? 1 : 0);
        testsupport::GreyRenderOptions options;
        options.moduleWidth = c.moduleWidth;
        options.moduleHeight = 60;
        options.quietZone = 10;
        options.noise = 3;
        const tracetest::Recognition r = tracetest::RecognizeGrey(
            testsupport::RenderGrey(1, static_cast<int>(modules.size()), modules, options), kReader1DSymbologyMask,
            c.runs, 60);
        ASSERT_EQ(r.status, 0) << c.runs;
        EXPECT_TRUE(r.count == 0 || r.type == 0) << c.runs << " at " << c.moduleWidth << " px: type 0x" << std::hex
                                                 << r.type << " \"" << r.text << "\"";
    }
}

// Clean renders read on every line alike, so only the length rule and the check keep these
// out; a symbol whose check holds over enough data characters is read.
TEST(FalseReadsTest, ShortSymbolsWithoutACheckAreNotRecognised)
{
    struct Case {
        const char* name;
        int symbology;
        const char* data;
        const char* expected;  // nullptr: no read
    } cases[] = {
        {"Interleaved, two digits, no check", BARCODE_C25INTER, "52", nullptr},
        {"Interleaved, one digit and its check", BARCODE_C25INTER, "17", nullptr},
        {"IATA, one digit and its check", BARCODE_C25IATA, "93", nullptr},
        {"Matrix, two digits, no check", BARCODE_C25STANDARD, "54", nullptr},
        {"Datalogic, four digits", BARCODE_C25LOGIC, "1341", nullptr},
        {"Interleaved, three digits and their check", BARCODE_C25INTER, "1236", "1236"},
        {"Datalogic, six digits", BARCODE_C25LOGIC, "134155", "134155"},
    };
    for (const Case& c : cases) {
        const auto symbol = testsupport::ZintSymbol::Encode(c.symbology, c.data);
        ASSERT_TRUE(symbol) << c.name;
        testsupport::GreyRenderOptions options;
        options.moduleWidth = 3;
        options.moduleHeight = 40;
        options.quietZone = 10;
        const tracetest::Recognition r =
            tracetest::RecognizeGrey(testsupport::RenderGrey(*symbol, options), kEveryBit, c.name);
        ASSERT_EQ(r.status, 0) << c.name;
        if (!c.expected) {
            EXPECT_TRUE(r.count == 0 || r.type == 0) << c.name << ": type 0x" << std::hex << r.type << " \""
                                                     << r.text << "\"";
        } else {
            EXPECT_EQ(r.text, c.expected) << c.name;
        }
    }
}

} // namespace
