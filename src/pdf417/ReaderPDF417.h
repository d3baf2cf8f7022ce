// The PDF417 reader: built by the dispatch for one image, Read once, destroyed (which
// deletes any results still in its own list).
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"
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

    // --- Codeword reading (PDF417CodewordReader.cpp); these use no reader state. ---

    // Counts the pixels of eight alternating elements along D from P (bar first when
    // firstIsBar). True with P on the first pixel after them when their length lies within
    // minLength..maxLength; otherwise false with P moved on by an estimate (or unchanged when
    // the walk left the bitmap early).
    static bool MeasureElementWidths(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                                     int maxLength, int widths[8], int minLength, bool firstIsBar);
    // Eight widths -> codeword word with a confidence 0..100; PDF417WordNone when no pattern
    // fits. A stop pattern cut short after seven elements gets its eighth width filled in.
    static int ClassifyCodeword(int widths[8], int* confidence, double* quality);
    // Reads one codeword left to right (first element a bar) from P.
    static int ReadCodeword(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                            int maxLength, int* confidence, int minLength, double* quality);
    // Reads one codeword from its right end, D pointing right to left.
    static int ReadCodewordReversed(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                                    int maxLength, int* confidence, int minLength,
                                    double* quality);

private:
    BarcodeResultList results;
};
