// Image classes: loading by stride, packed DIBs, 1-bit palettes, pixel access, copies.
#include "core/image/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/util/StatusCodes.h"

namespace {

// Checks the image classes from loading to deletion, mostly by comparing two routes that must give
// the same stored bytes. The helpers make random pixels, wrap them in a packed DIB, or load them
// through the factory; RowBytes then extracts the stored rows for comparison. Literal bit patterns
// back this up where two routes could share a mistake. Direct calls to LoadPixels, LoadDib and
// LoadPackedDib expose status codes, while the factory reduces a failure to a null pointer. Loaded
// images keep header, palette and rows in one block, with the top row first.
std::vector<uint8_t> RandomGrey(std::mt19937& rng, int width, int height)
{
    std::vector<uint8_t> p(size_t(width) * height);
    for (auto& v : p)
        v = uint8_t(rng());
    return p;
}

// Rows of a bitonal image as one vector, row after row at its stride.
std::vector<uint8_t> RowBytes(const ImageBase& image)
{
    // Padding bytes are included, so two images compare equal only if their padding matches as
    // well. The image must be loaded, since its row pointer is used directly.
    return std::vector<uint8_t>(image.rows, image.rows + size_t(image.Height()) * image.stride);
}

// Height comes before width, as in the factory call. The caller owns the result, which is null if
// the load fails.
std::unique_ptr<ImageBitonal> FromPixels(int height, int width, int stride, int depth, const uint8_t* pixels,
                                         int coloursUsed = 2, const RGBQUAD* palette = nullptr)
{
    return std::unique_ptr<ImageBitonal>(
        ImageFactory::CreateBitonalFromPixels(height, width, stride, depth, pixels, coloursUsed, palette));
}

// A packed DIB: header, palette, rows padded to 4 bytes, bottom-up unless topDown.
std::vector<uint8_t> PackedDib(int width, int height, int depth, const std::vector<RGBQUAD>& palette,
                               const std::vector<uint8_t>& topDownPackedRows, bool topDown)
{
    const int rowBytes = DibRowBytes(depth, width);
    const int packedRow = (width * depth + 7) / 8;
    // The fill value stays in the row padding, so padding taken for pixels would show up: a
    // 13-byte row occupies 16 bytes and ends in three bytes of 0xcd.
    std::vector<uint8_t> dib(40 + 4 * palette.size() + size_t(rowBytes) * height, 0xcd);
    DibWriteHeader(dib.data(), DibHeader{40, width, topDown ? -height : height, 1, uint16_t(depth), 0,
                                         uint32_t(rowBytes * height), 0, 0, uint32_t(palette.size()),
                                         uint32_t(palette.size())});
    std::memcpy(dib.data() + 40, palette.data(), 4 * palette.size());
    uint8_t* rows = dib.data() + 40 + 4 * palette.size();
    for (int y = 0; y < height; ++y) {
        // In a bottom-up DIB of 9 rows, picture row 0 goes to memory row 8 and row 8 to memory row
        // 0.
        const int target = topDown ? y : height - 1 - y;
        std::memcpy(rows + target * rowBytes, topDownPackedRows.data() + y * packedRow, packedRow);
    }
    return dib;
}

// Entry i is grey level i, so a pixel's index equals its colour and the expected values can be
// taken straight from the source bytes.
std::vector<RGBQUAD> GreyRamp()
{
    std::vector<RGBQUAD> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return palette;
}

TEST(ImageLoadTest, GreyPixelsBecomeAOneBitBlock)
{
    std::mt19937 rng(3);
    const auto grey = RandomGrey(rng, 37, 11);
    auto image = FromPixels(11, 37, 37, 8, grey.data());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitsPerPixel, 1);
    // Stays 1 although eight pixels share a stored byte.
    EXPECT_EQ(image->bytesPerPixel, 1);
    // 37 bits round up to two 4-byte units, so a stored row is 8 bytes long.
    EXPECT_EQ(image->stride, DibRowBytes(1, 37));
    EXPECT_EQ(image->Header().coloursUsed, 2u);
    // 40 header bytes plus two palette entries of 4 bytes each put the rows at offset 48.
    EXPECT_EQ(image->rows, image->block + 48);
    EXPECT_EQ(image->Width(), 37);
    EXPECT_EQ(image->Height(), 11);
    EXPECT_EQ(image->reserved, 0);
}

