// Checks and repacking of caller frames.
#include "jni/FrameInput.h"

#include <cstring>

#include "jni/PixelHelpers.h"

// Validates a caller's frame description and repacks the pixel rows it describes. CheckFrame must
// succeed first: PackRows and GreyFromFrame size their buffers and step through span from the
// layout without testing it again. GreyFromFrame passes 8-bit frames to PackRows and converts the
// others a row at a time, while Nv21Bytes does its own size checks, since NV21 input has no
// layout.
bool CheckFrame(int64_t arrayLength, int width, int height, int stride, int bitsPerPixel, bool allow24,
                FrameLayout* layout)
{
    if (width <= 0 || height <= 0 || stride <= 0)
        return false;
    // Stays 0 for an unsupported depth, and for 24 bits without allow24, so one test rejects both.
    int bytesPerPixel = 0;
    switch (bitsPerPixel) {
    case 8: bytesPerPixel = 1; break;
    case 16: bytesPerPixel = 2; break;
    case 24: bytesPerPixel = allow24 ? 3 : 0; break;
    case 32: bytesPerPixel = 4; break;
    default: break;
    }
    if (bytesPerPixel == 0)
        return false;
    FrameLayout l;
    l.width = width;
    l.height = height;
    l.stride = stride;
    l.bytesPerPixel = bytesPerPixel;
    if (stride < l.RowBytes())
        return false;
    // The last row counts at full stride too: an 8-bit 100 x 10 frame at stride 104 needs 1040
    // bytes, though its pixels end at 1036.
    const int64_t span = l.SpanBytes();
    if (span > arrayLength || span > kMaxFrameBytes || int64_t(width) * height > kMaxFramePixels)
        return false;
    *layout = l;
    return true;
}

std::vector<unsigned char> PackRows(const unsigned char* span, const FrameLayout& layout)
{
    std::vector<unsigned char> packed(static_cast<size_t>(layout.PackedBytes()));
    const size_t rowBytes = static_cast<size_t>(layout.RowBytes());
    for (int y = 0; y < layout.height; ++y)
        std::memcpy(packed.data() + y * rowBytes, span + int64_t(y) * layout.stride, rowBytes);
    return packed;
}

std::vector<unsigned char> GreyFromFrame(const unsigned char* span, const FrameLayout& layout)
{
    if (layout.bytesPerPixel == 1)
        return PackRows(span, layout);
    std::vector<unsigned char> grey(static_cast<size_t>(int64_t(layout.width) * layout.height));
    // Row by row, so padding between rows is skipped without a packed copy.
    for (int y = 0; y < layout.height; ++y) {
        // The cast only fits the converters' non-const parameter; they read src and write dst.
        unsigned char* src = const_cast<unsigned char*>(span) + int64_t(y) * layout.stride;
        unsigned char* dst = grey.data() + int64_t(y) * layout.width;
        if (layout.bytesPerPixel == 2)
            GreyscaleFromRGB565(src, layout.width, 1, dst);
        else
            GreyscaleFromARGB8888(src, layout.width, 1, dst);
    }
    return grey;
}

int64_t Nv21Bytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return -1;
    const int64_t pixels = int64_t(width) * height;
    // The RGB565 output is 2 bytes a pixel and must fit a Java array under the cap.
    if (pixels > kMaxFramePixels || 2 * pixels > kMaxFrameBytes)
        return -1;
    // An odd pixel count rounds down: 3 x 3 gives 13.5, so 13 bytes.
    return static_cast<int64_t>(static_cast<double>(pixels) * 1.5);
}
