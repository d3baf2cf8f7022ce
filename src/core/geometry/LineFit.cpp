// Least-squares line fit of edge points and the intersection of two fits.
#include "core/geometry/LineFit.h"

#include <cmath>
#include <limits>

namespace {

// Rounds half up and truncates toward zero, as the other geometry helpers do; false when the
// value is not finite or does not fit an int, so no out-of-range double is ever converted.
bool RoundWithinRange(double v, int32_t* out)
{
    const double r = v + 0.5;
    if (!(r > static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0 &&
          r < static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0))
        return false;
    *out = static_cast<int32_t>(r);
    return true;
}

} // namespace

void LineFit::AddPoint(const FPixel& p)
{
    points.push_back(p);
}

int LineFit::Fit()
{
    sumX = sumY = sumSquares = lastDeviation = intercept = slope = 0.0;
    steep = 0;
    const size_t n = points.size();
    if (n < 4)
        return 0;

    for (const FPixel& p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    const double meanX = sumX / static_cast<double>(n);
    const double meanY = sumY / static_cast<double>(n);

    // The independent variable is the coordinate with the larger spread. Judging by the
    // first and last point alone can pick a coordinate in which all points agree, and the
    // fit then degenerates to an infinite slope.
    double spreadX = 0.0;
    double spreadY = 0.0;
    for (const FPixel& p : points) {
        spreadX += (p.x - meanX) * (p.x - meanX);
        spreadY += (p.y - meanY) * (p.y - meanY);
    }
    if (spreadX == 0.0 && spreadY == 0.0) {
        sumX = sumY = 0.0;
        return 0;
    }
    steep = spreadX >= spreadY ? 0 : 1;

    const double meanIndependent = steep ? meanY : meanX;
    double crossSum = 0.0;
    for (const FPixel& p : points) {
        const double independent = steep ? p.y : p.x;
        const double dependent = steep ? p.x : p.y;
        lastDeviation = independent - meanIndependent;
        crossSum += lastDeviation * dependent;
    }
    sumSquares = steep ? spreadY : spreadX;
    slope = crossSum / sumSquares;
    const double sumIndependent = steep ? sumY : sumX;
    const double sumDependent = steep ? sumX : sumY;
    intercept = (sumDependent - slope * sumIndependent) / static_cast<double>(n);
    return 1;
}

int LineFit::Intersect(const LineFit& other, tagPOINT* out) const
{
    const double s1 = slope, c1 = intercept;
    const double s2 = other.slope, c2 = other.intercept;
    int32_t x = 0, y = 0;
    if (!steep && !other.steep) {
        if (s1 == s2)
            return 0;
        if (!RoundWithinRange((c2 - c1) / (s1 - s2), &x) || !RoundWithinRange(s1 * x + c1, &y))
            return 0;
    } else if (steep && other.steep) {
        if (s1 == s2)
            return 0;
        if (!RoundWithinRange((c2 - c1) / (s1 - s2), &y) || !RoundWithinRange(s1 * y + c1, &x))
            return 0;
    } else if (steep) {
        if (s1 * s2 == 1.0)
            return 0;
        if (!RoundWithinRange((s1 * c2 + c1) / (1.0 - s1 * s2), &x) || !RoundWithinRange(s2 * x + c2, &y))
            return 0;
    } else {
        if (s1 * s2 == 1.0)
            return 0;
        if (!RoundWithinRange((s2 * c1 + c2) / (1.0 - s1 * s2), &x) || !RoundWithinRange(s1 * x + c1, &y))
            return 0;
    }
    out->x = x;
    out->y = y;
    return 1;
}

int LineFit::IntersectPrecise(const LineFit& other, FPixel* out) const
{
    const double s1 = slope, c1 = intercept;
    const double s2 = other.slope, c2 = other.intercept;
    if (!steep && !other.steep) {
        if (s1 == s2)
            return 0;
        out->x = (c2 - c1) / (s1 - s2);
        out->y = s1 * out->x + c1;
    } else if (steep && other.steep) {
        if (s1 == s2)
            return 0;
        out->y = (c2 - c1) / (s1 - s2);
        out->x = s1 * out->y + c1;
    } else if (steep) {
        if (s1 * s2 == 1.0)
            return 0;
        out->x = (s1 * c2 + c1) / (1.0 - s1 * s2);
        out->y = s2 * out->x + c2;
    } else {
        if (s1 * s2 == 1.0)
            return 0;
        out->x = (s2 * c1 + c2) / (1.0 - s1 * s2);
        out->y = s1 * out->x + c1;
    }
    return 1;
}
