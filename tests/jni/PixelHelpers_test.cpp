// The exported pixel helpers: grey conversions, NV21, bit expansion, thresholds, row sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "jni/PixelHelpers.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(PixelHelpers, GreyscaleFromRGB565)
{
    struct Case {
        unsigned pixel;
        int grey;
    };
    const Case cases[] = {
        {0xFFFF, 249}, {0x0000, 0}, {0xF800, 82}, {0x07E0, 84}, {0x001F, 82}, {0x8410, 128},
    };
    for (const Case& c : cases) {
        Bytes src = {static_cast<unsigned char>(c.pixel), static_cast<unsigned char>(c.pixel >> 8)};
        Bytes dst(1);
        GreyscaleFromRGB565(src.data(), 1, 1, dst.data());
        EXPECT_EQ(c.grey, dst[0]) << std::hex << c.pixel;
    }
}

TEST(PixelHelpers, GreyscaleFromRGB565ReadsLittleEndianAtAnyAlignment)
{
    // Three pixels starting at an odd address: 0x0000, 0xFFFF, 0xF800.
    Bytes raw = {0xAA, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xF8};
    Bytes dst(3);
    GreyscaleFromRGB565(raw.data() + 1, 3, 1, dst.data());
    EXPECT_EQ((Bytes{0, 249, 82}), dst);
}

TEST(PixelHelpers, GreyscaleFromARGB8888)
{
    struct Case {
        Bytes pixel;
        int grey;
    };
    const Case cases[] = {
        {{0, 255, 255, 255}, 255},
        {{255, 0, 0, 0}, 0},
        {{0, 100, 0, 0}, 30},
        {{0, 0, 100, 0}, 59},
        {{0, 0, 0, 100}, 11},
        {{0, 10, 20, 30}, 18}, // 3 + 11.8 + 3.3 = 18.1, truncated
    };
    for (const Case& c : cases) {
        Bytes dst(1);
        Bytes src = c.pixel;
        GreyscaleFromARGB8888(src.data(), 1, 1, dst.data());
        EXPECT_EQ(c.grey, dst[0]);
    }
}

// NV21 with integer arithmetic, one pixel at a time, chroma beyond the given bytes neutral.
Bytes Nv21Reference(const Bytes& yuv, int w, int h)
{
    Bytes out(size_t(w) * h * 2);
    const int64_t available = static_cast<int64_t>(double(int64_t(w) * h) * 1.5);
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int64_t c = int64_t(w) * h + int64_t(w) * (y / 2) + 2 * (x / 2);
            const int v = (c < available ? yuv[c] : 128) - 128;
            const int u = (c + 1 < available ? yuv[c + 1] : 128) - 128;
            const int luma = yuv[size_t(y) * w + x];
            const int b = clamp(luma + ((u * 454) >> 8));
            const int g = clamp(luma - ((u * 88 + v * 183) >> 8));
            const int r = clamp(luma + ((v * 359) >> 8));
            const size_t i = 2 * (size_t(y) * w + x);
            out[i] = static_cast<unsigned char>((b >> 3) | (((g >> 2) & 7) << 5));
            out[i + 1] = static_cast<unsigned char>((r & 0xF8) | (g >> 5));
        }
    return out;
}

TEST(PixelHelpers, YUVtoRGB565MatchesTheFormulaWithinTheBuffers)
{
    std::mt19937 random(99);
    const int sizes[][2] = {{2, 2}, {6, 4}, {1, 1}, {1, 3}, {3, 1}, {3, 3}, {5, 4}, {4, 5}, {17, 9}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        // Exactly the bytes the conversion may read and write, so the sanitizer build catches
        // any access beyond them.
        Bytes yuv(static_cast<size_t>(double(w * h) * 1.5));
        for (unsigned char& b : yuv)
            b = static_cast<unsigned char>(random());
        if (yuv.empty())
            yuv.push_back(0); // keep the pointer valid; the 1 x 1 frame reads its one luma byte
        Bytes out(size_t(w) * h * 2, 0xEE);
        YUVtoRGB565(yuv.data(), w, h, out.data());
        EXPECT_EQ(Nv21Reference(yuv, w, h), out) << w << "x" << h;
    }
}

TEST(PixelHelpers, YUVtoRGB565Extremes)
{
    Bytes white = {255, 255, 255, 255, 128, 128};
    Bytes black = {0, 0, 0, 0, 128, 128};
    Bytes out(8);
    YUVtoRGB565(white.data(), 2, 2, out.data());
    EXPECT_EQ(Bytes(8, 0xFF), out);
    YUVtoRGB565(black.data(), 2, 2, out.data());
    EXPECT_EQ(Bytes(8, 0x00), out);
    // Non-positive sizes write nothing.
    Bytes untouched(8, 0x5A);
    YUVtoRGB565(white.data(), 0, 2, untouched.data());
    YUVtoRGB565(white.data(), -2, -2, untouched.data());
    EXPECT_EQ(Bytes(8, 0x5A), untouched);
}

