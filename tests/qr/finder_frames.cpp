// Rotated drawing of module matrices and their binarisation for the finder tests.
#include "finder_frames.h"

#include <algorithm>
#include <cmath>

namespace findertest {

namespace {

constexpr double kPi = 3.14159265358979;

} // namespace

// Works backwards from the frame: each pixel is sampled at four points, which are rotated back
// into the symbol to find their module, so no pixel is left unset at any angle.
DrawnSymbol DrawModules(int rows, int columns, const std::vector<uint8_t>& modules, double module,
                        int quiet, double degrees, bool inverted)
{
    DrawnSymbol out;
    const double a = degrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double w = (columns + 2 * quiet) * module;
    const double h = (rows + 2 * quiet) * module;
    // Bounding box of the rotated symbol with its quiet zone.
    const double bw = std::fabs(w * c) + std::fabs(h * s);
    const double bh = std::fabs(w * s) + std::fabs(h * c);
    // The 2 spare pixels leave room for the centre's shift. A 21-module symbol with quiet zone 4
    // at 3 pixels per module is 87 wide, so the upright frame is 89.
    out.width = static_cast<int>(std::ceil(bw)) + 2;
    out.height = static_cast<int>(std::ceil(bh)) + 2;
    // Centre chosen so that an upright symbol with whole-pixel modules sits on pixel edges.
    const double cx = std::floor(out.width / 2.0) + std::fmod(columns * module / 2.0, 1.0);
    // In that example the centre is 44 + 0.5 = 44.5 and half the symbol is 31.5, so its edge falls
    // on pixel 13 exactly.
    const double cy = std::floor(out.height / 2.0) + std::fmod(rows * module / 2.0, 1.0);

    // Symbol coordinates (u, v) in pixels from the symbol's top-left module corner.
    const auto toFrame = [&](double u, double v) {
        // Rotates about the symbol's centre. With y pointing down, a positive angle turns
        // clockwise on the image.
        const double du = u - columns * module / 2.0, dv = v - rows * module / 2.0;
        return FloatPoint{cx + du * c - dv * s, cy + du * s + dv * c};
    };
    // The inverse of toFrame. The two must change together, or the reported corners no longer
    // match the drawing.
    const auto darkAt = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double u = dx * c + dy * s + columns * module / 2.0;
        const double v = -dx * s + dy * c + rows * module / 2.0;
        // floor is needed before the cast, which would round -0.3 to 0 and widen the symbol's
        // first row and column into the quiet zone.
        const int col = static_cast<int>(std::floor(u / module));
        const int row = static_cast<int>(std::floor(v / module));
        if (col < 0 || row < 0 || col >= columns || row >= rows)
            return false;
        return modules[static_cast<size_t>(row) * columns + col] != 0;
    };

    out.grey.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int dark = 0;
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx)
                    dark += darkAt(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy) ? 1 : 0;
            // Averages the four samples. With three dark ones on light ground, (3 * 40 + 210) / 4
            // = 82.5 is stored as 83.
            const double level = (dark * (inverted ? 210 : 40) + (4 - dark) * (inverted ? 40 : 210)) / 4.0;
            out.grey[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(std::lround(level));
        }
    }

    // The far patterns start 7 modules before the edge, at module 14 of 21.
    const double originU[3] = {0, (columns - 7) * module, 0};
    const double originV[3] = {0, 0, (rows - 7) * module};
    for (int f = 0; f < 3; ++f) {
        const double u0 = originU[f], v0 = originV[f], e = 7 * module;
        out.finderCorners[f] = {toFrame(u0, v0), toFrame(u0 + e, v0), toFrame(u0 + e, v0 + e), toFrame(u0, v0 + e)};
        out.finderCentres[f] = toFrame(u0 + e / 2, v0 + e / 2);
    }
    return out;
}

BitonalFrame Binarise(int width, int height, const std::vector<uint8_t>& grey)
{
    BitonalFrame out;
    out.image.reset(ImageFactory::CreateBitonalFromPixels(height, width, width, 8, grey.data(), 2, nullptr));
    // If no image was created, the caller gets a null image and a zeroed bitmap.
    if (!out.image)
        return out;
    out.bitmap.flags = kBitmapInkIsZero;
    out.bitmap.width = out.image->Width();
    out.bitmap.height = out.image->Height();
    out.bitmap.stride = out.image->stride;
    out.bitmap.planes = 1;
    out.bitmap.bitsPerPixel = 1;
    // The rows belong to out.image, so the bitmap is valid only while that image lives. Moving the
    // frame keeps the image at its address.
    out.bitmap.rows = out.image->rows;
    return out;
}

OwnedBitmap BitmapFromInk(int width, int height, const std::vector<uint8_t>& ink)
{
    OwnedBitmap out;
    const int stride = (width + 7) / 8;
    // Starts with every bit set, which is paper, padding bits included. The loop then clears a bit
    // for each ink pixel, the leftmost being the high bit: x = 10 clears 0x20 in byte 1.
    out.rows.assign(static_cast<size_t>(stride) * height, 0xff);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink[static_cast<size_t>(y) * width + x])
                out.rows[static_cast<size_t>(y) * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    // The bitmap points into out.rows. A move keeps that buffer, but a copy's bitmap would still
    // point at the source's rows.
    out.bitmap = Bitmap{kBitmapInkIsZero, width, height, stride, 1, 1, out.rows.data()};
    return out;
}

OwnedBitmap ThresholdGrey(int width, int height, const std::vector<uint8_t>& grey)
{
    std::vector<uint8_t> ink(grey.size());
    // A pixel half covered by a dark module has grey 125 and so counts as paper.
    for (size_t i = 0; i < grey.size(); ++i)
        ink[i] = grey[i] < 125 ? 1 : 0;
    return BitmapFromInk(width, height, ink);
}

std::vector<uint8_t> FinderModules()
{
    std::vector<uint8_t> m(49, 0);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            // Distance to the nearest edge: 0 is the dark border, 1 the light ring, 2 and 3 the
            // dark 3 x 3 centre. The middle row reads 1011101, the 1:1:3:1:1 ratio of a finder
            // pattern.
            const int ring = std::min({r, c, 6 - r, 6 - c});
            m[r * 7 + c] = ring != 1 ? 1 : 0;
        }
    return m;
}

} // namespace findertest
