// Small helpers of the region refiner: ink profiles that come back empty (no bins, no
// peaks) when the line is degenerate, and the conversion of profile bins to L1 steps.
#pragma once

#include "core/geometry/Geometry.h"
#include "core/geometry/Histogram.h"
#include "core/util/StatusCodes.h"

namespace refine_profile {

inline void ClearProfile(Histogram& h)
{
    h.binCount = 0;
    h.bins.reset();
    h.peakCount = 0;
}

// 0, 9000, or 9001 for a degenerate line (the profile then holds nothing).
inline int TakeLineProfile(Histogram& h, const Bitmap* image, tagPOINT from, tagPOINT to, int width)
{
    h.peakCount = 0;
    const int status = h.ProfileLine(image, from.x, from.y, to.x, to.y, width);
    if (status != StatusOk)
        ClearProfile(h);
    return status;
}

inline int TakeAlongProfile(Histogram& h, const Bitmap* image, tagPOINT from, Direction d, int n, int width)
{
    h.peakCount = 0;
    const int status = h.ProfileAlong(image, from.x, from.y, d, n, width);
    if (status != StatusOk)
        ClearProfile(h);
    return status;
}

// Every peak of at least minRise; 9001 (and no peaks) for a profile without bins.
inline int FindAllPeaks(Histogram& h, int minRise)
{
    if (h.binCount < 1) {
        h.peakCount = 0;
        return ErrorInvalidArgument;
    }
    const int status = h.FindPeaks(0, minRise);
    if (status != StatusOk)
        h.peakCount = 0;
    return status;
}

// The L1 distance from a profile's start to bin `bin`, for a profile of `bins` bins over a
// line `len` L1 steps long, rounded.
inline int BinToSteps(int len, int bins, int bin)
{
    if (bins < 1)
        return 0;
    return int((int64_t{len} * 2 * bin + bins) / (int64_t{2} * bins));
}

// The same for the centre of a peak.
inline int BinCentreToSteps(int len, int bins, const HistogramPeak& p)
{
    if (bins < 1)
        return 0;
    return int((int64_t{len} * (p.start + p.end + 1) + bins) / (int64_t{2} * bins));
}

} // namespace refine_profile
