// Rotation of grey test frames by inverse mapping with bilinear interpolation.
#include "GreyRotate.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// Quarter turns move whole pixels: no interpolation, so edges stay as sharp as drawn.
GreyFrame QuarterTurns(const GreyFrame& frame, int turns, uint8_t background, int margin)
{
    // An odd number of quarter turns exchanges width and height.
    const bool swap = turns % 2 == 1;
    const int w = swap ? frame.height : frame.width, h = swap ? frame.width : frame.height;
    GreyFrame out;
    out.width = w + 2 * margin;
    out.height = h + 2 * margin;
    out.stride = out.width;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, background);
    out.moduleWidth = frame.moduleWidth;
    out.moduleHeight = frame.moduleHeight;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            int tx = x, ty = y;
            // Expects turns in 0..3, which RotateGrey ensures. Each case maps source pixels one to
            // one onto the target: for a frame 4 wide, one turn sends the top-right pixel (3, 0)
            // to (0, 0).
            switch (turns) {  // counter-clockwise on screen
            case 1: tx = y; ty = frame.width - 1 - x; break;
            case 2: tx = frame.width - 1 - x; ty = frame.height - 1 - y; break;
            case 3: tx = frame.height - 1 - y; ty = x; break;
            default: break;
            }
            out.pixels[static_cast<size_t>(ty + margin) * out.width + tx + margin] = frame.At(x, y);
        }
    return out;
}

} // namespace

GreyFrame RotateGrey(const GreyFrame& frame, double degrees, uint8_t background, int margin)
{
    const double quarters = degrees / 90.0;
    // Only exact multiples of 90 take the lossless path; an angle even slightly off is
    // interpolated.
    if (quarters == std::floor(quarters)) {
        // The remainder of a negative number is negative in C++, so 4 is added before reducing
        // again: -90 degrees gives -1, then 3 turns.
        const int turns = ((static_cast<int>(quarters) % 4) + 4) % 4;
        return QuarterTurns(frame, turns, background, margin);
    }
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double w = frame.width, h = frame.height;
    // The canvas is the bounding box of the turned frame. A 100 x 50 frame at 30 degrees needs
    // 86.6 + 25, rounded up to 112, by 50 + 43.3, rounded up to 94, before margins.
    const int outW = static_cast<int>(std::ceil(std::fabs(w * c) + std::fabs(h * s))) + 2 * margin;
    const int outH = static_cast<int>(std::ceil(std::fabs(w * s) + std::fabs(h * c))) + 2 * margin;
    GreyFrame out;
    out.width = outW;
    out.height = outH;
    out.stride = outW;
    out.pixels.assign(static_cast<size_t>(outW) * outH, background);
    out.moduleWidth = frame.moduleWidth;
    out.moduleHeight = frame.moduleHeight;
    const double cx = w / 2.0, cy = h / 2.0, ox = outW / 2.0, oy = outH / 2.0;
    // Neighbours outside the source read as background, so the frame's border blends into the
    // canvas.
    auto at = [&](int x, int y) -> double {
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
            return background;
        return frame.At(x, y);
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // Screen y runs down, so counter-clockwise on screen is (c, s; -s, c) on (x, -y).
            const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
            // Walking over output pixels and mapping back leaves no holes in the result. Adding
            // 0.5 goes from a pixel index to its centre, and subtracting 0.5 returns to an index.
            const double sx = c * dx - s * dy + cx - 0.5;
            const double sy = s * dx + c * dy + cy - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            // Index -1 is let through because its right or lower neighbour may still be a source
            // pixel; positions further out keep the background fill.
            if (x0 < -1 || y0 < -1 || x0 >= frame.width || y0 >= frame.height)
                continue;
            const double fx = sx - x0, fy = sy - y0;
            // The four weights sum to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and
            // 0.125.
            const double v = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
                             at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
            // The value is not negative, so adding 0.5 before the truncating cast rounds to
            // nearest.
            out.pixels[static_cast<size_t>(y) * outW + x] =
                static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
        }
    return out;
}

} // namespace testsupport