TEST(PixelHelpers, To24BitRGBSwapsToBlueGreenRed)
{
    Bytes src = {9, 1, 2, 3, 9, 4, 5, 6};
    RGBQUAD dst[2] = {};
    to24BitRGB(src.data(), 2, 1, dst);
    EXPECT_EQ(3, dst[0].blue);
    EXPECT_EQ(2, dst[0].green);
    EXPECT_EQ(1, dst[0].red);
    EXPECT_EQ(0, dst[0].reserved);
    EXPECT_EQ(6, dst[1].blue);
    EXPECT_EQ(4, dst[1].red);
}

TEST(PixelHelpers, BinaryExpansionReadsPaddedRowsAndWritesPackedPixels)
{
    // Width 33: each 1-bit row is DibRowBytes(1, 33) = 8 bytes; pixels 0, 8 and 32 set in
    // row 0, pixel 31 in row 1; the padding bytes are set too and must be ignored.
    const int w = 33, h = 2;
    Bytes bits(16, 0);
    bits[0] = 0x80;
    bits[1] = 0x80;
    bits[4] = 0xFF; // pixel 32 and bits beyond the width
    bits[5] = bits[6] = bits[7] = 0xFF;
    bits[8 + 3] = 0x01;
    bits[8 + 5] = 0xFF;
    auto isSet = [](int x, int y) { return (y == 0 && (x == 0 || x == 8 || x == 32)) || (y == 1 && x == 31); };

    Bytes rgb565(size_t(w) * h * 2);
    binaryToRGB565(bits.data(), w, h, rgb565.data());
    Bytes argb(size_t(w) * h * 4);
    binaryToARGB8888(bits.data(), w, h, argb.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            const unsigned char v = isSet(x, y) ? 0xFF : 0x00;
            EXPECT_EQ(v, rgb565[2 * i]) << x << "," << y;
            EXPECT_EQ(v, rgb565[2 * i + 1]) << x << "," << y;
            EXPECT_EQ((Bytes{v, v, v, 0xFF}), Bytes(argb.begin() + 4 * i, argb.begin() + 4 * i + 4)) << x << "," << y;
        }
}

TEST(PixelHelpers, BinarizeWritesOneContinuousBitStream)
{
    // Width 10, height 2: 20 pixels in 3 bytes, whatever the row length.
    Bytes grey(20, 0);
    grey[0] = 200;  // bit 0
    grey[9] = 200;  // bit 9: byte 1, 0x40
    grey[10] = 200; // bit 10: byte 1, 0x20
    grey[19] = 200; // bit 19: byte 2, 0x10
    grey[5] = 100;  // equal to the threshold: stays clear
    Bytes dst(3, 0);
    binarize(grey.data(), 10, 2, dst.data(), 100);
    EXPECT_EQ((Bytes{0x80, 0x60, 0x10}), dst);
    // dst is not cleared first.
    Bytes preset(3, 0x01);
    binarize(grey.data(), 10, 2, preset.data(), 100);
    EXPECT_EQ((Bytes{0x81, 0x61, 0x11}), preset);
}

TEST(PixelHelpers, KmeansThresholds)
{
    struct Case {
        const char* what;
        Bytes data;
        int expected;
    };
    const Case cases[] = {
        {"two levels", {10, 10, 200, 200}, 105},
        {"single value", {77, 77, 77}, 77},
        {"single byte", {5}, 5},
        {"all zero", {0, 0, 0, 0}, 0},
        {"all 255", {255, 255}, 255},
    };
    for (const Case& c : cases) {
        Bytes data = c.data;
        EXPECT_EQ(c.expected, kmeans(data.data(), static_cast<int>(data.size()))) << c.what;
    }
    EXPECT_EQ(0, kmeans(nullptr, 0));
}

TEST(PixelHelpers, OtsuThresholds)
{
    Bytes twoLevels = {10, 10, 200, 200};
    EXPECT_EQ(10, otsu(twoLevels.data(), 4));
    Bytes single = {90, 90, 90};
    EXPECT_EQ(0, otsu(single.data(), 3));
    EXPECT_EQ(0, otsu(nullptr, 0));
}

TEST(PixelHelpers, OtsuOnAFullFrameDoesNotOverflow)
{
    // 4096 x 4096 pixels, half 50 and half 200: the class weights' product and the grey sum
    // are far beyond 32 bits.
    Bytes frame(size_t(4096) * 4096, 200);
    std::fill(frame.begin(), frame.begin() + frame.size() / 2, 50);
    EXPECT_EQ(50, otsu(frame.data(), static_cast<int>(frame.size())));
}

TEST(PixelHelpers, DibWidthBytes)
{
    const int cases[][3] = {{24, 1, 4}, {32, 3, 12}, {2, 9, 0}, {1, 1, 4}, {1, 33, 8}, {8, 5, 8}, {4, 9, 8}, {16, 3, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(c[2], DibWidthBytes(c[0], c[1])) << c[0] << " bpp, width " << c[1];
}

} // namespace
