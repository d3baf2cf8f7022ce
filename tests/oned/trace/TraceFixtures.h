// Bitonal fixtures for the trace-core tests: a canvas (ink stored as 0 bits, as the engine's
// binariser stores it) on which bar patterns are drawn at a module size and an angle.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"

namespace tracetest {

class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), stride_((width + 7) / 8 + 1),
          rows_(static_cast<size_t>(stride_) * height, 0xff) {}

    Bitmap View() { return Bitmap{kBitmapInkIsZero, width_, height_, stride_, 1, 1, rows_.data()}; }

    void SetInk(int x, int y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        rows_[static_cast<size_t>(y) * stride_ + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    void FillRect(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                SetInk(x, y);
    }

    // Draws the module-width pattern (digits, bar first) with its left edge at originX and
    // its top at originY, barHeight high, turned by degrees (counter-clockwise on screen)
    // about the pattern's centre. Returns the pattern's length in pixels.
    int DrawPattern(const std::string& pattern, int module, int originX, int originY, int barHeight,
                    double degrees = 0) {
        std::vector<int> edges{0};
        for (char c : pattern)
            edges.push_back(edges.back() + (c - '0') * module);
        const int length = edges.back();
        const double cx = originX + length / 2.0, cy = originY + barHeight / 2.0;
        const double a = degrees * 3.14159265358979 / 180.0;
        const double ca = std::cos(a), sa = std::sin(a);
        const int reach = static_cast<int>(std::hypot(length, barHeight) / 2) + 2;
        for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
            for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
                // Back into the unrotated pattern (y down, counter-clockwise on screen).
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double u = ca * dx - sa * dy + length / 2.0;
                const double v = sa * dx + ca * dy + barHeight / 2.0;
                if (u < 0 || u >= length || v < 0 || v >= barHeight)
                    continue;
                size_t k = 0;
                while (k + 1 < edges.size() && edges[k + 1] <= u)
                    ++k;
                if (k % 2 == 0)
                    SetInk(x, y);
            }
        return length;
    }

private:
    int width_, height_, stride_;
    std::vector<uint8_t> rows_;
};

} // namespace tracetest
