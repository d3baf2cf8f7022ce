// Plane geometry of the GS1 DataBar reader.
#include "databar/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltro {

// Does the plane arithmetic for rectangles, segments and outline polygons, and steadies a walk of
// positions. Rectangles are held as corner plus size, so intersection and union work on right and
// bottom edges and turn them back into a size. A segment grows through Project: a point is dropped
// onto its line, and the foot may become the new end. Tests between two shapes reject on bounding
// boxes first and then match listed integer points exactly; Intersects alone also checks sides for
// crossing. StepTracker carries state, so its answer depends on the order of the pushes.
Rectangle Rectangle::Intersection(const Rectangle& other) const {
    if (!Intersects(other)) return {};
    const int32_t left = std::max(x, other.x);
    const int32_t top = std::max(y, other.y);
    const int32_t right = std::min(x + width, other.x + other.width);
    const int32_t bottom = std::min(y + height, other.y + other.height);
    return {left, top, right - left, bottom - top};
}

// An empty operand gets no special case: a (0, 0, 0, 0) rectangle stretches the union to the
// origin.
Rectangle Rectangle::Union(const Rectangle& other) const {
    const int32_t left = std::min(x, other.x);
    const int32_t top = std::min(y, other.y);
    const int32_t right = std::max(x + width, other.x + other.width);
    const int32_t bottom = std::max(y + height, other.y + other.height);
    return {left, top, right - left, bottom - top};
}

double Point::DistanceTo(const Point& other) const {
    return PointDouble(x, y).Distance(PointDouble(other.x, other.y));
}

double PointDouble::SquaredDistance(const PointDouble& other) const {
    const double dx = x - other.x;
    const double dy = y - other.y;
    return dx * dx + dy * dy;
}

double PointDouble::Distance(const PointDouble& other) const { return std::sqrt(SquaredDistance(other)); }

double PointDouble::DistanceTo(double px, double py) const { return Distance(PointDouble(px, py)); }

// Corner and size are truncated separately, so x from 1.6 to 4.4 gives x 1, width 2 and a right
// edge of 3.
Rectangle Segment::GetBoundingRectangle() const {
    return {static_cast<int32_t>(std::min(first.x, second.x)), static_cast<int32_t>(std::min(first.y, second.y)),
            static_cast<int32_t>(std::fabs(first.x - second.x)), static_cast<int32_t>(std::fabs(first.y - second.y))};
}

PointDouble Segment::Project(const PointDouble& p) const {
    const double dx = first.x - second.x;
    const double dy = first.y - second.y;
    // The axis-parallel cases return early, which also keeps a zero-length segment from dividing
    // by zero below.
    if (dx == 0.0) return {first.x, p.y};
    if (dy == 0.0) return {p.x, first.y};
    const double dx2 = dx * dx;
    const double dy2 = dy * dy;
    const double den = dx2 + dy2;
    // For (0,0)-(4,4) and p = (4,0), den is 32 and both coordinates come to 64 / 32, the foot
    // (2,2).
    return {(first.x * dy2 + p.x * dx2 + dx * dy * (p.y - first.y)) / den,
            (first.y * dx2 + p.y * dy2 + dx * dy * (p.x - first.x)) / den};
}

void Segment::Translate(int dx, int dy) {
    first.x += dx;
    first.y += dy;
    second.x += dx;
    second.y += dy;
}

void Segment::Extend(const PointDouble& p) {
    const PointDouble q = Project(p);
    const double a = q.Distance(first);
    const double b = q.Distance(second);
    const double c = Length();
    // A foot further from one end than the segment is long lies past the other end. With
    // (0,0)-(10,0) and a foot at (13,0), a = 13, b = 3, c = 10, so second moves; a foot between
    // the ends changes nothing.
    if (a > c && a > b) {
        second = q;
    } else if (b > c && b > a) {
        first = q;
    }
}

void Segment::ExtendBySegment(const Segment& other) {
    Extend(other.first);
    Extend(other.second);
}

Polygon::Polygon(const int32_t* px, const int32_t* py, int count) {
    // Bad input leaves an empty polygon with pointCount 0, which the methods reading point 0 must
    // check for.
    if (px == nullptr || py == nullptr || count <= 0) return;
    xs.assign(px, px + count);
    ys.assign(py, py + count);
    pointCount = count;
}

Rectangle Polygon::BoundingRectangle() const {
    if (pointCount == 0) return {};
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
    return {*minX, *minY, *maxX - *minX, *maxY - *minY};
}

bool Polygon::HasPoint(int32_t px, int32_t py) const {
    for (int i = 0; i < pointCount; ++i) {
        if (xs[static_cast<size_t>(i)] == px && ys[static_cast<size_t>(i)] == py) return true;
    }
    return false;
}

