// End extension of a refined 1D region: each end side is pulled in by one bar pitch when its
// first bar is no bar of the symbol (a letter, a label edge: it stands taller than the next
// bars), and pushed out over outside bars as long as they lie close to the symbol and neither
// they nor the space between belong to a larger ink object above or below it.
#include <algorithm>
#include <new>
#include <vector>

#include "core/geometry/BresenhamLine.h"
#include "oned/trace/ProfileSupport.h"
#include "oned/trace/RegionRefiner.h"

using namespace refine_profile;

namespace {

// A profile whose degenerate line leaves it empty counts as "nothing to see"; an allocation
// failure is passed on.
int Checked(int status)
{
    if (status == ErrorOutOfMemory)
        throw std::bad_alloc();
    return status;
}

int ProfileWithPeaks(Histogram& h, const Bitmap* image, tagPOINT from, tagPOINT to, int width, int minRise)
{
    int status = Checked(TakeLineProfile(h, image, from, to, width));
    if (status == StatusOk)
        status = Checked(FindAllPeaks(h, minRise));
    return status;
}

int AlongWithPeaks(Histogram& h, const Bitmap* image, tagPOINT from, Direction d, int n, int width, int minRise)
{
    int status = Checked(TakeAlongProfile(h, image, from, d, n, width));
    if (status == StatusOk)
        status = Checked(FindAllPeaks(h, minRise));
    return status;
}

// The peaks of a cross profile with their extents converted from bins (major-axis steps)
// to L1 steps from the profile's start, the unit of s and of every move of the sides. On an
// axis-parallel side the two are the same; on a tilted one, comparing bins with s/2 would
// misplace the side and make the extension overshoot or stop short.
std::vector<HistogramPeak> PeaksInSteps(const Histogram& h, int len)
{
    std::vector<HistogramPeak> peaks(h.peaks.get(), h.peaks.get() + h.peakCount);
    for (HistogramPeak& peak : peaks) {
        peak.start = BinToSteps(len, h.binCount, peak.start);
        peak.end = BinToSteps(len, h.binCount, peak.end);
    }
    return peaks;
}

} // namespace

bool RegionRefiner::IsSymbolBar(const Bitmap* image, Direction up, tagPOINT q0, tagPOINT q1,
                                tagPOINT q2) const
{
    Direction down(up);
    down.Reverse();
    int above[3], below[3];
    const tagPOINT q[3] = {q0, q1, q2};
    for (int k = 0; k < 3; ++k) {
        tagPOINT end;
        FollowInkLine(&end, q[k], up, image, 2);
        above[k] = DistanceL1(q[k], end);
        FollowInkLine(&end, q[k], down, image, 2);
        below[k] = DistanceL1(q[k], end);
    }
    if (above[0] + below[0] <= height)
        return true;
    const int maxUp = std::max(above[1], above[2]);
    const int maxDown = std::max(below[1], below[2]);
    const int slack = (maxUp + maxDown) / 4;
    if (above[0] - maxUp > slack)
        return false;
    return below[0] - maxDown <= slack;
}

// The profiles above and below an outside bar have s/8 bins; with fewer than two (sides
// under 16 px) they cannot tell a bar from a larger ink object beside the symbol, so such
// sides are not extended at all.
constexpr int kMinSideForExtension = 16;

int RegionRefiner::ExtendSideP1P4(const Bitmap* image, tagPOINT c[4])
{
    const int s = height;
    if (s < kMinSideForExtension)
        return StatusOk;
    Histogram cross, above, below;
    for (;;) {
        // Across the side, from s/2 outside to s/2 inside, over the middle half of the bars.
        const tagPOINT x = MovePointAlong(MovePointAlong(c[3], upward, s / 4), towardsP1, s / 2);
        const tagPOINT y = MovePointAlong(x, towardsP2, s);
        if (ProfileWithPeaks(cross, image, x, y, s / 2, s / 4) != StatusOk || cross.peakCount == 0)
            return StatusOk;
        const std::vector<HistogramPeak> inSteps = PeaksInSteps(cross, DistanceL1(x, y));
        const HistogramPeak* p = inSteps.data();
        int d = -1;
        for (int i = 0; i < cross.peakCount; ++i)
            if (p[i].start + p[i].end + 1 >= s) {
                d = i;
                break;
            }
        if (d < 0)
            return StatusOk; // no bar at or inside the side
        const int fromD = cross.peakCount - d;
        const int g = fromD >= 3 ? p[d + 2].end - p[d].start + 1 : fromD == 2 ? s - p[d].start : 0;

        if (fromD >= 3) {
            const int len = DistanceL1(x, y);
            tagPOINT q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = MovePointAlong(x, towardsP2, BinCentreToSteps(len, cross.binCount, cross.peaks[d + k]));
            if (!IsSymbolBar(image, upward, q[0], q[1], q[2])) {
                const int pitch = DistanceL1(q[0], q[1]);
                c[0] = MovePointAlong(c[0], towardsP2, pitch);
                c[3] = MovePointAlong(c[3], towardsP2, pitch);
                // The P2-P3 extension places P2 at P1 + length: keep length true.
                length = DistanceL1(c[0], c[1]);
                return StatusOk;
            }
        }
        if (d < 1 || g < 1)
            return StatusOk;
        const HistogramPeak& o = p[d - 1];
        const HistogramPeak& first = p[d];
        if (first.start - o.end >= g || first.start - o.start >= 3 * g / 2)
            return StatusOk; // a quiet zone at least as wide as the first bars

        const int w = s / 2 - o.start + 1;
        const int minRise = (o.end - o.start) / 4 + 1;
        const int n = s / 8;
        if (AlongWithPeaks(above, image, c[0], upward, n, w, minRise) != StatusOk)
            return StatusOk;
        bool allowed = true;
        if (above.peakCount > 1) {
            allowed = false;
        } else if (above.peakCount == 1) {
            const HistogramPeak& a = above.peaks[0];
            allowed = a.start == 0 ? a.end <= s / 64 + 1 : a.start >= s / 16 && a.end == n - 1;
        }
        if (AlongWithPeaks(below, image, MovePointAlong(c[3], downward, n), upward, n, w, minRise) != StatusOk)
            return StatusOk;
        if (below.peakCount > 1)
            return StatusOk;
        bool passed = true;
        if (below.peakCount == 1) {
            const HistogramPeak& r = below.peaks[0];
            passed = r.end == n - 1 ? r.start >= n - s / 64 - 1 : r.end <= s / 16 && r.start == 0;
        }
        if (!passed || !allowed)
            return StatusOk;
        c[0] = MovePointAlong(c[1], towardsP1, w + length);
        c[3] = MovePointAlong(c[2], towardsP1, w + length);
        length = DistanceL1(c[0], c[1]);
    }
}

