// Triples of locator centres handed out smallest perimeter first, and the test that orders a
// triple as the corner locator A and its neighbours B and C of one symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry/Geometry.h"
#include "qr/QRPositionLocator.h"

double TrianglePerimeter(tagPOINT a, tagPOINT b, tagPOINT c);

// Two directions in radians agree within 10 degrees modulo pi.
bool IsNearlyParallel(double angle1, double angle2);

// Triangles of the first kMaxLocators centres, sorted once by perimeter (near-equal perimeters
// by their index triples, i < j < k) and handed out in that order, skipping triangles that
// use a centre taken out of play. A frame full of finder-like squares thus costs one sort of
// at most C(kMaxLocators, 3) triangles rather than a fresh search per call.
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

    static constexpr int kMaxLocators = 40;
    static constexpr Triangle kSentinel = {10000000.0, 10000000, 10000000, 10000000};

    explicit SortedTriangleList(const std::vector<tagPOINT>& centres);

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
