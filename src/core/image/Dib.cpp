// DIB header access and row-size rules.
#include "core/image/Dib.h"

#include <cstring>

namespace {

// Reads and writes DIB headers, derives row and palette sizes from them, and builds a platform
// bitmap handle from a packed 1-bit DIB. Header fields are assembled byte by byte in little-endian
// order, so neither the host's byte order nor the buffer's alignment matters. BitmapFromPackedDib
// ties the parts together: the header gives the dimensions, the palette size locates the first
// row, and the row size steps through the rest.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Write32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void Write16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The short header form keeps its depth at offset 10, has no colours-used field and uses 3-byte
// palette entries, so the palette functions test for it before reading further.
constexpr uint32_t kCoreHeaderSize = 12;

} // namespace

// Needs 40 readable bytes and uses the fixed offsets of the long header form, whatever size the
// first field states. The casts preserve negative widths and heights.
DibHeader DibReadHeader(const uint8_t* b)
{
    DibHeader h;
    h.headerSize = Read32(b);
    h.width = static_cast<int32_t>(Read32(b + 4));
    h.height = static_cast<int32_t>(Read32(b + 8));
    h.planes = Read16(b + 12);
    h.bitsPerPixel = Read16(b + 14);
    h.compression = Read32(b + 16);
    h.imageSize = Read32(b + 20);
    h.xResolution = static_cast<int32_t>(Read32(b + 24));
    h.yResolution = static_cast<int32_t>(Read32(b + 28));
    h.coloursUsed = Read32(b + 32);
    h.importantColours = Read32(b + 36);
    return h;
}

// Writes 40 bytes at the offsets DibReadHeader uses, so the two must change together.
void DibWriteHeader(uint8_t* b, const DibHeader& h)
{
    Write32(b, h.headerSize);
    Write32(b + 4, static_cast<uint32_t>(h.width));
    Write32(b + 8, static_cast<uint32_t>(h.height));
    Write16(b + 12, h.planes);
    Write16(b + 14, h.bitsPerPixel);
    Write32(b + 16, h.compression);
    Write32(b + 20, h.imageSize);
    Write32(b + 24, static_cast<uint32_t>(h.xResolution));
    Write32(b + 28, static_cast<uint32_t>(h.yResolution));
    Write32(b + 32, h.coloursUsed);
    Write32(b + 36, h.importantColours);
}

int64_t DibRowBytesWide(int32_t bitsPerPixel, int32_t width)
{
    const int64_t w = width;
    // Whole bytes per pixel, padded to a multiple of four: 24 bits and width 5 give 15, then 16.
    if (bitsPerPixel > 7)
        return (w * ((int64_t(bitsPerPixel) + 7) / 8) + 3) & ~int64_t(3);
    // Pixels are packed into bytes before the padding: width 33 needs 5 bytes and becomes 8.
    if (bitsPerPixel == 1)
        return ((w + 7) / 8 + 3) & ~int64_t(3);
    if (bitsPerPixel == 4)
        return ((w + 1) / 2 + 3) & ~int64_t(3);
    // Other depths below 8, such as 2, have no row size here, so callers must treat 0 as
    // unsupported.
    return 0;
}

int32_t DibRowBytes(int32_t bitsPerPixel, int32_t width)
{
    return static_cast<int32_t>(DibRowBytesWide(bitsPerPixel, width));
}

// Picks the first class that holds the depth, so the tests must stay in ascending order. Unlike
// DibRowBytes it covers 2 bits: width 5 needs 2 bytes, padded to 4. Depths above 64 count as one
// byte per pixel.
int32_t DibRowBytesAnyDepth(int32_t bitsPerPixel, int32_t width)
{
    int32_t bytes;
    if (bitsPerPixel == 1)
        bytes = (width + 7) / 8;
    else if (bitsPerPixel == 2)
        bytes = (width + 3) / 4;
    else if (bitsPerPixel <= 4)
        bytes = (width + 1) / 2;
    else if (bitsPerPixel <= 8)
        bytes = width;
    else if (bitsPerPixel <= 16)
        bytes = 2 * width;
    else if (bitsPerPixel <= 24)
        bytes = 3 * width;
    else if (bitsPerPixel <= 32)
        bytes = 4 * width;
    else if (bitsPerPixel <= 48)
        bytes = 6 * width;
    else if (bitsPerPixel <= 64)
        bytes = 8 * width;
    else
        bytes = width;
    return (bytes + 3) & ~3;
}

uint16_t DibPaletteSize(const uint8_t* header)
{
    if (Read32(header) == kCoreHeaderSize) {
        // Three bytes for each of 2, 16 or 256 colours.
        switch (Read16(header + 10)) {
        case 1: return 6;
        case 4: return 48;
        case 8: return 768;
        default: return 0;
        }
    }
    const uint32_t used = Read32(header + 32);
    // A stated colour count takes precedence over the depth, at four bytes per entry; zero means
    // the full palette for the depth.
    if (used != 0)
        return static_cast<uint16_t>(used * 4);
    switch (Read16(header + 14)) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
    }
}

// Follows the same precedence as DibPaletteSize but returns entries, not bytes.
uint16_t DibColourCount(const uint8_t* header)
{
    uint16_t depth;
    if (Read32(header) == kCoreHeaderSize) {
        depth = Read16(header + 10);
    } else {
        const uint32_t used = Read32(header + 32);
        if (used != 0)
            return static_cast<uint16_t>(used);
        depth = Read16(header + 14);
    }
    switch (depth) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

PlatformHandle BitmapFromPackedDib(const uint8_t* packed)
{
    if (!packed)
        return nullptr;
    const DibHeader header = DibReadHeader(packed);
    if (header.bitsPerPixel != 1 || header.width <= 0 || header.height <= 0)
        return nullptr;
    // Target rows are padded to 16 bits, source rows to 32: width 8 takes 2 bytes against 4. A
    // target row is therefore no longer than a source row, and the copy stays inside it.
    const int32_t targetRowBytes = (header.width + 15) / 16 * 2;
    void* global = AllocateGlobalBlock(66, header.height * targetRowBytes);
    if (!global)
        return nullptr;
    uint8_t* target = static_cast<uint8_t*>(LockGlobalBlock(global));
    const uint8_t* palette = packed + header.headerSize;
    const uint8_t* rows = palette + DibPaletteSize(packed);
    const int32_t sourceRowBytes = DibRowBytes(1, header.width);
    // The handle wants dark = 1: complement when the first colour is not the darker one.
    const bool complement = palette[0] + palette[1] + palette[2] >= palette[4] + palette[5] + palette[6];
    for (int32_t y = 0; y < header.height; ++y) {
        // Source rows are taken as bottom-up and the target is filled top-down; with height 3,
        // target row 0 comes from source row 2.
        const uint8_t* source = rows + static_cast<intptr_t>(header.height - 1 - y) * sourceRowBytes;
        uint8_t* row = target + static_cast<intptr_t>(y) * targetRowBytes;
        for (int32_t b = 0; b < targetRowBytes; ++b)
            row[b] = complement ? static_cast<uint8_t>(~source[b]) : source[b];
    }
    // The pixels are passed through target, so this call must come before the block is unlocked.
    PlatformHandle handle =
        CreateBitmapHandle(header.width, header.height, header.planes, header.bitsPerPixel, target);
    UnlockGlobalBlock(global);
    return handle;
}
