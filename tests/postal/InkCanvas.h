// A small 1-bit canvas for the postal unit tests: ink rectangles drawn by hand, seen as the
// Bitmap the readers scan (ink stored as 1 bits).
#pragma once

#include <cstdint>
#include <vector>

#include "core/image/Bitmap.h"

namespace postaltest {

class InkCanvas {
public:
    InkCanvas(int width, int height)
        : width_(width), height_(height), stride_((width + 7) / 8),
          bits_(static_cast<size_t>(stride_) * height, 0)
    {
    }

    // Ink over [left, right) x [top, bottom), clipped.
    void Fill(int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (x >= 0 && y >= 0 && x < width_ && y < height_)
                    bits_[static_cast<size_t>(y) * stride_ + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }

    Bitmap View()
    {
        return Bitmap{0, width_, height_, stride_, 1, 1, bits_.data()};
    }

private:
    int width_;
    int height_;
    int stride_;
    std::vector<uint8_t> bits_;
};

} // namespace postaltest
