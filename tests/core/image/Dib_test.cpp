// DIB header layout and the row and palette size rules.
#include "core/image/Dib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pins the arithmetic and byte layout that DIB loading rests on: row sizes, header fields at fixed
// offsets, palette size with colour count, and the conversion to a platform handle. The tests
// compare small tables of literal inputs with literal results. The palette test builds its 40-byte
// headers through DibWriteHeader, so a layout error there upsets it as well as the header test.
TEST(DibTest, RowBytes)
{
    const struct {
        int depth, width, bytes, anyDepth;
    } cases[] = {
        {1, 1, 4, 4},      {1, 33, 8, 8},     {4, 9, 8, 8},       {8, 5, 8, 8},
        {24, 3, 12, 12},   {2, 100, 0, 28},   {16, 3, 8, 8},      {32, 3, 12, 12},
        {48, 1, 8, 8},     {64, 1, 8, 8},     {3, 7, 0, 4},       {70, 5, 48, 8},
    };
    // Rows round up to 4 bytes: 33 one-bit pixels need 5 bytes and take 8. Depths 2 and 3 give 0
    // from DibRowBytes, while the any-depth form still computes a size, 28 bytes for 200 bits.
    for (const auto& c : cases) {
        EXPECT_EQ(DibRowBytes(c.depth, c.width), c.bytes) << c.depth << " bpp, width " << c.width;
        EXPECT_EQ(DibRowBytesAnyDepth(c.depth, c.width), c.anyDepth) << c.depth << " bpp, width " << c.width;
    }
}

TEST(DibTest, HeaderIsLittleEndianAtFixedOffsets)
{
    DibHeader h{40, 0x01020304, -2, 1, 24, 0, 0xa0b0c0d0, 7, 8, 2, 3};
    uint8_t bytes[41];
    // A guard byte just past the 40 header bytes shows whether the write runs over.
    bytes[40] = 0xee;
    DibWriteHeader(bytes, h);
    EXPECT_EQ(bytes[0], 40);
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(bytes[8], 0xfe);
    EXPECT_EQ(bytes[11], 0xff);
    EXPECT_EQ(bytes[14], 24);
    EXPECT_EQ(bytes[20], 0xd0);
    EXPECT_EQ(bytes[32], 2);
    EXPECT_EQ(bytes[36], 3);
    EXPECT_EQ(bytes[40], 0xee);
    // Unaligned read back.
    uint8_t shifted[48] = {};
    std::memcpy(shifted + 1, bytes, 40);
    const DibHeader back = DibReadHeader(shifted + 1);
    EXPECT_EQ(back.width, h.width);
    EXPECT_EQ(back.height, -2);
    EXPECT_EQ(back.bitsPerPixel, 24);
    EXPECT_EQ(back.imageSize, h.imageSize);
    EXPECT_EQ(back.importantColours, 3u);
}

TEST(DibTest, PaletteSizeAndColourCount)
{
    const struct {
        int depth;
        uint32_t used;
        int paletteBytes, colours;
    } info[] = {{1, 0, 8, 2}, {4, 0, 64, 16}, {8, 0, 1024, 256}, {24, 0, 0, 0}, {8, 5, 20, 5}, {1, 2, 8, 2}};
    // Entries take 4 bytes here, and a nonzero colours-used count replaces the full table of the
    // depth: 5 used colours at depth 8 give 20 bytes, not 1024.
    for (const auto& c : info) {
        uint8_t bytes[40];
        DibWriteHeader(bytes, DibHeader{40, 4, 4, 1, uint16_t(c.depth), 0, 0, 0, 0, c.used, c.used});
        EXPECT_EQ(DibPaletteSize(bytes), c.paletteBytes) << c.depth << "/" << c.used;
        EXPECT_EQ(DibColourCount(bytes), c.colours) << c.depth << "/" << c.used;
    }
    const struct {
        int depth, paletteBytes, colours;
    } core[] = {{1, 6, 2}, {4, 48, 16}, {8, 768, 256}, {24, 0, 0}};
    // The 12-byte header has 3-byte entries, so 16 colours take 48 bytes. Its depth sits at offset
    // 10.
    for (const auto& c : core) {
        uint8_t bytes[12] = {12, 0, 0, 0, 4, 0, 4, 0, 1, 0, uint8_t(c.depth), 0};
        EXPECT_EQ(DibPaletteSize(bytes), c.paletteBytes) << c.depth;
        EXPECT_EQ(DibColourCount(bytes), c.colours) << c.depth;
    }
}

TEST(DibTest, PlatformConversionYieldsNoHandle)
{
    uint8_t packed[48 + 4] = {};
    DibWriteHeader(packed, DibHeader{40, 8, 1, 1, 1, 0, 4, 0, 0, 2, 2});
    EXPECT_EQ(BitmapFromPackedDib(packed), nullptr);
    EXPECT_EQ(BitmapFromPackedDib(nullptr), nullptr);
}

} // namespace
