// Locator triangles smallest perimeter first, and the geometric test of one triple.
#include "qr/QRTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "qr/ReaderQR.h"

namespace {

// Proposes triples of locators that may belong to one symbol and tests them. SortedTriangleList
// joins pairs of centres in order of distance, keeps the triangles whose rank is certain and hands
// them out through NextTriangle. CheckFinderTriple then tests one triple's shape and rewrites it
// as the corner locator and its two neighbours. After a success the caller can use
// RemoveLastTriangle to retire those three centres, which makes later calls skip every triangle
// that uses them.
constexpr double kPi = 3.14159265359;
constexpr double kParallelTolerance = 0.17453277777777776; // 10 degrees
constexpr double kSamePerimeter = 1e-6;
// Triangles built before the pairs stop being added: a few times the number handed out, since
// only those below twice the last side's length are known to be in order.
constexpr size_t kBuildLimit = 4 * SortedTriangleList::kMaxTriangles;

// The largest size may exceed the smallest by a quarter of it or by 1.5, whichever is more; the
// fixed 1.5 governs below size 6. Sizes 4, 4, 5.5 pass, while 8, 8, 10.5 fail because 2.5 is above
// 2.
bool ModuleSpreadOk(double a, double b, double c)
{
    const double lo = std::min({a, b, c});
    const double hi = std::max({a, b, c});
    return hi - lo <= std::max(0.25 * lo, 1.5);
}

} // namespace

bool MayShareSymbol(const QRPositionLocator& a, const QRPositionLocator& b)
{
    // Repeating b turns the three-value test into a pair test. A pair's spread is at most its
    // triple's and its limit at least as large, so this filter cannot drop a triple that would
    // pass.
    return a.polarity == b.polarity && ModuleSpreadOk(a.moduleSize1, b.moduleSize1, b.moduleSize1) &&
           ModuleSpreadOk(a.moduleSize2, b.moduleSize2, b.moduleSize2);
}

namespace {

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
    // Whole half turns are removed first, and what remains may be near 0 or near pi: angles 3.1
    // and 0 differ by 3.1, only about 0.04 short of pi, so they count as parallel.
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

SortedTriangleList::SortedTriangleList(const std::vector<tagPOINT>& centres, const PairFilter& mayPair)
{
    const int n = static_cast<int>(centres.size());
    removed_.assign(static_cast<size_t>(n), 0);
    if (n < 3)
        return;

    struct Pair {
        int64_t squaredLength;
        int32_t i, j;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // A rejected pair never enters the reach table, so no triangle containing it can form.
            if (mayPair && !mayPair(i, j))
                continue;
            const int64_t dx = int64_t{centres[j].x} - centres[i].x;
            const int64_t dy = int64_t{centres[j].y} - centres[i].y;
            // Integer squared lengths sort exactly as the lengths would, without rounding, and 64
            // bits keep the products from overflowing.
            pairs.push_back({dx * dx + dy * dy, i, j});
        }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return std::tie(a.squaredLength, a.i, a.j) < std::tie(b.squaredLength, b.i, b.j);
    });

    // Each triangle is built once, when its longest side is added: with the centres that both
    // ends of that side already reach through shorter (or earlier equal) sides. A triangle's
    // perimeter lies between two and three times its longest side, so once the pairs up to
    // length L are in, every triangle of perimeter below 2L is known.
    const size_t words = (static_cast<size_t>(n) + 63) / 64;
    // One row of bits per centre: bit j of row i is set once the pair i, j has been added.
    std::vector<uint64_t> reach(static_cast<size_t>(n) * words, 0);
    double complete = 0.0;  // every triangle of a smaller perimeter has been built
    size_t p = 0;
    for (; p < pairs.size(); ++p) {
        const Pair& e = pairs[p];
        if (triangles_.size() >= kBuildLimit) {
            // The first pair left out bounds everything unbuilt: if it is 50 long, any missing
            // triangle has a perimeter of at least 100, so only those below 100 are certain to be
            // in order. The limit is tested between pairs, so the list can overshoot it.
            complete = 2.0 * std::sqrt(static_cast<double>(e.squaredLength));
            break;
        }
        const uint64_t* ri = &reach[static_cast<size_t>(e.i) * words];
        const uint64_t* rj = &reach[static_cast<size_t>(e.j) * words];
        for (size_t w = 0; w < words; ++w) {
            // Each set bit is a centre joined to both ends. The lowest one is taken and then
            // cleared; bit 3 of word 1 is centre 67.
            for (uint64_t common = ri[w] & rj[w]; common != 0; common &= common - 1) {
                int32_t v[3] = {e.i, e.j, static_cast<int32_t>(w * 64 + __builtin_ctzll(common))};
                std::sort(v, v + 3);
                triangles_.push_back({TrianglePerimeter(centres[v[0]], centres[v[1]], centres[v[2]]), v[0], v[1], v[2]});
            }
        }
        // Both rows are updated, because a later side may meet this pair from either end.
        reach[static_cast<size_t>(e.i) * words + static_cast<size_t>(e.j) / 64] |= uint64_t{1} << (e.j % 64);
        reach[static_cast<size_t>(e.j) * words + static_cast<size_t>(e.i) / 64] |= uint64_t{1} << (e.i % 64);
    }
    if (p < pairs.size()) {
        // Stopped early: keep only the triangles no unbuilt one could come before.
        triangles_.erase(std::remove_if(triangles_.begin(), triangles_.end(),
                                        [&](const Triangle& t) { return !(t.perimeter < complete); }),
                         triangles_.end());
    }

    // TriangleLess is not a strict weak order across chains of near-equal perimeters, so
    // sort exactly first and then order each group of near-equal perimeters by index.
    std::sort(triangles_.begin(), triangles_.end(), [](const Triangle& s, const Triangle& t) {
        if (s.perimeter != t.perimeter)
            return s.perimeter < t.perimeter;
        return std::tie(s.i, s.j, s.k) < std::tie(t.i, t.j, t.k);
    });
    // Closeness is measured from the group's first member, not from the neighbour, so a chain of
    // tiny steps cannot stretch a group beyond the tolerance.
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
    if (triangles_.size() > kMaxTriangles)
        triangles_.resize(kMaxTriangles);
}