TEST(ImageLoadTest, StrideIsHonouredAndNeverOverread)
{
    std::mt19937 rng(9);
    const struct {
        int width, height, depth, stride;
    } cases[] = {{37, 11, 8, 40}, {37, 11, 8, 100}, {16, 9, 8, 16}, {13, 7, 24, 40},
                 {13, 7, 24, 39}, {30, 5, 1, 4},    {30, 5, 1, 9},  {30, 5, 1, 8},
                 // One-bit rows whose stride is the padded row size but longer than the pixels:
                 // the unpadded last row must not be read to its padding.
                 {33, 5, 1, 8}};
    for (const auto& c : cases) {
        const int packedRow = (c.width * c.depth + 7) / 8;
        const auto packed = RandomGrey(rng, packedRow, c.height);
        // Exactly the bytes a stride-c.stride source needs: the last row is not padded, so
        // any read past it trips the address sanitizer.
        std::vector<uint8_t> strided(size_t(c.stride) * (c.height - 1) + packedRow, 0x77);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(strided.data() + y * c.stride, packed.data() + y * packedRow, packedRow);
        // The reference: rows as LoadDib expects them (padded to 4 for one bit, else packed).
        const int referenceRow = c.depth == 1 ? DibRowBytes(1, c.width) : packedRow;
        // Gaps are zero here but 0x77 in the strided source, so the comparison below fails if gap
        // bytes are taken for pixels.
        std::vector<uint8_t> reference(size_t(referenceRow) * c.height, 0);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(reference.data() + y * referenceRow, packed.data() + y * packedRow, packedRow);

        ImageBitonal fromStride, fromReference;
        ASSERT_EQ(fromStride.LoadPixels(c.height, c.width, c.stride, c.depth, 1, strided.data(), 2, nullptr), 0)
            << c.width << " stride " << c.stride;
        // The height is positive although the rows run top first. LoadDib takes the rows in the
        // order given; turning bottom-up rows over belongs to the packed DIB path.
        DibHeader header{40, c.width, c.height, 1, uint16_t(c.depth), 0, 0, 0, 0, 2, 2};
        ASSERT_EQ(fromReference.LoadDib(&header, nullptr, reference.data()), 0);
        EXPECT_EQ(RowBytes(fromStride), RowBytes(fromReference)) << c.width << " stride " << c.stride;
    }
}

TEST(ImageLoadTest, NegativeStrideRunsDownInMemoryFromTheTopRow)
{
    // Height 3, stride -4: the top row is at the pointer, the next rows 4 and 8 bytes lower.
    std::vector<uint8_t> memory(12);
    const uint8_t rowsTopDown[3][4] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 0, 255, 0}};
    for (int y = 0; y < 3; ++y)
        std::memcpy(memory.data() + 8 - 4 * y, rowsTopDown[y], 4);
    auto image = FromPixels(3, 4, -4, 8, memory.data() + 8);
    ASSERT_TRUE(image);
    std::vector<uint8_t> packed(rowsTopDown[0], rowsTopDown[0] + 12);
    auto reference = FromPixels(3, 4, 4, 8, packed.data());
    EXPECT_EQ(RowBytes(*image), RowBytes(*reference));
    // Absolute values catch an error that both loads could share, such as each putting the bottom
    // row first.
    EXPECT_EQ(image->PixelAt(0, 0), 255);
    EXPECT_EQ(image->PixelAt(0, 1), 0);
}

