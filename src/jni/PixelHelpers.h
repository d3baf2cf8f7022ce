// Plain pixel helpers exported by libovapi.so under their C++ names: grey conversion,
// NV21 to RGB565, rendering of 1-bit rows, global thresholds and the DIB row size.
// They trust their sizes; the JNI entries check every size before calling them.
#pragma once

#include <jni.h>

#include "core/image/Dib.h"

// RGB565 (little-endian, 2 bytes a pixel) to grey: (R5 * 8 + G6 * 4 + B5 * 8) / 3.
void GreyscaleFromRGB565(unsigned char* src, int width, int height, unsigned char* dst);

// ARGB_8888 (byte 0 unused, bytes 1..3 red, green, blue) to grey, 0.3 R + 0.59 G + 0.11 B.
void GreyscaleFromARGB8888(unsigned char* src, int width, int height, unsigned char* dst);

// NV21 (luma plane, then V/U pairs per 2 x 2 block) to width * height * 2 bytes of RGB565.
// Reads at most (int)(width * height * 1.5) bytes of yuv: chroma that an odd-sized frame does
// not carry within them is taken as neutral (128).
void YUVtoRGB565(unsigned char* yuv, int width, int height, unsigned char* dst);

// Each 4-byte source pixel to an RGBQUAD {blue = byte 3, green = byte 2, red = byte 1, 0}.
void to24BitRGB(unsigned char* src, int width, int height, RGBQUAD* dst);

// 1-bit rows (DibRowBytes(1, width) bytes each, most significant bit first, set = bright) to
// packed RGB565 (0xFFFF / 0x0000) or ARGB_8888 (0xFFFFFFFF / 0xFF000000), little-endian.
void binaryToRGB565(unsigned char* bits, int width, int height, unsigned char* dst);
void binaryToARGB8888(unsigned char* bits, int width, int height, unsigned char* dst);

// Two-class iterated mean threshold of length bytes.
int kmeans(unsigned char* data, int length);

// Sets bit i of a continuous bit stream (bit 0x80 >> (i % 8) of dst[i / 8]) for every grey
// pixel i = y * width + x above threshold; dst is not cleared first.
void binarize(unsigned char* grey, int width, int height, unsigned char* dst, int threshold);

// Otsu threshold of length bytes (0 when no split improves on the first).
int otsu(unsigned char* data, int length);

// Sets the String field fieldName of object; leaves a Java exception pending when the field
// does not exist.
void setStringField(JNIEnv* env, jobject object, const char* fieldName, jstring value);

// Row size of a DIB: DibRowBytes.
int DibWidthBytes(int bitsPerPixel, int width);
