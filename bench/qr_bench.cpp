// Time of one recognise call with only the QR Code bit in the mask, on 640x480 and 1280x720
// grey frames: an empty lit and noisy background, and the same with a version 4 symbol of
// 4-pixel modules in the middle.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/image/ImageFactory.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"

namespace {

// A version 4-M symbol (33 x 33 modules), '#' dark.
const char* const kSymbol[] = {
    "#######.#..##.#...#...#...#######",
    "#.....#.###.....##.####.#.#.....#",
    "#.###.#.#.#....####..#..#.#.###.#",
    "#.###.#..##.#.......##..#.#.###.#",
    "#.###.#.#.#..###.##.#.....#.###.#",
    "#.....#...#...#..#.....##.#.....#",
    "#######.#.#.#.#.#.#.#.#.#.#######",
    "...........#.#.....#...##........",
    "#..######...#.####.#.....#..#.###",
    "..####...###..##..##.###....####.",
    ".#.#..###..##.##.##..###..#.###.#",
    ".#####.######.####.##.##...#..#.#",
    "#.#...#..##.#######...#.###.....#",
    "..####.##.#.##..##..#.##.#...##..",
    "##..#.#.###.###.##.#.#....###.#..",
    "#..###.###....##..##.....#....#.#",
    "..###.##..#..#..#...#...#####....",
    "##.##...#..#####..##.##...#.#.###",
    "#...###..#.....##..#.#.#..##.####",
    ".#.....#..#.#.######..#.##..###.#",
    "#.#.#####.###..#....#...#....#..#",
    "#..#.#...##..##.#.##.#.#.#..#.#..",
    "#..####.#..###.##.#...##.###.####",
    "#.#.#......#.#..##..#.####.##.#..",
    "##.#.##.####.#.##...#...#####...#",
    "........#.##...##.#.....#...#.#..",
    "#######.###..#.#..#######.#.#.##.",
    "#.....#.####...#...#...##...#####",
    "#.###.#.#.##.....####.#######..##",
    "#.###.#.#.####.....#...###.#.#.##",
    "#.###.#...#####.#####.##...######",
    "#.....#.....#..##.#.#.##.####.###",
    "#######.####.#...###...##.####...",
};
constexpr int kSymbolSize = 33;

std::vector<uint8_t> MakeFrame(int width, int height, bool withSymbol)
{
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 200.0 * (1.0 - 0.3 * (x + y) / double(width + height)) + noise(rng);
            grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    if (withSymbol) {
        const int module = 4;
        const int x0 = (width - kSymbolSize * module) / 2;
        const int y0 = (height - kSymbolSize * module) / 2;
        for (int r = 0; r < kSymbolSize; ++r)
            for (int c = 0; c < kSymbolSize; ++c)
                if (kSymbol[r][c] == '#')
                    for (int dy = 0; dy < module; ++dy)
                        for (int dx = 0; dx < module; ++dx)
                            grey[static_cast<size_t>(y0 + r * module + dy) * width + x0 + c * module + dx] = 35;
    }
    return grey;
}

void BM_RecognizeQR(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool withSymbol = state.range(2) != 0;
    const std::vector<uint8_t> grey = MakeFrame(width, height, withSymbol);
    std::unique_ptr<ImageBitonal> image(
        ImageFactory::CreateBitonalFromPixels(height, width, width, 8, grey.data(), 2, nullptr));
    if (!image) {
        state.SkipWithError("binarisation failed");
        return;
    }
    int32_t found = 0;
    for (auto _ : state) {
        BarcodeRecognizer recognizer;
        recognizer.SetMaxResults(1);
        recognizer.SetScanStep(10);
        recognizer.SetSymbologies(SymbologyQRCode);
        int32_t count = 0;
        recognizer.Recognize(image.get(), 0, &count);
        found = count;
        benchmark::DoNotOptimize(count);
    }
    if (withSymbol && found != 1)
        state.SkipWithError("the symbol was not read");
    state.counters["results"] = found;
}

} // namespace

BENCHMARK(BM_RecognizeQR)
    ->ArgNames({"width", "height", "symbol"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMillisecond);
