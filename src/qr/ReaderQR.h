// The QR Code reader: built by the dispatch for one image, Read once, destroyed.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "qr/QRPositionLocators.h"

class ReaderQR {
public:
    ReaderQR();
    ~ReaderQR();

    // Finds and decodes QR Code symbols and moves them, in order, to the end of results;
    // 0 or 9001. The bitmap record may be pointed at a private copy of the rows during the
    // run and is restored before it returns.
    int32_t Read(const RecognizerOptions* options, Bitmap* bitmap, BarcodeResultList* results);

    // The per-image driver: finder search on a despeckled private copy of the rows, then every
    // locator triple in increasing perimeter order decoded on the caller's own pixels. 0,
    // 9003 (image too small or rows too short for the width), 9000 or 9014; for Read only.
    int32_t DecodeImage(RecognizerOptions* optionsCopy, Bitmap* bitmap);

    // Clears every 1 bit whose four neighbours are 0 bits, on the raw bits whatever the ink
    // flag says; the first and last row and the first and last byte of each row stay as
    // they are.
    static void RemoveIsolatedPixels(Bitmap* bitmap);

    // Searches every row and column of the options' region (inclusive bounds, already
    // clamped) for finder patterns and hands each confirmed row group to
    // locators.AddCandidate. 0, or 9001 (nothing searched) for a polarity outside 0..2.
    int32_t FindFinderPatterns(RecognizerOptions* options, Bitmap* bitmap);

    // Tests three locators for the geometry of one symbol; on success they are overwritten
    // with A (the corner pattern), B and C, corners turned so that A's corner 0, B's corner 1
    // and C's corner 3 are the symbol's outer corners.
    static bool CheckFinderTriple(QRPositionLocator& locator1, QRPositionLocator& locator2,
                                  QRPositionLocator& locator3);

    BarcodeResultList results;  // results of this run until handed to the engine
    QRPositionLocators locators; // accepted finder patterns and rejected candidates
};
