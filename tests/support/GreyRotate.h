// Test-time rotation of grey frames: turns a frame by any angle about its centre onto a
// canvas large enough to hold it, so readers can be tried on tilted and turned symbols.
#pragma once

#include <cstdint>

#include "GreyRender.h"

namespace testsupport {

// Counter-clockwise on screen by degrees, bilinear; uncovered pixels get background. The
// result has packed rows (stride = width) and padding pixels of margin on every side.
GreyFrame RotateGrey(const GreyFrame& frame, double degrees, uint8_t background = 210,
                     int margin = 0);

} // namespace testsupport
