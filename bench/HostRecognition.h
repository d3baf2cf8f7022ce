// The request path of the JNI host, for the benchmarks: grey pixels binarised as the host
// binarises them, and one recogniser run with the host's settings (maximum results 1, scan
// step 10) and a symbology mask.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/image/Image.h"
#include "core/image/ImageFactory.h"
#include "engine/BarcodeRecognizer.h"

namespace benchhost {

// The 1-bit image of a grey frame; null when binarisation fails. The pixels are not changed.
inline std::unique_ptr<ImageBitonal> Binarise(const uint8_t* grey, int width, int height, int stride)
{
    return std::unique_ptr<ImageBitonal>(
        ImageFactory::CreateBitonalFromPixels(height, width, stride, 8, grey, 2, nullptr));
}

// One recogniser run on the image; recognizer is left holding the results.
inline int32_t Recognise(BarcodeRecognizer& recognizer, ImageBitonal* image, int32_t mask)
{
    recognizer.SetMaxResults(1);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(mask);
    int32_t count = 0;
    recognizer.Recognize(image, 0, &count);
    return count;
}

// Times one recogniser run per iteration on the binarised frame. Returns what `counted` makes
// of the last run (by default its result count), or -1 after skipping the benchmark when the
// frame does not binarise.
inline int32_t TimeRecognise(benchmark::State& state, const uint8_t* grey, int width, int height, int stride,
                             int32_t mask,
                             const std::function<int32_t(BarcodeRecognizer&, int32_t)>& counted = nullptr)
{
    std::unique_ptr<ImageBitonal> image = Binarise(grey, width, height, stride);
    if (!image) {
        state.SkipWithError("binarisation failed");
        return -1;
    }
    int32_t last = 0;
    for (auto _ : state) {
        BarcodeRecognizer recognizer;
        const int32_t count = Recognise(recognizer, image.get(), mask);
        last = counted ? counted(recognizer, count) : count;
        benchmark::DoNotOptimize(count);
    }
    return last;
}

}  // namespace benchhost