TEST(ImageLoadTest, BadArgumentsAreRejected)
{
    std::vector<uint8_t> pixels(400, 128);
    const struct {
        int height, width, stride, depth;
        const uint8_t* pixels;
        int status;
    } cases[] = {
        {10, 20, 19, 8, pixels.data(), ErrorInvalidArgument},  // stride shorter than a row
        {10, 20, -19, 8, pixels.data(), ErrorInvalidArgument},
        {4, 20, 59, 24, pixels.data(), ErrorInvalidArgument},
        {10, 20, 2, 1, pixels.data(), ErrorInvalidArgument},   // 20 bits need 3 bytes
        {0, 20, 20, 8, pixels.data(), ErrorInvalidArgument},
        {10, 0, 20, 8, pixels.data(), ErrorInvalidArgument},
        {10, -5, 20, 8, pixels.data(), ErrorInvalidArgument},
        {2, 1 << 30, 1 << 30, 8, pixels.data(), ErrorInvalidArgument}, // size beyond 32 bits
        {10, 20, 20, 8, nullptr, ErrorInvalidImage},
        {10, 20, 20, 4, pixels.data(), ErrorImageUnreadable},  // depth the binariser lacks
        {5, 20, 40, 16, pixels.data(), ErrorImageUnreadable},
    };
    for (const auto& c : cases) {
        ImageBitonal image;
        EXPECT_EQ(image.LoadPixels(c.height, c.width, c.stride, c.depth, 1, c.pixels, 2, nullptr), c.status)
            << c.height << "x" << c.width << " stride " << c.stride << " depth " << c.depth;
        // A refused load must not leave an allocation behind, and the factory must report the same
        // failure as null.
        EXPECT_EQ(image.block, nullptr);
        EXPECT_EQ(FromPixels(c.height, c.width, c.stride, c.depth, c.pixels), nullptr);
    }
    ImageBitonal image;
    EXPECT_EQ(image.LoadDib(nullptr, nullptr, pixels.data()), ErrorInvalidImage);
    DibHeader header{40, 4, 4, 1, 8, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(image.LoadDib(&header, nullptr, nullptr), ErrorInvalidImage);
}

TEST(ImageLoadTest, FailedLoadLeavesNoBlock)
{
    std::vector<uint8_t> pixels(64, 200);
    ImageBitonal image;
    ASSERT_EQ(image.LoadPixels(8, 8, 8, 8, 1, pixels.data(), 2, nullptr), 0);
    ASSERT_NE(image.block, nullptr);
    // Eight 4-bit pixels fit the stride, so only the depth is refused. The earlier image is given
    // up and not kept, and the row pointer is cleared with the block it pointed into. A caller
    // can't fall back on the old picture after a failed load.
    EXPECT_EQ(image.LoadPixels(8, 8, 8, 4, 1, pixels.data(), 2, nullptr), ErrorImageUnreadable);
    EXPECT_EQ(image.block, nullptr);
    EXPECT_EQ(image.rows, nullptr);
}

TEST(ImageOneBitTest, PaletteDecidesWhichColourIsTheOneBit)
{
    const RGBQUAD white{255, 255, 255, 0}, black{0, 0, 0, 0};
    // 10 pixels: 1 0 1 1 0 0 0 0 | 1 1, with junk in the padding bits.
    const uint8_t source[4] = {0xb0, 0xff, 0xaa, 0x55};
    const struct {
        const char* name;
        std::vector<RGBQUAD> palette;
        bool inverted;
    } cases[] = {{"white, black", {white, black}, true}, {"black, white", {black, white}, false}};
    for (const auto& c : cases) {
        ImageBitonal image;
        DibHeader header{40, 10, 1, 1, 1, 0, 4, 0, 0, 2, 2};
        ASSERT_EQ(image.LoadDib(&header, c.palette.data(), source), 0) << c.name;
        const uint8_t* row = image.rows;
        // Stored images use 1 for white. With white as colour 0 the bits are flipped, 0xb0 to
        // 0x4f, and the two ones of the second byte become zeros.
        EXPECT_EQ(row[0], c.inverted ? 0x4f : 0xb0) << c.name;
        EXPECT_EQ(row[1], c.inverted ? 0x00 : 0xc0) << c.name; // padding bits cleared
        EXPECT_EQ(row[2], 0) << c.name;
        EXPECT_EQ(row[3], 0) << c.name;
        // The stored palette is black then white in both cases. Flipping the bits without also
        // reordering the palette would change the picture.
        EXPECT_EQ(image.Palette()[0].red, 0) << c.name;
        EXPECT_EQ(image.Palette()[1].red, 255) << c.name;
    }
    // No palette and colours used 0: two entries are reserved and the rows follow them.
    ImageBitonal bare;
    DibHeader header{40, 10, 1, 1, 1, 0, 4, 0, 0, 0, 0};
    ASSERT_EQ(bare.LoadDib(&header, nullptr, source), 0);
    // A count of 0 is stored as 2. Taken literally it would put the rows at offset 40, on top of
    // the palette entries.
    EXPECT_EQ(bare.Header().coloursUsed, 2u);
    EXPECT_EQ(bare.Header().importantColours, 2u);
    EXPECT_EQ(bare.rows, bare.block + 48);
    EXPECT_EQ(bare.rows[0], 0xb0);
}

TEST(ImageAccessTest, RowsColumnsLines)
{
    // 12 x 6 with a diagonal of 1 bits (x == 2y), loaded as one bit per pixel.
    std::vector<uint8_t> source(size_t(DibRowBytes(1, 12)) * 6, 0);
    // Bits run from the highest down: for y = 5 the pixel is x = 10, which is byte 1 of the row
    // and mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < 6; ++y)
        source[y * 4 + (2 * y) / 8] |= uint8_t(0x80 >> ((2 * y) % 8));
    ImageBitonal image;
    DibHeader header{40, 12, 6, 1, 1, 0, 0, 0, 0, 2, 2};
    ASSERT_EQ(image.LoadDib(&header, nullptr, source.data()), 0);

    uint8_t out[16];
    // Reads stop at the image edge and return the number of pixels delivered, each as a byte of 0
    // or 255.
    EXPECT_EQ(image.ReadRow(10, 5, out, 10), 2); // width - 2 with n = 10
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(image.ReadRow(12, 0, out, 10), 0);
    EXPECT_EQ(image.ReadRow(0, 0, out, 0), 0);
    EXPECT_EQ(image.ReadRow(0, 0, nullptr, 4), 0);
    EXPECT_EQ(image.ReadColumn(4, 1, out, 10), 5);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255); // (4, 2)
    // A start outside the image yields nothing. The read isn't moved to the first valid row.
    EXPECT_EQ(image.ReadColumn(0, -1, out, 3), 0);

    // Along (2, 1) the walk takes a minor step whenever twice the error reaches 2:
    // (0,0) (1,1) (2,1) (3,2) (4,2) ... (10,5), then (11,6) is outside.
    EXPECT_EQ(image.ReadLine(0, 0, Direction(2, 1), out, 16), 11);
    // Even steps land on the diagonal, as (2,1) and (4,2) do. Odd steps fall beside it, as (1,1)
    // and (3,2) do.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(out[i], i % 2 == 0 ? 255 : 0) << i;
    // Leftwards and upwards along the axes.
    EXPECT_EQ(image.ReadLine(4, 2, Direction(-1, 0), out, 16), 5);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(image.ReadLine(4, 2, Direction(0, -1), out, 2), 2);
    EXPECT_EQ(image.ReadLine(4, 2, Direction(0, -1), out, 16), 3);
    EXPECT_EQ(image.ReadLine(12, 0, Direction(1, 0), out, 16), 0);
    // A default direction reads nothing, even from a valid start.
    EXPECT_EQ(image.ReadLine(0, 0, Direction(), out, 16), 0);

    EXPECT_EQ(image.PixelAtChecked(2, 1), 255);
    // Outside the image the answer is 0, the same as for a black pixel, so the value alone can't
    // tell a caller which it was.
    EXPECT_EQ(image.PixelAtChecked(-1, 0), 0);
    EXPECT_EQ(image.PixelAtChecked(0, 6), 0);
    // The coordinates are truncated to (2,1), which is set. Rounding up would reach (3,2), which
    // is clear.
    EXPECT_EQ(image.PixelAtReal(2.5, 1.5), 255);
    EXPECT_EQ(image.PixelAtReal(12.0, 0.0), 0);
    EXPECT_EQ(image.ReservedQuery(), 0);

    // An image that was never loaded has no block. The reads return 0 and Invert reports 0,
    // against 1 when it has inverted something.
    ImageBitonal empty;
    EXPECT_EQ(empty.PixelAtChecked(0, 0), 0);
    EXPECT_EQ(empty.ReadLine(0, 0, Direction(1, 1), out, 4), 0);
    EXPECT_EQ(empty.Invert(), 0);
}

