// Sub-pixel helpers of the Aztec reader: light coverage of a one-pixel square and a move
// along a fitted line.
#include <cmath>

#include "aztec/AztecCandidate.h"

double LightCoverageAt(FPixel p, const Bitmap* bitmap)
{
    const double x = p.x, y = p.y;
    // A point far off (or not a number) lies on no pixel of the bitmap: all light.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8 || std::fabs(y) > 1e8)
        return 1.0;
    // Beyond the right and bottom edges every pixel is off the bitmap and so light, as
    // everywhere else outside it.
    if (x > 0.5 && static_cast<int>(x + 0.5) > bitmap->width && y > 0.5 &&
        static_cast<int>(y + 0.5) > bitmap->height)
        return 1.0;
    const double fx = std::floor(x), fy = std::floor(y);
    const double wx0 = 1.0 - (x - fx), wx1 = x == fx ? 1.0 : x - fx;
    const double wy0 = 1.0 - (y - fy), wy1 = y == fy ? 1.0 : y - fy;
    // The pixels are those the weights belong to, floor and floor + 1, also left of and
    // above the bitmap, where truncation would read column or row 0 instead.
    const int x0 = static_cast<int>(fx), x1 = x0 + 1;
    const int y0 = static_cast<int>(fy), y1 = y0 + 1;
    const double weights[4] = {wx0 * wy0, wx1 * wy0, wx0 * wy1, wx1 * wy1};
    const int px[4] = {x0, x1, x0, x1};
    const int py[4] = {y0, y0, y1, y1};
    double light = 0.0, total = 0.0;
    for (int i = 0; i < 4; ++i) {
        total += weights[i];
        if (!BitmapInkAt(bitmap, px[i], py[i]))
            light += weights[i];
    }
    return total > 0.0 ? light / total : 0.0;
}

FPixel StepAlongSlope(double d, double s, int steep, FPixel start, FPixel a, FPixel b)
{
    const double t = std::atan(std::fabs(s));
    const bool xDominant = std::fabs(a.x - b.x) >= std::fabs(a.y - b.y);
    const double diff = xDominant ? b.x - a.x : b.y - a.y;
    const double sense = diff > 0.0 ? 1.0 : -1.0;
    const double other = s >= 0.0 ? sense : -sense;
    double mx = steep ? d * std::sin(t) : d * std::cos(t);
    double my = steep ? d * std::cos(t) : d * std::sin(t);
    if (xDominant) {
        mx *= sense;
        my *= other;
    } else {
        my *= sense;
        mx *= other;
    }
    return FPixel{start.x + mx, start.y + my};
}
