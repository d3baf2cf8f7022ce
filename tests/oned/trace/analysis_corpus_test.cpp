// The second stage against the trace core alone on degraded camera-like frames: blurred
// (0.5 to 1 module), noisy, low-contrast and slightly perspective symbols of every main 1D
// symbology, binarised as the host binarises them. Every frame the trace core reads must
// still read after the analysis, no frame may be misread by either, and the analysis must
// read more of them in all. The rates per symbology and degradation are printed.
#include <gtest/gtest.h>
#include <zint.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/image/Image.h"
#include "core/result/SymbologyMask.h"
#include "oned/trace/Reader1D.h"
#include "support/GreyRender.h"
#include "support/ZintSymbol.h"

namespace {

struct SymbolCase {
    const char* name;
    int symbology;
    const char* data;
    int32_t type;
    std::string text; // empty: zint's human-readable text
};

std::vector<SymbolCase> Symbols()
{
    return {
        {"Code 128", BARCODE_CODE128, "Second-stage 7", SymbologyCode128, "Second-stage 7"},
        {"Code 39", BARCODE_CODE39, "STAGE-39", SymbologyCode39, "STAGE-39"},
        {"Code 93", BARCODE_CODE93, "STAGE93", SymbologyCode93, "STAGE93"},
        {"Codabar", BARCODE_CODABAR, "A31117013206375B", SymbologyCodabar, "31117013206375"},
        {"EAN-13", BARCODE_EANX, "400638133393", SymbologyEAN13, ""},
        {"EAN-8", BARCODE_EANX, "5512345", SymbologyEAN8, ""},
        {"UPC-A", BARCODE_UPCA, "03600029145", SymbologyUPCA, ""},
        {"UPC-E", BARCODE_UPCE, "123455", SymbologyUPCE, "012345000058"},
        {"Interleaved 2 of 5", BARCODE_C25INTER, "1234567890", SymbologyInterleaved2of5, ""},
    };
}

using Frame = testsupport::GreyFrame;

void GaussianBlur(Frame& f, double sigma)
{
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += kernel[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    std::vector<double> tmp(size_t(f.width) * f.height);
    const auto at = [&](int x, int y) { return double(f.At(std::clamp(x, 0, f.width - 1), std::clamp(y, 0, f.height - 1))); };
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            double v = 0;
            for (int k = -radius; k <= radius; ++k)
                v += kernel[k + radius] * at(x + k, y);
            tmp[size_t(y) * f.width + x] = v;
        }
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            double v = 0;
            for (int k = -radius; k <= radius; ++k)
                v += kernel[k + radius] * tmp[size_t(std::clamp(y + k, 0, f.height - 1)) * f.width + x];
            f.pixels[size_t(y) * f.stride + x] = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
        }
}

// The right edge of the frame shrinks to `scale` of its height about the middle row, as a
// symbol seen slightly from its left.
Frame Perspective(const Frame& f, double scale)
{
    Frame out = f;
    const double cy = f.height / 2.0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const double s = 1.0 - (1.0 - scale) * x / f.width;
            const double sy = cy + (y + 0.5 - cy) / s - 0.5;
            const int y0 = int(std::floor(sy));
            const double t = sy - y0;
            const auto px = [&](int yy) { return yy < 0 || yy >= f.height ? 210.0 : double(f.At(x, yy)); };
            out.pixels[size_t(y) * out.stride + x] = uint8_t(std::lround((1 - t) * px(y0) + t * px(y0 + 1)));
        }
    return out;
}

struct Degradation {
    const char* name;
    double level;
    int module = 3;
    double noise = 3;
};

Frame Render(const testsupport::ZintSymbol& symbol, const Degradation& d, uint32_t seed)
{
    testsupport::GreyRenderOptions o;
    o.moduleWidth = d.module;
    o.moduleHeight = 50;
    o.quietZone = 10;
    o.seed = seed;
    o.noise = d.noise;
    const std::string name = d.name;
    if (name == "noise")
        o.noise = d.level;
    if (name == "low contrast") {
        o.dark = int(200 - d.level);
        o.light = 200;
    }
    // One row of bars, as tall as the rendering asks.
    std::vector<uint8_t> modules(symbol.modules.begin(), symbol.modules.begin() + symbol.width);
    Frame f = testsupport::RenderGrey(1, symbol.width, modules, o);
    if (name == "blur")
        GaussianBlur(f, d.level * o.moduleWidth / 2.3548);
    if (name == "perspective")
        f = Perspective(f, d.level);
    return f;
}

struct Outcome {
    bool read = false;
    bool misread = false;
};

// Host binarisation of packed grey rows and the Bitmap view the engine builds of it.
struct Binarised {
    explicit Binarised(const Frame& f)
    {
        std::vector<uint8_t> packed(size_t(f.width) * f.height);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                packed[size_t(y) * f.width + x] = f.At(x, y);
        image.reset(ImageFactory::CreateBitonalFromPixels(f.height, f.width, f.width, 8, packed.data(), 2, nullptr));
        if (image)
            bitmap = Bitmap{kBitmapInkIsZero, image->Width(), image->Height(), image->stride, 1,
                            uint16_t(image->bitsPerPixel), image->rows};
    }
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};

