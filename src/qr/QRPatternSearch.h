// Template search for a finder or alignment pattern in the rectified square of the second
// attempt: every candidate top-left corner within a radius of an origin is scored by the
// number of samples that disagree with the pattern's concentric dark and light bands.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"
#include "qr/QRRingColour.h"
#include "qr/QuadTransform.h"

// Band boundaries from the pattern's top-left corner, in rectified pixels, along both axes:
// dark [0, b1), light [b1, b2), dark [b2, b3), light [b3, b4), dark [b4, size).
struct QRPatternTemplate {
    int32_t b1, b2, b3, b4, size;
};

// Mismatch counts of one sampled pixel row of a candidate window: as a row of the outer dark
// band, of the light ring, and through the centre.
struct PatternPixel {
    int32_t allDark;
    int32_t ring;
    int32_t centre;
};

struct QRPatternMatch {
    int32_t smallest = 0;
    int32_t largest = 0;
    tagPOINT smallestAt = {0, 0};
    tagPOINT largestAt = {0, 0};
};

// Scores the top-left corners (x, y), x = x0 - r, x0 - r + f, ... <= x0 + r and every y in
// y0 - r .. y0 + r, where f is 1, or size / 15 for patterns of 30 pixels or more. A sample at
// rectified (u, v) is the pixel at its image point through `toImage`. The smallest score wins,
// the first in row order on a tie.
QRPatternMatch FloodFillPattern(const QRRingColour& dark, const QuadTransform& toImage,
                                const QRPatternTemplate& pattern, int32_t x0, int32_t y0, int32_t r);
