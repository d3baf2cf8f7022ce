// The request path of the JNI host, for the benchmarks: grey pixels binarised as the host
// binarises them, and one recogniser run with the host's settings (maximum results 1, scan
// step 10) and a symbology mask.
#pragma once

#include <cstdint>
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

}  // namespace benchhost
