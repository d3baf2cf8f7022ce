// Projective maps of the plane as 3 x 3 matrices: a square or a rectangle onto four image
// points, composition, and the adjugate that inverts a map up to the scale a projective map
// ignores. The QR reader's second attempt samples through them.
#pragma once

#include "core/geometry/Geometry.h"

struct QuadPointD {
    double x;
    double y;
};

struct QuadTransform {
    // Row-major; (x, y) -> ((t0 x + t1 y + t2) / w, (t3 x + t4 y + t5) / w), w = t6 x + t7 y + t8.
    double t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // (1e30, 1e30) when w is 0 or the map is degenerate (a coefficient not finite or huge).
    static QuadPointD MapPoint(const QuadTransform& transform, double x, double y);
    static QuadTransform Adjugate(const QuadTransform& transform);
    static QuadTransform Multiply(const QuadTransform& a, const QuadTransform& b);
    // (0, 0) -> p0, (n, 0) -> p1, (0, n) -> p2, (n, n) -> p3; every coefficient 1e30 when the
    // points are degenerate (a zero determinant) or n is not positive.
    static QuadTransform FromSquare(tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3, double n);
    // (x0, y0) -> p0, (x1, y0) -> p1, (x0, y1) -> p2, (x1, y1) -> p3.
    static QuadTransform FromPoints(tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3,
                                    QuadPointD from0, QuadPointD from1);
};

// A mapped point as a pixel: each coordinate plus 0.5 (when `round`) truncated toward zero.
// False when the point is not finite or lies so far out that no bitmap holds it: a
// degenerate transform must never be cast to int.
bool QuadImagePoint(QuadPointD p, bool round, tagPOINT* out);
