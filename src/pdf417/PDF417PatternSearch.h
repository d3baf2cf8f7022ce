// Start and stop pattern search on straight lines: run cursors, run records and hits.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/image/IntRect.h"

constexpr int PDF417KindStart = 998;
constexpr int PDF417KindStop = 999;

// A position on the bitmap that steps through the row bytes directly.
struct RunCursor {
    int32_t x;
    int32_t y;
    const uint8_t* byte;
    uint8_t mask;
    int32_t stride;
    uint8_t invert;

    void Setup(const Bitmap* bitmap, tagPOINT p);
    bool Ink() const { return ((*byte & mask) != 0) != (invert != 0); }
    // Move over the run the cursor stands on: 0 on the first pixel of the other colour, 1 when
    // the limit (maxLength or the bound) was reached.
    int SkipInk(int direction, const IntRect& bounds, int maxLength);
    int SkipBackground(int direction, const IntRect& bounds, int maxLength);

private:
    int Skip(int direction, const IntRect& bounds, int maxLength, bool ink);
    void Step(int dx, int dy);
};

// One run on a scan line.
struct _TRANSITIONS {
    int32_t x0;
    int32_t y0;
    int32_t length;
    int32_t x1;
    int32_t y1;
    uint8_t colour;  // 1 ink, 0 background
};

// One hit of the scan-line search.
struct _StartStopPattern {
    int32_t ax;
    int32_t ay;
    int32_t bx;
    int32_t by;
    double moduleWidth;
    int32_t kind;       // 998 start, 999 stop
    int32_t direction;  // angle of the pass that found it
};

// 998, 999 or 0 for the eight runs from `runs` (only the lengths are read).
int ClassifyStartStopWindow(const _TRANSITIONS* runs);

// Whether a window of eight runs whose first run has length `first` and whose lengths add up to
// `total` (> 0) can be a start or stop pattern at all. Every pattern opens with its wide bar:
// the tests of each kind bound the other seven runs (or run pairs) from above, which leaves
// the first run above 12/34 (start by pairs), 9/34 (start by single runs), 10/34 (stop by
// pairs) or 7/34 (stop by single runs) of the total, run lengths being never negative.
// PDF417WideBarFitsIn takes the bound in the lengths' own type: int64_t holds it for any
// lengths, a 32-bit type only where the caller knows 34 times them fits.
template <typename Length>
inline bool PDF417WideBarFitsIn(Length first, Length total) { return 34 * first > 7 * total; }
inline bool PDF417WideBarFits(int64_t first, int64_t total) { return PDF417WideBarFitsIn<int64_t>(first, total); }

// The windows of eight runs of a scan line worth classifying as start or stop patterns, in
// both readings of the line: read forwards, the windows that begin with an ink run, and read
// backwards (run k as read being run count - 1 - k), those that end with one; of each, those
// whose first run as read passes PDF417WideBarFits. Each is given by its first run as read,
// in the order read.
struct StartStopWindows {
    const int32_t* forward;
    int forwardCount;
    const int32_t* backward;
    int backwardCount;
};

// The windows of a line of count runs, run k beginning at step change[k] (change[count] ends
// the last run) and ink for even k when firstInk, for odd k otherwise. The lists are kept in
// listed, which the next call reuses.
StartStopWindows ListStartStopWindows(const int32_t* change, int count, bool firstInk, std::vector<int32_t>* listed);

// The first start or stop pattern along a ray in one of the eight directions.
int FindStartStopAlongRay(const Bitmap* bitmap, tagPOINT start, int angle, double maxLength,
                          tagPOINT* outA, tagPOINT* outB, int* runCount, double* moduleWidth);

// Correlates `length` template bytes (1 space, 0 bar) with `size` samples from start along d:
// the offset of the best placement or -1; score is 0..100.
int ScoreTemplateAlongLine(const Bitmap* bitmap, tagPOINT start, int size, Direction direction,
                           const uint8_t* pattern, int length, int* score);
