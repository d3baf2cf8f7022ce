// Runs of equal pixels along part of a bitmap row or column, or along a rasterised segment.
// Row and column scans code the stored bit (0 bit -> colour 1, 1 bit -> colour 2); segment
// scans code ink as 1 and background as 2. The two agree for a bitmap that stores ink as 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"

struct PixelRun {
    int32_t colour; // 1 or 2, see above
    int32_t length; // pixels
    int32_t startX; // first pixel, inclusive
    int32_t startY;
    int32_t endX;   // last pixel, inclusive
    int32_t endY;
};

class PixelRunList {
public:
    explicit PixelRunList(int capacity);
    PixelRunList(const PixelRunList&) = delete;
    PixelRunList& operator=(const PixelRunList&) = delete;
    ~PixelRunList() = default;

    // A new array of `capacity` runs (the list is then empty) unless capacity <= 0 or equal
    // to the current one; returns 0.
    int Reserve(int capacity);

    // Runs of pixels x .. x+length-1 of row y. 9003 for a missing bitmap or one of other than
    // 1 bit per pixel, 9014 when the span leaves the bitmap; the list is empty then.
    int ScanRow(const Bitmap* b, int x, int y, int length);
    // ScanRow without the bit-depth test.
    int ScanRowFast(const Bitmap* b, int x, int y, int length);
    // Runs of rows y .. y+length-1 of column x; errors as ScanRow.
    int ScanColumn(const Bitmap* b, int x, int y, int length);
    // Runs along the rasterised segment from a to c, starting at its first pixel inside the
    // bitmap; pixels outside after that are background. 0, or 9001 (empty list) for a segment
    // longer than the rasteriser's cap, 9003 for a missing bitmap.
    int ScanSegment(const Bitmap* b, tagPOINT a, tagPOINT c);

    PixelRun* RunAt(int i) { return &runs[i]; }
    // Copies run i and returns 1; 0 (out untouched) outside 0 .. count-1.
    int GetRun(int i, PixelRun* out) const;
    // From run 2 on, a run shorter than minLength is absorbed with its successor into its
    // predecessor; runs 0, 1 and the last are never tested. Returns 1.
    int MergeShortRuns(double minLength);

    std::unique_ptr<PixelRun[]> runs;
    int32_t count = 0;
    int32_t capacity = 0;

private:
    std::vector<tagPOINT> segment_; // reused by ScanSegment
};
