// Square-to-quadrilateral projective maps (the closed form used for texture mapping: affine
// for a parallelogram, projective otherwise) and their composition.
#include "qr/QuadTransform.h"

#include <cmath>

namespace {

constexpr double kDegenerate = 1e30;
// Coefficients of real maps between image and module coordinates stay far below this.
constexpr double kUsableLimit = 1e20;
// Pixel coordinates beyond this are no pixel of any bitmap the reader accepts.
constexpr double kPixelLimit = 1 << 30;

QuadTransform Filled(double v)
{
    QuadTransform t;
    for (double& c : t.t)
        c = v;
    return t;
}

// The unit square (0,0), (1,0), (1,1), (0,1) onto q0, q1, q2, q3 in that order.
QuadTransform UnitSquareTo(const tagPOINT q[4])
{
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    QuadTransform r;
    if (sx == 0.0 && sy == 0.0) {
        r.t[0] = x1 - x0; r.t[1] = x2 - x1; r.t[2] = x0;
        r.t[3] = y1 - y0; r.t[4] = y2 - y1; r.t[5] = y0;
        r.t[6] = 0.0;     r.t[7] = 0.0;     r.t[8] = 1.0;
        return r;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0.0)
        return Filled(kDegenerate);
    const double g = (sx * dy2 - dx2 * sy) / det;
    const double h = (dx1 * sy - sx * dy1) / det;
    r.t[0] = x1 - x0 + g * x1; r.t[1] = x3 - x0 + h * x3; r.t[2] = x0;
    r.t[3] = y1 - y0 + g * y1; r.t[4] = y3 - y0 + h * y3; r.t[5] = y0;
    r.t[6] = g;                r.t[7] = h;                r.t[8] = 1.0;
    return r;
}

} // namespace

QuadPointD QuadTransform::MapPoint(const QuadTransform& m, double x, double y)
{
    // A degenerate map (its 1e30 coefficients, or products of them) maps nowhere; left as it
    // is, its ratios would come out as plausible small numbers.
    for (double c : m.t)
        if (!(std::fabs(c) < kUsableLimit))
            return {kDegenerate, kDegenerate};
    const double w = m.t[6] * x + m.t[7] * y + m.t[8];
    if (w == 0.0)
        return {kDegenerate, kDegenerate};
    return {(m.t[0] * x + m.t[1] * y + m.t[2]) / w, (m.t[3] * x + m.t[4] * y + m.t[5]) / w};
}

QuadTransform QuadTransform::Adjugate(const QuadTransform& m)
{
    const double* a = m.t;
    QuadTransform r;
    r.t[0] = a[4] * a[8] - a[5] * a[7];
    r.t[1] = a[2] * a[7] - a[1] * a[8];
    r.t[2] = a[1] * a[5] - a[2] * a[4];
    r.t[3] = a[5] * a[6] - a[3] * a[8];
    r.t[4] = a[0] * a[8] - a[2] * a[6];
    r.t[5] = a[2] * a[3] - a[0] * a[5];
    r.t[6] = a[3] * a[7] - a[4] * a[6];
    r.t[7] = a[1] * a[6] - a[0] * a[7];
    r.t[8] = a[0] * a[4] - a[1] * a[3];
    return r;
}

QuadTransform QuadTransform::Multiply(const QuadTransform& a, const QuadTransform& b)
{
    QuadTransform r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.t[3 * i + j] = a.t[3 * i] * b.t[j] + a.t[3 * i + 1] * b.t[3 + j] + a.t[3 * i + 2] * b.t[6 + j];
    return r;
}

QuadTransform QuadTransform::FromSquare(tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3, double n)
{
    if (!(n > 0.0))
        return Filled(kDegenerate);
    const tagPOINT q[4] = {p0, p1, p3, p2};
    QuadTransform unit = UnitSquareTo(q);
    if (unit.t[8] == kDegenerate)
        return unit;
    QuadTransform scale;
    scale.t[0] = 1.0 / n;
    scale.t[4] = 1.0 / n;
    return Multiply(unit, scale);
}

QuadTransform QuadTransform::FromPoints(tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3,
                                        QuadPointD from0, QuadPointD from1)
{
    const double w = from1.x - from0.x;
    const double h = from1.y - from0.y;
    if (w == 0.0 || h == 0.0)
        return Filled(kDegenerate);
    const tagPOINT q[4] = {p0, p1, p3, p2};
    QuadTransform unit = UnitSquareTo(q);
    if (unit.t[8] == kDegenerate)
        return unit;
    QuadTransform toUnit;  // the rectangle onto the unit square
    toUnit.t[0] = 1.0 / w;
    toUnit.t[2] = -from0.x / w;
    toUnit.t[4] = 1.0 / h;
    toUnit.t[5] = -from0.y / h;
    return Multiply(unit, toUnit);
}

bool QuadImagePoint(QuadPointD p, bool round, tagPOINT* out)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kPixelLimit ||
        std::fabs(p.y) > kPixelLimit)
        return false;
    const double add = round ? 0.5 : 0.0;
    out->x = static_cast<int32_t>(p.x + add);
    out->y = static_cast<int32_t>(p.y + add);
    return true;
}
