// Bar row analysis shared by the postal readers: the profile along a band that finds one
// peak per bar, regularised against the bar pitch; least-squares lines through bar ends; the
// half-turn and lengthening of a band's corners.
#pragma once

#include <cstdint>

#include "core/geometry/Histogram.h"
#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "postal/PostalBar.h"

// A 1-bit bitmap with rows, positive sizes and a stride that holds a row.
inline bool UsableBitmap(const Bitmap* b)
{
    return b != nullptr && b->rows != nullptr && b->width > 0 && b->height > 0 &&
           b->bitsPerPixel == 1 && b->stride >= (b->width + 7) / 8;
}

// A profile along a line (Histogram::ProfileLine from `from` to `to`, `width` across), kept so
// that a later profile of the same bitmap along a stretch of the same line can be cut from it.
struct LineProfile {
    Histogram profile;
    const Bitmap* bitmap = nullptr; // none kept while null
    tagPOINT from{}, to{};
    int32_t width = 0;
};

// Histogram::ProfileLine (bitmap, x0, y0, x1, y1, width) cut from `kept` into `out`, when the
// line is axis-parallel and lies within the kept one: such profiles count whole columns (or
// rows) over the same rows (or columns), bin by bin. False, with `out` untouched, otherwise.
bool CutLineProfile(const LineProfile& kept, const Bitmap* bitmap, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, int32_t width, Histogram* out);

// Profile along P4 -> P3 of the band (ink across its height), its peaks found and
// regularised against the bar pitch. Returns the peak count left in `row`, or 0 when the band
// holds no usable row of bars (fewer than minPeaks peaks, no pitch, a gap of more than 1.5
// pitches). The profile is cut from `kept` where CutLineProfile can.
int32_t FindRowPeaks(const Bitmap* bitmap, const BarcodeResult& band, int32_t minPeaks,
                     Histogram* row, const LineProfile* kept = nullptr);

// A least-squares line: y = slope * x + intercept, or x = slope * y + intercept when xOfY.
struct BarLine {
    double slope = 0.0;
    double intercept = 0.0;
    bool xOfY = false;
};

// Fits the line and returns the sum of the absolute residuals over the points. Points that
// do not spread along the fitted axis give a line of slope `fallbackSlope` through their mean.
double FitBarLine(const tagPOINT* points, int32_t count, bool xOfY, BarLine* line,
                  double fallbackSlope = 0.0);

class BlobGroup;

// Widens the band along its row over the ink that continues beyond the group's outermost
// blobs with no gap longer than 1.5 bar pitches (the median blob spacing), plus half a pitch.
// The profile it takes along the row is handed back in `keep` (when not null).
void ExtendBandEnds(const Bitmap* bitmap, const BlobGroup& group, BarcodeResult* r,
                    LineProfile* keep = nullptr);

// P1 <-> P3 and P2 <-> P4.
void TurnCorners180(BarcodeResult* r);

// Moves P1 and P4 back and P2 and P3 on along the row by `gap` pixels, scaled from the band's
// entry length entryLength (the L1 length of P2 - P1 before the bars were measured).
void LengthenAlongRow(BarcodeResult* r, int32_t gap, int32_t entryLength);
