// Times the whole recognise call of the request path (adaptive binarisation, then the
// recogniser with maximum results 1, scan step 10 and the default mask, every reader the
// dispatch runs) on camera-sized frames with and without a Code 128 symbol.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/image/Image.h"
#include "HostRecognition.h"
#include "engine/BarcodeRecognizer.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

namespace {

// Module widths of a Code 128 set B symbol for text.
std::string Code128Widths(const std::string& text)
{
    std::string widths = kCode128Patterns[104];
    int check = 104;
    for (size_t i = 0; i < text.size(); ++i) {
        const int value = text[i] - 32;
        widths += kCode128Patterns[static_cast<size_t>(value)];
        check += static_cast<int>(i + 1) * value;
    }
    widths += kCode128Patterns[static_cast<size_t>(check % 103)];
    return widths + kCode128Patterns[106];
}

// A lit, noisy frame with soft texture; with a symbol, a Code 128 at 3 px per module in
// the middle, 90 pixels high.
std::vector<uint8_t> MakeFrame(int width, int height, bool withSymbol)
{
    std::vector<uint8_t> frame(size_t(width) * height);
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 5.0);
    // Bars at even elements.
    std::vector<bool> modules;
    if (withSymbol) {
        bool ink = true;
        for (char c : Code128Widths("BENCH-1D 2048")) {
            modules.insert(modules.end(), size_t(c - '0'), ink);
            ink = !ink;
        }
    }
    const int module = 3;
    const int symbolWidth = int(modules.size()) * module;
    const int x0 = (width - symbolWidth) / 2, y0 = height / 2 - 45;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double level = 200.0 - 40.0 * (x + y) / double(width + height) +
                           12.0 * std::sin(x * 0.05) * std::cos(y * 0.07);
            if (withSymbol && x >= x0 && x < x0 + symbolWidth && y >= y0 && y < y0 + 90 &&
                modules[size_t((x - x0) / module)])
                level = 40.0;
            level += noise(rng);
            frame[size_t(y) * width + x] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, level))));
        }
    return frame;
}

void BM_Recognize(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool withSymbol = state.range(2) != 0;
    const std::vector<uint8_t> frame = MakeFrame(width, height, withSymbol);
    int64_t found = 0;
    for (auto _ : state) {
        std::unique_ptr<ImageBitonal> image = benchhost::Binarise(frame.data(), width, height, width);
        BarcodeRecognizer recognizer;
        const int32_t count = benchhost::Recognise(recognizer, image.get(), 0);
        found += count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["read"] = benchmark::Counter(double(found) / double(state.iterations()));
}

BENCHMARK(BM_Recognize)
    ->ArgNames({"w", "h", "symbol"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

// The 1D reader alone on the binarised frame, its share of the recognise call.
void BM_Reader1D(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> frame = MakeFrame(width, height, state.range(2) != 0);
    std::unique_ptr<ImageBitonal> image(
        ImageFactory::CreateBitonalFromPixels(height, width, width, 8, frame.data(), 2, nullptr));
    BarcodeRecognizer describe;
    Bitmap bitmap{};
    describe.DescribeImage(image.get(), 0, &bitmap);  // a view of the image's rows
    RecognizerOptions options;
    options.maxResults = 1;
    options.scanStep = 10;
    options.symbologies = 0x187ffff;
    for (auto _ : state) {
        BarcodeResultList results;
        Reader1D reader;
        reader.Read(&options, &bitmap, &results);
        benchmark::DoNotOptimize(results.size());
    }
}

BENCHMARK(BM_Reader1D)
    ->ArgNames({"w", "h", "symbol"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
