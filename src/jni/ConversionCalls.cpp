// The Java native methods for pixel conversion and the version: binarise (the library's
// black-and-white rendering of a frame), NV21 to RGB565, and the version text. Every entry
// checks its Java arguments before sizing or reading anything and catches every C++ exception.
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image/Image.h"
#include "jni/FrameInput.h"
#include "jni/JniUtil.h"
#include "jni/LibraryVersion.h"
#include "jni/PixelHelpers.h"

namespace {

jbyteArray BinariseImage(JNIEnv* env, jbyteArray image, jint width, jint height, jint stride, jint bitsPerPixel)
{
    FrameLayout layout;
    if (!image || !CheckFrame(ArrayLength(env, image), width, height, stride, bitsPerPixel, true, &layout))
        return EmptyJavaBytes(env);
    std::vector<unsigned char> span;
    if (!ReadBytes(env, image, layout.SpanBytes(), &span))
        return nullptr;
    if (bitsPerPixel == 24) // no rendering for 24-bit frames: the input comes back as it was
        return NewJavaBytes(env, span.data(), static_cast<int64_t>(span.size()));

    std::unique_ptr<ImageBitonal> bitonal;
    {
        std::vector<unsigned char> grey = GreyFromFrame(span.data(), layout);
        bitonal = BinariseGrey(grey, layout);
    }
    if (!bitonal)
        return EmptyJavaBytes(env);
    unsigned char* bits = bitonal->rows;

    const int64_t pixels = int64_t(layout.width) * layout.height;
    if (bitsPerPixel == 8) {
        // RGB565 at 2 bytes a pixel: exactly the bytes the rendering writes.
        std::vector<unsigned char> out(static_cast<size_t>(pixels * 2));
        binaryToRGB565(bits, layout.width, layout.height, out.data());
        return NewJavaBytes(env, out.data(), static_cast<int64_t>(out.size()));
    }
    // 16 and 32 bits: the rendering has the input's pixel size and replaces the pixels of the
    // copy in place, row by row at the caller's stride; padding bytes stay as they were.
    std::vector<unsigned char> rendering(static_cast<size_t>(layout.PackedBytes()));
    if (bitsPerPixel == 16)
        binaryToRGB565(bits, layout.width, layout.height, rendering.data());
    else
        binaryToARGB8888(bits, layout.width, layout.height, rendering.data());
    const size_t rowBytes = static_cast<size_t>(layout.RowBytes());
    for (int y = 0; y < layout.height; ++y)
        std::copy_n(rendering.data() + y * rowBytes, rowBytes, span.data() + int64_t(y) * layout.stride);
    return NewJavaBytes(env, span.data(), static_cast<int64_t>(span.size()));
}

jbyteArray ConvertNv21(JNIEnv* env, jbyteArray yuv, jint width, jint height)
{
    const int64_t inputBytes = Nv21Bytes(width, height);
    if (!yuv || inputBytes < 0 || inputBytes > ArrayLength(env, yuv))
        return EmptyJavaBytes(env);
    std::vector<unsigned char> input;
    if (!ReadBytes(env, yuv, inputBytes, &input))
        return nullptr;
    std::vector<unsigned char> out(static_cast<size_t>(int64_t(width) * height * 2));
    YUVtoRGB565(input.data(), width, height, out.data());
    return NewJavaBytes(env, out.data(), static_cast<int64_t>(out.size()));
}

} // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_JNIBinarizeImage(
    JNIEnv* env, jobject, jbyteArray image, jint width, jint height, jint stride, jint bitsPerPixel)
{
    return Guarded(env, [&] { return BinariseImage(env, image, width, height, stride, bitsPerPixel); });
}

JNIEXPORT jbyteArray JNICALL Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_JNIYUVtoRGB565(JNIEnv* env, jobject,
                                                                                  jbyteArray yuv, jint width,
                                                                                  jint height)
{
    return Guarded(env, [&] { return ConvertNv21(env, yuv, width, height); });
}

JNIEXPORT jstring JNICALL Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_JNIWorkerLibraryVersion(JNIEnv* env, jobject)
{
    return Guarded(env, [&] { return env->NewStringUTF(GetLibraryVersion()); });
}

} // extern "C"