TEST(ImageAccessTest, InvertKeepsPaddingClear)
{
    std::vector<uint8_t> grey(10 * 3, 220);
    auto image = FromPixels(3, 10, 10, 8, grey.data());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->rows[0], 0xff);
    // Ten bright pixels fill the first byte and the top two bits of the second.
    EXPECT_EQ(image->rows[1], 0xc0);
    // Marks entry 0 so that the swap can be seen: the mark must turn up in entry 1 after Invert.
    image->Palette()[0] = RGBQUAD{1, 1, 1, 0};
    EXPECT_EQ(image->Invert(), 1);
    EXPECT_EQ(image->rows[0], 0x00);
    // Flipping the whole byte would turn 0xc0 into 0x3f and set six padding bits. Comparisons of
    // whole rows depend on those bits staying 0.
    EXPECT_EQ(image->rows[1], 0x00);
    EXPECT_EQ(image->rows[2], 0x00);
    EXPECT_EQ(image->Palette()[1].blue, 1); // entries swapped
}

TEST(ImagePackedDibTest, BottomUpAndTopDownRowsLoadTopRowFirst)
{
    std::mt19937 rng(17);
    for (int width : {13, 16, 21}) { // DIB rows of 13 and 21 bytes are padded
        const int height = 9;
        const auto grey = RandomGrey(rng, width, height);
        auto reference = FromPixels(height, width, width, 8, grey.data());
        ASSERT_TRUE(reference);
        // Both row orders describe the same picture, so both must match the one reference, which
        // was loaded from plain pixels.
        for (bool topDown : {false, true}) {
            const auto dib = PackedDib(width, height, 8, GreyRamp(), grey, topDown);
            const auto copy = dib;
            std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromDib(dib.data()));
            ASSERT_TRUE(image) << width << (topDown ? " top-down" : " bottom-up");
            EXPECT_EQ(image->Height(), height);
            EXPECT_EQ(RowBytes(*image), RowBytes(*reference)) << width << (topDown ? " top-down" : " bottom-up");
            EXPECT_EQ(dib, copy); // the caller's DIB is not written
        }
    }
}

