// Bitmaps for the geometry tests: own storage in either polarity, every pixel background at
// first, and renderers of bars (ink bands) at known positions and angles.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "core/image/Bitmap.h"

// Points compare and print by value in the tests (ADL finds these beside the global tagPOINT).
inline bool operator==(const tagPOINT& a, const tagPOINT& b)
{
    return a.x == b.x && a.y == b.y;
}
inline std::ostream& operator<<(std::ostream& os, const tagPOINT& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

struct TestBitmap {
    // Rows carry `extraBytes` bytes of padding; padding bits stay 0 as in the engine's bitmaps.
    TestBitmap(int width, int height, int flags, int extraBytes = 1)
        : stride((width + 7) / 8 + extraBytes), bytes(size_t(stride) * height, 0)
    {
        bitmap = Bitmap{flags, width, height, stride, 1, 1, bytes.data()};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetInk(x, y, false);
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap(TestBitmap&&) = default; // the moved vector keeps its buffer, so rows stay valid

    void SetInk(int x, int y, bool ink)
    {
        const bool bit = (bitmap.flags & kBitmapInkIsZero) ? !ink : ink;
        uint8_t& byte = bytes[size_t(y) * stride + x / 8];
        const uint8_t mask = uint8_t(0x80 >> (x % 8));
        byte = bit ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    }
    bool Ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
            return false;
        const bool bit = (bytes[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1;
        return (bitmap.flags & kBitmapInkIsZero) ? !bit : bit;
    }
    void FillRect(int left, int top, int right, int bottom) // right, bottom exclusive
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height)
                    SetInk(x, y, true);
    }
    // Ink where the pixel centre lies within halfWidth of the line through (cx, cy) that runs
    // at `degrees` (0 = along x, 90 = along y down the image).
    void FillBar(double cx, double cy, double degrees, double halfWidth)
    {
        const double a = degrees * M_PI / 180.0;
        const double nx = -std::sin(a), ny = std::cos(a); // unit normal of the bar
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                if (std::fabs((x + 0.5 - cx) * nx + (y + 0.5 - cy) * ny) <= halfWidth)
                    SetInk(x, y, true);
    }
    void Randomise(std::mt19937& rng, int inkPercent)
    {
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                SetInk(x, y, int(rng() % 100) < inkPercent);
    }

    int stride;
    std::vector<uint8_t> bytes;
    Bitmap bitmap;
};
