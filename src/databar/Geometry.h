// Small plane-geometry types of the GS1 DataBar reader: integer and double points, the
// fitted segment of an edge, the outline polygon of a result and the step tracker used
// when the ends of an edge are refined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "databar/Rectangle.h"

namespace veltro {

class Point {
public:
    Point() = default;
    Point(int32_t px, int32_t py) : x(px), y(py) {}
    virtual ~Point() = default;
    virtual double DistanceTo(const Point& other) const;

    int32_t x = 0;
    int32_t y = 0;
};

struct PointDouble {
    double x = 0.0;
    double y = 0.0;

    PointDouble() = default;
    PointDouble(double px, double py) : x(px), y(py) {}
    double SquaredDistance(const PointDouble& other) const;
    double Distance(const PointDouble& other) const;
    double DistanceTo(double px, double py) const;
};

class Segment {
public:
    Segment(double x1, double y1, double x2, double y2) : first(x1, y1), second(x2, y2) {}

    const PointDouble& GetFirst() const { return first; }
    const PointDouble& GetSecond() const { return second; }
    double GetX1() const { return first.x; }
    double GetY1() const { return first.y; }
    double GetX2() const { return second.x; }
    double GetY2() const { return second.y; }
    void SetX1(double v) { first.x = v; }
    void SetY1(double v) { first.y = v; }
    void SetX2(double v) { second.x = v; }
    void SetY2(double v) { second.y = v; }

    double Length() const { return first.Distance(second); }
    PointDouble Midpoint() const { return {(first.x + second.x) / 2.0, (first.y + second.y) / 2.0}; }
    // (min x, min y, |dx|, |dy|), every value truncated to an int.
    Rectangle GetBoundingRectangle() const;
    // Foot of the perpendicular from p onto the segment's line.
    PointDouble Project(const PointDouble& p) const;
    void Translate(int dx, int dy);
    // Moves the nearer end out to the projection of p when p projects beyond the segment.
    void Extend(const PointDouble& p);
    void ExtendBySegment(const Segment& other);

private:
    PointDouble first;
    PointDouble second;
};

class Polygon {
public:
    Polygon() = default;
    Polygon(const int32_t* xs, const int32_t* ys, int count);
    virtual ~Polygon() = default;

    // (min x, min y, max x - min x, max y - min y); (0, 0, 0, 0) without points.
    Rectangle BoundingRectangle() const;
    bool HasPoint(int32_t px, int32_t py) const;
    int PointCount() const { return pointCount; }
    int32_t X(int i) const { return xs[static_cast<size_t>(i)]; }
    int32_t Y(int i) const { return ys[static_cast<size_t>(i)]; }

protected:
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    int pointCount = 0;
};

class PolygonDouble : public Polygon {
public:
    PolygonDouble(const int32_t* px, const int32_t* py, int count) : Polygon(px, py, count) {}

    virtual bool IsVertex(const PointDouble& p) const;
    virtual bool IntersectsRectangle(const Rectangle& r) const;
    virtual bool SharesPoint(const PolygonDouble& other) const;
    virtual bool Intersects(const PolygonDouble& other) const;
    virtual bool Equals(const PolygonDouble& other) const;
    virtual int CornerProduct() const;
};

// The three last positions of a walk that should advance one step at a time.
class StepTracker {
public:
    StepTracker(int start, uint8_t isRising);
    void Push(int v);
    int Value() const;
    int At(int i) const { return values[i]; }

private:
    int values[3];
    uint8_t rising;
};

}  // namespace veltro
