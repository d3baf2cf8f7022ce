// Time per camera frame of the whole recognise call as the JNI host runs it (adaptive
// binarisation, maximum results 1, scan step 10), with every symbology bit set and with each
// reader's bits alone, on the frames that cost the most: blank noisy frames, a text page, the
// shared false-positive photos, a damaged DataMatrix, an undecodable PDF417 and a frame of
// about 3,600 text-like blobs, at 640x480 and 1280x720; and a frame with a readable symbol
// of each family. Each benchmark reads a set of frames per iteration and reports the median
// and the worst frame in milliseconds, and how many frames gave a result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <zint.h>

#include "core/image/Image.h"
#include "HostRecognition.h"
#include "engine/BarcodeRecognizer.h"
#include "oned/trace/BlobCalculator.h"
#include "support/GreyRender.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"
#include "support/ZintSymbol.h"

namespace {

using testsupport::GreyFrame;

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // packed rows
};

Grey Packed(const GreyFrame& f)
{
    Grey g{f.width, f.height, std::vector<uint8_t>(size_t(f.width) * f.height)};
    for (int y = 0; y < f.height; ++y)
        std::copy_n(f.pixels.begin() + size_t(y) * f.stride, f.width, g.pixels.begin() + size_t(y) * f.width);
    return g;
}

uint8_t Clamp(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// A lit frame with soft texture and camera noise; paint adds dark marks on top.
Grey Canvas(int width, int height, uint32_t seed, double noiseSigma,
            const std::function<bool(int, int)>& dark = nullptr)
{
    Grey g{width, height, std::vector<uint8_t>(size_t(width) * height)};
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, noiseSigma);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double level = 200.0 - 40.0 * (x + y) / double(width + height) + 8.0 * std::sin(x * 0.05) * std::cos(y * 0.07);
            if (dark && dark(x, y))
                level = 45.0;
            g.pixels[size_t(y) * width + x] = Clamp(level + noise(rng));
        }
    return g;
}

// Lines of text: glyph cells of 6-9 x 12 pixels holding two to four random strokes, words of
// two to eight glyphs, 20-pixel line pitch, margins of 40 pixels.
Grey TextPage(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> ink(size_t(width) * height, 0);
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int line = 40; line + 12 < height - 40; line += 20) {
        int x = 40;
        while (x < width - 60) {
            const int glyphs = uniform(2, 8);
            for (int g = 0; g < glyphs && x < width - 50; ++g) {
                const int w = uniform(6, 9);
                for (int s = uniform(2, 4); s > 0; --s) {
                    const bool vertical = uniform(0, 1) != 0;
                    const int sx = x + uniform(0, w - 2), sy = line + uniform(0, 10);
                    const int ex = vertical ? sx + 1 : std::min(x + w, sx + uniform(3, w));
                    const int ey = vertical ? std::min(line + 12, sy + uniform(4, 12)) : sy + 1;
                    for (int yy = sy; yy <= ey; ++yy)
                        for (int xx = sx; xx <= ex; ++xx)
                            ink[size_t(yy) * width + xx] = 1;
                }
                x += w + 2;
            }
            x += uniform(6, 10);
        }
    }
    return Canvas(width, height, seed, 4.0, [&](int x, int y) { return ink[size_t(y) * width + x] != 0; });
}

// About 3,600 text-like blobs (60 x 60) of 3-6 x 5-8 pixels spread evenly over the frame.
Grey BlobFrame(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> ink(size_t(width) * height, 0);
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int grid = 60;
    const double dx = double(width - 20) / grid, dy = double(height - 20) / grid;
    for (int r = 0; r < grid; ++r)
        for (int c = 0; c < grid; ++c) {
            const int w = uniform(3, 6), h = uniform(5, 8);
            const int x0 = 10 + int(c * dx) + uniform(0, 1), y0 = 10 + int(r * dy) + uniform(0, 1);
            for (int y = y0; y < std::min(height, y0 + h); ++y)
                for (int x = x0; x < std::min(width, x0 + w); ++x)
                    ink[size_t(y) * width + x] = 1;
        }
    return Canvas(width, height, seed, 4.0, [&](int x, int y) { return ink[size_t(y) * width + x] != 0; });
}

// One symbol placed at the centre of a width x height frame, modulePx pixels per module.
Grey SymbolFrame(const std::vector<uint8_t>& modules, int rows, int columns, int width, int height,
                 double modulePx, double rotation = 0.0)
{
    std::vector<testsupport::PlacedSymbol> placed{
        testsupport::PlaceSymbol(rows, columns, modules, width / 2.0, height / 2.0, modulePx, rotation)};
    testsupport::SceneOptions scene;
    scene.width = width;
    scene.height = height;
    scene.noise = 4.0;
    scene.gradient = 0.15;
    return Packed(testsupport::RenderScene(placed, scene));
}

