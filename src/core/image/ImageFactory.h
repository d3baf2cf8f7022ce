// Creators of images. Each returns a new image owned by the caller (deleted through the
// virtual destructor) or null when loading fails.
#pragma once

#include <cstdint>

#include "core/image/ImageBitonal.h"
#include "core/image/ImageGray8Bpp.h"

class ImageFactory {
public:
    virtual ~ImageFactory() = default;

    // The request path's creator: (height, width, stride, 8, grey pixels, 2, null).
    static ImageBitonal* CreateBitonalFromPixels(int32_t height, int32_t width, int32_t stride,
                                                 int32_t bitsPerPixel, const uint8_t* pixels,
                                                 int32_t coloursUsed, const RGBQUAD* palette);
    static ImageBitonal* CreateBitonalFromDib(const uint8_t* packed);
    static ImageBitonal* CreateBitonalFromImage(const ImageBase* source);
    static ImageGray8Bpp* CreateGrayFromDib(const uint8_t* packed);
    static ImageGray8Bpp* CreateGrayFromImage(const ImageBase* source);
};
