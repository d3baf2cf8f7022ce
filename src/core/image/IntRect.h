// The integer rectangle of the whole library: regions of interest, result bounds, tiles.
// All four fields zero means "no rectangle" (the whole image for a region of interest).
#pragma once

#include <cstdint>

struct IntRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Stores the four values and returns 1; a null rectangle gets nothing and returns 0.
int32_t SetIntRect(IntRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool IntRectIsZero(const IntRect& rect);
// Both ends inclusive, whatever the order of the corners.
bool IntRectContains(const IntRect& rect, int32_t x, int32_t y);
// Both ends inclusive, for a rectangle whose corners are in order.
bool IntRectContainsOrdered(const IntRect& rect, int32_t x, int32_t y);
