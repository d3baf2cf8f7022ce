// Integer points, integer directions and the plane-geometry helpers every reader uses to
// measure and walk the 1-bit image. All functions are pure; conversions from double to int
// add 0.5 and truncate toward zero unless stated, and are clamped to the int range so that a
// degenerate input never converts NaN or infinity.
#pragma once

#include <cstdint>
#include <vector>

struct tagPOINT {
    int32_t x;
    int32_t y;
};

// Same pair as tagPOINT, used as an ordered-map key.
struct CPoint {
    int32_t x;
    int32_t y;
};

// Strict ordering of CPoint: x first, then y.
struct PointLT {
    bool operator()(const CPoint& a, const CPoint& b) const
    {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};

// Integer direction vector, kept reduced by every setter except SetFromSlope, FitToPoints and
// SetFromAngle: both components non-zero -> divided by their gcd; one zero -> the other
// clamped to -1/0/+1. (0, 0) means "no direction".
class Direction {
public:
    Direction();
    Direction(const Direction& other);
    Direction(int dx, int dy); // reduced, as Set
    Direction& operator=(const Direction& other) = default;

    void Clear();
    void Assign(const Direction& other);
    bool IsNonZero() const { return dx != 0 || dy != 0; }
    void Set(int dx, int dy);
    void SetFromPoints(tagPOINT a, tagPOINT b);
    void SetFromSlope(double slope, double tolerance);
    void FitToPoints(const std::vector<tagPOINT>& points);
    void SetFromAngle(unsigned degrees);
    void Reverse();
    void Rotate90();
    void SetRotated90(const Direction& other);
    bool IsParallel(const Direction& other, unsigned toleranceDegrees) const;
    bool IsPerpendicular(const Direction& other, unsigned toleranceDegrees) const;
    double AngleDegrees() const;
    // Intersection of the line through p1 along this direction with the line through p2
    // along d2; 0 (out untouched) for parallel lines, else 1.
    int Intersect(tagPOINT* out, tagPOINT p1, tagPOINT p2, Direction d2) const;

    static int Gcd(int a, int b);

    int32_t dx;
    int32_t dy;
};

// Adds 0.5 and truncates toward zero; NaN gives 0 and values beyond the int range clamp.
int RoundToInt(double value);
// Truncates toward zero with the same guards.
int TruncToInt(double value);

tagPOINT MovePointAlong(tagPOINT p, Direction d, int distance);
void MovePointEuclidean(tagPOINT* out, int x, int y, Direction d, double distance);
int DistanceL1(tagPOINT a, tagPOINT b);
int DistanceChebyshev(tagPOINT a, tagPOINT b);
double DistanceEuclidean(int x1, int y1, int x2, int y2);
// Point forms of the two above, for readers that hold their corners as tagPOINTs.
tagPOINT MovedPointEuclidean(tagPOINT p, Direction d, double distance);
double DistanceEuclidean(tagPOINT a, tagPOINT b);
int DotProduct(int x0, int y0, int x1, int y1, int x2, int y2);
int CrossProduct(int a, int b, int c, int d);
double AngleAtVertex(int x0, int y0, int x1, int y1, int x2, int y2);
void RotatePoint(tagPOINT* p, double radians);
double VectorAngle(int dx, int dy);
double LineAngle(tagPOINT a, tagPOINT b);
// Parallel lines (zero denominator) give (x1, y1), a point of the first line.
void IntersectLines(tagPOINT* out, int x1, int y1, Direction d1, int x2, int y2, Direction d2);
int IntersectLinesXY(tagPOINT* out, int x1, int y1, Direction d1, int x2, int y2, Direction d2);
// A zero direction gives the line point (lx, ly).
void ProjectPointOnLine(tagPOINT* out, int px, int py, int lx, int ly, Direction d);
int PointInQuadrilateral(int px, int py, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                         int y4);
void ComposeDirections(Direction* out, Direction a, Direction b);
int StepsAlongDirection(Direction d, double length);
// den == 0 gives the start point (x0, y0).
void InterpolatePoint(tagPOINT* out, int x0, int y0, int x1, int y1, int num, int den);
void BisectDirections(Direction* out, Direction a, Direction b);
