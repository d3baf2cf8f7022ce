// Triples of locator centres handed out smallest perimeter first, and the test that orders a
// triple as the corner locator A and its neighbours B and C of one symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry/Geometry.h"
#include "qr/QRPositionLocator.h"

double TrianglePerimeter(tagPOINT a, tagPOINT b, tagPOINT c);

// Two directions in radians agree within 10 degrees modulo pi.
bool IsNearlyParallel(double angle1, double angle2);

// Two locators could stand in one symbol's triple: the same polarity and module sizes within
// the spread the triple test allows. Every pair of a triple that passes that test passes this.
bool MayShareSymbol(const QRPositionLocator& a, const QRPositionLocator& b);

// Triangles of centres handed out in TriangleLess order (smallest perimeter first, i < j < k),
// skipping triangles that use a centre taken out of play. Every centre takes part; the work is
// bounded by the number of triangles instead: they are built from the pairs of centres in order
// of distance, so that the kMaxTriangles smallest come first and larger ones are never built.
// A pair filter leaves out pairs that can never share a symbol before any triangle is formed.
class SortedTriangleList {
public:
    struct PointPair {
        int32_t index;  // position of the centre in the caller's array
        int32_t x;
        int32_t y;
    };

    struct Triangle {
        double perimeter;
        int32_t i;
        int32_t j;
        int32_t k;
    };

    // Whether centres i and j may stand in one triangle; empty: every pair may.
    using PairFilter = std::function<bool(int, int)>;

    static constexpr size_t kMaxTriangles = 10000;
    static constexpr Triangle kSentinel = {10000000.0, 10000000, 10000000, 10000000};

    explicit SortedTriangleList(const std::vector<tagPOINT>& centres, const PairFilter& mayPair = {});

    // Sets i, j and k to -1, then to the next triangle of points still in play (i < j < k);
    // false when none is left. The triangle found becomes the previous one.
    bool NextTriangle(int32_t& i, int32_t& j, int32_t& k);
    // Takes the previous triangle's three points out of play; its indices become -1.
    void RemoveLastTriangle();

    // Smaller perimeter first; perimeters within 1e-6 are ordered by i, then j, then k.
    static bool TriangleLess(const Triangle& s, const Triangle& t);

    const Triangle& Previous() const { return previous_; }

private:
    Triangle previous_ = {-1.0, -1, -1, -1};
    std::vector<Triangle> triangles_;  // in TriangleLess order
    size_t next_ = 0;                   // first triangle not yet handed out
    std::vector<uint8_t> removed_;      // per centre: out of play
};
