// Region refinement and sub-pixel width measurement of 1D candidates.
#include "oned/trace/RegionRefiner.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/geometry/BresenhamLine.h"
#include "core/util/StatusCodes.h"
#include "oned/codecs/Decoder1D.h"
#include "oned/trace/ProfileSupport.h"

using namespace refine_profile;

// Two jobs share the profile helpers here. MeasureScanline turns a corner quadrilateral into
// alternating bar and space widths with sub-pixel edges. RegionRefiner::Refine corrects the
// corners P1 to P4, held as c[0] to c[3]: Analyse finds four bars beside each corner, side fitting
// and stretching move the corners, Analyse runs again on the moved corners, then the sides are
// centred on their bars and handed to the two extension steps. The axes, height and length set by
// SetAxes are shared state and must match the corners whenever a step uses them. Memory shortage
// leaves either as bad_alloc or as a status.
int MeasureScanline(const Bitmap* image, ScanlineWidths* line)
{
    if (!image || !line)
        return 0;
    const tagPOINT p2{line->corners[2], line->corners[3]};
    const tagPOINT p3{line->corners[4], line->corners[5]};
    const tagPOINT p4{line->corners[6], line->corners[7]};
    // The cross walk of a profile takes one pixel per step along its main axis, so the
    // symbol's thickness is counted in such steps: an L1 thickness would reach above a
    // tilted symbol into whatever lies beyond it.
    const int thickness = DistanceChebyshev(p2, p3);
    Histogram profile;
    // The profile runs along the lower side from P4 to P3, and its band of the given thickness
    // covers the bars above that line.
    const int status = TakeLineProfile(profile, image, p4, p3, thickness);
    if (status == ErrorOutOfMemory)
        throw std::bad_alloc();
    if (status != StatusOk)
        return 0;
    line->count = 0;
    line->maxLevel = profile.GetMax();
    if (FindAllPeaks(profile, line->maxLevel / 8) == ErrorOutOfMemory)
        throw std::bad_alloc();
    // A profile of n peaks fills 2n - 1 entries, so this limit keeps the writes below to 999 at
    // most. On this exit count is already 0 and maxLevel is set.
    if (profile.peakCount > 500)
        return 0;

    // Bins outside the profile read as no ink, so a bar touching either end can still ask for its
    // outer neighbour.
    const auto bin = [&profile](int k) -> float {
        return k >= 0 && k < profile.binCount ? float(profile.bins[k]) : 0.0f;
    };
    float previousRight = 0.0f;
    for (int i = 0; i < profile.peakCount; ++i) {
        const HistogramPeak& p = profile.peaks[i];
        // Worked example with valleys 0 and top 100: a bar over bins 10 to 14, all 100, with 40 in
        // bins 9 and 15, gets left = 11 - 140/100 = 9.6 and right = 14 + 140/100 = 15.4, a width
        // of 5.8. With empty neighbours the edges are 10 and 15, a width of 5.
        const float top = float(p.peakValue);
        const float l = float(p.leftValley);
        const float r = float(p.rightValley);
        // The edge sits where the ink area of the two bins around the half-height crossing
        // puts it; a rise or fall within one bin gives a whole-pixel edge.
        const float left = top > l ? float(p.start + 1) - (bin(p.start - 1) + bin(p.start) - 2 * l) / (top - l)
                                   : float(p.start);
        const float right = top > r ? float(p.end) + (bin(p.end) + bin(p.end + 1) - 2 * r) / (top - r)
                                    : float(p.end + 1);
        // A space is known only once the next bar's left edge is, so it is stored just before that
        // bar. The list therefore starts and ends with a bar, and bars sit at even indices.
        if (i > 0) {
            line->widths[line->count] = left - previousRight;
            line->levels[line->count] = p.leftValley;
            ++line->count;
        }
        line->widths[line->count] = right - left;
        line->levels[line->count] = p.peakValue;
        ++line->count;
        previousRight = right;
    }
    return 1;
}

