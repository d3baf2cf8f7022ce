// Frames for the finder tests: module matrices drawn at a scale and an angle into a grey frame
// (2 x 2 supersampled), binarised by the library's own image creator and described as the
// Bitmap the engine hands to the readers (ink stored as 0 bits).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/image/Image.h"

namespace findertest {

struct FloatPoint {
    double x;
    double y;
};

struct BitonalFrame {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};

struct DrawnSymbol {
    int width = 0;                 // frame size
    int height = 0;
    std::vector<uint8_t> grey;     // width * height
    // Outer corners of the three finder patterns, top-left, top-right, bottom-left pattern,
    // each clockwise from the pattern's own outer corner as the symbol is upright:
    // [pattern][0] top-left, [1] top-right, [2] bottom-right, [3] bottom-left.
    std::array<std::array<FloatPoint, 4>, 3> finderCorners{};
    std::array<FloatPoint, 3> finderCentres{};
};

// Draws rows x columns modules (non-zero = dark) with `module` pixels per module, a quiet
// zone of `quiet` modules, rotated by `degrees` clockwise on the image about the symbol's
// centre; dark 40 on light 210, or the reverse when inverted.
DrawnSymbol DrawModules(int rows, int columns, const std::vector<uint8_t>& modules, double module,
                        int quiet, double degrees, bool inverted = false);

// Binarises a grey frame and describes it as the engine does for polarity 1.
BitonalFrame Binarise(int width, int height, const std::vector<uint8_t>& grey);

// A bitmap straight from a pattern of 0/1 ink values (1 = ink, stored as a 0 bit).
struct OwnedBitmap {
    std::vector<uint8_t> rows;
    Bitmap bitmap{};
};
// A grey frame cut at a fixed level (below 125 = ink), for tests that need the exact drawing.
OwnedBitmap ThresholdGrey(int width, int height, const std::vector<uint8_t>& grey);
OwnedBitmap BitmapFromInk(int width, int height, const std::vector<uint8_t>& ink);

// A 7 x 7 finder pattern's modules (1 = dark).
std::vector<uint8_t> FinderModules();

} // namespace findertest
