// Turning a finder row candidate into a locator: trace, corners, side check, two crossings.
#include "qr/QRPositionLocators.h"

#include <algorithm>
#include <cstdlib>

#include "core/geometry/PixelRun.h"

namespace {

// Start value for the lowest measure and the rise threshold in FindCorners, so that the first
// point below the half level becomes the minimum and no corner is confirmed before one exists.
constexpr int kNoValue = 999999;

} // namespace

bool OppositeSidesAgree(int len1, int len2)
{
    const int d = std::abs(len1 - len2);
    const int m = std::min(len1, len2);
    // Lengths 40 and 48 agree, since 40 / 5 allows a difference of 8, while 40 and 49 do not. The
    // division truncates: 34 allows 6.
    const int tolerance = m > 29 ? m / 5 : 5;
    return d <= tolerance;
}

bool QRPositionLocators::CoversCandidate(const tagQRCandidateRun& c) const
{
    for (const QRPositionLocator& l : accepted) {
        if (l.bounds[0] <= c.lastEnd.x && l.bounds[2] >= c.firstStart.x && l.bounds[1] <= c.firstStart.y &&
            c.firstStart.y <= l.bounds[3])
            return true;
    }
    return false;
}

bool QRPositionLocators::RepeatsRejected(const tagQRCandidateRun& c)
{
    // Dropping from the front relies on candidates arriving in non-decreasing row order. With the
    // current row at 50, entries up to row 48 go and row 49 stays.
    while (!rejected.empty() && rejected.front().firstStart.y < c.firstStart.y - 1)
        rejected.pop_front();
    for (const tagQRCandidateRun& r : rejected) {
        if (r.colour == c.colour && std::abs(r.firstStart.x - c.firstStart.x) <= 1 &&
            std::abs(r.total - c.total) <= 1) {
            // Recording the repeat carries the rejection down row by row, even through a slowly
            // drifting pattern, without another trace. The push invalidates the loop's iterators,
            // so the return must follow at once.
            rejected.push_back(c);
            return true;
        }
    }
    return false;
}

// On a straight stretch the two arms point in opposite directions and the measure is about w
// squared; at a right angle it is near 0, and at a sharper one negative. Corners therefore show up
// as minima: with w = 8, a horizontal run gives 64 and a square corner 0.
void OutlineTurning(const std::vector<tagPOINT>& P, int w, std::vector<int>* turning)
{
    const int n = static_cast<int>(P.size());
    std::vector<int>& t = *turning;
    t.resize(P.size());
    const auto measure = [&P](int before, int at, int after) {
        const tagPOINT& a = P[before];
        const tagPOINT& b = P[at];
        const tagPOINT& c = P[after];
        return -((a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y));
    };
    // Only the first and last w points have a neighbour across the wrap.
    for (int i = 0; i < w; ++i)
        t[i] = measure(i - w + n, i, i + w);
    for (int i = w; i < n - w; ++i)
        t[i] = measure(i - w, i, i + w);
    for (int i = n - w; i < n; ++i)
        t[i] = measure(i - w, i, i + w - n);
}

bool QRPositionLocators::FindCorners(const ContourTrace& trace, tagPOINT out[4])
{
    std::vector<int> turning, corners;
    return FindCorners(trace, out, &turning, &corners);
}

