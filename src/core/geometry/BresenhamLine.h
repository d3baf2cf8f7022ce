// Integer line rasterising (every pixel between two points, n steps along a direction, the
// point at a distance) and the following of an ink line across small gaps. These walks call a
// direction shallow when |dy| < |dx|, so an exact diagonal walks as steep.
#pragma once

#include <vector>

#include "core/geometry/FPixel.h"
#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"

// Longest line the rasteriser produces. Lines between points of any real image are far
// shorter; end points further apart than this are garbage, and asking for their pixels raises
// std::length_error("vector::reserve") instead of a huge allocation.
constexpr int kMaxLinePoints = 1 << 20;

class BresenhamLine {
public:
    virtual ~BresenhamLine() = default;

    // Every pixel from a to b inclusive, a first and b last; returns 1 (0 for a null out).
    static int LinePoints(tagPOINT a, tagPOINT b, std::vector<tagPOINT>* out);
    // n points (at least 1) from start, stepping along d; a zero direction steps right.
    static int StepPoints(tagPOINT start, Direction d, unsigned n, std::vector<tagPOINT>* out);
    // The point `distance` major-axis steps along d (against d when negative).
    static int PointAtDistance(tagPOINT p, Direction d, int distance, tagPOINT* out);
    // density * (length + 1) evenly spaced points from start to end; none when that count is
    // below 1.
    static int SubPixelLine(FPixel start, FPixel end, std::vector<FPixel>* out, int density);
};

// Walks from start along d while the pixels are ink, bridging gaps of up to `tolerance`
// background pixels when the gap itself ends on ink or ink lies within `tolerance` pixels to
// either side; out = the first background pixel of the gap that could not be crossed.
void FollowInkLine(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap, int tolerance);
// FollowInkLine for a caller that only needs to know whether the end lies fewer than maxSteps
// major-axis steps from start: 1 when it does (out = the end, as FollowInkLine gives it),
// else 0, the walk having stopped maxSteps or more steps on (out = where it stopped).
int FollowInkLineWithin(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap,
                        int tolerance, int maxSteps);
// The same, except that a side pixel counts only when it is ink and at least minInk of the 3 x 3
// block around it are ink.
void FollowInkLineDense(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap,
                        int tolerance, int minInk);
