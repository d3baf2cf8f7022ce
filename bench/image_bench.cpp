// Times the request path's image creation (grey frame -> adaptive binarisation -> ImageBitonal)
// on fixed camera-sized frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/image/Image.h"

namespace {

// A lit, noisy frame with dark stripes and blobs, so thresholds differ between tiles.
std::vector<uint8_t> MakeFrame(int width, int height)
{
    std::vector<uint8_t> frame(size_t(width) * height);
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool dark = ((x / 7) % 3 == 0) != ((y / 23) % 2 == 0);
            double level = (dark ? 45.0 : 205.0) * (1.0 - 0.35 * (x + y) / double(width + height));
            level += noise(rng);
            frame[size_t(y) * width + x] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, level))));
        }
    }
    return frame;
}

void BM_CreateBitonalFromPixels(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> frame = MakeFrame(width, height);
    for (auto _ : state) {
        std::unique_ptr<ImageBitonal> image(
            ImageFactory::CreateBitonalFromPixels(height, width, width, 8, frame.data(), 2, nullptr));
        benchmark::DoNotOptimize(image->rows);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

BENCHMARK(BM_CreateBitonalFromPixels)->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace
