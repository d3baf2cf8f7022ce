// The exported pixel helpers. Multi-byte pixels are read and written byte by byte, so no
// buffer needs any alignment.
#include "jni/PixelHelpers.h"

#include <algorithm>
#include <cstdint>

void GreyscaleFromRGB565(unsigned char* src, int width, int height, unsigned char* dst)
{
    const int64_t count = int64_t(std::max(width, 0)) * std::max(height, 0);
    for (int64_t i = 0; i < count; ++i) {
        const unsigned a = src[2 * i] | (unsigned(src[2 * i + 1]) << 8);
        dst[i] = static_cast<unsigned char>(((a >> 11) * 8 + ((a >> 5) & 63) * 4 + ((a << 3) & 255)) / 3);
    }
}

void GreyscaleFromARGB8888(unsigned char* src, int width, int height, unsigned char* dst)
{
    const int64_t count = int64_t(std::max(width, 0)) * std::max(height, 0);
    for (int64_t i = 0; i < count; ++i) {
        const unsigned char* p = src + 4 * i;
        const double grey = p[1] * 0.3 + p[2] * 0.59 + p[3] * 0.11;
        dst[i] = static_cast<unsigned char>(static_cast<int>(grey));
    }
}

namespace {

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline void StoreRGB565(unsigned char* out, int y, int blueOffset, int greenOffset, int redOffset)
{
    const int b = Clamp255(y + blueOffset);
    const int g = Clamp255(y - greenOffset);
    const int r = Clamp255(y + redOffset);
    out[0] = static_cast<unsigned char>((b >> 3) | (((g >> 2) & 7) << 5));
    out[1] = static_cast<unsigned char>((r & 0xF8) | (g >> 5));
}

} // namespace

void YUVtoRGB565(unsigned char* yuv, int width, int height, unsigned char* dst)
{
    if (width <= 0 || height <= 0)
        return;
    const int64_t lumaSize = int64_t(width) * height;
    // The caller hands over (int)(width * height * 1.5) bytes; an odd height (or width) makes
    // the last chroma row reach past them, and those samples count as neutral.
    const int64_t available = static_cast<int64_t>(static_cast<double>(lumaSize) * 1.5);
    for (int y = 0; y < height; ++y) {
        const unsigned char* luma = yuv + int64_t(y) * width;
        const int64_t chromaRow = lumaSize + int64_t(width) * (y / 2);
        unsigned char* out = dst + int64_t(y) * width * 2;
        for (int x = 0; x < width; x += 2) {
            const int64_t c = chromaRow + x;
            const int v = (c < available ? yuv[c] : 128) - 128;
            const int u = (c + 1 < available ? yuv[c + 1] : 128) - 128;
            // >> of a negative int is an arithmetic shift on every target compiler.
            const int blueOffset = (u * 454) >> 8;
            const int greenOffset = (u * 88 + v * 183) >> 8;
            const int redOffset = (v * 359) >> 8;
            StoreRGB565(out + 2 * x, luma[x], blueOffset, greenOffset, redOffset);
            if (x + 1 < width) // an odd width has a lone last pixel
                StoreRGB565(out + 2 * x + 2, luma[x + 1], blueOffset, greenOffset, redOffset);
        }
    }
}

void to24BitRGB(unsigned char* src, int width, int height, RGBQUAD* dst)
{
    const int64_t count = int64_t(std::max(width, 0)) * std::max(height, 0);
    for (int64_t i = 0; i < count; ++i) {
        const unsigned char* p = src + 4 * i;
        dst[i].blue = p[3];
        dst[i].green = p[2];
        dst[i].red = p[1];
        dst[i].reserved = 0;
    }
}

namespace {

// Walks 1-bit rows and calls emit(out, isSet) for each pixel, bytesPerPixel apart.
template <typename Emit>
void ExpandBits(const unsigned char* bits, int width, int height, unsigned char* dst, int bytesPerPixel,
                Emit emit)
{
    if (width <= 0 || height <= 0)
        return;
    const int rowBytes = DibRowBytes(1, width);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bits + int64_t(y) * rowBytes;
        unsigned char* out = dst + int64_t(y) * width * bytesPerPixel;
        for (int x = 0; x < width; ++x, out += bytesPerPixel)
            emit(out, (row[x >> 3] & (0x80 >> (x & 7))) != 0);
    }
}

} // namespace

