// Time of one recognise call with only the DataMatrix bit in the mask on 640x480 grey
// frames: frames without a symbol (the photos of samples/falsepositives-1 scaled to the
// frame, a blank noisy frame, a page of text-like glyph rows), damaged symbols whose L and
// timing borders are intact but whose codewords do not correct (every candidate edge on them
// locates the symbol and none decodes), and readable symbols.
#include <benchmark/benchmark.h>

#include <zint.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/image/Image.h"
#include "HostRecognition.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"
#include "support/GreyRender.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"
#include "support/ZintSymbol.h"

namespace {

using testsupport::GreyFrame;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Recognises the frame once per iteration; the counter "results" is the text count of the
// last call (only decoded DataMatrix results count).
void Run(benchmark::State& state, const GreyFrame& frame, bool mustRead)
{
    const int32_t read = benchhost::TimeRecognise(
        state, frame.pixels.data(), frame.width, frame.height, frame.stride, SymbologyDataMatrix,
        [](BarcodeRecognizer& recognizer, int32_t count) {
            int32_t decoded = 0;
            for (int32_t i = 0; i < count; ++i) {
                const BarcodeResult* r = recognizer.GetResult(i);
                if (r != nullptr && r->GetType() == SymbologyDataMatrix && r->GetDataLength() > 0)
                    ++decoded;
            }
            return decoded;
        });
    if (read < 0)
        return;
    if (mustRead && read != 1)
        state.SkipWithError("the symbol was not read");
    state.counters["results"] = read;
}

// A picture scaled (nearest pixel) to 640x480.
GreyFrame Scaled(const GreyFrame& in)
{
    GreyFrame out;
    out.width = out.stride = kWidth;
    out.height = kHeight;
    out.pixels.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            out.pixels[size_t(y) * kWidth + x] =
                in.At(int(int64_t(x) * in.width / kWidth), int(int64_t(y) * in.height / kHeight));
    return out;
}

std::vector<std::string> FalsePositivePhotos()
{
    return testsupport::ListFiles(testsupport::SamplesDir() + "/falsepositives-1", {".png", ".jpg"});
}

void BM_DataMatrixFalsePositivePhoto(benchmark::State& state)
{
    const std::vector<std::string> photos = FalsePositivePhotos();
    if (size_t(state.range(0)) >= photos.size()) {
        state.SkipWithError("photo missing (samples/falsepositives-1 absent?)");
        return;
    }
    GreyFrame photo;
    if (!testsupport::LoadGreyImage(photos[size_t(state.range(0))], &photo)) {
        state.SkipWithError("photo unreadable");
        return;
    }
    Run(state, Scaled(photo), false);
}

GreyFrame Plain(uint8_t level)
{
    GreyFrame frame;
    frame.width = frame.stride = kWidth;
    frame.height = kHeight;
    frame.pixels.assign(size_t(kWidth) * kHeight, level);
    return frame;
}

void AddNoise(GreyFrame* frame, double sigma, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (uint8_t& p : frame->pixels) {
        const double v = p + noise(rng);
        p = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

void BM_DataMatrixBlankNoisy(benchmark::State& state)
{
    GreyFrame frame = Plain(190);
    AddNoise(&frame, 12.0, 3);
    Run(state, frame, false);
}

// Rows of glyph-like marks: strokes, bowls and serifs of 2-3 pixel ink, words and lines
// spaced as on a printed page photographed at arm's length.
void BM_DataMatrixTextPage(benchmark::State& state)
{
    GreyFrame frame = Plain(215);
    std::mt19937 rng(11);
    auto ink = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            frame.pixels[size_t(y) * kWidth + x] = 45;
    };
    for (int line = 20; line + 14 < kHeight - 20; line += 22) {
        int x = 24;
        while (x < kWidth - 40) {
            const int letters = 2 + int(rng() % 8);
            for (int l = 0; l < letters && x < kWidth - 30; ++l) {
                const int w = 6 + int(rng() % 4);
                const int top = line + (rng() % 3 == 0 ? 0 : 4);
                const int kind = int(rng() % 4);
                for (int y = top; y < line + 14; ++y) {
                    ink(x, y);
                    ink(x + 1, y);
                    if (kind != 1) {
                        ink(x + w - 2, y);
                        ink(x + w - 1, y);
                    }
                }
                for (int dx = 0; dx < w; ++dx) {
                    if (kind == 0 || kind == 2) {
                        ink(x + dx, line + 12);
                        ink(x + dx, line + 13);
                    }
                    if (kind != 3) {
                        ink(x + dx, top);
                        ink(x + dx, top + 1);
                    }
                }
                x += w + 2;
            }
            x += 8 + int(rng() % 6);
        }
    }
    AddNoise(&frame, 5.0, 5);
    Run(state, frame, false);
}

// A DataMatrix of the given size (zint size option), turned by 10 degrees, centred in the
// frame; damaged: every third interior module along the diagonals flipped, which keeps the
// L and the timing borders and defeats the correction.
GreyFrame SymbolFrame(int sizeOption, double moduleSize, bool damaged)
{
    testsupport::ZintOptions options;
    options.option2 = sizeOption;
    auto symbol = testsupport::ZintSymbol::Encode(
        BARCODE_DATAMATRIX, "DataMatrix benchmark frame 0123456789", options);
    if (!symbol)
        return {};
    if (damaged)
        for (int r = 1; r < symbol->rows - 1; ++r)
            for (int c = 1; c < symbol->width - 1; ++c)
                if ((r + c) % 3 == 0)
                    symbol->modules[size_t(r) * symbol->width + c] ^= 1;
    testsupport::SceneOptions scene;
    scene.width = kWidth;
    scene.height = kHeight;
    const double extent = (symbol->rows + 8) * moduleSize * 1.2;
    if (extent > kHeight)
        scene.height = scene.width = int(extent) + 1;
    scene.noise = 4.0;
    scene.blurSigma = 0.6;
    const auto placed = testsupport::PlaceSymbol(*symbol, scene.width / 2.0, scene.height / 2.0,
                                                 moduleSize, 10.0);
    return testsupport::RenderScene({placed}, scene);
}

// Arguments: zint size option (10 = 32 x 32, 15 = 64 x 64, 8 = 24 x 24) and module pixels.
void BM_DataMatrixDamaged(benchmark::State& state)
{
    Run(state, SymbolFrame(int(state.range(0)), double(state.range(1)), true), false);
}

void BM_DataMatrixReadable(benchmark::State& state)
{
    Run(state, SymbolFrame(int(state.range(0)), double(state.range(1)), false), true);
}

} // namespace

BENCHMARK(BM_DataMatrixFalsePositivePhoto)->ArgName("photo")->DenseRange(0, 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataMatrixBlankNoisy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataMatrixTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataMatrixDamaged)
    ->ArgNames({"size", "px"})
    ->Args({10, 3})
    ->Args({10, 5})
    ->Args({10, 8})
    ->Args({15, 3})
    ->Args({15, 5})
    ->Args({15, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataMatrixReadable)
    ->ArgNames({"size", "px"})
    ->Args({8, 4})
    ->Args({10, 3})
    ->Args({10, 5})
    ->Args({15, 3})
    ->Args({15, 5})
    ->Unit(benchmark::kMillisecond);