std::optional<testsupport::ZintSymbol> Encode(int symbology, const std::string& data,
                                              const testsupport::ZintOptions& options = {})
{
    return testsupport::ZintSymbol::Encode(symbology, data, options);
}

// Each module row of a symbol repeated: linear symbols come as one row, postal ones as two or
// three rows of bar parts, which are drawn taller than wide.
std::vector<uint8_t> Stretched(const testsupport::ZintSymbol& s, int repeat)
{
    std::vector<uint8_t> out;
    for (int r = 0; r < s.rows; ++r)
        for (int k = 0; k < repeat; ++k)
            out.insert(out.end(), s.modules.begin() + size_t(r) * s.width, s.modules.begin() + size_t(r + 1) * s.width);
    return out;
}

// A 32 x 32 DataMatrix with a quarter of its data modules flipped: found, not decodable.
Grey DamagedDataMatrix(int width, int height)
{
    testsupport::ZintOptions options;
    options.option2 = 10;  // 32 x 32
    auto s = Encode(BARCODE_DATAMATRIX, "DAMAGED DATAMATRIX 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ", options);
    std::vector<uint8_t> modules = s->modules;
    std::mt19937 rng(7);
    for (int r = 2; r < s->rows - 2; ++r)
        for (int c = 2; c < s->width - 2; ++c)
            if (r % 16 > 1 && r % 16 < 14 && c % 16 > 1 && c % 16 < 14 && rng() % 4 == 0)
                modules[size_t(r) * s->width + c] ^= 1;
    return SymbolFrame(modules, s->rows, s->width, width, height, 5.0);
}

// A 12-row PDF417 whose codeword columns between the row indicators are random modules: its
// start and stop patterns are found, nothing decodes.
Grey UndecodablePdf417(int width, int height)
{
    testsupport::ZintOptions options;
    options.option2 = 2;  // two data columns
    auto s = Encode(BARCODE_PDF417, "UNDECODABLE PDF417 SYMBOL 0123456789", options);
    std::vector<uint8_t> modules = s->modules;
    std::mt19937 rng(11);
    const int first = 17 + 17, last = s->width - 18 - 17;
    for (int r = 0; r < s->rows; ++r)
        for (int c = first; c < last; ++c)
            modules[size_t(r) * s->width + c] = uint8_t(rng() & 1);
    return SymbolFrame(modules, s->rows, s->width, width, height, 3.0);
}

std::vector<Grey> ReadableSymbols()
{
    std::vector<Grey> frames;
    auto add2d = [&](int symbology, const std::string& data, double px, testsupport::ZintOptions o = {}) {
        if (auto s = Encode(symbology, data, o))
            frames.push_back(SymbolFrame(s->modules, s->rows, s->width, 640, 480, px, 4.0));
    };
    auto addStretched = [&](int symbology, const std::string& data, double px, int repeat) {
        if (auto s = Encode(symbology, data))
            frames.push_back(SymbolFrame(Stretched(*s, repeat), s->rows * repeat, s->width, 640, 480, px, 4.0));
    };
    addStretched(BARCODE_CODE128, "FRAME-1D 2048", 3.0, 40);
    addStretched(BARCODE_EANX, "978039305867", 3.0, 40);
    add2d(BARCODE_QRCODE, "https://example.com/frame?id=2048", 4.0);
    add2d(BARCODE_DATAMATRIX, "DATAMATRIX FRAME 2048", 5.0);
    add2d(BARCODE_PDF417, "PDF417 FRAME 2048", 3.0);
    add2d(BARCODE_AZTEC, "AZTEC FRAME 2048", 4.0);
    addStretched(BARCODE_DBAR_OMN, "0101234567890", 3.0, 33);
    addStretched(BARCODE_POSTNET, "12345678901", 3.0, 3);
    addStretched(BARCODE_RM4SCC, "SN34RD1A", 3.0, 3);
    return frames;
}

std::vector<Grey> Photos()
{
    std::vector<Grey> frames;
    for (const std::string& folder : testsupport::SampleFolders("falsepositives"))
        for (const std::string& path : testsupport::ListFiles(folder, {".png", ".jpg", ".jpeg"})) {
            GreyFrame f;
            if (testsupport::LoadGreyImage(path, &f))
                frames.push_back(Packed(f));
        }
    return frames;
}

enum FrameSet { kNoise, kTextPage, kBlobs, kPhotos, kDamagedDataMatrix, kUndecodablePdf417, kReadable };

