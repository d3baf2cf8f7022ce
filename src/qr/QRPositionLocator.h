// A confirmed finder pattern: its four outer corners, centre, bounding box, module sizes
// along both of its axes and the colour of its outer ring.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"

class QRPositionLocator {
public:
    QRPositionLocator() = default;
    QRPositionLocator(const QRPositionLocator&) = default;
    QRPositionLocator& operator=(const QRPositionLocator&) = default;
    virtual ~QRPositionLocator() = default;

    // bounds = left, top, right, bottom over the four points.
    void SetBoundingBox(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);

    // Turns the corners cyclically until the corner nearest the point about 3.5 modules from
    // the centre along `direction` sits at `index` (0..3; larger values change nothing).
    // Every one-position turn swaps the two module sizes, since the crossing axes swap.
    void RotateCorners(Direction direction, int index);

    double moduleSize1 = 0.0;   // from the crossing between corner sides 0-3 and 1-2
    double moduleSize2 = 0.0;   // from the crossing between corner sides 0-1 and 3-2
    tagPOINT corners[4] = {};   // outer corners in cyclic (clockwise on the image) order
    tagPOINT centre = {};       // mean of the corners, truncated toward zero
    int32_t bounds[4] = {};     // left, top, right, bottom of the corners
    int32_t polarity = 0;       // colour of the candidate's first run (1 or 2)
};