// Clears only bar ends and directions. Lengths, valid and agree flags keep their values until
// Analyse sets them, which Refine does before reading any.
void RegionRefiner::Reset()
{
    for (int k = 0; k < 4; ++k)
        barEndsP1[k] = barEndsP2[k] = barEndsP3[k] = barEndsP4[k] = tagPOINT{0, 0};
    towardsP1.Clear();
    towardsP2.Clear();
    upward.Clear();
    downward.Clear();
}

// Lengths are L1 because the corners are moved in L1 steps: a side from (10, 20) to (13, 60)
// counts 43. Call it again after moving corners if later steps rely on height or the directions.
void RegionRefiner::SetAxes(const tagPOINT c[4])
{
    length = DistanceL1(c[0], c[1]);
    height = DistanceL1(c[0], c[3]);
    towardsP1.SetFromPoints(c[1], c[0]);
    towardsP2.SetFromPoints(c[0], c[1]);
    upward.SetFromPoints(c[3], c[0]);
    downward.SetFromPoints(c[0], c[3]);
}

// Profiles the bars from a point inside a corner, then follows each of the four nearest ones
// outwards to its end. ends[0] belongs to the bar nearest the corner. When it returns false, ends
// keeps its earlier contents, so the caller's valid flag has to be checked first.
bool RegionRefiner::FindBarEnds(const Bitmap* image, tagPOINT start, Direction along,
                                Direction out, tagPOINT ends[4], Histogram& profile)
{
    const int reach = height / 4 + 16;
    const int width = height / 8 + 4;
    const auto takeProfile = [&](int distance) {
        const tagPOINT end = MovePointAlong(start, along, distance);
        int status = TakeLineProfile(profile, image, start, end, width);
        if (status == StatusOk)
            status = FindAllPeaks(profile, std::min(width / 2, profile.GetMax() / 4 + 1));
        if (status == ErrorOutOfMemory)
            throw std::bad_alloc();
        return status == StatusOk ? end : start;
    };
    tagPOINT end = takeProfile(reach);
    if (profile.peakCount < 1)
        return false;
    // One to three bars may only mean the reach was too short, so it is doubled once; at height 80
    // it goes from 36 to 72 steps. No bar at all fails without a second try.
    if (profile.peakCount <= 3) {
        end = takeProfile(2 * reach);
        if (profile.peakCount <= 3)
            return false;
    }
    const HistogramPeak* peaks = profile.peaks.get();
    // The first bar has to begin near the corner. At height 80 the width is 14, so a first bar
    // ending at bin 16 may start no later than bin 7 + 4 + 3 = 14.
    if (peaks[0].start > width / 2 + peaks[0].end / 4 + 3)
        return false;
    // The length has to be that of the profile last taken, since it scales bins to steps; that is
    // why takeProfile returns its end point.
    const int len = DistanceL1(start, end);
    for (int k = 0; k < 4; ++k) {
        const tagPOINT q = MovePointAlong(start, along, BinCentreToSteps(len, profile.binCount, peaks[k]));
        FollowInkLine(&ends[k], q, out, image, 1);
    }
    return true;
}

// Sums the start and end differences of the first count peaks; a peak present on one side only
// counts with its whole start + end. For peaks 0-3, 6-9 and 12-15, a shift of 2 gives 12 against a
// limit of 57/8 + 5 = 12 and agrees, while a shift of 3 gives 18 against 12 and does not. Two
// empty profiles agree too, so the result means little without the valid flags.
bool PeakPositionsAgree(const Histogram& a, const Histogram& b, int count)
{
    if (count < 1)
        return true;
    int diff = 0, totalA = 0, totalB = 0;
    for (int k = 0; k < count; ++k) {
        const bool inA = k < a.peakCount, inB = k < b.peakCount;
        if (inA)
            totalA += a.peaks[k].start + a.peaks[k].end;
        if (inB)
            totalB += b.peaks[k].start + b.peaks[k].end;
        if (inA && inB)
            diff += std::abs(a.peaks[k].start - b.peaks[k].start) + std::abs(a.peaks[k].end - b.peaks[k].end);
        else if (inA)
            diff += a.peaks[k].start + a.peaks[k].end;
        else if (inB)
            diff += b.peaks[k].start + b.peaks[k].end;
    }
    return diff <= std::max(totalA, totalB) / 8 + 5;
}