bool QRPositionLocators::FindCorners(const ContourTrace& trace, tagPOINT out[4], std::vector<int>* turning,
                                     std::vector<int>* corners)
{
    const std::vector<tagPOINT>& P = trace.outline;
    const int n = static_cast<int>(P.size());
    if (n < 28)
        return false;
    const int w = n >= 50 ? n / 10 : 5;

    std::vector<int>& t = *turning;
    std::vector<int>& found = *corners;
    OutlineTurning(P, w, &t);
    found.clear();
    // On the closed outline the last w points come just before index 0, so they supply the
    // starting high level and the depth that a minimum near the start has to beat.
    int lo = t[n - w], hi = t[n - w];
    for (int i = n - w; i < n; ++i) {
        lo = std::min(lo, t[i]);
        hi = std::max(hi, t[i]);
    }
    int half = static_cast<int>(hi * 0.5);
    int best = kNoValue, bestIndex = -1, rise = kNoValue, g = 0;
    // One point of the scan, u the smoothed measure at k.
    const auto visit = [&](int k, int u) {
        // A pending minimum becomes a corner once the measure climbs past `rise`. The high
        // restarts from this point and follows the curve upwards, so the half level adapts to the
        // side that comes next.
        if (u > rise) {
            if (bestIndex >= 0) {
                found.push_back(bestIndex);
                best = kNoValue;
                bestIndex = -1;
                half = static_cast<int>(u * 0.5);
                hi = u;
            } else if (u > hi) {
                half = static_cast<int>(u * 0.5);
                // After a new high the first point below half brings g to 1 and is passed over;
                // the second brings it to 0 and may be recorded.
                g = 2;
                hi = u;
            }
        }
        if (u < half) {
            --g;
            // Within the first w points a minimum must be deeper than everything in the last w, or
            // a corner at the end of the outline would be counted again at its start.
            if (g <= 0 && u < best && (k >= w || u < lo)) {
                best = u;
                bestIndex = k;
                // A minimum of 40 needs a later value above 60. For one near 0 or negative the
                // factor gives no real climb, hence the floor of 10.
                rise = static_cast<int>(u * 1.5);
                if (rise <= 9)
                    rise = 10;
            }
        }
    };
    // Only the first and the last point have a neighbour across the wrap (n >= 28).
    visit(0, (t[n - 1] + 2 * t[0] + t[1]) / 4);
    for (int k = 1; k < n - 1; ++k)
        visit(k, (t[k - 1] + 2 * t[k] + t[k + 1]) / 4);
    visit(n - 1, (t[n - 2] + 2 * t[n - 1] + t[0]) / 4);
    // A minimum still pending at the end is the first corner again when the window reaches
    // across the wrap to it.
    if (bestIndex >= 0 && !(!found.empty() && w >= n + found.front() - bestIndex + 1))
        found.push_back(bestIndex);

    // With too few corners, take the deepest local minimum of the unsmoothed measure in each
    // quarter-length window. After a hit the scan resumes about a twelfth of the outline later, so
    // the same corner is not picked twice.
    if (found.size() < 4) {
        found.clear();
        const int quarter = n / 4;
        int u = 0;
        while (u < n - 2) {
            const int limit = std::min(n - 1, u + quarter);
            int at = -1;
            for (int i = u + 1; i < limit; ++i) {
                if (t[i - 1] >= t[i] && t[i] <= t[i + 1] && (at < 0 || t[i] < t[at]))
                    at = i;
            }
            if (at >= 0) {
                found.push_back(at);
                u = at + n / 12 - 1;
            } else {
                u = u + quarter - 1;
            }
        }
        if (found.size() < 4)
            return false;
    }

    if (found.size() > 4) {
        size_t i = 0;
        while (i + 1 < found.size()) {
            if (std::abs(found[i] - found[i + 1]) < w) {
                // The midpoint replaces the pair and is compared with its next neighbour in turn,
                // so a cluster shrinks to one index.
                found[i + 1] = (found[i] + found[i + 1]) / 2;
                found.erase(found.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        // The last and the first index are neighbours too, across the start of the outline.
        if (found.size() > 4 && found.front() + n - found.back() < w) {
            // With n = 80, indices 78 and 2 give 160 / 2 = 80, which wraps to 0. The merged index
            // can land at either end, so the list is sorted again to keep outline order.
            const int merged = ((found.back() + found.front() + n) / 2) % n;
            found.pop_back();
            found.erase(found.begin());
            found.push_back(merged);
            std::sort(found.begin(), found.end());
        }
    }
    if (found.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = P[found[i]];
    return true;
}

tagPOINT PointBeyondEdgeMidpoint(tagPOINT a, tagPOINT b, tagPOINT c)
{
    const tagPOINT mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    Direction outward;
    outward.SetFromPoints(c, a);
    // The step leads away from the opposite side, so a crossing starts and ends outside the outer
    // ring and meets the ring's full width.
    return MovePointAlong(mid, outward, 4);
}

bool CrossCheckFinderRuns(Bitmap* bitmap, const RecognizerOptions* options, tagPOINT p, tagPOINT q,
                          tagPOINT r, tagPOINT s, tagQRCandidateRun* out, int dx, int dy)
{
    int filter = options ? options->polarity : 0;
    if (!IsValidFinderPolarity(filter))
        return false;
    // Segment runs code ink as colour 1; the filter speaks of stored bits, so on a bitmap
    // that stores ink as 1 bits the two filter values trade places.
    if (!(bitmap->flags & kBitmapInkIsZero) && filter != 0)
        filter = 3 - filter;

    const tagPOINT e1 = PointBeyondEdgeMidpoint(p, q, r);
    const tagPOINT e2 = PointBeyondEdgeMidpoint(r, s, p);
    PixelRunList runs(100);
    const int shifts[3][2] = {{0, 0}, {dx, dy}, {-dx, -dy}};
    for (const auto& shift : shifts) {
        const tagPOINT a = {e1.x + shift[0], e1.y + shift[1]};
        const tagPOINT b = {e2.x + shift[0], e2.y + shift[1]};
        // A failed scan moves on to the next shift, as does one without a matching group.
        if (runs.ScanSegment(bitmap, a, b) != 0)
            continue;
        const FinderRunSequence sequence(&runs, filter);
        FinderRunIterator it = FinderRunSequence::Begin(sequence);
        if (it != FinderRunSequence::End(sequence)) {
            *out = FinderRunIterator::Get(it);
            return true;
        }
    }
    return false;
}

bool QRPositionLocators::AddCandidate(const tagQRCandidateRun& c, Bitmap* bitmap, RecognizerOptions* options)
{
    // Both tests come before the costly trace. A candidate covered by a locator is not recorded as
    // rejected.
    if (CoversCandidate(c))
        return false;
    if (RepeatsRejected(c))
        return false;

    const auto accept = [&]() -> bool {
        ContourTrace& trace = scratch_.trace;
        // The order matters: the region is traced first, then its outline walked, and FindCorners
        // reads that outline.
        trace.TraceRegion(bitmap, c.firstStart, c.total, 2 * c.total, rowRuns_);
        trace.WalkOutline();
        tagPOINT p[4];
        if (!FindCorners(trace, p, &scratch_.turning, &scratch_.corners))
            return false;
        if (!OppositeSidesAgree(DistanceChebyshev(p[0], p[3]), DistanceChebyshev(p[1], p[2])) ||
            !OppositeSidesAgree(DistanceChebyshev(p[0], p[1]), DistanceChebyshev(p[3], p[2])))
            return false;
        tagQRCandidateRun g1{}, g2{};
        if (!CrossCheckFinderRuns(bitmap, options, p[0], p[3], p[1], p[2], &g1, 0, 1))
            return false;
        if (!CrossCheckFinderRuns(bitmap, options, p[0], p[1], p[3], p[2], &g2, 1, 0))
            return false;
        QRPositionLocator locator;
        locator.moduleSize1 = g1.moduleSize;
        locator.moduleSize2 = g2.moduleSize;
        for (int i = 0; i < 4; ++i)
            locator.corners[i] = p[i];
        locator.SetBoundingBox(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        locator.centre = {(p[0].x + p[1].x + p[2].x + p[3].x) / 4, (p[0].y + p[1].y + p[2].y + p[3].y) / 4};
        // The polarity comes from the row candidate, not from the two crossings.
        locator.polarity = c.colour;
        accepted.push_back(locator);
        return true;
    };
    if (accept())
        return true;
    // Whichever step of accept failed, the candidate is recorded here for RepeatsRejected to match
    // on the next row.
    rejected.push_back(c);
    return false;
}
