// Plane-geometry helpers on tagPOINT and Direction.
#include "core/geometry/Geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.570796326795;

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

int64_t Gcd64(int64_t a, int64_t b)
{
    a = Abs64(a);
    b = Abs64(b);
    while (b != 0) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int ClampToInt(int64_t v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

int RoundToInt(double value) { return TruncToInt(value + 0.5); }

// ---- Direction -------------------------------------------------------------------------

Direction::Direction() : dx(0), dy(0) {}

Direction::Direction(const Direction& other) : dx(other.dx), dy(other.dy) {}

Direction::Direction(int x, int y) : dx(0), dy(0) { Set(x, y); }

void Direction::Clear() { dx = dy = 0; }

void Direction::Assign(const Direction& other)
{
    dx = other.dx;
    dy = other.dy;
}

void Direction::Set(int x, int y)
{
    if (x == 0 || y == 0) {
        dx = x > 0 ? 1 : (x < 0 ? -1 : 0);
        dy = y > 0 ? 1 : (y < 0 ? -1 : 0);
        return;
    }
    int64_t g = Gcd64(x, y);
    dx = static_cast<int32_t>(x / g);
    dy = static_cast<int32_t>(y / g);
}

void Direction::SetFromPoints(tagPOINT a, tagPOINT b)
{
    Set(ClampToInt(int64_t(b.x) - a.x), ClampToInt(int64_t(b.y) - a.y));
}

void Direction::SetFromSlope(double slope, double tolerance)
{
    const int a0 = TruncToInt(slope);
    dx = 1;
    dy = a0;
    if (!(std::fabs(a0 - slope) > tolerance && slope > a0))
        return;
    double pPrev = 1.0, p = a0, qPrev = 0.0, q = 1.0;
    double r = slope;
    int a = a0;
    for (int k = 0; k < 20; ++k) {
        double t = 1.0 / (r - a);
        a = TruncToInt(t);
        double pNext = a * p + pPrev;
        double qNext = a * q + qPrev;
        pPrev = p;
        p = pNext;
        qPrev = q;
        q = qNext;
        if (std::fabs(p / q - slope) <= tolerance || !(t > a))
            break;
        r = t;
    }
    dx = TruncToInt(q);
    dy = TruncToInt(p);
}

void Direction::FitToPoints(const std::vector<tagPOINT>& points)
{
    const size_t n = points.size();
    if (n == 0) {
        Clear();
        return;
    }
    // Central moments about the mean, so that far-off coordinates cost no precision.
    double mx = 0, my = 0;
    for (const tagPOINT& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= double(n);
    my /= double(n);
    double dxx = 0, dyy = 0, dxy = 0;
    for (const tagPOINT& p : points) {
        const double u = p.x - mx, v = p.y - my;
        dxx += u * u;
        dyy += v * v;
        dxy += u * v;
    }
    const tagPOINT& first = points.front();
    const tagPOINT& last = points.back();
    if (dxx == 0 && dyy == 0) {
        // One place only: no line to fit.
        dx = 0;
        dy = 1;
        return;
    }
    // Regress the coordinate of the smaller spread on the other: a steep line fitted as y on x
    // turns a pixel of jitter into a flat slope.
    const bool alongX = dxx >= dyy;
    const double major = alongX ? dxx : dyy;
    const double minorRaw = std::fabs(dxy) / major < 0.001 ? 0.0 : dxy;
    // The major axis runs from the first point towards the last; the minor one follows the
    // sign of the fitted slope.
    const int majorSign = (alongX ? last.x < first.x : last.y < first.y) ? -1 : 1;
    const int minorSign = minorRaw < 0 ? -majorSign : majorSign;
    double g = major, f = std::fabs(minorRaw);
    // Both components scaled by one factor keep the slope when the moments are too large
    // for an int.
    constexpr double kLimit = 1 << 30;
    if (g > kLimit) {
        f *= kLimit / g;
        g = kLimit;
    }
    int64_t gi = std::max<int64_t>(1, static_cast<int64_t>(std::llround(g)));
    int64_t fi = static_cast<int64_t>(std::llround(f));
    const int64_t d = Gcd64(gi, fi);
    if (d > 1) {
        gi /= d;
        fi /= d;
    }
    const int majorComponent = static_cast<int>(gi) * majorSign;
    const int minorComponent = static_cast<int>(fi) * minorSign;
    dx = alongX ? majorComponent : minorComponent;
    dy = alongX ? minorComponent : majorComponent;
}

void Direction::SetFromAngle(unsigned degrees)
{
    switch (degrees) {
    case 0: dx = 1; dy = 0; break;
    case 45: dx = 1; dy = 1; break;
    case 90: dx = 0; dy = 1; break;
    case 135: dx = -1; dy = 1; break;
    case 180: dx = -1; dy = 0; break;
    case 225: dx = -1; dy = -1; break;
    case 270: dx = 0; dy = -1; break;
    case 315: dx = 1; dy = -1; break;
    default: break;
    }
}

void Direction::Reverse()
{
    dx = -dx;
    dy = -dy;
}

void Direction::Rotate90()
{
    int32_t oldDx = dx;
    dx = dy;
    dy = -oldDx;
}

void Direction::SetRotated90(const Direction& other)
{
    int32_t otherDx = other.dx;
    dx = other.dy;
    dy = -otherDx;
}

namespace {

// cot of the tolerance. 5 degrees, the tolerance the readers pass, uses the whole factor 11
// (about 5.2 degrees) rather than cot 5 = 11.43, so that a direction of (11, 1) against an
// axis, the steepest a short integer walk gives within that angle, still counts.
double ToleranceFactor(unsigned toleranceDegrees)
{
    if (toleranceDegrees == 5)
        return 11.0;
    if (toleranceDegrees >= 90)
        return 0.0;
    return 1.0 / std::tan(toleranceDegrees / kDegreesPerRadian);
}

} // namespace

bool Direction::IsParallel(const Direction& other, unsigned toleranceDegrees) const
{
    const int64_t cross = int64_t(dy) * other.dx - int64_t(dx) * other.dy;
    const int64_t dot = int64_t(dx) * other.dx + int64_t(dy) * other.dy;
    if (cross == 0)
        return true;
    if (toleranceDegrees == 0)
        return false;
    return double(Abs64(dot)) >= ToleranceFactor(toleranceDegrees) * double(Abs64(cross));
}

bool Direction::IsPerpendicular(const Direction& other, unsigned toleranceDegrees) const
{
    const int64_t cross = int64_t(dy) * other.dx - int64_t(dx) * other.dy;
    const int64_t dot = int64_t(dx) * other.dx + int64_t(dy) * other.dy;
    if (dot == 0)
        return true;
    if (toleranceDegrees == 0)
        return false;
    return double(Abs64(cross)) >= ToleranceFactor(toleranceDegrees) * double(Abs64(dot));
}

double Direction::AngleDegrees() const { return std::atan2(double(dy), double(dx)) * 57.2957795131; }

int Direction::Gcd(int a, int b) { return ClampToInt(Gcd64(a, b)); }

namespace {

// Shared body of the line intersections; false for parallel lines.
bool IntersectionPoint(tagPOINT* out, int x1, int y1, const Direction& d1, int x2, int y2,
                       const Direction& d2)
{
    const double a = double(d1.dy) * d2.dx;
    const double b = double(d1.dx) * d2.dy;
    const double den = a - b;
    if (den == 0)
        return false;
    // The two mixed products are whole numbers (a coordinate difference times two direction
    // components); formed in 64 bits they cannot overflow and convert to double exactly.
    const double mixedX = double(int64_t(d2.dx) * d1.dx * (int64_t(y2) - y1));
    const double mixedY = double((int64_t(x1) - x2) * d1.dy * d2.dy);
    out->x = RoundToInt((x1 * a + mixedX - x2 * b) / den);
    out->y = RoundToInt((y2 * a + mixedY - y1 * b) / den);
    return true;
}

} // namespace

int Direction::Intersect(tagPOINT* out, tagPOINT p1, tagPOINT p2, Direction d2) const
{
    tagPOINT result;
    if (!IntersectionPoint(&result, p1.x, p1.y, *this, p2.x, p2.y, d2))
        return 0;
    *out = result;
    return 1;
}

// ---- free helpers ------------------------------------------------------------------------

tagPOINT MovePointAlong(tagPOINT p, Direction d, int distance)
{
    int64_t x = p.x, y = p.y;
    const int64_t n = distance;
    if (d.dx == 0) {
        if (d.dy > 0)
            y += n;
        else if (d.dy < 0)
            y -= n;
    } else if (d.dy == 0) {
        x += d.dx > 0 ? n : -n;
    } else if (n == 1 || n == -1) {
        // With both components non-zero each is smaller than s, so n * d / s truncates to 0,
        // the whole step is lost and it is recomputed with m = 2n: a component moves by its
        // sign exactly when twice its size reaches s (it never reaches 2s). So no division.
        const int64_t s = Abs64(d.dx) + Abs64(d.dy);
        if (2 * Abs64(d.dx) >= s)
            x += d.dx > 0 ? n : -n;
        if (2 * Abs64(d.dy) >= s)
            y += d.dy > 0 ? n : -n;
    } else {
        const int64_t s = Abs64(d.dx) + Abs64(d.dy);
        int64_t sx = n * d.dx / s;
        int64_t sy = n * d.dy / s;
        const int64_t loss = n >= 0 ? n - Abs64(sx) - Abs64(sy) : n + Abs64(sx) + Abs64(sy);
        if (loss != 0) {
            const int64_t m = n + loss;
            sx = d.dx * m / s;
            sy = d.dy * m / s;
        }
        x += sx;
        y += sy;
    }
    return tagPOINT{ClampToInt(x), ClampToInt(y)};
}

void MovePointEuclidean(tagPOINT* out, int x, int y, Direction d, double distance)
{
    // A move by 0 adds a signed zero to each coordinate before the rounding, whatever the
    // direction, so its length is not worked out (the finder traces move by 0 on every
    // step of their first pass).
    if (distance == 0.0) {
        out->x = RoundToInt(double(x));
        out->y = RoundToInt(double(y));
        return;
    }
    double length = std::hypot(double(d.dx), double(d.dy));
    if (length == 0)
        length = 1.0;
    out->x = RoundToInt(x + d.dx * distance / length);
    out->y = RoundToInt(y + d.dy * distance / length);
}

tagPOINT MovedPointEuclidean(tagPOINT p, Direction d, double distance)
{
    tagPOINT out{0, 0};
    MovePointEuclidean(&out, p.x, p.y, d, distance);
    return out;
}

double DistanceEuclidean(tagPOINT a, tagPOINT b) { return DistanceEuclidean(a.x, a.y, b.x, b.y); }

int DistanceL1(tagPOINT a, tagPOINT b)
{
    return ClampToInt(Abs64(int64_t(a.x) - b.x) + Abs64(int64_t(a.y) - b.y));
}

int DistanceChebyshev(tagPOINT a, tagPOINT b)
{
    const int64_t ex = Abs64(int64_t(a.x) - b.x), ey = Abs64(int64_t(a.y) - b.y);
    return ClampToInt(ex > ey ? ex : ey);
}

double DistanceEuclidean(int x1, int y1, int x2, int y2)
{
    return std::hypot(double(x2) - x1, double(y2) - y1);
}

int DotProduct(int x0, int y0, int x1, int y1, int x2, int y2)
{
    return static_cast<int>((int64_t(x1) - x0) * (int64_t(x2) - x0) +
                            (int64_t(y1) - y0) * (int64_t(y2) - y0));
}

int CrossProduct(int a, int b, int c, int d)
{
    return static_cast<int>(int64_t(a) * d - int64_t(b) * c);
}

double AngleAtVertex(int x0, int y0, int x1, int y1, int x2, int y2)
{
    const double g = std::hypot(double(x0) - x1, double(y0) - y1);
    const double h = std::hypot(double(x0) - x2, double(y0) - y2);
    const double l = std::hypot(double(x1) - x2, double(y1) - y2);
    const double m = -2.0 * g * h;
    if (m == 0)
        return 90.0;
    // Rounding can push the cosine of collinear points just past +-1, where acos is NaN.
    double cosine = (l * l - g * g - h * h) / m;
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    return std::acos(cosine) * kDegreesPerRadian;
}

void RotatePoint(tagPOINT* p, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    const double x = p->x, y = p->y;
    p->x = TruncToInt(x * c - y * s);
    p->y = TruncToInt(x * s + y * c);
}

double VectorAngle(int dx, int dy)
{
    if (dx == 0)
        return dy >= 0 ? kHalfPi : -kHalfPi;
    return std::atan2(double(dy), double(dx));
}

double LineAngle(tagPOINT a, tagPOINT b)
{
    return VectorAngle(ClampToInt(int64_t(a.x) - b.x), ClampToInt(int64_t(a.y) - b.y));
}

void IntersectLines(tagPOINT* out, int x1, int y1, Direction d1, int x2, int y2, Direction d2)
{
    if (!IntersectionPoint(out, x1, y1, d1, x2, y2, d2))
        *out = tagPOINT{x1, y1};
}

int IntersectLinesXY(tagPOINT* out, int x1, int y1, Direction d1, int x2, int y2, Direction d2)
{
    IntersectLines(out, x1, y1, d1, x2, y2, d2);
    return out->y;
}

void ProjectPointOnLine(tagPOINT* out, int px, int py, int lx, int ly, Direction d)
{
    const double e = d.dx, f = d.dy;
    const double den = e * e + f * f;
    if (den == 0) {
        *out = tagPOINT{lx, ly};
        return;
    }
    out->x = RoundToInt((px * e * e + e * f * (double(py) - ly) + lx * f * f) / den);
    out->y = RoundToInt((ly * e * e + e * f * (double(px) - lx) + py * f * f) / den);
}

int PointInQuadrilateral(int px, int py, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                         int y4)
{
    const int xs[5] = {x4, x1, x2, x3, x4};
    const int ys[5] = {y4, y1, y2, y3, y4};
    for (int i = 0; i < 4; ++i) {
        const int64_t c = (int64_t(xs[i + 1]) - xs[i]) * (int64_t(py) - ys[i]) -
                          (int64_t(ys[i + 1]) - ys[i]) * (int64_t(px) - xs[i]);
        if (c < 0)
            return 0;
    }
    return 1;
}

void ComposeDirections(Direction* out, Direction a, Direction b)
{
    const int64_t x = int64_t(a.dx) * b.dx - int64_t(a.dy) * b.dy;
    const int64_t y = int64_t(a.dy) * b.dx + int64_t(a.dx) * b.dy;
    const int64_t g = Gcd64(x, y);
    if (g == 0) { // only when a factor is (0, 0)
        out->Clear();
        return;
    }
    out->dx = ClampToInt(x / g);
    out->dy = ClampToInt(y / g);
}

int StepsAlongDirection(Direction d, double length)
{
    const double norm = std::hypot(double(d.dx), double(d.dy));
    if (norm == 0)
        return 0;
    const double major = std::fabs(double(d.dx)) > std::fabs(double(d.dy)) ? std::fabs(double(d.dx))
                                                                            : std::fabs(double(d.dy));
    return TruncToInt(major * std::fabs(length) / norm);
}

void InterpolatePoint(tagPOINT* out, int x0, int y0, int x1, int y1, int num, int den)
{
    if (den == 0) {
        *out = tagPOINT{x0, y0};
        return;
    }
    const int64_t n = num, dd = den;
    out->x = ClampToInt((int64_t(x1) * n + (dd - n) * x0 + dd / 2) / dd);
    out->y = ClampToInt(((dd - n) * y0 + int64_t(y1) * n + dd / 2) / dd);
}

void BisectDirections(Direction* out, Direction a, Direction b)
{
    const double la = std::hypot(double(a.dx), double(a.dy));
    const double lb = std::hypot(double(b.dx), double(b.dy));
    const double u = lb * a.dx + la * b.dx;
    const double v = lb * a.dy + la * b.dy;
    if (u == 0) {
        out->dx = 0;
        out->dy = v < 0 ? -1 : (v > 0 ? 1 : 0);
        return;
    }
    out->SetFromSlope(std::fabs(v / u), 0.005);
    if (u < 0)
        out->dx = -out->dx;
    if (v < 0)
        out->dy = -out->dy;
}