void binaryToRGB565(unsigned char* bits, int width, int height, unsigned char* dst)
{
    ExpandBits(bits, width, height, dst, 2, [](unsigned char* out, bool set) {
        const unsigned char v = set ? 0xFF : 0x00;
        out[0] = v;
        out[1] = v;
    });
}

void binaryToARGB8888(unsigned char* bits, int width, int height, unsigned char* dst)
{
    // The 32-bit values 0xFFFFFFFF and 0xFF000000, stored little-endian.
    ExpandBits(bits, width, height, dst, 4, [](unsigned char* out, bool set) {
        const unsigned char v = set ? 0xFF : 0x00;
        out[0] = v;
        out[1] = v;
        out[2] = v;
        out[3] = 0xFF;
    });
}

int kmeans(unsigned char* data, int length)
{
    if (length <= 0)
        return 0;
    int64_t count[256] = {};
    for (int i = 0; i < length; ++i)
        ++count[data[i]];
    // Cumulative counts and sums.
    int64_t sum[256];
    int64_t c = 0;
    int64_t s = 0;
    for (int k = 0; k < 256; ++k) {
        c += count[k];
        s += int64_t(k) * count[k];
        count[k] = c;
        sum[k] = s;
    }
    int t = static_cast<int>(sum[255] / count[255]);
    int previous = 0;
    for (int round = 0; round < 100; ++round) {
        const int64_t below = count[t];
        const int64_t above = length - below;
        // One class empty (all values equal, or all on one side): the mean split is final.
        if (below == 0 || above == 0)
            return t;
        const double lowMean = double(sum[t]) / double(below);
        const double highMean = double(sum[255] - sum[t]) / double(above);
        const int next = static_cast<int>((lowMean + highMean) * 0.5);
        if (next == previous)
            return next;
        previous = next;
        t = next;
    }
    return t;
}

void binarize(unsigned char* grey, int width, int height, unsigned char* dst, int threshold)
{
    const int64_t count = int64_t(std::max(width, 0)) * std::max(height, 0);
    // One continuous bit stream: the bit follows the pixel index, like the byte, so no byte
    // beyond (width * height + 7) / 8 is touched for any width.
    for (int64_t i = 0; i < count; ++i)
        if (grey[i] > threshold)
            dst[i >> 3] |= static_cast<unsigned char>(0x80 >> (i & 7));
}

int otsu(unsigned char* data, int length)
{
    if (length <= 0)
        return 0;
    int64_t histogram[256] = {};
    for (int i = 0; i < length; ++i)
        ++histogram[data[i]];
    // 64-bit sums and a floating-point product: a full frame overflows int32 in both.
    int64_t total = 0;
    for (int k = 0; k < 256; ++k)
        total += int64_t(k) * histogram[k];
    int64_t weightBack = 0;
    int64_t sumBack = 0;
    float best = 0.0f;
    int threshold = 0;
    for (int k = 0; k < 256; ++k) {
        weightBack += histogram[k];
        if (weightBack == 0)
            continue;
        const int64_t weightFore = length - weightBack;
        if (weightFore == 0)
            break;
        sumBack += int64_t(k) * histogram[k];
        const float meanBack = static_cast<float>(sumBack / weightBack);
        const float meanFore = static_cast<float>((total - sumBack) / weightFore);
        const float diff = meanBack - meanFore;
        const float between = static_cast<float>(weightBack * weightFore) * diff * diff;
        if (between > best) {
            best = between;
            threshold = k;
        }
    }
    return threshold;
}

void setStringField(JNIEnv* env, jobject object, const char* fieldName, jstring value)
{
    if (!env || !object || !fieldName)
        return;
    jclass cls = env->GetObjectClass(object);
    if (!cls)
        return;
    jfieldID field = env->GetFieldID(cls, fieldName, "Ljava/lang/String;");
    if (field) // otherwise NoSuchFieldError is pending for the caller
        env->SetObjectField(object, field, value);
    env->DeleteLocalRef(cls);
}

int DibWidthBytes(int bitsPerPixel, int width)
{
    return DibRowBytes(bitsPerPixel, width);
}
