// Time of one recognise call with only the QR Code bit in the mask, on 640x480 and 1280x720
// grey frames: an empty lit and noisy background, the same with a version 4 symbol of
// 4-pixel modules in the middle, and a page of text; and on the 640x480 pictures of the
// shared false-positive folder, when it is there.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/image/ImageFactory.h"
#include "HostRecognition.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"
#ifdef OV_BENCH_SAMPLE_FOLDERS
#include "support/ImageFile.h"
#endif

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

enum FrameKind { kNoise = 0, kWithSymbol = 1, kTextPage = 2 };

std::vector<uint8_t> MakeFrame(int width, int height, int kind)
{
    const bool withSymbol = kind == kWithSymbol;
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 200.0 * (1.0 - 0.3 * (x + y) / double(width + height)) + noise(rng);
            grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    if (kind == kTextPage) {
        // Lines of glyph-like strokes, 12 pixels high on a 17-pixel pitch, as a printed page
        // seen by the camera.
        const auto ink = [&](int x, int y) { grey[static_cast<size_t>(y) * width + x] = 50; };
        for (int y = 10; y + 12 < height - 10; y += 17)
            for (int x = 12; x + 8 < width - 12; x += rng() % 5 == 0 ? 14 : 9) {
                const unsigned shape = rng();
                for (int dy = 0; dy < 12; ++dy)
                    for (int dx = 0; dx < 8; ++dx)
                        if (((shape & 1) && dx < 2) || ((shape & 2) && dx >= 6) || ((shape & 4) && dy < 2) ||
                            ((shape & 8) && dy >= 10) || ((shape & 16) && dy >= 5 && dy < 7))
                            ink(x + dx, y + dy);
            }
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

// One recognise call per iteration on a grey frame; the number of results in a counter.
void RunRecognizeQR(benchmark::State& state, int width, int height, const std::vector<uint8_t>& grey,
                    bool withSymbol)
{
    const int32_t found = benchhost::TimeRecognise(state, grey.data(), width, height, width, SymbologyQRCode);
    if (found < 0)
        return;
    if (withSymbol && found != 1)
        state.SkipWithError("the symbol was not read");
    state.counters["results"] = found;
}

void BM_RecognizeQR(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int kind = static_cast<int>(state.range(2));
    RunRecognizeQR(state, width, height, MakeFrame(width, height, kind), kind == kWithSymbol);
}

#ifdef OV_BENCH_SAMPLE_FOLDERS
// One benchmark per 640x480 picture of the false-positive folder; none when it is absent.
const bool kFalsePositivesRegistered = [] {
    const std::string folder = std::string(OV_SHARED_DIR) + "/samples/falsepositives-1";
    for (const std::string& path : testsupport::ListFiles(folder, {".png", ".jpg"})) {
        testsupport::GreyFrame frame;
        if (!testsupport::LoadGreyImage(path, &frame) || frame.width != 640 || frame.height != 480)
            continue;
        const std::string name = "BM_RecognizeQRFalsePositive/" + path.substr(path.find_last_of('/') + 1);
        benchmark::RegisterBenchmark(name.c_str(), [frame](benchmark::State& state) {
            RunRecognizeQR(state, frame.width, frame.height, frame.pixels, false);
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();
#endif

} // namespace

BENCHMARK(BM_RecognizeQR)
    ->ArgNames({"width", "height", "kind"})
    ->Args({640, 480, kNoise})
    ->Args({640, 480, kWithSymbol})
    ->Args({640, 480, kTextPage})
    ->Args({1280, 720, kNoise})
    ->Args({1280, 720, kWithSymbol})
    ->Args({1280, 720, kTextPage})
    ->Unit(benchmark::kMillisecond);
