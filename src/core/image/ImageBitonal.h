// The 1-bit image every request is binarised into. The stored 1 bit is always the brighter of
// the two colours, and the padding bits of every row are 0.
#pragma once

#include "core/image/ImageBase.h"

class ImageBitonal : public ImageBase {
public:
    ImageBitonal() = default;
    ImageBitonal(const ImageBitonal& other) = default;
    ~ImageBitonal() override = default;

    int32_t PixelAt(int32_t x, int32_t y) const override; // 255 for a 1 bit, else 0
    int32_t ReadRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const override;
    // Complements the pixels (padding stays 0) and swaps a two-entry palette.
    int32_t Invert() override;
    // Depth 1 is copied (inverted when palette entry 0 is the brighter); 8 and 24 are binarised.
    int32_t LoadDib(const DibHeader* header, const RGBQUAD* palette, const uint8_t* rows) override;

private:
    void ClearPadding();
};
