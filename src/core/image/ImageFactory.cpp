// Image creators.
#include "core/image/ImageFactory.h"

#include <memory>
#include <new>

namespace {

// Builds images and hands them out as raw pointers the caller owns, with null when loading fails.
// A unique_ptr holds each image until its status is known; LoadedOrNull then releases it, or lets
// it be deleted on return.
template <class Image>
Image* LoadedOrNull(std::unique_ptr<Image> image, int32_t status)
{
    return status == 0 ? image.release() : nullptr;
}

template <class Image>
Image* FromImage(const ImageBase* source)
{
    if (!source)
        return nullptr;
    // A source of the same class is duplicated by its copy constructor, without another
    // conversion; other sources are loaded through CopyFrom.
    if (const Image* same = dynamic_cast<const Image*>(source)) {
        std::unique_ptr<Image> copy(new (std::nothrow) Image(*same));
        // The copy constructor has no status to return, so a missing block where the source has
        // one is the sign of a failed allocation. A source without a block yields an empty copy,
        // not null.
        if (!copy || (same->block && !copy->block))
            return nullptr;
        return copy.release();
    }
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image)
        return nullptr;
    const int32_t status = image->CopyFrom(source);
    return LoadedOrNull(std::move(image), status);
}

template <class Image>
Image* FromDib(const uint8_t* packed)
{
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image)
        return nullptr;
    const int32_t status = image->LoadPackedDib(packed);
    return LoadedOrNull(std::move(image), status);
}

} // namespace

ImageBitonal* ImageFactory::CreateBitonalFromPixels(int32_t height, int32_t width, int32_t stride,
                                                    int32_t bitsPerPixel, const uint8_t* pixels,
                                                    int32_t coloursUsed, const RGBQUAD* palette)
{
    std::unique_ptr<ImageBitonal> image(new (std::nothrow) ImageBitonal);
    if (!image)
        return nullptr;
    const int32_t status =
        image->LoadPixels(height, width, stride, bitsPerPixel, 1, pixels, coloursUsed, palette);
    return LoadedOrNull(std::move(image), status);
}

ImageBitonal* ImageFactory::CreateBitonalFromDib(const uint8_t* packed) { return FromDib<ImageBitonal>(packed); }

ImageBitonal* ImageFactory::CreateBitonalFromImage(const ImageBase* source)
{
    return FromImage<ImageBitonal>(source);
}

ImageGray8Bpp* ImageFactory::CreateGrayFromDib(const uint8_t* packed) { return FromDib<ImageGray8Bpp>(packed); }

ImageGray8Bpp* ImageFactory::CreateGrayFromImage(const ImageBase* source)
{
    return FromImage<ImageGray8Bpp>(source);
}
