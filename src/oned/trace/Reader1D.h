// The 1D reader: the first reader the dispatch runs. It lives for one run: built,
// handed the recogniser's reserved words, Read once, destroyed (its result list with it).
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "engine/BarcodeResult.h"
#include "engine/RecognizerOptions.h"

class Reader1D {
public:
    Reader1D();

    void SetRecogniserValues(int32_t first, int32_t second);
    // Locates and decodes 1D symbols and moves them, ranked, to the end of engineResults;
    // 0 or a status code.
    int32_t Read(const RecognizerOptions* options, const Bitmap* image,
                 BarcodeResultList* engineResults);

    // Settings of the run, shared by every stage of the trace core.
    int32_t recogniserValues[2];  // stored, never read
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t symbologies;
    int32_t orientationMode;
    float maxSkew;              // largest accepted skew of the scan lines, degrees
    BarcodeResultList results;  // candidates of this run until handed to the engine
    DecodeOutputOptions outputOptions;
};
