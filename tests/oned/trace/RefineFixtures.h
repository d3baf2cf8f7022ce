// Fixtures of the region refinement tests: linear symbols drawn into a 1-bit bitmap as bars
// of known pixel extent, upright or turned, with the true corners of the drawn symbol.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "../../core/geometry/TestBitmap.h"
#include "oned/codecs/Decoder1D.h"
#include "oned/trace/RegionRefiner.h"

namespace tracefix {

// Ink inside the rectangle [u0, u1) x [v0, v1) of a frame at (ox, oy) turned by `degrees`
// (u along the bars' reading direction, v down the bars).
inline void FillTurnedRect(TestBitmap& bm, double ox, double oy, double degrees, double u0,
                           double u1, double v0, double v1)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < bm.bitmap.height; ++y)
        for (int x = 0; x < bm.bitmap.width; ++x) {
            const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
            const double u = dx * c + dy * s, v = -dx * s + dy * c;
            if (u >= u0 && u < u1 && v >= v0 && v < v1)
                bm.SetInk(x, y, true);
        }
}

struct Symbol {
    double ox = 0, oy = 0, degrees = 0, module = 1, height = 0;
    int modules = 0; // total width in modules
    // Corner of the symbol frame at (u, v).
    tagPOINT At(double u, double v) const
    {
        const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        return tagPOINT{int(std::lround(ox + u * c - v * s)), int(std::lround(oy + u * s + v * c))};
    }
    tagPOINT P1() const { return At(0, 0); }
    tagPOINT P2() const { return At(modules * module, 0); }
    tagPOINT P3() const { return At(modules * module, height); }
    tagPOINT P4() const { return At(0, height); }
};

// Draws bars of the width string (bar first) from (ox, oy); returns the symbol frame.
inline Symbol DrawWidths(TestBitmap& bm, const std::string& widths, double ox, double oy,
                         double module, double height, double degrees = 0)
{
    Symbol sym{ox, oy, degrees, module, height, 0};
    int pos = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int w = widths[i] - '0';
        if (i % 2 == 0)
            FillTurnedRect(bm, ox, oy, degrees, pos * module, (pos + w) * module, 0, height);
        pos += w;
    }
    sym.modules = pos;
    return sym;
}

inline void SetCorners(ScanlineWidths& line, const tagPOINT c[4])
{
    for (int k = 0; k < 4; ++k) {
        line.corners[2 * k] = c[k].x;
        line.corners[2 * k + 1] = c[k].y;
    }
}

} // namespace tracefix
