// Walkers over the 1-bit bitmap with real-valued stepping: to a run of ink or background, side
// steps onto ink, skipping a run, tracing a straight edge row by row, sampling along a line and
// the distances of colour changes. The major coordinate moves by the sign of its component
// each step; the minor one is a double that grows by minor / |major| and is truncated toward
// zero. All walkers but SampleAlongLine call a direction steep when |dx| < |dy| (a tie walks
// as shallow); SampleAlongLine calls it shallow when |dy| < |dx| (a tie walks as steep).
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"

// 1 for ink, 0 for background or a point outside the bitmap.
int BitmapInkAtPoint(const Bitmap* bitmap, const tagPOINT* p);

// Walks from *p along *d (negated in place when forward == 0) until `count` consecutive
// background pixels; *p becomes the first of that run (walking backward: the pixel tested just
// before it), or the start of the last background run met when the walk reaches the border.
// Nothing happens for a zero direction or a start outside the bitmap.
void WalkUntilBackground(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count);
// The same for a run of `count` ink pixels.
void WalkUntilInk(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count);

// A side step of one pixel across d's major axis from (x, y), then one unit along d, landing
// on ink in line with the origin: 1 (first side) or -1 (second side) with *out set, else 0.
int StepAsideOntoInk(const Bitmap* bitmap, tagPOINT* out, Direction d, int originX, int originY,
                     int x, int y);
// WalkUntilBackground that, on reaching `count` background pixels, tries StepAsideOntoInk from
// the pixel before and walks on from there.
void WalkInkWithSideSteps(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count);

// Skips the run of the wanted colour (background when wantBackground != 0) at or behind *p:
// 1 with *p = the first pixel after the run, 0 (p untouched) when a walk reaches the border.
int SkipRunAlong(const Bitmap* bitmap, tagPOINT* p, const Direction* d, int wantBackground);

// 1 when every row y0+1 .. y1 of the line (x0, y0) - (x1, y1) shows a left (right) edge of
// ink, else 0; 0 as well when y1 <= y0. Pixels outside the bitmap read as background.
int TraceLeftEdgeDown(const Bitmap* bitmap, int x0, int y0, int x1, int y1);
int TraceRightEdgeDown(const Bitmap* bitmap, int x0, int y0, int x1, int y1);
// The row test of those traces: true when row r, which the line crosses at column x after
// crossing the row above at column `previous`, shows no left (right) edge of ink there.
bool TraceLeftEdgeRowFails(const Bitmap* bitmap, int64_t x, int64_t r, int64_t previous);
bool TraceRightEdgeRowFails(const Bitmap* bitmap, int64_t x, int64_t r, int64_t previous);
// The first-row tests of the traces from (x0, y0) that cross row y0 + 1 at column x0 - 1, x0
// or x0 + 1: bit k set when TraceLeftEdgeRowFails (TraceRightEdgeRowFails) holds for column
// x0 - 1 + k of that row, the row above crossed at x0.
unsigned TraceLeftEdgeFirstRowFailures(const Bitmap* bitmap, int x0, int y0);
unsigned TraceRightEdgeFirstRowFailures(const Bitmap* bitmap, int x0, int y0);
// TraceLeftEdgeDown (TraceRightEdgeDown) for a line whose first row is known to pass its test
// (the row test at EdgeTraceFirstColumn, the row above crossed at x0, holds no failure): the
// same answer, without that row's test.
int TraceLeftEdgeDownPastFirstRow(const Bitmap* bitmap, int x0, int y0, int x1, int y1);
int TraceRightEdgeDownPastFirstRow(const Bitmap* bitmap, int x0, int y0, int x1, int y1);
// The columns the traces' line (x0, y0) - (x1, y1) moves by per row (y1 > y0), and the
// column at which it crosses row y0 + 1; inline, as the candidate scan asks for it often.
inline double EdgeTraceStep(int x0, int y0, int x1, int y1)
{
    return double(int64_t{x1} - x0) / double(int64_t{y1} - y0);
}
inline int64_t EdgeTraceFirstColumn(int x0, int y0, int x1, int y1)
{
    double position = x0 + 0.5;
    position += EdgeTraceStep(x0, y0, x1, y1);
    return static_cast<int64_t>(position);
}

// Walks from *p along *d (negated in place when reverse != 0) to a run of 4 background (ink)
// pixels, keeping a one-pixel margin inside the bitmap. Returns 1 with *p = the run's first
// pixel, or 0 when no such run lies before the margin: *p is then the first pixel of a run cut
// short by the margin, or unchanged (also for a start on the margin or a zero direction).
int SeekBackgroundRun(const Bitmap* bitmap, tagPOINT* p, Direction* d, int reverse);
int SeekInkRun(const Bitmap* bitmap, tagPOINT* p, Direction* d, int reverse);

// Up to n samples from start along d, 1 for background and 0 for ink, stopping before a
// position on or beyond the one-pixel margin; returns the number written.
int SampleAlongLine(const Bitmap* bitmap, const tagPOINT* start, const Direction* d, int n,
                    uint8_t* out);

struct TransitionWalk {
    uint8_t forward;     // 0: walk against d (d is negated in place) from one unit behind
    double length;       // length of the walk
    double moduleSize;   // runs shorter than a quarter of it are ignored
    std::vector<double>* out;
};

// Distances from (x, y) of the colour changes along the line, short runs ignored; returns the
// number of distances left in walk.out.
int CollectTransitionDistances(const Bitmap* bitmap, int x, int y, Direction* d,
                               const TransitionWalk& walk);
// The same walk with the distances left unworked: walk.out holds the pixels of the colour
// changes as pairs (x, then y) and the return value is their number. TransitionDistances
// turns such pairs into the distances from (x, y), as CollectTransitionDistances gives them;
// a caller that uses the distances of some lines only works them out for those.
int CollectTransitionPixels(const Bitmap* bitmap, int x, int y, Direction* d,
                            const TransitionWalk& walk);
void TransitionDistances(int x, int y, std::vector<double>* pairs);