// Each corner's bars are counted inwards from its own side, so entry k of P1 and of P4 are the two
// ends of one bar when the profiles agree; the same holds for P2 and P3.
void RegionRefiner::Analyse(const Bitmap* image, const tagPOINT c[4])
{
    SetAxes(c);
    // Starting inside the symbol lets the profile cross the bars even when the corner lies
    // slightly beyond their ends.
    const int inset = height / 8 + 4;
    validP1 = FindBarEnds(image, MovePointAlong(c[0], downward, inset), towardsP2, upward, barEndsP1, profileP1);
    validP2 = FindBarEnds(image, MovePointAlong(c[1], downward, inset), towardsP1, upward, barEndsP2, profileP2);
    validP3 = FindBarEnds(image, MovePointAlong(c[2], upward, inset), towardsP1, downward, barEndsP3, profileP3);
    validP4 = FindBarEnds(image, MovePointAlong(c[3], upward, inset), towardsP2, downward, barEndsP4, profileP4);
    agreeP1P4 = PeakPositionsAgree(profileP1, profileP4, 4);
    agreeP2P3 = PeakPositionsAgree(profileP2, profileP3, 3);
}

// Moves both ends of a side to the limits of the widest ink stretch found along it. The search
// starts height/8 beyond each end and can go height/2 further, so at height 80 an end moves out by
// at most 50 steps. A profile that fails for reasons other than memory, or shows no peak, leaves
// the side as it was and still returns StatusOk.
int RegionRefiner::FitSideExtent(const Bitmap* image, tagPOINT& pa, tagPOINT& pb)
{
    Direction up;
    up.SetFromPoints(pb, pa);
    Direction down(up);
    down.Reverse();
    const int width = height / 2;
    const int minRise = height / 16 + 4;
    const tagPOINT a = MovePointAlong(pa, up, height / 8);
    const tagPOINT b = MovePointAlong(pb, down, height / 8);

    Histogram profile;
    int status = TakeLineProfile(profile, image, a, b, width);
    if (status == StatusOk)
        status = FindAllPeaks(profile, minRise);
    if (status == ErrorOutOfMemory)
        return status;
    if (profile.peakCount > 0 && !profile.peaks)
        return ErrorInternal;
    if (status != StatusOk || profile.peakCount == 0)
        return StatusOk;

    int widest = 0;
    for (int i = 1; i < profile.peakCount; ++i)
        if (profile.peaks[i].end - profile.peaks[i].start >
            profile.peaks[widest].end - profile.peaks[widest].start)
            widest = i;
    const HistogramPeak w = profile.peaks[widest];
    // Bins are major-axis steps of the profile; the corners move in L1 steps.
    const int len = DistanceL1(a, b);
    const int bins = profile.binCount;
    pa = MovePointAlong(a, down, BinToSteps(len, bins, w.start));
    pb = MovePointAlong(a, down, BinToSteps(len, bins, w.end));

    if (w.start == 0) { // the ink goes on beyond a
        const tagPOINT a2 = MovePointAlong(a, up, height / 2);
        Histogram before;
        status = TakeLineProfile(before, image, a2, a, width);
        if (status == StatusOk)
            status = FindAllPeaks(before, minRise);
        if (status == ErrorOutOfMemory)
            return status;
        if (before.peakCount > 0 && !before.peaks)
            return ErrorInternal;
        if (status == StatusOk && before.peakCount > 0) {
            const HistogramPeak& last = before.peaks[before.peakCount - 1];
            // Only ink that reaches the last bin joins the stretch beginning at a; otherwise pa
            // stays at a.
            if (last.end == before.binCount - 1)
                pa = MovePointAlong(a2, down, BinToSteps(DistanceL1(a2, a), before.binCount, last.start));
        }
    }
    if (w.end == bins - 1) { // the ink goes on beyond b
        const tagPOINT b2 = MovePointAlong(b, down, height / 2);
        Histogram after;
        status = TakeLineProfile(after, image, b, b2, width);
        if (status == StatusOk)
            status = FindAllPeaks(after, minRise);
        if (status == ErrorOutOfMemory)
            return status;
        if (after.peakCount > 0 && !after.peaks)
            return ErrorInternal;
        if (status == StatusOk && after.peakCount > 0 && after.peaks[0].start == 0)
            pb = MovePointAlong(b, down, BinToSteps(DistanceL1(b, b2), after.binCount, after.peaks[0].end));
    }
    return StatusOk;
}

