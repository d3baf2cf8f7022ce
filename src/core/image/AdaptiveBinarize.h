// The adaptive binariser that turns every request's grey pixels into the 1-bit image the
// readers scan: intermeans thresholds for a 4 x 4 grid of tiles, interpolated bilinearly over
// 3 x 3 bands and evaluated once per 8 x 8 block. A pixel brighter than its block's threshold
// becomes a 1 bit, so the brighter colour is always 1 whatever the symbol's polarity.
#pragma once

#include <cstdint>
#include <vector>

#include "core/image/Dib.h"
#include "core/image/IntRect.h"

enum BinarizeResult : int32_t {
    BinarizeOk = 0,
    BinarizeUnsupportedDepth = 1,
    BinarizeOutOfMemory = 2,
};

// Binarises an 8- or 24-bit source (rows packed: width or 3 * width bytes, top row first,
// |height| rows; the palette is not consulted). On success *out is a new malloc'ed block:
// header {40, width, |height|, 1, 1, 0, size, 0, 0, 2, 2}, two zero palette entries, then
// rows of DibRowBytes(1, width) bytes with zero padding bits. The caller frees it with free().
int32_t AdaptiveBinarize(const DibHeader* header, const RGBQUAD* palette, const uint8_t* rows,
                         uint8_t** out);

// Grey rows (width bytes each, (b0 + b1 + b2) / 3) of a 24-bit source of |height| rows; the
// new header carries width, height and depth 8. Returns BinarizeOk or BinarizeOutOfMemory.
int32_t GreyFrom24Bit(const DibHeader* header, const uint8_t* rows, DibHeader* greyHeader,
                      std::vector<uint8_t>* greyRows);

// n * n intermeans thresholds, row-major, of tiles width / n by height / n; the remainders
// at the right and bottom belong to no tile.
std::vector<int32_t> TileThresholdGrid(const uint8_t* pixels, int32_t width, int32_t height, int32_t n);

// Bilinear threshold of the 8 x 8 block centred at (x, y) of a band of bandWidth x bandHeight
// with corner thresholds topLeft, topRight, bottomLeft, bottomRight; one division truncating
// toward zero, the numerator in 64 bits.
int32_t InterpolateBandThreshold(int32_t topLeft, int32_t topRight, int32_t bottomLeft,
                                 int32_t bottomRight, int32_t bandWidth, int32_t bandHeight,
                                 int32_t x, int32_t y);

// Iterative intermeans threshold of one tile (right and bottom exclusive); 0 for an empty tile.
int32_t TileThreshold(const uint8_t* pixels, int32_t rowStride, IntRect tile);
