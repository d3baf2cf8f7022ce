// Times the inner loops the readers run over every frame: row run scans (the QR finder-run
// search), ink profiles across sloped lines (the 1D trace) and the peak finder.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/geometry/Histogram.h"
#include "core/geometry/PixelRun.h"

namespace {

// A 1-bit frame of bars of random width (1 to 40 pixels) that shift from row to row, ink
// stored as 0 bits as in the engine's bitmaps.
struct Frame {
    Frame(int width, int height) : stride(((width + 7) / 8 + 3) / 4 * 4), bytes(size_t(stride) * height, 0xFF)
    {
        bitmap = Bitmap{kBitmapInkIsZero, width, height, stride, 1, 1, bytes.data()};
        std::mt19937 rng(7);
        std::vector<bool> pattern;
        bool ink = false;
        while (int(pattern.size()) < width + height) {
            const int run = 1 + int(rng() % 40);
            pattern.insert(pattern.end(), run, ink);
            ink = !ink;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pattern[x + y / 4])
                    bytes[size_t(y) * stride + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
    int stride;
    std::vector<uint8_t> bytes;
    Bitmap bitmap;
};

void BM_ScanAllRows(benchmark::State& state)
{
    const Frame frame(int(state.range(0)), int(state.range(1)));
    PixelRunList runs(0);
    for (auto _ : state) {
        int64_t total = 0;
        for (int y = 0; y < frame.bitmap.height; ++y) {
            runs.ScanRowFast(&frame.bitmap, 0, y, frame.bitmap.width);
            total += runs.count;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frame.bitmap.width * frame.bitmap.height);
}

void BM_ProfileAndPeaks(benchmark::State& state)
{
    const Frame frame(int(state.range(0)), int(state.range(1)));
    const int w = frame.bitmap.width, h = frame.bitmap.height;
    Histogram histogram;
    for (auto _ : state) {
        int peaks = 0;
        // Sloped profiles across the frame every 10 rows, 8 pixels wide, as a scan would take.
        for (int y = 10; y + 40 < h; y += 10) {
            histogram.ProfileLine(&frame.bitmap, 0, y, w - 1, y + 37, 8);
            histogram.FindPeaks(0, 4);
            peaks += histogram.GetPeakCount();
        }
        benchmark::DoNotOptimize(peaks);
    }
}

BENCHMARK(BM_ScanAllRows)->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileAndPeaks)->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

} // namespace
