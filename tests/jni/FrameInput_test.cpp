// Checks of caller frames and their repacking: every hostile size is refused before any
// buffer is sized, and a padded frame packs to exactly the packed one.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "jni/FrameInput.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Each row holds the arguments of CheckFrame in call order, then the verdict. stride counts bytes,
// not pixels: "padded grey" has 8 pixels per row, a stride of 10 and so 8 * 10 = 80 bytes.
struct FrameCase {
    const char* what;
    int64_t arrayLength;
    int width, height, stride, bitsPerPixel;
    // Matters for 24 bpp alone; the 1, 12 and 64 bpp rows set it and are still refused.
    bool allow24;
    bool accepted;
};

TEST(FrameInput, CheckFrame)
{
    // The array length is a lower bound, so 1000 bytes pass for a 64-byte frame and 63 do not. In
    // the overflow rows 32-bit arithmetic would hide the size: 65536 * 65536 wraps to 0, which
    // would fit any array. The cap rows claim 2^40 bytes, so the array length cannot be what
    // refuses them; 2^13 * 2^13 pixels still pass and one more row does not.
    const FrameCase cases[] = {
        {"packed grey", 64, 8, 8, 8, 8, false, true},
        {"padded grey", 80, 8, 8, 10, 8, false, true},
        {"packed RGB565", 128, 8, 8, 16, 16, false, true},
        {"packed ARGB", 256, 8, 8, 32, 32, false, true},
        {"longer array", 1000, 8, 8, 8, 8, false, true},
        {"24 bpp when allowed", 192, 8, 8, 24, 24, true, true},
        {"24 bpp when not allowed", 192, 8, 8, 24, 24, false, false},
        {"array one byte short", 63, 8, 8, 8, 8, false, false},
        {"width 0", 64, 0, 8, 8, 8, false, false},
        {"height 0", 64, 8, 0, 8, 8, false, false},
        {"negative width", 64, -8, 8, 8, 8, false, false},
        {"negative height", 64, 8, -8, 8, 8, false, false},
        {"stride 0", 64, 8, 8, 0, 8, false, false},
        {"negative stride", 64, 8, 8, -8, 8, false, false},
        {"stride under a grey row", 64, 8, 8, 7, 8, false, false},
        {"stride under an RGB565 row", 128, 8, 8, 15, 16, false, false},
        {"stride under an ARGB row", 256, 8, 8, 31, 32, false, false},
        {"12 bpp", 64, 8, 8, 8, 12, true, false},
        {"1 bpp", 64, 8, 8, 8, 1, true, false},
        {"64 bpp", 1024, 8, 8, 64, 64, true, false},
        {"height * stride beyond 32 bits", INT_MAX, 65536, 65536, 65536, 8, false, false},
        {"width * 4 beyond 32 bits", INT_MAX, INT_MAX, 1, INT_MAX, 32, false, false},
        {"above the byte cap", int64_t(1) << 40, 1 << 13, (1 << 15) + 1, 1 << 13, 8, false, false},
        {"above the pixel cap", int64_t(1) << 40, 1 << 13, (1 << 13) + 1, 1 << 13, 8, false, false},
        {"at the pixel cap", int64_t(1) << 40, 1 << 13, 1 << 13, 1 << 13, 8, false, true},
    };
    for (const FrameCase& c : cases) {
        FrameLayout layout;
        EXPECT_EQ(c.accepted, CheckFrame(c.arrayLength, c.width, c.height, c.stride, c.bitsPerPixel, c.allow24,
                                         &layout))
            << c.what;
    }
}

TEST(FrameInput, LayoutOfAnAcceptedFrame)
{
    FrameLayout layout;
    // Rows hold 5 * 4 = 20 pixel bytes, so 3 * 20 = 60 when packed. The span is 3 * 24 = 72: it
    // includes the padding of the last row and does not depend on the 1000 bytes offered.
    ASSERT_TRUE(CheckFrame(1000, 5, 3, 24, 32, false, &layout));
    EXPECT_EQ(4, layout.bytesPerPixel);
    EXPECT_EQ(20, layout.RowBytes());
    EXPECT_EQ(60, layout.PackedBytes());
    EXPECT_EQ(72, layout.SpanBytes());
}

TEST(FrameInput, PaddedRowsPackLikePackedOnes)
{
    // 3 x 2 RGB565 frame with 4 bytes of padding per row.
    FrameLayout layout;
    ASSERT_TRUE(CheckFrame(20, 3, 2, 10, 16, false, &layout));
    // 0xEE occurs in no pixel, so a padding byte that slips into the result shows up in the
    // comparison.
    const Bytes span = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), PackRows(span.data(), layout));
}

TEST(FrameInput, GreyFromFrameSkipsPadding)
{
    struct Case {
        int bitsPerPixel;
        Bytes pixelBright; // one pixel of the format that converts to 255 (or 249 for RGB565)
        int bright;
    };
    const Case cases[] = {{8, {255}, 255}, {16, {0xFF, 0xFF}, 249}, {32, {0, 255, 255, 255}, 255}};
    for (const Case& c : cases) {
        // Five extra bytes make the 16 and 32 bpp strides odd (11 and 17), so the second row
        // starts at an odd offset.
        const int w = 3, h = 2, size = c.bitsPerPixel / 8, stride = w * size + 5;
        // Bright pixels on the diagonal, padding bytes bright too.
        Bytes span(size_t(stride) * h, 0xFF);
        // Writes pixels only, which leaves the padding at 0xFF.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < size; ++k)
                    span[size_t(y) * stride + x * size + k] = x == y ? c.pixelBright[k] : 0;
        FrameLayout layout;
        ASSERT_TRUE(CheckFrame(int64_t(span.size()), w, h, stride, c.bitsPerPixel, false, &layout));
        const unsigned char b = static_cast<unsigned char>(c.bright);
        // The diagonal pixels (0,0) and (1,1) land at packed indices 0 and 1 * 3 + 1 = 4.
        EXPECT_EQ((Bytes{b, 0, 0, 0, b, 0}), GreyFromFrame(span.data(), layout)) << c.bitsPerPixel << " bpp";
    }
}

TEST(FrameInput, Nv21Bytes)
{
    // The size is width * height * 3 / 2 rounded down, so 3 x 3 gives 13 from 13.5. A side below 1
    // or a size too large gives -1.
    EXPECT_EQ(6, Nv21Bytes(2, 2));
    EXPECT_EQ(460800, Nv21Bytes(640, 480));
    EXPECT_EQ(1, Nv21Bytes(1, 1));
    EXPECT_EQ(13, Nv21Bytes(3, 3));
    EXPECT_EQ(-1, Nv21Bytes(0, 2));
    EXPECT_EQ(-1, Nv21Bytes(2, -1));
    EXPECT_EQ(-1, Nv21Bytes(65536, 65536));
    EXPECT_EQ(-1, Nv21Bytes(INT_MAX, INT_MAX));
}

} // namespace