bool PolygonDouble::IsVertex(const PointDouble& p) const {
    return HasPoint(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
}

bool PolygonDouble::IntersectsRectangle(const Rectangle& r) const {
    const Rectangle b = BoundingRectangle();
    if (!b.Intersects(r)) return false;
    // The overlap equals b only when r covers the outline's whole box, so no corner needs testing.
    if (b.Intersection(r).Equals(b)) return true;
    const int32_t cx[4] = {r.x, r.x + r.width, r.x, r.x + r.width};
    const int32_t cy[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
    for (int i = 0; i < 4; ++i) {
        if (b.Contains(cx[i], cy[i]) && HasPoint(cx[i], cy[i])) return true;
    }
    return false;
}

bool PolygonDouble::SharesPoint(const PolygonDouble& other) const {
    if (!BoundingRectangle().Intersects(other.BoundingRectangle())) return false;
    for (int i = 0; i < pointCount; ++i) {
        if (other.HasPoint(X(i), Y(i))) return true;
    }
    // Points 0 and 2 are opposite corners of a four-point outline; their midpoint, in integer
    // division, is matched against the other's points. Unlike the loop above, this has to be tried
    // both ways round.
    if (pointCount > 2 && other.HasPoint((X(0) + X(2)) / 2, (Y(0) + Y(2)) / 2)) return true;
    if (other.pointCount > 2 && HasPoint((other.X(0) + other.X(2)) / 2, (other.Y(0) + other.Y(2)) / 2)) return true;
    return false;
}

namespace {

// Do the closed integer segments p1-p2 and p3-p4 cross? Parallel sides never do.
bool SidesCross(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3, int64_t x4, int64_t y4) {
    // Cross products give the crossing at t = tNum / den along p1-p2 and u = uNum / den along
    // p3-p4, compared without dividing. For (0,0)-(4,4) and (0,4)-(4,0), den is -32 and both
    // numerators are -16, so t = u = 1/2.
    const int64_t den = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    if (den == 0) return false;
    const int64_t tNum = (x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3);
    const int64_t uNum = (x3 - x1) * (y2 - y1) - (y3 - y1) * (x2 - x1);
    // 0 <= t <= 1 and 0 <= u <= 1, with the sign of the denominator folded in.
    if (den > 0) return tNum >= 0 && tNum <= den && uNum >= 0 && uNum <= den;
    return tNum <= 0 && tNum >= den && uNum <= 0 && uNum >= den;
}

}  // namespace

bool PolygonDouble::Intersects(const PolygonDouble& other) const {
    if (!BoundingRectangle().Intersects(other.BoundingRectangle())) return false;
    // Shared corners are caught here first, since SidesCross answers false for parallel sides even
    // when they touch.
    for (int i = 0; i < pointCount; ++i) {
        if (other.HasPoint(X(i), Y(i))) return true;
    }
    for (int i = 0; i < pointCount; ++i) {
        // The modulo closes the outline by joining the last point to the first.
        const int in = (i + 1) % pointCount;
        for (int j = 0; j < other.pointCount; ++j) {
            const int jn = (j + 1) % other.pointCount;
            if (SidesCross(X(i), Y(i), X(in), Y(in), other.X(j), other.Y(j), other.X(jn), other.Y(jn))) return true;
        }
    }
    return false;
}

bool PolygonDouble::Equals(const PolygonDouble& other) const {
    if (!BoundingRectangle().Equals(other.BoundingRectangle()) || pointCount != other.pointCount) return false;
    if (pointCount == 0) return true;
    // The same outline may start at another corner: A B C D equals C D A B with start 2. The
    // direction must agree, as both are walked forwards.
    int start = -1;
    for (int j = 0; j < other.pointCount; ++j) {
        if (other.X(j) == X(0) && other.Y(j) == Y(0)) {
            start = j;
            break;
        }
    }
    if (start < 0) return false;
    for (int i = 0; i < pointCount; ++i) {
        const int j = (start + i) % pointCount;
        if (other.X(j) != X(i) || other.Y(j) != Y(i)) return false;
    }
    return true;
}

int PolygonDouble::CornerProduct() const { return pointCount == 0 ? 0 : X(0) * Y(0); }

StepTracker::StepTracker(int start, uint8_t isRising) : rising(isRising) {
    // Seeds the three steps that would have led up to start: 7, 8, 9 for a rising walk from 10,
    // and 13, 12, 11 for a falling one.
    const int s = rising ? -1 : 1;
    values[0] = start + 3 * s;
    values[1] = start + 2 * s;
    values[2] = start + s;
}

void StepTracker::Push(int v) {
    const int s = rising ? 1 : -1;
    // History shifts only if v continues the walk or the last two values were in step; otherwise v
    // replaces the unconfirmed newest value. Rising from 8, 9, 10, a push of 15 gives 9, 10, 15,
    // and a further 20 gives 9, 10, 20.
    if (v == values[2] + s || values[2] == values[1] + s) {
        values[0] = values[1];
        values[1] = values[2];
    }
    values[2] = v;
}

int StepTracker::Value() const {
    // A newest value out of step is not reported: 9, 10, 15 answers 10, while 10, 15, 16 answers
    // 16 because the jump was confirmed.
    const bool continues = rising ? values[2] == values[1] + 1 : values[1] == values[2] + 1;
    return continues ? values[2] : values[1];
}

}  // namespace veltro
