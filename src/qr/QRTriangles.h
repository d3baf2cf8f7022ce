// Triples of locator centres handed out smallest perimeter first, and the test that orders a
// triple as the corner locator A and its neighbours B and C of one symbol.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/Geometry.h"
#include "qr/QRPositionLocator.h"

double TrianglePerimeter(tagPOINT a, tagPOINT b, tagPOINT c);

// Two directions in radians agree within 10 degrees modulo pi.
bool IsNearlyParallel(double angle1, double angle2);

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

    explicit SortedTriangleList(const std::vector<tagPOINT>& centres);

    // The next triangle after the previous one, of points still in play; false when none.
    bool NextTriangle(int32_t& i, int32_t& j, int32_t& k);
    // Takes the previous triangle's points out of play; later triangles follow its perimeter.
    void RemoveLastTriangle();

    static bool TriangleLess(const Triangle& s, const Triangle& t);
    static bool CmpX(const PointPair& a, const PointPair& b);
    static bool CmpY(const PointPair& a, const PointPair& b);

    static constexpr Triangle kSentinel = {10000000.0, 10000000, 10000000, 10000000};

private:
    Triangle FindNextSmallest(int a, int b, const std::vector<PointPair>& byY) const;

    Triangle previous_ = {-1.0, -1, -1, -1};
    std::vector<PointPair> byX_;
    std::vector<PointPair> byY_;
};
