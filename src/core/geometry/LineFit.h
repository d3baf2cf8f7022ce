// Least-squares straight line through sub-pixel edge points, fitted as y(x) or, for edges that
// run more vertically, as x(y); two fits intersect in a corner point.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/FPixel.h"
#include "core/geometry/Geometry.h"

class LineFit {
public:
    LineFit() = default;
    ~LineFit() = default;

    void AddPoint(const FPixel& p);

    // 1 when fitted; 0 (and every field 0) with fewer than 4 points or when all points
    // coincide, so that no line is defined.
    int Fit();

    // 1 and the intersection rounded to whole pixels; 0 for parallel fits and when the
    // intersection lies beyond the range of an int (out is then untouched).
    int Intersect(const LineFit& other, tagPOINT* out) const;

    // 1 and the intersection in doubles; 0 for parallel fits.
    int IntersectPrecise(const LineFit& other, FPixel* out) const;

    double sumX = 0.0;
    double sumY = 0.0;
    double sumSquares = 0.0;    // squared deviations of the independent variable from its mean
    double lastDeviation = 0.0; // deviation of the last point in the fit
    double intercept = 0.0;
    double slope = 0.0;
    uint8_t steep = 0;          // 0: y = slope * x + intercept; 1: x = slope * y + intercept
    std::vector<FPixel> points;
};
