// Caller pixels of random sizes, depths and strides (either sign) in exactly sized buffers,
// loaded, converted and read back with wild arguments: no path may read or write outside a
// buffer, and every image that loads has the caller's size.
#include "core/image/Image.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Drives the image loaders and readers with seeded random input, so a failing trial can be
// repeated. Each trial builds a source buffer with no spare bytes, loads it, and passes the result
// to ReadEverywhere, which takes hostile coordinates from Wild; copies and inverted images go
// through the same reads. The checks cover sizes, return counts and value ranges, while stray
// memory accesses are left for a memory checker such as the address sanitizer to report. Wild
// returns INT_MIN or INT_MAX once in twelve draws each, otherwise a value from -3 to size + 2.
int Wild(std::mt19937& rng, int size)
{
    switch (rng() % 12) {
    case 0: return INT_MIN;
    case 1: return INT_MAX;
    default: return static_cast<int>(rng() % static_cast<unsigned>(size + 6)) - 3;
    }
}

void ReadEverywhere(std::mt19937& rng, const ImageBase& image)
{
    const int width = image.Width(), height = image.Height();
    // Longer than a full row or column, so a request can exceed the pixels available.
    std::vector<uint8_t> out(static_cast<size_t>(width + height + 8));
    for (int k = 0; k < 30; ++k) {
        const int x = Wild(rng, width), y = Wild(rng, height);
        // The count runs from 1 to the buffer size and never beyond it, so a reader that respects
        // n stays inside the buffer.
        const int n = static_cast<int>(rng() % out.size()) + 1;
        EXPECT_LE(image.ReadRow(x, y, out.data(), n), n);
        EXPECT_LE(image.ReadColumn(x, y, out.data(), n), n);
        // Each component lies between -3 and 3, which includes the zero direction, where a walk
        // would make no progress.
        const Direction d(static_cast<int>(rng() % 7) - 3, static_cast<int>(rng() % 7) - 3);
        EXPECT_LE(image.ReadLine(x, y, d, out.data(), n), n);
        const int v = image.PixelAtChecked(x, y);
        EXPECT_TRUE(v >= 0 && v <= 255) << v;
        // The result is dropped: the call is here for its memory access. The sum is done in
        // double, so INT_MAX + 0.5 doesn't overflow.
        image.PixelAtReal(x + 0.5, y - 0.25);
    }
}

TEST(ImageFuzz, RandomPixelsLoadConvertAndReadInside)
{
    std::mt19937 rng(1102);
    constexpr int kDepths[] = {1, 8, 24, 4, 32};
    for (int trial = 0; trial < 400; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 70), height = 1 + static_cast<int>(rng() % 40);
        const int depth = kDepths[rng() % 5];
        const int packedRow = (width * depth + 7) / 8;
        // Short, exact and padded strides, either sign.
        int stride = packedRow + static_cast<int>(rng() % 10) - 2;
        if (stride == 0)
            stride = 1;
        if (rng() % 3 == 0)
            stride = -stride;
        const int step = stride < 0 ? -stride : stride;
        // The rows a source of this stride spans, the last one unpadded.
        const size_t lastRow = static_cast<size_t>(step) * (height - 1);
        // For 3 rows of 5 bytes at stride 8 this is 2 * 8 + 5 = 21 bytes. The same buffer serves a
        // negative stride, whose top row starts at offset 16 and ends exactly at the end.
        std::vector<uint8_t> memory(lastRow + static_cast<size_t>(packedRow));
        for (uint8_t& byte : memory)
            byte = static_cast<uint8_t>(rng());
        const uint8_t* top = stride < 0 ? memory.data() + lastRow : memory.data();
        SCOPED_TRACE(testing::Message() << width << "x" << height << " depth " << depth << " stride "
                                        << stride);

        std::unique_ptr<ImageBitonal> bitonal(
            ImageFactory::CreateBitonalFromPixels(height, width, stride, depth, top, 0, nullptr));
        // Depths 4 and 32 are in the draw to be refused, and so is a stride shorter than a row,
        // whatever its sign.
        const bool loadable = step >= packedRow && (depth == 1 || depth == 8 || depth == 24);
        EXPECT_EQ(bitonal != nullptr, loadable);
        if (!bitonal)
            continue;
        EXPECT_EQ(bitonal->Width(), width);
        EXPECT_EQ(bitonal->Height(), height);
        ReadEverywhere(rng, *bitonal);
        std::unique_ptr<ImageBitonal> copy(ImageFactory::CreateBitonalFromImage(bitonal.get()));
        ASSERT_TRUE(copy);
        copy->Invert();
        ReadEverywhere(rng, *copy);
    }
}

// A packed DIB of grey or colour rows (bottom-up or top-down) in a buffer of exactly its size.
std::vector<uint8_t> PackedDib(std::mt19937& rng, int width, int height, int depth, bool topDown)
{
    const int rowBytes = DibRowBytes(depth, width);
    const int paletteEntries = depth == 8 ? 256 : 0;
    std::vector<uint8_t> packed(40 + 4 * static_cast<size_t>(paletteEntries) +
                                static_cast<size_t>(rowBytes) * height);
    // Palette, pixels and row padding all stay random. The header has to be written after this
    // fill, or it would be overwritten.
    for (uint8_t& byte : packed)
        byte = static_cast<uint8_t>(rng());
    // A negative height marks top-down rows. At depth 8 the header declares the 256 entries
    // reserved above; at depth 24 the rows follow the header directly.
    DibHeader header{40, width, topDown ? -height : height, 1, static_cast<uint16_t>(depth), 0, 0, 0, 0,
                     static_cast<uint32_t>(paletteEntries), 0};
    DibWriteHeader(packed.data(), header);
    return packed;
}

TEST(ImageFuzz, RandomPackedDibsLoadAsGreyAndBitonal)
{
    std::mt19937 rng(1103);
    for (int trial = 0; trial < 200; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 70), height = 1 + static_cast<int>(rng() % 40);
        const int depth = rng() % 2 ? 8 : 24;
        const bool topDown = rng() % 2 != 0;
        SCOPED_TRACE(testing::Message() << width << "x" << height << " depth " << depth << " top-down "
                                        << topDown);
        const std::vector<uint8_t> packed = PackedDib(rng, width, height, depth, topDown);
        std::unique_ptr<ImageGray8Bpp> grey(ImageFactory::CreateGrayFromDib(packed.data()));
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->Width(), width);
        EXPECT_EQ(grey->Height(), height);
        ReadEverywhere(rng, *grey);
        // Inverting first means the conversion below runs on a modified image, not on a fresh
        // load.
        grey->Invert();
        std::unique_ptr<ImageBitonal> bitonal(ImageFactory::CreateBitonalFromImage(grey.get()));
        ASSERT_TRUE(bitonal);
        EXPECT_EQ(bitonal->Width(), width);
        EXPECT_EQ(bitonal->Height(), height);
        ReadEverywhere(rng, *bitonal);
        // Loads straight from the DIB, which skips the intermediate grey image. The two bitonal
        // results aren't compared, since one source was inverted.
        std::unique_ptr<ImageBitonal> direct(ImageFactory::CreateBitonalFromDib(packed.data()));
        ASSERT_TRUE(direct);
        ReadEverywhere(rng, *direct);
    }
}

} // namespace
