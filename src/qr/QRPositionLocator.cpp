// Locator bounding box and the cyclic turn of its corners toward a direction.
#include "qr/QRPositionLocator.h"

#include <algorithm>
#include <utility>

void QRPositionLocator::SetBoundingBox(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3)
{
    bounds[0] = std::min({x0, x1, x2, x3});
    bounds[1] = std::min({y0, y1, y2, y3});
    bounds[2] = std::max({x0, x1, x2, x3});
    bounds[3] = std::max({y0, y1, y2, y3});
}

void QRPositionLocator::RotateCorners(Direction direction, int index)
{
    if (index < 0 || index > 3)
        return;
    const int m = static_cast<int>((moduleSize1 + moduleSize2) * 0.5 + 0.5);
    const int distance = m * 7 / 2 + 1;
    const tagPOINT reference = MovePointAlong(centre, direction, distance);
    int nearest = 0;
    int best = DistanceChebyshev(corners[0], reference);
    for (int i = 1; i < 4; ++i) {
        const int d = DistanceChebyshev(corners[i], reference);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // One position at a time: each turn moves corner i to i + 1 and swaps the crossing axes.
    while (nearest != index) {
        const tagPOINT last = corners[3];
        corners[3] = corners[2];
        corners[2] = corners[1];
        corners[1] = corners[0];
        corners[0] = last;
        std::swap(moduleSize1, moduleSize2);
        nearest = (nearest + 1) % 4;
    }
}
