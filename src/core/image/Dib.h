// The device-independent-bitmap block an image owns: a 40-byte little-endian info header,
// a palette of RGBQUAD entries and the rows, top row first, each padded to 4 bytes.
#pragma once

#include <cstdint>

#include "core/util/PlatformSubstitutes.h"

constexpr int32_t kDibHeaderSize = 40;

// The BMP info header. Blocks and packed DIBs are read and written through DibReadHeader and
// DibWriteHeader, byte by byte, so the bytes need not be aligned.
struct DibHeader {
    uint32_t headerSize;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint32_t compression;
    uint32_t imageSize;
    int32_t xResolution;
    int32_t yResolution;
    uint32_t coloursUsed;
    uint32_t importantColours;
};

struct RGBQUAD {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};

DibHeader DibReadHeader(const uint8_t* bytes);
void DibWriteHeader(uint8_t* bytes, const DibHeader& header);

// Row bytes of a block row, padded to 4: depths above 7, 1 and 4; 0 for any other depth.
int32_t DibRowBytes(int32_t bitsPerPixel, int32_t width);
// The same in 64 bits, for checking sizes before they are used.
int64_t DibRowBytesWide(int32_t bitsPerPixel, int32_t width);
// Row bytes for any depth, rounded up to 4 (platform conversion only).
int32_t DibRowBytesAnyDepth(int32_t bitsPerPixel, int32_t width);
// Palette bytes that follow a 40-byte info header or a 12-byte core header.
uint16_t DibPaletteSize(const uint8_t* header);
// Palette entries of a 40-byte info header or a 12-byte core header.
uint16_t DibColourCount(const uint8_t* header);

// Converts a packed bottom-up 1-bit DIB into a platform bitmap handle (dark = 1 bits). The
// platform substitutes allocate no global memory, so this returns null here.
PlatformHandle BitmapFromPackedDib(const uint8_t* packed);
