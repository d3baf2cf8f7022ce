// The PostNet reader: decodes PostNet symbols of 32, 52 or 62 bars itself. Built by the dispatch on
// its stack for one run; no destructor work.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "engine/BarcodeResult.h"
#include "engine/RecognizerOptions.h"

class ReaderPostNet {
public:
    ReaderPostNet();

    // Appends its results to engineList; 0, 9000 or the status of a failing step.
    // Passing the CPU-time deadline ends the run quietly with 0.
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList);

private:
    DecodeOutputOptions outputOptions;
};
