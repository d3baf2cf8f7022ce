// ImageGray8Bpp: byte-per-pixel storage of grey sources.
#include "core/image/ImageGray8Bpp.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/image/AdaptiveBinarize.h"
#include "core/util/StatusCodes.h"

// Keeps one grey byte per pixel in rows padded to 4 bytes. LoadDib takes tight 8-bit rows as they
// are, or has GreyFrom24Bit make them from 24-bit ones, then builds a block with its own header,
// grey ramp and padded rows and passes it to AdoptBlock. On success the old block is freed only
// after the source has been copied, so the source rows may lie in it.
int32_t ImageGray8Bpp::PixelAt(int32_t x, int32_t y) const
{
    return rows[static_cast<intptr_t>(y) * stride + x];
}

int32_t ImageGray8Bpp::ReadRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const
{
    const int32_t count = ReadableCount(x, y, out, n, true);
    // Leaving here keeps a null out or missing rows away from the pointer arithmetic and memcpy
    // below.
    if (count == 0)
        return 0;
    std::memcpy(out, rows + static_cast<intptr_t>(y) * stride + x, size_t(count));
    return count;
}

int32_t ImageGray8Bpp::Invert()
{
    if (!HasPixels())
        return 0;
    const int32_t width = Width(), height = Height();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rows + static_cast<intptr_t>(y) * stride;
        // Stops at the width, so padding bytes are not touched. The complement turns v into 255 -
        // v, for example 200 into 55.
        for (int32_t x = 0; x < width; ++x)
            row[x] = static_cast<uint8_t>(~row[x]);
    }
    return 1;
}

int32_t ImageGray8Bpp::LoadDib(const DibHeader* header, const RGBQUAD*, const uint8_t* rows)
{
    if (!header || !rows) {
        FreeBlock();
        return ErrorInvalidImage;
    }
    if (header->width <= 0 || header->height == 0 || header->height == INT32_MIN) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    if (header->bitsPerPixel != 8 && header->bitsPerPixel != 24) {
        FreeBlock();
        return ErrorImageUnreadable;
    }
    // Declared outside the branch because grey points into it until the rows have been copied.
    std::vector<uint8_t> converted;
    const uint8_t* grey = rows;
    if (header->bitsPerPixel == 24) {
        DibHeader greyHeader;
        if (GreyFrom24Bit(header, rows, &greyHeader, &converted) != BinarizeOk) {
            FreeBlock();
            return ErrorOutOfMemory;
        }
        grey = converted.data();
    }
    const int32_t width = header->width;
    const int64_t height = header->height < 0 ? -int64_t(header->height) : header->height;
    const int64_t rowBytes = DibRowBytesWide(8, width);
    if (height * rowBytes > INT32_MAX) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    // A full grey-ramp palette keeps the block layout consistent with DibPaletteSize.
    constexpr size_t kPaletteBytes = 256 * sizeof(RGBQUAD);
    uint8_t* block = static_cast<uint8_t*>(std::calloc(kDibHeaderSize + kPaletteBytes + size_t(height * rowBytes), 1));
    if (!block) {
        FreeBlock();
        return ErrorOutOfMemory;
    }
    DibHeader stored{};
    stored.headerSize = kDibHeaderSize;
    stored.width = width;
    stored.height = static_cast<int32_t>(height);
    stored.planes = 1;
    stored.bitsPerPixel = 8;
    stored.imageSize = static_cast<uint32_t>(height * rowBytes);
    // Must match the 256 entries written below, since the start of the rows is computed from this
    // count.
    stored.coloursUsed = stored.importantColours = 256;
    DibWriteHeader(block, stored);
    RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(block + kDibHeaderSize);
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    uint8_t* target = block + kDibHeaderSize + kPaletteBytes;
    // Source rows lie width bytes apart, stored rows rowBytes apart: for width 5, row 2 moves from
    // offset 10 to offset 16, and the 3 padding bytes stay 0 from calloc.
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(target + y * rowBytes, grey + y * width, size_t(width));
    AdoptBlock(block);
    return StatusOk;
}