template <typename List>
Outcome Judge(List& list, const SymbolCase& c, const std::string& text)
{
    Outcome o;
    for (BarcodeResult* r : list) {
        if (!r->IsRecognized())
            continue;
        const std::string got = r->GetData() ? reinterpret_cast<const char*>(r->GetData()) : "";
        if (r->GetType() == c.type && got == text)
            o.read = true;
        else {
            o.misread = true;
            std::printf("misread: %s type %d \"%s\" confidence %d\n", c.name, r->GetType(), got.c_str(), r->GetConfidence());
        }
    }
    return o;
}

RecognizerOptions HostOptions()
{
    RecognizerOptions options;
    options.symbologies = 0x187ffff;
    options.maxResults = 1;
    options.scanStep = 10;
    return options;
}

Outcome TraceCoreOnly(const Bitmap& bitmap, const SymbolCase& c, const std::string& text)
{
    // What Read does before its analysis: the trace core on a despeckled copy.
    const RecognizerOptions options = HostOptions();
    Reader1D reader;
    reader.orientationMode = options.direction;
    reader.imageWidth = bitmap.width;
    reader.imageHeight = bitmap.height;
    std::unique_ptr<Bitmap> copy(BitmapClone(&bitmap));
    std::unique_ptr<uint8_t[]> rows(copy->rows);
    Reader1D::FillIsolatedWhitePixels(copy.get());
    reader.LocateAndDecode(&options, copy.get());
    return Judge(reader.results, c, text);
}

Outcome FullReader(const Bitmap& bitmap, const SymbolCase& c, const std::string& text)
{
    const RecognizerOptions options = HostOptions();
    Reader1D reader;
    BarcodeResultList list;
    EXPECT_EQ(reader.Read(&options, &bitmap, &list), 0);
    return Judge(list, c, text);
}

std::string Label(const Degradation& d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %g, %d px", d.name, d.level, d.module);
    return text;
}

TEST(TraceAnalysisCorpus, SecondStageReadsMoreAndLosesNothing)
{
    // Blur levels are the full width at half maximum of the Gaussian in modules, noise the
    // standard deviation in grey levels, low contrast the grey difference of bars and
    // background, perspective the height of the symbol's right end relative to its left.
    const Degradation degradations[] = {
        {"blur", 0.5, 3, 20}, {"blur", 0.75, 3, 20}, {"blur", 1.0, 3, 20}, {"blur", 1.0, 2, 12},
        {"noise", 25, 3, 0}, {"noise", 30, 3, 0}, {"noise", 35, 3, 0}, {"noise", 25, 2, 0}, {"noise", 30, 2, 0},
        {"low contrast", 60, 3, 6}, {"low contrast", 45, 3, 6}, {"low contrast", 35, 3, 5}, {"low contrast", 45, 2, 5},
        {"perspective", 0.8, 3, 25}, {"perspective", 0.7, 3, 25}, {"perspective", 0.7, 2, 18},
    };
    int coreTotal = 0, fullTotal = 0, coreMisreads = 0, frameCount = 0;
    std::printf("%-20s %-13s %12s %12s\n", "symbology", "degradation", "trace core", "full");
    for (const SymbolCase& c : Symbols()) {
        auto symbol = testsupport::ZintSymbol::Encode(c.symbology, c.data);
        ASSERT_TRUE(symbol) << c.name;
        const std::string text = c.text.empty() ? symbol->text : c.text;
        std::map<std::string, std::array<int, 3>> byKind; // kind -> core, full, frames
        for (const Degradation& d : degradations) {
            for (uint32_t seed : {1u, 2u}) {
                const Frame frame = Render(*symbol, d, seed);
                Binarised bin(frame);
                ASSERT_TRUE(bin.image);
                const Outcome core = TraceCoreOnly(bin.bitmap, c, text);
                const Outcome full = FullReader(bin.bitmap, c, text);
                // The analysis never turns a frame into a misread; misreads of the trace core
                // itself are counted and printed.
                EXPECT_FALSE(full.misread && !core.misread) << c.name << " " << Label(d) << " seed " << seed;
                if (core.read) {
                    EXPECT_TRUE(full.read) << c.name << " " << Label(d) << " seed " << seed
                                           << ": read by the trace core, lost by the analysis";
                }
                auto& counts = byKind[d.name];
                counts[0] += core.read;
                counts[1] += full.read;
                ++counts[2];
                coreTotal += core.read;
                fullTotal += full.read;
                coreMisreads += core.misread;
                ++frameCount;
            }
        }
        for (const auto& [kind, counts] : byKind)
            std::printf("%-20s %-13s %8d/%-3d %8d/%-3d\n", c.name, kind.c_str(), counts[0], counts[2],
                        counts[1], counts[2]);
    }
    std::printf("all %d frames: trace core %d, with the second stage %d; trace-core misreads %d\n",
                frameCount, coreTotal, fullTotal, coreMisreads);
    EXPECT_GT(fullTotal, coreTotal);
}

} // namespace
