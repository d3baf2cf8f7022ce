// Small walks and measurements shared by the two framings.
#pragma once

#include <cmath>

#include "core/geometry/Geometry.h"
#include "core/geometry/LineWalkers.h"
#include "core/image/Bitmap.h"

namespace pdf417_framing {

// Walks along (forward) or against d until count background pixels; d is not changed.
inline tagPOINT WalkToBackground(const Bitmap* bitmap, tagPOINT p, Direction d, bool forward,
                                 int count)
{
    WalkUntilBackground(bitmap, &p, &d, forward ? 1 : 0, count);
    return p;
}

inline tagPOINT WalkToInk(const Bitmap* bitmap, tagPOINT p, Direction d, bool forward, int count)
{
    WalkUntilInk(bitmap, &p, &d, forward ? 1 : 0, count);
    return p;
}

// Seeks a run of four background (ink) pixels along or against d.
inline tagPOINT SeekBackground(const Bitmap* bitmap, tagPOINT p, Direction d, bool against)
{
    SeekBackgroundRun(bitmap, &p, &d, against ? 1 : 0);
    return p;
}

inline tagPOINT SeekInk(const Bitmap* bitmap, tagPOINT p, Direction d, bool against)
{
    SeekInkRun(bitmap, &p, &d, against ? 1 : 0);
    return p;
}

inline tagPOINT Intersect(tagPOINT p1, Direction d1, tagPOINT p2, Direction d2)
{
    tagPOINT out;
    IntersectLinesXY(&out, p1.x, p1.y, d1, p2.x, p2.y, d2);
    return out;
}

inline tagPOINT Mid(tagPOINT a, tagPOINT b) { return tagPOINT{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

inline bool InRange(double ratio) { return ratio >= 0.9 && ratio <= 1.1; }

// The extent of a bar at p along guard: top walked back (one pixel down again with the
// correction), bottom walked forward.
inline void BarExtent(const Bitmap* bitmap, tagPOINT p, Direction guard, int cnt, bool correction,
                      tagPOINT* top, tagPOINT* bottom)
{
    *top = WalkToBackground(bitmap, p, guard, false, cnt);
    if (correction)
        *top = MovedPointEuclidean(*top, guard, 1.0);
    *bottom = WalkToBackground(bitmap, p, guard, true, cnt);
}

// The largest of t, t - 1, t - 2, ... at which Q moved along d lies inside the bitmap, with
// that point. Q lies inside, and each coordinate of the moved point is monotonic in the
// distance, so along the distances from t down to 0 the points outside come first: the first
// one inside is found by bisection rather than one pixel at a time (a hit near the border
// would otherwise walk back across the whole bitmap at every step of its trace). For t >= 1,
// t - j is exact for every whole j <= floor(t), the value that j subtractions of 1.0 reach.
inline double PullBackInside(const Bitmap* bitmap, tagPOINT q, Direction d, double t, tagPOINT* p)
{
    auto insideAt = [&](double distance) {
        MovePointEuclidean(p, q.x, q.y, d, distance);
        return BitmapContains(bitmap, *p);
    };
    if (insideAt(t))
        return t;
    const double whole = std::floor(t);
    if (whole >= 1.0 && insideAt(t - whole)) {
        double outside = 0.0, inside = whole;  // as numbers of steps back
        while (inside - outside > 1.0) {
            const double middle = std::floor((outside + inside) / 2);
            if (insideAt(t - middle))
                inside = middle;
            else
                outside = middle;
        }
        t -= inside;
        MovePointEuclidean(p, q.x, q.y, d, t);
        return t;
    }
    // Nothing inside down to t - floor(t): on one pixel at a time.
    if (whole >= 1.0)
        t -= whole;
    do
        t -= 1.0;
    while (!insideAt(t));
    return t;
}

}  // namespace pdf417_framing
