// ImageBitonal: pixel access, inversion and loading of 1-bit and binarised sources.
#include "core/image/ImageBitonal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/image/AdaptiveBinarize.h"
#include "core/util/StatusCodes.h"

// Stores pixels as single bits, leftmost in the top bit of each byte, and reads them back as 0 or
// 255. LoadDib either copies depth-1 rows into a new block or lets AdaptiveBinarize build one, and
// installs it with AdoptBlock. For copied rows ClearPadding has to follow AdoptBlock, since it
// works through the derived rows and stride, and a closing Invert may be needed to put the
// brighter colour on the 1 bit. Invert complements whole rows, padding included, and so clears the
// padding again.
int32_t ImageBitonal::PixelAt(int32_t x, int32_t y) const
{
    return (rows[static_cast<intptr_t>(y) * stride + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
}

int32_t ImageBitonal::ReadRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const
{
    const int32_t count = ReadableCount(x, y, out, n, true);
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(PixelAt(x + i, y));
    return count;
}

void ImageBitonal::ClearPadding()
{
    const int32_t width = Width(), height = Height();
    const int32_t usedBytes = (width + 7) / 8;
    // Keeps only the used high bits of the last byte: width 10 uses 2 of them, and 0xff00 >> 2 =
    // 0x3fc0 leaves 0xc0. A multiple of 8 shifts by 8 and keeps 0xff.
    const uint8_t lastMask = static_cast<uint8_t>(0xff00 >> (width % 8 == 0 ? 8 : width % 8));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rows + static_cast<intptr_t>(y) * stride;
        if (usedBytes > 0)
            row[usedBytes - 1] &= lastMask;
        if (stride > usedBytes)
            std::memset(row + usedBytes, 0, size_t(stride - usedBytes));
    }
}

int32_t ImageBitonal::Invert()
{
    if (!HasPixels())
        return 0;
    const int32_t height = Height();
    if (height > 0) {
        for (intptr_t i = 0, n = intptr_t(height) * stride; i < n; ++i)
            rows[i] = static_cast<uint8_t>(~rows[i]);
        // Padding bits are 0 in every bitmap the readers see.
        ClearPadding();
    }
    // Swapping the entries together with the bits leaves each pixel its palette colour, while the
    // value PixelAt returns flips.
    if (Header().coloursUsed == 2)
        std::swap(Palette()[0], Palette()[1]);
    return 1;
}

int32_t ImageBitonal::LoadDib(const DibHeader* header, const RGBQUAD* palette, const uint8_t* rows)
{
    if (!header || !rows) {
        FreeBlock();
        return ErrorInvalidImage;
    }
    const int64_t height = header->height < 0 ? -int64_t(header->height) : header->height;
    const int64_t rowBytes = DibRowBytesWide(1, header->width);
    // Every block the image keeps is 1 bit deep; its size must fit the header's 32 bits.
    if (header->width <= 0 || height == 0 || height * rowBytes > INT32_MAX) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    if (header->bitsPerPixel != 1) {
        uint8_t* binarised = nullptr;
        int32_t result;
        try {
            result = AdaptiveBinarize(header, palette, rows, &binarised);
        } catch (...) {
            FreeBlock();
            return ErrorInternal;
        }
        switch (result) {
        case BinarizeOk:
            AdoptBlock(binarised); // the old block goes only now: the source may lie in it
            return StatusOk;
        case BinarizeUnsupportedDepth: FreeBlock(); return ErrorImageUnreadable;
        case BinarizeOutOfMemory: FreeBlock(); return ErrorOutOfMemory;
        case 3: FreeBlock(); return ErrorInternal;
        default: FreeBlock(); return ErrorInvalidArgument;
        }
    }

    // A count of 0 means both colours of a 1-bit image, so palette must then supply two entries.
    const uint32_t entries = header->coloursUsed != 0 ? header->coloursUsed : 2;
    if (entries > 256) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    const size_t paletteBytes = 4 * size_t(entries);
    const size_t imageBytes = static_cast<size_t>(height * rowBytes);
    // Zeroed memory leaves the palette entries 0 when the caller passes none.
    uint8_t* copy = static_cast<uint8_t*>(std::calloc(kDibHeaderSize + paletteBytes + imageBytes, 1));
    if (!copy) {
        FreeBlock();
        return ErrorOutOfMemory;
    }
    DibHeader stored = *header;
    stored.headerSize = kDibHeaderSize;
    stored.height = static_cast<int32_t>(height);
    stored.imageSize = static_cast<uint32_t>(imageBytes);
    if (stored.coloursUsed == 0) // rows follow the two entries
        stored.coloursUsed = stored.importantColours = 2;
    DibWriteHeader(copy, stored);
    if (palette)
        std::memcpy(copy + kDibHeaderSize, palette, paletteBytes);
    std::memcpy(copy + kDibHeaderSize + paletteBytes, rows, imageBytes);
    AdoptBlock(copy);
    ClearPadding();

    if (entries == 2 && palette) {
        const RGBQUAD* p = Palette();
        // Brightness is compared as the sum of the channels: white first gives 765 > 0 and
        // inverts, black first gives 0 > 765 and stays. Equal sums are left alone.
        if (p[0].blue + p[0].green + p[0].red > p[1].blue + p[1].green + p[1].red)
            Invert(); // so that the 1 bit is the brighter colour
    }
    return StatusOk;
}
