// Sub-pixel point of two doubles: the points of sub-pixel lines and of least-squares edge fits.
#pragma once

struct FPixel {
    double x;
    double y;
};