int RegionRefiner::ExtendSideP2P3(const Bitmap* image, tagPOINT c[4])
{
    const int s = height;
    if (s < kMinSideForExtension)
        return StatusOk;
    Histogram cross, above, below, extra;
    for (;;) {
        // Across the side, from s/2 inside to s/2 outside.
        const tagPOINT x = MovePointAlong(MovePointAlong(c[2], upward, s / 4), towardsP1, s / 2);
        const tagPOINT y = MovePointAlong(x, towardsP2, s);
        if (ProfileWithPeaks(cross, image, x, y, s / 2, s / 4) != StatusOk || cross.peakCount == 0)
            return StatusOk;
        const std::vector<HistogramPeak> inSteps = PeaksInSteps(cross, DistanceL1(x, y));
        const HistogramPeak* p = inSteps.data();
        int d = -1;
        for (int i = 0; i < cross.peakCount; ++i)
            if (p[i].start + p[i].end < s)
                d = i;
        if (d < 1)
            return StatusOk; // no bar inside, or only one
        const int g = d >= 2 ? p[d].end - p[d - 2].start + 1 : p[d].end;

        if (d >= 2) {
            const int len = DistanceL1(x, y);
            tagPOINT q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = MovePointAlong(x, towardsP2, BinCentreToSteps(len, cross.binCount, cross.peaks[d - k]));
            if (!IsSymbolBar(image, upward, q[0], q[1], q[2])) {
                const int pitch = DistanceL1(q[0], q[1]);
                c[1] = MovePointAlong(c[1], towardsP1, pitch);
                c[2] = MovePointAlong(c[2], towardsP1, pitch);
                length = DistanceL1(c[0], c[1]);
                return StatusOk;
            }
        }
        if (g < 1 || d + 1 >= cross.peakCount)
            return StatusOk;
        const HistogramPeak& o = p[d + 1];
        const HistogramPeak& last = p[d];
        if (o.start - last.end >= g || o.end - last.end >= 3 * g / 2)
            return StatusOk;

        const int w = o.end - s / 2 + 1;
        const int minRise = (o.end - o.start) / 4 + 1;
        const int n = s / 8;
        if (AlongWithPeaks(above, image, MovePointAlong(c[1], towardsP2, w), upward, n, w, minRise) != StatusOk)
            return StatusOk;
        bool allowed = true;
        if (above.peakCount > 1) {
            allowed = false;
        } else if (above.peakCount == 1) {
            const HistogramPeak a = above.peaks[0];
            if (a.start == 0 && a.end <= s / 64) {
                allowed = true;
            } else {
                // How far the symbol's own bars next to P2 reach above the side decides.
                if (AlongWithPeaks(extra, image, c[1], upward, n, o.end - o.start + 1, minRise) != StatusOk)
                    return StatusOk;
                if (extra.peakCount > 1)
                    allowed = false;
                else
                    allowed = (extra.peakCount == 1 ? extra.peaks[0].end : 0) + 1 >= a.end;
            }
        }
        if (AlongWithPeaks(below, image, c[2], downward, n, w, minRise) != StatusOk)
            return StatusOk;
        if (below.peakCount > 1)
            return StatusOk;
        bool passed = true;
        if (below.peakCount == 1) {
            const HistogramPeak& r = below.peaks[0];
            // Ink below that reaches the far end of the profile and starts well before it
            // belongs to something under the symbol: the bar is not taken in.
            passed = r.end == n - 1 ? r.start >= n - s / 64 : r.end <= s / 16 && r.start == 0;
        }
        if (!passed || !allowed)
            return StatusOk;
        c[1] = MovePointAlong(c[0], towardsP2, w + length);
        c[2] = MovePointAlong(c[3], towardsP2, w + length);
        length = DistanceL1(c[0], c[1]);
    }
}