TEST(ImagePackedDibTest, OneBitWithPaletteAndErrors)
{
    const RGBQUAD white{255, 255, 255, 0}, black{0, 0, 0, 0};
    const std::vector<uint8_t> rows = {0xf0, 0x0f}; // two rows of 8 pixels
    const auto dib = PackedDib(8, 2, 1, {white, black}, rows, false);
    std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromDib(dib.data()));
    ASSERT_TRUE(image);
    // The source row 0xf0 is stored last in the bottom-up DIB but must come out first. Stored rows
    // are 4 bytes apart, so the second picture row is at offset 4.
    EXPECT_EQ(image->rows[0], 0x0f); // top row, inverted so that white is 1
    EXPECT_EQ(image->rows[4], 0xf0);

    ImageBitonal failing;
    EXPECT_EQ(failing.LoadPackedDib(nullptr), ErrorInvalidImage);
    EXPECT_EQ(ImageFactory::CreateBitonalFromDib(nullptr), nullptr);
    auto compressed = dib;
    // Offset 16 is the compression field of the 40-byte header. Any value other than the
    // uncompressed 0 used elsewhere is expected to make this load fail, here 1.
    compressed[16] = 1;
    EXPECT_EQ(failing.LoadPackedDib(compressed.data()), ErrorImageUnreadable);
    auto core = dib;
    // A 12-byte header is refused by the image loader, although the palette functions can measure
    // one.
    core[0] = 12;
    EXPECT_EQ(failing.LoadPackedDib(core.data()), ErrorImageUnreadable);
    auto zeroHeight = dib;
    std::memset(zeroHeight.data() + 8, 0, 4);
    EXPECT_EQ(failing.LoadPackedDib(zeroHeight.data()), ErrorInvalidArgument);
    // A header whose rows could not fit 32 bits is refused before any row is read.
    const struct {
        int width, height, depth;
    } huge[] = {{1 << 30, 4, 24}, {1 << 30, -4, 8}, {2147483647, 1, 32}, {65536, 65536, 8}};
    // The last entry multiplies to exactly 2^32 bytes, and the second does too, since a negative
    // height counts by its magnitude. The 32-bit entry shows the order of checks: it fails on
    // size, although the depth isn't supported either.
    for (const auto& h : huge) {
        // Only the header changes. The buffer keeps its 56 bytes, so reading rows by the declared
        // size would run far past the end.
        auto big = dib;
        DibWriteHeader(big.data(), DibHeader{40, h.width, h.height, 1, uint16_t(h.depth), 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(failing.LoadPackedDib(big.data()), ErrorInvalidArgument) << h.width << "x" << h.height;
    }
}

TEST(ImageCopyTest, CopiesAreIndependentAndSelfCopyIsSafe)
{
    std::mt19937 rng(23);
    const auto grey = RandomGrey(rng, 29, 13);
    auto original = FromPixels(13, 29, 29, 8, grey.data());
    ASSERT_TRUE(original);
    const auto bits = RowBytes(*original);

    std::unique_ptr<ImageBitonal> copy(ImageFactory::CreateBitonalFromImage(original.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->block, original->block);
    // The row pointer must point into the copy's own block. Copied unchanged from the original, it
    // would refer to memory the copy doesn't own.
    EXPECT_EQ(copy->rows - copy->block, 48);
    EXPECT_EQ(RowBytes(*copy), bits);
    // Inverting the copy changes its rows in place, so shared storage would show in the original.
    copy->Invert();
    EXPECT_EQ(RowBytes(*original), bits);

    // Loading from its own block must read the source before the block is replaced.
    ASSERT_EQ(original->CopyFrom(original.get()), 0);
    EXPECT_EQ(RowBytes(*original), bits);

    EXPECT_EQ(ImageFactory::CreateBitonalFromImage(nullptr), nullptr);
    ImageBitonal empty;
    // Copying an unloaded image onto itself returns 0, the success status, with nothing to copy.
    EXPECT_EQ(empty.CopyFrom(&empty), 0);
}

TEST(ImageGreyTest, StoresBytesAndBinarisesLikeTheDirectPath)
{
    std::mt19937 rng(31);
    const int width = 23, height = 10; // grey rows padded to 24 bytes
    const auto grey = RandomGrey(rng, width, height);
    const auto dib = PackedDib(width, height, 8, GreyRamp(), grey, false);
    std::unique_ptr<ImageGray8Bpp> image(ImageFactory::CreateGrayFromDib(dib.data()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitsPerPixel, 8);
    // 23 grey bytes are padded to 24, so the stored stride differs from the width used to index
    // the source.
    EXPECT_EQ(image->stride, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image->PixelAt(x, y), grey[y * width + x]);
    uint8_t out[32];
    // Three pixels remain from x = 20, and the column read below starts at row 8 and finds two.
    EXPECT_EQ(image->ReadRow(20, 3, out, 10), 3);
    EXPECT_EQ(out[0], grey[3 * width + 20]);
    EXPECT_EQ(image->ReadColumn(5, 8, out, 10), 2);
    EXPECT_EQ(out[1], grey[9 * width + 5]);

    // A bitonal image from the grey one equals binarising the pixels directly.
    std::unique_ptr<ImageBitonal> bitonal(ImageFactory::CreateBitonalFromImage(image.get()));
    ASSERT_TRUE(bitonal);
    auto direct = FromPixels(height, width, width, 8, grey.data());
    EXPECT_EQ(RowBytes(*bitonal), RowBytes(*direct));

    std::unique_ptr<ImageGray8Bpp> copy(ImageFactory::CreateGrayFromImage(image.get()));
    ASSERT_TRUE(copy);
    copy->Invert();
    // Grey inversion takes each value from 255. The original is checked next to show that the copy
    // has its own pixels.
    EXPECT_EQ(copy->PixelAt(0, 0), 255 - grey[0]);
    EXPECT_EQ(image->PixelAt(0, 0), grey[0]);

    // 24-bit pixels are averaged.
    std::vector<uint8_t> rgb = {30, 60, 90, 255, 255, 254};
    ImageGray8Bpp fromRgb;
    DibHeader header{40, 2, 1, 1, 24, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(fromRgb.LoadDib(&header, nullptr, rgb.data()), 0);
    EXPECT_EQ(fromRgb.PixelAt(0, 0), 60);
    EXPECT_EQ(fromRgb.PixelAt(1, 0), 254);
    // The same header with depth 1 is refused, because the grey class doesn't expand one-bit
    // pixels.
    header.bitsPerPixel = 1;
    EXPECT_EQ(fromRgb.LoadDib(&header, nullptr, rgb.data()), ErrorImageUnreadable);
}

TEST(ImageLifetimeTest, DeletedThroughTheBase)
{
    std::vector<uint8_t> grey(64, 90);
    // Held as ImageBase, so leaving the scope destroys the derived image through the base pointer,
    // which needs a virtual destructor.
    std::unique_ptr<ImageBase> image(ImageFactory::CreateBitonalFromPixels(8, 8, 8, 8, grey.data(), 2, nullptr));
    ASSERT_TRUE(image);
    // A grey image keeps 8- and 24-bit sources only.
    EXPECT_EQ(ImageFactory::CreateGrayFromImage(image.get()), nullptr);
    const auto dib = PackedDib(8, 8, 8, GreyRamp(), grey, false);
    std::unique_ptr<ImageBase> grayImage(ImageFactory::CreateGrayFromDib(dib.data()));
    ASSERT_TRUE(grayImage);
}

} // namespace
