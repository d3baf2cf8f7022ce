// The PDF417 reader: built by the dispatch for one image, Read once, destroyed (which
// deletes any results still in its own list).
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "engine/BarcodeResult.h"
#include "engine/RecognizerOptions.h"

class ReaderPDF417 {
public:
    ReaderPDF417();
    virtual ~ReaderPDF417();

    // Finds and decodes PDF417 symbols in four orientations and moves them, in order, to
    // the end of engineList; 0 or 9001.
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList);

private:
    BarcodeResultList results;
};
