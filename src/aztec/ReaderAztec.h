// The Aztec reader: built by the dispatch for one image, Read once, destroyed.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "engine/BarcodeResult.h"
#include "engine/RecognizerOptions.h"

class ReaderAztec {
public:
    ReaderAztec();
    virtual ~ReaderAztec();

    // Locates and decodes Aztec symbols (compact, full range, runes) and appends them to
    // engineList; returns 0.
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList);

private:
    RecognizerOptions options;  // the run's own copy
};