// Entry 0 is the outermost bar: it may exceed the longest of the next three by less than a quarter
// of the height. At height 80 with neighbours of 80, a first bar of 99 passes and one of 100 does
// not. A shorter first bar passes from height 4 on.
bool RegionRefiner::SideHeightsConsistent(const tagPOINT a[4], const tagPOINT b[4]) const
{
    if (!a || !b)
        return false;
    int others = 0;
    for (int k = 1; k < 4; ++k)
        others = std::max(others, DistanceL1(a[k], b[k]));
    return std::max(0, DistanceL1(a[0], b[0]) - others) < height / 4;
}

// Shifts the side along the bars without changing its length by more than a step. Bars of about
// the side's length vote with the distance from the side's middle to their top minus that to their
// bottom, which is twice their offset. At height 80, bars of 72 to 88 count; tops at 45 and
// bottoms at 35 give r = 10, and both corners move up by 5.
bool RegionRefiner::CentreSideOnBars(tagPOINT& pa, tagPOINT& pb, const tagPOINT a[4],
                                     const tagPOINT b[4]) const
{
    const tagPOINT mid = MovePointAlong(pa, downward, height / 2);
    int n = 0, sum = 0;
    for (int k = 0; k < 4; ++k) {
        const int deviation = DistanceL1(a[k], b[k]) - height;
        if (std::abs(deviation) <= height / 16 + 3) { // the bar is as long as the side
            ++n;
            sum += DistanceL1(a[k], mid) - DistanceL1(b[k], mid);
        }
    }
    if (n == 0)
        return false;
    const int r = (sum + n / 2) / n;
    // A shift of one step or less is ignored, and the corners and axes stay untouched.
    if (std::abs(r) <= 2)
        return false;
    pa = MovePointAlong(pa, upward, r / 2);
    pb = MovePointAlong(pb, upward, (r + 1) / 2);
    return true;
}

namespace {

bool SameCorners(const tagPOINT a[4], const tagPOINT b[4])
{
    for (int k = 0; k < 4; ++k)
        if (a[k].x != b[k].x || a[k].y != b[k].y)
            return false;
    return true;
}

int LongestBar(const tagPOINT a[4], const tagPOINT b[4])
{
    int m = 0;
    for (int k = 0; k < 4; ++k)
        m = std::max(m, DistanceL1(a[k], b[k]));
    return m;
}

// Stretches the side (top, bottom) to `target`: a side with both or neither end found grows
// at both ends, a side with one end found keeps that end.
void StretchSide(tagPOINT& top, tagPOINT& bottom, bool topFound, bool bottomFound, int current,
                 int target, Direction upward, Direction downward)
{
    // The order matters: one end is settled first and the other is placed at exactly target steps
    // from it. From 60 to 80 with both ends found, the top rises by 10 and the bottom is then set
    // 80 below it.
    const int half = (target - current) / 2;
    if (topFound) {
        if (bottomFound)
            top = MovePointAlong(top, upward, half);
        bottom = MovePointAlong(top, downward, target);
    } else {
        if (!bottomFound)
            bottom = MovePointAlong(bottom, downward, half);
        top = MovePointAlong(bottom, upward, target);
    }
}

void FollowAll(const Bitmap* image, const tagPOINT from[4], Direction d, tagPOINT to[4])
{
    for (int k = 0; k < 4; ++k)
        FollowInkLine(&to[k], from[k], d, image, 2);
}

} // namespace

