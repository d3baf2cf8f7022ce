// Checks of the frames that Java hands over, and their repacking into packed rows.
// Java input is outside input: every size is checked here once, in 64 bits, before any
// buffer is sized or read.
#pragma once

#include <cstdint>
#include <vector>

// Largest pixel array the library accepts (height * stride bytes), and the largest frame in
// pixels: a frame of 4-byte pixels at that size just fits the byte cap, so every buffer a
// call sizes from a frame stays far below a Java array's 32-bit length and bounds the memory
// one call takes.
constexpr int64_t kMaxFrameBytes = int64_t(1) << 28;
constexpr int64_t kMaxFramePixels = int64_t(1) << 26;

struct FrameLayout {
    int width = 0;
    int height = 0;
    int stride = 0;        // bytes per row in the caller's array
    int bytesPerPixel = 0; // 1, 2, 3 or 4
    int64_t RowBytes() const { return int64_t(width) * bytesPerPixel; }
    int64_t PackedBytes() const { return RowBytes() * height; }
    int64_t SpanBytes() const { return int64_t(stride) * height; }
};

// True when a frame of these sizes can be read from an array of arrayLength bytes: width and
// height above 0, bitsPerPixel one of 8, 16, 32 (and 24 when allow24), stride at least one row,
// height * stride within the array and the caps. Fills *layout on success.
bool CheckFrame(int64_t arrayLength, int width, int height, int stride, int bitsPerPixel, bool allow24,
                FrameLayout* layout);

// Copies the frame's rows out of span (height rows, stride bytes apart) into packed rows of
// exactly width * bytesPerPixel bytes, so a padded frame reads like the packed one.
std::vector<unsigned char> PackRows(const unsigned char* span, const FrameLayout& layout);

// The frame as packed 8-bit grey rows (width bytes each): 8-bit rows are copied, RGB565 and
// ARGB_8888 rows converted. layout.bytesPerPixel must be 1, 2 or 4.
std::vector<unsigned char> GreyFromFrame(const unsigned char* span, const FrameLayout& layout);

// Number of NV21 bytes the conversion reads for a width x height frame: (int)(w * h * 1.5).
// -1 when the sizes are not positive or the frame exceeds the caps.
int64_t Nv21Bytes(int width, int height);
