// An 8-bit grey image: one byte per pixel, 0 dark .. 255 bright, with a grey-ramp palette.
// The request path never builds one; it completes the image family.
#pragma once

#include "core/image/ImageBase.h"

class ImageGray8Bpp : public ImageBase {
public:
    ImageGray8Bpp() = default;
    ImageGray8Bpp(const ImageGray8Bpp& other) = default;
    ~ImageGray8Bpp() override = default;

    int32_t PixelAt(int32_t x, int32_t y) const override; // the stored byte
    int32_t ReadRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const override;
    int32_t Invert() override;
    // Stores 8-bit grey: depth 8 as it is, depth 24 as (b0 + b1 + b2) / 3; other depths 9004.
    int32_t LoadDib(const DibHeader* header, const RGBQUAD* palette, const uint8_t* rows) override;
};