bool SortedTriangleList::NextTriangle(int32_t& i, int32_t& j, int32_t& k)
{
    i = j = k = -1;
    while (next_ < triangles_.size()) {
        // The position only moves forward; skipped triangles need no second look, since a removed
        // centre stays removed.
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
    // Nothing has been handed out yet, or the last triangle was already removed, so a repeated
    // call does nothing.
    if (previous_.i < 0)
        return;
    removed_[previous_.i] = removed_[previous_.j] = removed_[previous_.k] = 1;
    previous_.i = previous_.j = previous_.k = -1;
}

// Accepts the locators in any order and overwrites them only on success, when l0 is the corner and
// l1 and l2 are B and C with their corners rotated to match.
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
        // The cast drops the fraction, so a deviation of 25.9 degrees counts as 25 and still
        // passes the limit below.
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

    // Adding 1 to each arm keeps the ratio finite when two centres coincide.
    const double armB = DistanceEuclidean(a.centre.x, a.centre.y, b.centre.x, b.centre.y) + 1;
    const double armC = DistanceEuclidean(a.centre.x, a.centre.y, c.centre.x, c.centre.y) + 1;
    if (std::max(armB, armC) / std::min(armB, armC) > 2.0)
        return false;

    // The sign tells on which side of A the neighbours lie. With A (0,0), B (10,0) and C (0,10) it
    // is 100 and they stay; with B and C exchanged it is -100 and they are swapped.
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
    // A's direction is the C-to-B diagonal turned by a quarter. The rotations must follow the
    // swap, because they depend on which neighbour is B.
    a.RotateCorners(Direction(cToB.dy, -cToB.dx), 0);
    b.RotateCorners(cToB, 1);
    c.RotateCorners(bToC, 3);

    const double top = LineAngle(a.centre, b.centre);
    const double left = LineAngle(a.centre, c.centre);
    // Relies on the rotated corners: edge 0-1 is compared with the line A-B and edge 0-3 with A-C,
    // so a locator tilted against the triangle is rejected.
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
