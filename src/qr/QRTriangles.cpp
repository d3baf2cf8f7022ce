// Locator triangles smallest perimeter first, and the geometric test of one triple.
#include "qr/QRTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "qr/ReaderQR.h"

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kParallelTolerance = 0.17453277777777776; // 10 degrees
constexpr double kSamePerimeter = 1e-6;

bool ModuleSpreadOk(double a, double b, double c)
{
    const double lo = std::min({a, b, c});
    const double hi = std::max({a, b, c});
    return hi - lo <= std::max(0.25 * lo, 1.5);
}

double EdgeAngle(tagPOINT from, tagPOINT to) { return VectorAngle(from.x - to.x, from.y - to.y); }

} // namespace

double TrianglePerimeter(tagPOINT a, tagPOINT b, tagPOINT c)
{
    const auto length = [](tagPOINT p, tagPOINT q) {
        const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    return length(a, b) + length(a, c) + length(b, c);
}

bool IsNearlyParallel(double angle1, double angle2)
{
    double d = angle1 - angle2;
    while (d > 0 && d >= kPi)
        d -= kPi;
    while (d < 0 && d <= -kPi)
        d += kPi;
    const double e = std::fabs(d);
    return e <= kParallelTolerance || kPi - e <= kParallelTolerance;
}

bool SortedTriangleList::TriangleLess(const Triangle& s, const Triangle& t)
{
    if (std::fabs(s.perimeter - t.perimeter) > kSamePerimeter)
        return s.perimeter < t.perimeter;
    if (s.i != t.i)
        return s.i < t.i;
    if (s.j != t.j)
        return s.j < t.j;
    return s.k < t.k;
}

SortedTriangleList::SortedTriangleList(const std::vector<tagPOINT>& centres)
{
    const int n = std::min(static_cast<int>(centres.size()), kMaxLocators);
    removed_.assign(static_cast<size_t>(n), 0);
    if (n >= 3)
        triangles_.reserve(static_cast<size_t>(n) * (n - 1) * (n - 2) / 6);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
                triangles_.push_back({TrianglePerimeter(centres[i], centres[j], centres[k]), i, j, k});
    // TriangleLess is not a strict weak order across chains of near-equal perimeters, so
    // sort exactly first and then order each group of near-equal perimeters by index.
    std::sort(triangles_.begin(), triangles_.end(), [](const Triangle& s, const Triangle& t) {
        if (s.perimeter != t.perimeter)
            return s.perimeter < t.perimeter;
        return std::tie(s.i, s.j, s.k) < std::tie(t.i, t.j, t.k);
    });
    for (size_t g = 0; g < triangles_.size();) {
        size_t e = g + 1;
        while (e < triangles_.size() && triangles_[e].perimeter - triangles_[g].perimeter <= kSamePerimeter)
            ++e;
        if (e - g > 1)
            std::sort(triangles_.begin() + static_cast<long>(g), triangles_.begin() + static_cast<long>(e),
                      [](const Triangle& s, const Triangle& t) {
                          return std::tie(s.i, s.j, s.k) < std::tie(t.i, t.j, t.k);
                      });
        g = e;
    }
}

bool SortedTriangleList::NextTriangle(int32_t& i, int32_t& j, int32_t& k)
{
    i = j = k = -1;
    while (next_ < triangles_.size()) {
        const Triangle& t = triangles_[next_++];
        if (removed_[t.i] || removed_[t.j] || removed_[t.k])
            continue;
        previous_ = t;
        i = t.i;
        j = t.j;
        k = t.k;
        return true;
    }
    return false;
}

void SortedTriangleList::RemoveLastTriangle()
{
    if (previous_.i < 0)
        return;
    removed_[previous_.i] = removed_[previous_.j] = removed_[previous_.k] = 1;
    previous_.i = previous_.j = previous_.k = -1;
}

bool ReaderQR::CheckFinderTriple(QRPositionLocator& l0, QRPositionLocator& l1, QRPositionLocator& l2)
{
    if (l0.polarity != l1.polarity || l0.polarity != l2.polarity)
        return false;

    const QRPositionLocator* in[3] = {&l0, &l1, &l2};
    int deviation[3];
    for (int v = 0; v < 3; ++v) {
        const tagPOINT c = in[v]->centre;
        const tagPOINT p = in[(v + 1) % 3]->centre;
        const tagPOINT q = in[(v + 2) % 3]->centre;
        deviation[v] = static_cast<int>(std::fabs(90.0 - AngleAtVertex(c.x, c.y, p.x, p.y, q.x, q.y)));
    }
    int corner = 0;
    for (int v = 1; v < 3; ++v)
        if (deviation[v] < deviation[corner])
            corner = v;
    if (deviation[corner] > 25)
        return false;

    QRPositionLocator a, b, c;
    switch (corner) {
    case 0: a = l0; b = l1; c = l2; break;
    case 1: a = l1; b = l0; c = l2; break;
    default: a = l2; b = l1; c = l0; break;
    }

    const double armB = DistanceEuclidean(a.centre.x, a.centre.y, b.centre.x, b.centre.y) + 1;
    const double armC = DistanceEuclidean(a.centre.x, a.centre.y, c.centre.x, c.centre.y) + 1;
    if (std::max(armB, armC) / std::min(armB, armC) > 2.0)
        return false;

    const int64_t cross = int64_t(a.centre.x - b.centre.x) * (a.centre.y - c.centre.y) -
                          int64_t(a.centre.y - b.centre.y) * (a.centre.x - c.centre.x);
    if (cross < 0)
        std::swap(b, c);

    if (!ModuleSpreadOk(a.moduleSize1, b.moduleSize1, c.moduleSize1) ||
        !ModuleSpreadOk(a.moduleSize2, b.moduleSize2, c.moduleSize2))
        return false;

    Direction cToB;
    cToB.SetFromPoints(c.centre, b.centre);
    Direction bToC;
    bToC.SetFromPoints(b.centre, c.centre);
    a.RotateCorners(Direction(cToB.dy, -cToB.dx), 0);
    b.RotateCorners(cToB, 1);
    c.RotateCorners(bToC, 3);

    const double top = LineAngle(a.centre, b.centre);
    const double left = LineAngle(a.centre, c.centre);
    if (!IsNearlyParallel(top, EdgeAngle(a.corners[0], a.corners[1])) ||
        !IsNearlyParallel(top, EdgeAngle(b.corners[0], b.corners[1])) ||
        !IsNearlyParallel(left, EdgeAngle(a.corners[0], a.corners[3])) ||
        !IsNearlyParallel(left, EdgeAngle(c.corners[0], c.corners[3])))
        return false;

    l0 = a;
    l1 = b;
    l2 = c;
    return true;
}