int RegionRefiner::Refine(const Bitmap* image, tagPOINT c[4])
{
    Analyse(image, c);
    // Two rounds at most. Analyse has run on the final corners however the loop ends, so the bar
    // ends and flags used below belong to them.
    for (int iteration = 0; iteration < 2; ++iteration) {
        tagPOINT before[4] = {c[0], c[1], c[2], c[3]};
        if (!(validP1 && validP4 && agreeP1P4 && validP2 && validP3 && agreeP2P3)) {
            int status = FitSideExtent(image, c[0], c[3]);
            // The second side is passed as P3 then P2, the reverse of top to bottom, so that the
            // band of the profile falls on the bars inside the symbol for both sides.
            if (status == StatusOk)
                status = FitSideExtent(image, c[2], c[1]);
            if (status != StatusOk)
                return status;
        }
        int left = DistanceL1(c[0], c[3]);
        int right = DistanceL1(c[1], c[2]);
        // The longer side sets the target for the other, so it is first cut down to its longest
        // bar when that is below the height. The next test sees the lowered value, so one round
        // can apply both cuts.
        if (left < right && validP2 && validP3 && agreeP2P3) {
            const int m = LongestBar(barEndsP2, barEndsP3);
            if (m < height)
                right = m;
        }
        if (right < left && validP1 && validP4 && agreeP1P4) {
            const int m = LongestBar(barEndsP1, barEndsP4);
            if (m < height)
                left = m;
        }
        // A difference of a single step is left alone.
        if (right > left + 1)
            StretchSide(c[0], c[3], validP1, validP4, left, right, upward, downward);
        else if (left > right + 1)
            StretchSide(c[1], c[2], validP2, validP3, right, left, upward, downward);
        if (SameCorners(before, c))
            break;
        Analyse(image, c);
    }

    // Bar ends not found next to a corner are taken from the opposite corner.
    if (!validP1 && validP4) {
        FollowAll(image, barEndsP4, upward, barEndsP1);
        // The ends were followed along the very bars found at P4, so the pairs match by
        // construction and agreement can be set without comparing profiles.
        validP1 = agreeP1P4 = 1;
    }
    if (!validP2 && validP3) {
        FollowAll(image, barEndsP3, upward, barEndsP2);
        validP2 = agreeP2P3 = 1;
    } else if (!validP3 && validP2) {
        FollowAll(image, barEndsP2, downward, barEndsP3);
        validP3 = agreeP2P3 = 1;
    }
    if (!validP4 && validP1) {
        FollowAll(image, barEndsP1, downward, barEndsP4);
        validP4 = agreeP1P4 = 1;
    }

    // Testing validP1 alone is enough here, because the step above has filled in P4 whenever P1
    // was valid. CentreSideOnBars comes last in the condition since it moves the corners, and the
    // axes are renewed only when it did.
    if (validP1 && SideHeightsConsistent(barEndsP1, barEndsP4) && agreeP1P4 &&
        CentreSideOnBars(c[0], c[3], barEndsP1, barEndsP4))
        SetAxes(c);
    if (validP2 && validP3 && SideHeightsConsistent(barEndsP2, barEndsP3) && agreeP2P3 &&
        CentreSideOnBars(c[1], c[2], barEndsP2, barEndsP3))
        SetAxes(c);

    // This side goes first and keeps length in step with the corners; the P2-P3 extension then
    // places its corners at length plus the added width from P1 and P4.
    const int status = ExtendSideP1P4(image, c);
    if (status != StatusOk)
        return status;
    return ExtendSideP2P3(image, c);
}
