// Small walks and measurements shared by the two framings.
#pragma once

#include <cmath>

#include "core/geometry/Geometry.h"
#include "core/geometry/LineWalkers.h"
#include "core/image/Bitmap.h"

namespace pdf417_framing {

inline double Dist(tagPOINT a, tagPOINT b) { return DistanceEuclidean(a.x, a.y, b.x, b.y); }

inline tagPOINT Moved(tagPOINT p, Direction d, double distance)
{
    tagPOINT out;
    MovePointEuclidean(&out, p.x, p.y, d, distance);
    return out;
}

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
        *top = Moved(*top, guard, 1.0);
    *bottom = WalkToBackground(bitmap, p, guard, true, cnt);
}

}  // namespace pdf417_framing
