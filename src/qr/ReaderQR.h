// The QR Code reader: built by the dispatch for one image, Read once, destroyed.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "engine/BarcodeResult.h"
#include "engine/RecognizerOptions.h"

class ReaderQR {
public:
    ReaderQR();
    ~ReaderQR();

    // Finds and decodes QR Code symbols and moves them, in order, to the end of results;
    // 0 or 9001. The bitmap record may be pointed at a private copy of the rows during the
    // run and is restored before it returns.
    int32_t Read(const RecognizerOptions* options, Bitmap* bitmap, BarcodeResultList* results);

    BarcodeResultList results;  // results of this run until handed to the engine
};
