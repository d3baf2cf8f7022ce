// The request path's image creation checked against an independent encoder: libzint symbols
// rendered to grey frames (lighting gradient, noise, odd widths, padded strides, both
// polarities) must binarise so that every module centre has the module's colour.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/GreyRender.h"
#include "support/ZintSymbol.h"
#include "core/image/Image.h"

namespace {

using testsupport::GreyFrame;
using testsupport::GreyRenderOptions;
using testsupport::RenderGrey;
using testsupport::ZintSymbol;

// Encodes text with libzint, renders the symbol to a grey frame, binarises the frame through
// ImageFactory and compares the bits with what the encoder or another memory layout says they
// should be. The first test walks the table of cases and samples one pixel at the centre of each
// module, so small errors at module edges are tolerated. The second renders a single symbol and
// demands identical output bytes from three layouts of the same pixels. Both need a deterministic
// link between symbol and frame, which the render options carry.
struct Case {
    const char* name;
    int symbology;
    const char* data;
    int moduleWidth, moduleHeight;
    double gradient, noise;
    bool inverted;
    int extraWidth, stridePadding;
};

const Case kCases[] = {
    {"qr plain", BARCODE_QRCODE, "HELLO WORLD 0123456789", 4, 4, 0.0, 0.0, false, 0, 0},
    {"qr lit, noisy, odd width", BARCODE_QRCODE, "https://example.com/a?b=c", 3, 3, 0.35, 8.0, false, 5, 0},
    {"qr inverted, padded", BARCODE_QRCODE, "Inverted 1234", 5, 5, 0.25, 6.0, true, 1, 7},
    {"qr long text", BARCODE_QRCODE, "VERSION TEN NEEDS A LONGER TEXT: 0123456789 0123456789 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 0123456789", 3, 3, 0.3, 5.0, false, 3, 13},
    {"datamatrix plain", BARCODE_DATAMATRIX, "DM 1234567890", 5, 5, 0.0, 0.0, false, 0, 3},
    {"datamatrix lit, noisy", BARCODE_DATAMATRIX, "Lighting gradient and noise", 4, 4, 0.4, 9.0, false, 3, 1},
    {"datamatrix inverted", BARCODE_DATAMATRIX, "inverse 42", 4, 4, 0.2, 6.0, true, 7, 9},
    {"code128 plain", BARCODE_CODE128, "CODE128-0042", 3, 40, 0.0, 0.0, false, 1, 0},
    {"code128 lit, noisy", BARCODE_CODE128, "Abc 123 xyz", 2, 30, 0.35, 7.0, false, 3, 5},
    {"code128 inverted", BARCODE_CODE128, "INV128", 3, 30, 0.2, 5.0, true, 5, 2},
};

TEST(ImageFromZintTest, ModuleCentresMatchTheEncoder)
{
    for (const Case& c : kCases) {
        std::string error;
        auto symbol = ZintSymbol::Encode(c.symbology, c.data, {}, &error);
        ASSERT_TRUE(symbol) << c.name << ": " << error;
        GreyRenderOptions options;
        options.moduleWidth = c.moduleWidth;
        options.moduleHeight = c.moduleHeight;
        // The linear symbology gets a wider margin of 10; the matrix symbologies use 4.
        options.quietZone = c.symbology == BARCODE_CODE128 ? 10 : 4;
        options.dark = 35;
        options.light = 215;
        options.gradient = c.gradient;
        options.noise = c.noise;
        options.inverted = c.inverted;
        options.extraWidth = c.extraWidth;
        options.stridePadding = c.stridePadding;
        const GreyFrame frame = RenderGrey(*symbol, options);

        // The frame's own stride is passed beside its width, so padded cases are read with the
        // gaps between rows skipped. Depth is 8 and no palette is given. The factory hands over
        // ownership, hence the unique_ptr.
        std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromPixels(
            frame.height, frame.width, frame.stride, 8, frame.pixels.data(), 2, nullptr));
        ASSERT_TRUE(image) << c.name;
        // The module centres are computed in frame coordinates, so they index the image correctly
        // only if the load kept the size.
        ASSERT_EQ(image->Width(), frame.width) << c.name;
        ASSERT_EQ(image->Height(), frame.height) << c.name;

        int mismatches = 0;
        for (int row = 0; row < symbol->rows; ++row) {
            for (int column = 0; column < symbol->width; ++column) {
                const bool brighter = image->PixelAt(frame.ModuleCentreX(column), frame.ModuleCentreY(row)) != 0;
                // A set module is dark in a normal symbol and bright in an inverted one. With
                // inverted false, At true expects a 0 bit and At false a 1 bit; with inverted true
                // both swap.
                const bool expectBrighter = symbol->At(row, column) == c.inverted;
                // The counter goes up on each mismatch but only the first five are printed, so a
                // badly wrong image doesn't flood the log. The increment must stay behind the &&
                // or matching modules would be counted.
                if (brighter != expectBrighter && ++mismatches <= 5)
                    ADD_FAILURE() << c.name << ": module " << row << "," << column << " of " << symbol->rows
                                  << "x" << symbol->width;
            }
        }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

// The same frame loaded by packed rows, padded rows and rows running down in memory gives
// the same bits: the stride only locates the rows.
TEST(ImageFromZintTest, StrideDoesNotChangeTheBits)
{
    auto symbol = ZintSymbol::Encode(BARCODE_QRCODE, "stride check");
    ASSERT_TRUE(symbol);
    GreyRenderOptions options;
    options.moduleWidth = 3;
    options.moduleHeight = 3;
    options.extraWidth = 1;
    options.noise = 4.0;
    options.gradient = 0.3;
    const GreyFrame packed = RenderGrey(*symbol, options);
    // Only the padding changes between the two renders. The comparison therefore relies on
    // RenderGrey producing the same noise for the same options.
    options.stridePadding = 11;
    const GreyFrame padded = RenderGrey(*symbol, options);
    ASSERT_EQ(packed.width, padded.width);

    // Bottom row first in memory, addressed from the top row with a negative stride.
    std::vector<uint8_t> flipped(size_t(packed.width) * packed.height);
    // Row y moves to row height - 1 - y. Offsets are multiples of the width, not of the stride, so
    // the packed frame must have no padding.
    for (int y = 0; y < packed.height; ++y)
        std::copy_n(packed.pixels.begin() + size_t(y) * packed.width, packed.width,
                    flipped.begin() + size_t(packed.height - 1 - y) * packed.width);

    std::unique_ptr<ImageBitonal> a(ImageFactory::CreateBitonalFromPixels(
        packed.height, packed.width, packed.stride, 8, packed.pixels.data(), 2, nullptr));
    std::unique_ptr<ImageBitonal> b(ImageFactory::CreateBitonalFromPixels(
        padded.height, padded.width, padded.stride, 8, padded.pixels.data(), 2, nullptr));
    // The pointer addresses the last row in memory, which is the top row of the picture, and the
    // negative stride steps back one row at a time.
    std::unique_ptr<ImageBitonal> c(ImageFactory::CreateBitonalFromPixels(
        packed.height, packed.width, -packed.width, 8,
        flipped.data() + size_t(packed.height - 1) * packed.width, 2, nullptr));
    ASSERT_TRUE(a && b && c);
    // One size serves all three images, because the stored row length follows from the width and
    // not from the source stride. Padding bytes are compared too.
    const size_t size = size_t(a->Height()) * a->stride;
    EXPECT_TRUE(std::equal(a->rows, a->rows + size, b->rows));
    EXPECT_TRUE(std::equal(a->rows, a->rows + size, c->rows));
}

} // namespace