const std::vector<Grey>& Frames(FrameSet set, int width, int height)
{
    static std::map<std::tuple<int, int, int>, std::vector<Grey>> cache;
    auto key = std::make_tuple(int(set), width, height);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    std::vector<Grey> frames;
    switch (set) {
    case kNoise:
        for (uint32_t seed = 1; seed <= 5; ++seed)
            frames.push_back(Canvas(width, height, seed, 12.0));
        break;
    case kTextPage:
        for (uint32_t seed = 1; seed <= 3; ++seed)
            frames.push_back(TextPage(width, height, seed));
        break;
    case kBlobs: frames.push_back(BlobFrame(width, height, 3)); break;
    case kPhotos: frames = Photos(); break;
    case kDamagedDataMatrix: frames.push_back(DamagedDataMatrix(width, height)); break;
    case kUndecodablePdf417: frames.push_back(UndecodablePdf417(width, height)); break;
    case kReadable: frames = ReadableSymbols(); break;
    }
    return cache.emplace(key, std::move(frames)).first->second;
}

// The request path of the JNI host for one grey frame; true when a symbol was recognised.
bool Recognise(const Grey& g, int32_t mask)
{
    std::unique_ptr<ImageBitonal> image = benchhost::Binarise(g.pixels.data(), g.width, g.height, g.width);
    BarcodeRecognizer recognizer;
    benchhost::Recognise(recognizer, image.get(), mask);
    return recognizer.GetRecognizedCount() > 0;
}

// Masks: every bit, then each reader's own bits (1D, QR, DataMatrix, PDF417, Aztec, PostNet,
// the 4-state readers, GS1 DataBar).
constexpr int32_t kMasks[] = {0x7fffffff, 0x187ffff,  0x2000000, 0x400000,
                              0x200000,   0x20000000, 0x100000,  0x1c000000, 0x40000000};
const char* const kMaskNames[] = {"all", "1D", "QR", "DataMatrix", "PDF417", "Aztec", "PostNet", "FourState", "DataBar"};

void BM_Frames(benchmark::State& state)
{
    const FrameSet set = FrameSet(state.range(0));
    const int width = int(state.range(1)), height = int(state.range(2));
    const int32_t mask = kMasks[state.range(3)];
    const std::vector<Grey>& frames = Frames(set, width, height);
    if (frames.empty()) {
        state.SkipWithError("no frames (the shared false-positive folder is absent)");
        return;
    }
    state.SetLabel(kMaskNames[state.range(3)]);
    std::vector<double> ms;
    int64_t reads = 0;
    for (auto _ : state)
        for (const Grey& g : frames) {
            const auto start = std::chrono::steady_clock::now();
            reads += Recognise(g, mask) ? 1 : 0;
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["frames"] = double(frames.size());
    state.counters["read"] = double(reads) / double(state.iterations());
}

void FrameArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"set", "w", "h", "mask"});
    for (int set : {kNoise, kTextPage, kBlobs, kDamagedDataMatrix, kUndecodablePdf417})
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}})
            for (int m = 0; m < int(std::size(kMasks)); ++m)
                b->Args({set, w, h, m});
    // The photos and the readable symbols come at their own sizes.
    for (int set : {kPhotos, kReadable})
        for (int m = 0; m < int(std::size(kMasks)); ++m)
            b->Args({set, 0, 0, m});
}

// Sets: 0 noise, 1 text page, 2 blobs, 3 false-positive photos, 4 damaged DataMatrix,
// 5 undecodable PDF417, 6 readable symbols.
BENCHMARK(BM_Frames)->Apply(FrameArguments)->Unit(benchmark::kMillisecond)->Iterations(3);

// The blob labeller alone, as the postal readers run it, on the binarised frames without a
// symbol: the median and worst frame in milliseconds and the blobs of the last frame.
void BM_BlobLabelling(benchmark::State& state)
{
    const std::vector<Grey>& frames = Frames(FrameSet(state.range(0)), int(state.range(1)), int(state.range(2)));
    std::vector<std::unique_ptr<ImageBitonal>> images;
    for (const Grey& g : frames)
        if (auto image = benchhost::Binarise(g.pixels.data(), g.width, g.height, g.width))
            images.push_back(std::move(image));
    if (images.empty()) {
        state.SkipWithError("no frames");
        return;
    }
    std::vector<double> ms;
    size_t blobs = 0;
    for (auto _ : state)
        for (const auto& image : images) {
            // The engine's polarity for these frames: ink stored as 0 bits.
            const Bitmap bitmap{kBitmapInkIsZero, image->Width(), image->Height(), image->stride, 1, 1, image->rows};
            const auto start = std::chrono::steady_clock::now();
            BlobCalculator calculator;
            BlobList list;
            calculator.FindBlobs(&bitmap, &list);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            blobs = list.Count();
        }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["blobs"] = double(blobs);
}

BENCHMARK(BM_BlobLabelling)
    ->ArgNames({"set", "w", "h"})
    ->ArgsProduct({{kNoise, kTextPage, kBlobs}, {640}, {480}})
    ->ArgsProduct({{kNoise, kTextPage, kBlobs}, {1280}, {720}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
