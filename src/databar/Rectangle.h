// Integer rectangle of the GS1 DataBar reader: origin and size in pixels, with the
// overlap, containment, intersection and union tests the edge and result code uses.
#pragma once

#include <cstdint>

namespace veltro {

struct Rectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    Rectangle() = default;
    Rectangle(int32_t left, int32_t top, int32_t w, int32_t h) : x(left), y(top), width(w), height(h) {}

    // Open overlap: rectangles that only touch along a side do not intersect.
    bool Intersects(const Rectangle& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
    // Strictly inside: the left and top lines count as outside.
    bool Contains(int32_t px, int32_t py) const { return x < px && px < x + width && y < py && py < y + height; }
    bool Equals(const Rectangle& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    // (0, 0, 0, 0) when the two do not intersect.
    Rectangle Intersection(const Rectangle& other) const;
    Rectangle Union(const Rectangle& other) const;
};

}  // namespace veltro
