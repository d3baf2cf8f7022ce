// Times the GS1 DataBar reader alone (one complete read with the engine's options: three
// decoders, four directions) on 640x480 frames without a symbol: each photo of the shared
// false-positive folder, when present, and a synthetic textured frame. The frames are
// binarised as the request path does; the binarisation is not timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/image/ImageFactory.h"
#include "databar/BarReader.h"
#include "databar/ReadOptions.h"
#include "engine/BarcodeRecognizer.h"
#include "support/ImageFile.h"

namespace {

struct Frame {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};

std::unique_ptr<Frame> Binarise(int width, int height, const std::vector<uint8_t>& grey)
{
    auto frame = std::make_unique<Frame>();
    frame->image.reset(ImageFactory::CreateBitonalFromPixels(height, width, width, 8, grey.data(), 2, nullptr));
    BarcodeRecognizer recognizer;
    if (!frame->image || recognizer.DescribeImage(frame->image.get(), 0, &frame->bitmap) != 0)
        return nullptr;
    return frame;
}

// Soft texture with fine stripes of varying pitch (the kind of clutter that makes pattern
// hits without a symbol) and noise.
std::vector<uint8_t> TexturedGrey(int width, int height)
{
    std::vector<uint8_t> grey(size_t(width) * height);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double level = 150.0 + 50.0 * std::sin(x * (0.2 + 0.002 * y)) * std::cos(y * 0.03) +
                           30.0 * std::sin((x + y) * 0.011) + noise(rng);
            grey[size_t(y) * width + x] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, level))));
        }
    return grey;
}

void ReadOnce(const Bitmap& bitmap, benchmark::State& state)
{
    int results = 0;
    for (auto _ : state) {
        veltro::BarReader reader(&bitmap);
        ReadOptions options;
        std::vector<veltro::BarCode*> found = reader.Read(options);
        results = static_cast<int>(found.size());
        for (veltro::BarCode* r : found)
            delete r;
    }
    state.counters["results"] = results;
}

void RegisterFrames()
{
    static std::vector<std::unique_ptr<Frame>> frames;
    const std::string folder = std::string(OV_SHARED_DIR) + "/samples/falsepositives-1";
    for (const std::string& path : testsupport::ListFiles(folder, {".png", ".jpg"})) {
        testsupport::GreyFrame grey;
        if (!testsupport::LoadGreyImage(path, &grey) || grey.width != 640 || grey.height != 480)
            continue;
        std::vector<uint8_t> packed(size_t(grey.width) * grey.height);
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x)
                packed[size_t(y) * grey.width + x] = grey.At(x, y);
        auto frame = Binarise(grey.width, grey.height, packed);
        if (!frame)
            continue;
        const Bitmap* bitmap = &frame->bitmap;
        frames.push_back(std::move(frame));
        const std::string name = "DataBarRead/falsepositives/" + path.substr(path.find_last_of('/') + 1);
        benchmark::RegisterBenchmark(name.c_str(), [bitmap](benchmark::State& s) { ReadOnce(*bitmap, s); })
            ->Unit(benchmark::kMillisecond);
    }
    auto textured = Binarise(640, 480, TexturedGrey(640, 480));
    if (textured) {
        const Bitmap* bitmap = &textured->bitmap;
        frames.push_back(std::move(textured));
        benchmark::RegisterBenchmark("DataBarRead/textured640x480", [bitmap](benchmark::State& s) {
            ReadOnce(*bitmap, s);
        })->Unit(benchmark::kMillisecond);
    }
}

const bool registered = (RegisterFrames(), true);

}  // namespace
