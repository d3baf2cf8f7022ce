// Scan-line tracing: width measurement along a candidate's scan line, the symbol's extent
// and corners, the verification over its height, and the start points of stacked scans.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "oned/trace/Reader1D.h"
#include "oned/trace/TracePixels.h"

using trace1d::ChainStep;
using trace1d::ChessDistance;
using trace1d::InArea;
using trace1d::InkAt;

// Adapts separate coordinates to ChainStep. Both the point and the pattern index are updated in
// place, so a caller must carry the same index from step to step; setting it back to 0 restarts
// the pattern and bends the line.
void StepChainCode(const char* pattern, int32_t* index, int32_t* x, int32_t* y) {
    TracePoint p{*x, *y};
    ChainStep(pattern, index, &p);
    *x = p.x;
    *y = p.y;
}

namespace {

struct RunStats {
    float* count;
    float* sum;
    uint16_t* limit;
};

// Factor times the mean width, rounded half up: factor 3.5 with sum 10 over 4 elements gives 8.75,
// so 9. The count must not be zero; the callers' counts start at 1.
uint16_t RoundedLimit(double factor, float sum, float count) {
    return static_cast<uint16_t>(factor * sum / count + 0.5);
}

} // namespace

// Walks from seq.start to the first ink, then stores run lengths alternately, so even indices are
// bars and odd ones spaces. The sums, counts and limits it leaves in the record are what
// MeasureWidthsToEnd continues from, so that method must run after this one. TraceCapacityReached
// returns before the plausibility tests and before the maximum widths and length are set.
int32_t Reader1D::MeasureWidths(const Bitmap* image, TraceRecord* record,
                                const TraceParams* params, WidthSequence* sequence) {
    const bool patchOnly = symbologies == kPatchCodeOnlyMask;
    const int32_t longRunAfter = patchOnly ? 6 : params->longRunElements;
    const double factor = patchOnly ? 2.5 : 3.5;
    const IntRect& roi = params->roi;
    WidthSequence& seq = *sequence;
    if (!InArea(roi, seq.start.x, seq.start.y))
        return TraceLineRejected;
    // The counts start at 1 with empty sums, and the first bar and the first space do not raise
    // them. From the first stored element on, each count is the true number of elements and the
    // division in RoundedLimit never meets a zero.
    record->barCount = record->spaceCount = 1.0f;
    record->barSum = record->spaceSum = 0;
    record->spaceLimit = record->barLimit = 0;
    seq.length = 0;
    seq.count = 0;
    // These starting values double as markers: if one of them is still there after the walk, no
    // bar or no space was stored.
    seq.minBar = seq.minSpace = 0xFFFF;
    seq.maxBar = seq.maxSpace = 0;
    const int32_t capacity = std::min<int32_t>(seq.capacity, static_cast<int32_t>(seq.widths.size()));
    const char* pattern =
        (record->lineIndex % 2 == 1) ? record->chainForward.data() : record->chainBackward.data();
    int32_t index = 0;

    // Background in front of the first bar is not stored.
    TracePoint p = seq.start;
    while (!InkAt(image, record, p.x, p.y)) {
        ChainStep(pattern, &index, &p);
        if (!InArea(roi, p.x, p.y))
            return TraceLineRejected;
    }
    seq.start = p;

    int32_t stored = 0;
    bool inBar = true;
    int32_t run = 0;
    bool endedInBar = false;
    bool barsDone = false;  // at least one complete bar
    uint16_t spaceMaxBefore = 0, spaceMinBefore = 0xFFFF;
    for (;;) {
        if (!InArea(roi, p.x, p.y)) {
            endedInBar = inBar;
            break;
        }
        const bool ink = InkAt(image, record, p.x, p.y);
        if (ink == inBar) {
            ++run;
        } else {
            // Reached only with a capacity of zero or less, because the test after storing returns
            // as soon as the array is full.
            if (stored >= capacity) {
                seq.count = static_cast<uint16_t>(stored);
                return TraceCapacityReached;
            }
            const uint16_t w = static_cast<uint16_t>(std::min(run, 0xFFFF));
            seq.widths[static_cast<size_t>(stored++)] = w;
            if (inBar) {
                seq.minBar = std::min(seq.minBar, w);
                seq.maxBar = std::max(seq.maxBar, w);
                if (barsDone)
                    record->barCount += 1;
                record->barSum += w;
                record->barLimit = RoundedLimit(factor, record->barSum, record->barCount);
                // p is the first background pixel behind the bar, not the bar's last ink pixel.
                seq.end = p;
                record->scanEnd = p;
                barsDone = true;
            } else {
                // The extremes from before this space are kept because the space is taken back
                // later if the bar behind it stays unfinished.
                spaceMaxBefore = seq.maxSpace;
                spaceMinBefore = seq.minSpace;
                seq.minSpace = std::min(seq.minSpace, w);
                seq.maxSpace = std::max(seq.maxSpace, w);
                if (stored > 2)
                    record->spaceCount += 1;
                record->spaceSum += w;
                record->spaceLimit = RoundedLimit(factor, record->spaceSum, record->spaceCount);
            }
            if (stored >= capacity) {
                seq.count = static_cast<uint16_t>(stored);
                return TraceCapacityReached;
            }
            inBar = ink;
            // The current pixel already belongs to the new element.
            run = 1;
        }
        // Until more than longRunAfter elements are stored the means rest on few widths, so a long
        // run does not stop the walk. Afterwards, with bars averaging 4 pixels and factor 3.5, the
        // limit is 14 and an open bar ends the walk at its 15th pixel, unless probeBarLimit is
        // larger. A walk stopped in a space needs no repair, since the open space was never
        // stored.
        if (stored > longRunAfter) {
            if (!inBar && run > std::max(record->spaceLimit, record->probeSpaceLimit))
                break;
            if (inBar && run > std::max(record->barLimit, record->probeBarLimit)) {
                endedInBar = true;
                break;
            }
        }
        ChainStep(pattern, &index, &p);
    }

    // A line needs at least one complete bar and one complete space; a single bar between
    // background is rejected here.
    if (seq.minBar == 0xFFFF || seq.maxBar == 0 || seq.minSpace == 0xFFFF || seq.maxSpace == 0) {
        seq.count = static_cast<uint16_t>(stored);
        return TraceLineRejected;
    }
    seq.count = static_cast<uint16_t>(stored);
    // An even count means the last stored element is a space: bar, space, bar, space, open bar has
    // 4 stored and keeps 3. If only one bar and one space were stored, the space sum drops to zero
    // and the sum comparison further down rejects the line.
    if (endedInBar && barsDone && stored > 0 && stored % 2 == 0) {
        // The last stored element is the space in front of the unfinished bar: take it back
        // so that the sequence ends on a bar (end already lies after the last bar).
        const uint16_t w = seq.widths[static_cast<size_t>(stored - 1)];
        seq.count = static_cast<uint16_t>(stored - 1);
        record->spaceCount -= 1;
        record->spaceSum -= w;
        // If an earlier space was just as wide, spaceMaxBefore already equals w and the maximum
        // stays as it is. The same holds for the minimum.
        if (seq.maxSpace == w)
            seq.maxSpace = spaceMaxBefore;
        if (seq.minSpace == w)
            seq.minSpace = spaceMinBefore;
    }

    record->maxSpaceWidth = seq.maxSpace;
    record->maxBarWidth = seq.maxBar;
    seq.length = static_cast<uint16_t>(ChessDistance(seq.start, seq.end));
    // bestLength survives from one measurement to the next, and the length nearer to
    // record->length wins, the new one on a tie. With record->length 200, a best of 190 and a new
    // 230, the differences are 10 and 30, so 190 is kept. Zero means there is no best length yet.
    if (seq.bestLength != 0 &&
        std::abs(int32_t(seq.bestLength) - record->length) < std::abs(int32_t(seq.length) - record->length))
        seq.length = seq.bestLength;
    else
        seq.bestLength = seq.length;

    const int32_t minBar = seq.minBar, maxBar = seq.maxBar;
    const int32_t minSpace = seq.minSpace, maxSpace = seq.maxSpace;
    if (!patchOnly) {
        // Compares the spread of bars with that of spaces. Bars of 2 to 4 pixels (spread 2) allow
        // a space spread of up to 30, so spaces of 3 to 34 are rejected. The minBar < maxBar
        // condition exempts bars of equal width; their zero spread would otherwise reject any
        // variation in the spaces.
        if (minBar < maxBar && 15 * (maxBar - minBar) < maxSpace - minSpace)
            return TraceLineRejected;
        if (minSpace < maxSpace && 15 * (maxSpace - minSpace) < maxBar - minBar)
            return TraceLineRejected;
    }
    // Within one kind the widest element may be at most 15 times the narrowest: with a narrowest
    // of 2, 30 passes and 31 does not.
    if (15 * minSpace < maxSpace || 15 * minBar < maxBar)
        return TraceLineRejected;
    // Neither ink nor background may make up more than five times the other over the whole line.
    if (record->barSum > 5 * record->spaceSum || record->spaceSum > 5 * record->barSum)
        return TraceLineRejected;
    if (patchOnly) {
        // A patch code line must cover at least 50 pixels, counting bars and spaces together.
        int32_t total = 0;
        for (int32_t k = 0; k < seq.count; ++k)
            total += seq.widths[static_cast<size_t>(k)];
        if (total <= 49)
            return TraceLineRejected;
    }
    return TraceOk;
}

// Extends a measurement by MeasureWidths to the other side of its start: first the rest of the bar
// under the start, then further spaces and bars, which are collected in walking order and put in
// front of the stored widths. It uses the limits already in the record and keeps updating them.
// TraceStartMoved tells the caller that elements were found behind the start.
int32_t Reader1D::MeasureWidthsToEnd(const Bitmap* image, TraceRecord* record,
                                     const TraceParams* params, WidthSequence* sequence) {
    const bool patchOnly = symbologies == kPatchCodeOnlyMask;
    const double factor = patchOnly ? 2.5 : 3.5;
    const IntRect& roi = params->roi;
    WidthSequence& seq = *sequence;
    const int32_t capacity = std::min<int32_t>(seq.capacity, static_cast<int32_t>(seq.widths.size()));
    if (seq.count == 0)
        return TraceNoRun;
    // The walk goes against the measurement just made, from the first bar's first pixel.
    const char* pattern =
        (record->lineIndex % 2 == 1) ? record->chainBackward.data() : record->chainForward.data();
    int32_t index = 0;
    record->scanStart = seq.start;
    const TracePoint originalStart = seq.start;

    // The rest of the first bar behind the start pixel.
    TracePoint p = seq.start;
    TracePoint lastInk = p;
    int32_t extension = 0;
    const int32_t barLimit = std::max(record->barLimit, record->probeBarLimit);
    // The start pixel was already counted in widths[0] by the forward walk, so the extension
    // begins one step beyond it.
    ChainStep(pattern, &index, &p);
    while (InkAt(image, record, p.x, p.y)) {
        ++extension;
        // The bar is judged by its full width: with a limit of 14 and 5 pixels measured forward,
        // the 10th extra pixel ends the walk. widths[0] is left at its forward value then.
        if (!InArea(roi, p.x, p.y) || seq.widths[0] + extension > barLimit) {
            // The bar under the start runs on: nothing behind it is usable.
            seq.count = static_cast<uint16_t>(seq.count);
            record->elementCount = seq.count;
            return TraceNoRun;
        }
        lastInk = p;
        ChainStep(pattern, &index, &p);
    }
    if (extension > 0) {
        const uint16_t w = static_cast<uint16_t>(seq.widths[0] + extension);
        seq.widths[0] = w;
        seq.minBar = std::min(seq.minBar, w);
        // The minimum may have been the old width of this bar; recompute it.
        uint16_t minBar = 0xFFFF;
        for (int32_t k = 0; k < seq.count; k += 2)
            minBar = std::min(minBar, seq.widths[static_cast<size_t>(k)]);
        seq.minBar = minBar;
        seq.maxBar = std::max(seq.maxBar, w);
        // Only the sum grows, not barCount, because these pixels belong to a bar that is already
        // counted.
        record->barSum += extension;
        record->barLimit = RoundedLimit(factor, record->barSum, record->barCount);
    }
    // scanStart is the first pixel outside the bar while seq.start is its outermost ink pixel.
    // This mirrors scanEnd, which also lies one step beyond the last bar.
    record->scanStart = p;
    seq.start = lastInk;

    // Further spaces and bars, in backward order.
    std::vector<uint16_t> behind;
    // p stands on the pixel just outside the first bar and has not been counted, so the walk opens
    // with an empty space run.
    bool inBar = false;
    int32_t run = 0;
    uint16_t spaceMaxBefore = seq.maxSpace;
    TracePoint outerInk = lastInk;
    TracePoint previous = p;
    for (;;) {
        if (!InArea(roi, p.x, p.y))
            break;
        const bool ink = InkAt(image, record, p.x, p.y);
        if (ink == inBar) {
            ++run;
            if (inBar && run > std::max(record->barLimit, record->probeBarLimit))
                break;
            if (!inBar && run > std::max(record->spaceLimit, record->probeSpaceLimit))
                break;
        } else {
            // Elements behind the start share the capacity with the forward ones. Testing before
            // each push guarantees that the merge below fits into widths.
            if (seq.count + static_cast<int32_t>(behind.size()) >= capacity) {
                record->elementCount = seq.count;
                return TraceCapacityReached;
            }
            const uint16_t w = static_cast<uint16_t>(std::min(run, 0xFFFF));
            behind.push_back(w);
            if (inBar) {
                seq.minBar = std::min(seq.minBar, w);
                seq.maxBar = std::max(seq.maxBar, w);
                record->barCount += 1;
                record->barSum += w;
                record->barLimit = RoundedLimit(factor, record->barSum, record->barCount);
                // p is already background here, so the bar's last ink pixel is the previous one;
                // it becomes seq.start after the merge.
                record->scanStart = p;
                outerInk = previous;
            } else {
                spaceMaxBefore = seq.maxSpace;
                seq.minSpace = std::min(seq.minSpace, w);
                seq.maxSpace = std::max(seq.maxSpace, w);
                record->spaceCount += 1;
                record->spaceSum += w;
                record->spaceLimit = RoundedLimit(factor, record->spaceSum, record->spaceCount);
            }
            inBar = ink;
            run = 1;
        }
        previous = p;
        ChainStep(pattern, &index, &p);
    }
    // Taken before the drop below, so a walk that stored just one space and then lost it still
    // returns TraceStartMoved.
    const bool storedBehind = !behind.empty();
    if (storedBehind && behind.size() % 2 == 1) {
        // The walk ended inside the bar behind the last stored space: that space no longer
        // counts (its sum and count stay, as the limits were built with it).
        if (seq.maxSpace == behind.back())
            seq.maxSpace = spaceMaxBefore;
        behind.pop_back();
    }
    if (!behind.empty()) {
        // Scan order: the elements behind the start, outermost first, then the forward ones.
        const int32_t forward = seq.count;
        const int32_t extra = static_cast<int32_t>(behind.size());
        // Source and destination overlap with the destination further right, so the copy must run
        // from the back. Behind (space 3, bar 5) and forward (4, 2, 6) become 5, 3, 4, 2, 6. The
        // number of elements put in front is even, which keeps bars on even indices.
        std::copy_backward(seq.widths.begin(), seq.widths.begin() + forward,
                           seq.widths.begin() + forward + extra);
        for (int32_t k = 0; k < extra; ++k)
            seq.widths[static_cast<size_t>(k)] = behind[static_cast<size_t>(extra - 1 - k)];
        seq.count = static_cast<uint16_t>(forward + extra);
        seq.start = outerInk;
    }
    record->elementCount = seq.count;
    seq.length = static_cast<uint16_t>(ChessDistance(seq.start, seq.end));
    if (storedBehind)
        return TraceStartMoved;
    if (record->scanStart.x == originalStart.x && record->scanStart.y == originalStart.y)
        return TraceNoRun;
    return TraceOk;
}

namespace {

// Ink-to-background ratio class of one line across the symbol.
int32_t RatioClass(int32_t ink, int32_t background) {
    // Classes run from 0 (mostly ink) to 11 (mostly background), and swapping the two counts
    // mirrors class k to 11 - k. Ink 60 and background 40 give q = 3 and class 4; 40 and 60 give
    // class 7. The smaller count must not be zero, as it is the divisor.
    if (ink > background) {
        const int32_t q = 2 * ink / background;
        if (q >= 2 && q <= 4)
            return 7 - q;
        const int32_t r = (q + 2) / 2;
        return r > 6 ? 0 : 6 - r;
    }
    const int32_t q = 2 * background / ink;
    if (q >= 2 && q <= 4)
        return q + 4;
    const int32_t r = (q + 2) / 2;
    return r > 6 ? 11 : r + 5;
}

} // namespace

// Shifts the scan line in parallel, first up and then down, until a line fails the ink test; the
// two failing positions give the corners and the height. It needs scanStart, scanEnd and
// elementCount from the width measurement, and leaves chainUp and chainDown for VerifyCandidate
// and AdvanceScanStart.
int32_t Reader1D::FindSymbolExtent(const Bitmap* image, TraceRecord* record,
                                   const TraceParams* params) {
    record->length = static_cast<uint16_t>(ChessDistance(record->scanStart, record->scanEnd));
    const int32_t n = record->elementCount;
    const int32_t tolerance = n <= 20 ? 5 : n <= 40 ? 10 : n <= 60 ? 20 : 30;

    // Both directions are perpendicular to the skew and half a turn apart in every case; the
    // quadrant decides which side counts as up. Negative angles get a full turn added before the
    // patterns are made.
    double up, down;
    switch (record->quadrant) {
    case 0:
        up = record->skew - kTracePiHalf;
        down = record->skew + kTracePiHalf;
        break;
    case 1:
    case 2:
        up = record->skew - kTraceThreePiHalves;
        down = record->skew - kTracePiHalf;
        break;
    default:
        up = record->skew + kTracePiHalf;
        down = record->skew + kTraceThreePiHalves;
        break;
    }
    if (up < 0)
        up += kTraceTwoPi;
    if (down < 0)
        down += kTraceTwoPi;
    char octant = 0;
    int32_t diagonals = 0;
    MakeChainCodePattern(up, record->chainUp.data(), &octant, &diagonals);
    MakeChainCodePattern(down, record->chainDown.data(), &octant, &diagonals);

    int32_t histogram[12] = {};
    const int32_t length = record->length;
    // Pixels outside the bitmap count as background, so lines near the border are safe.
    // Each line from s takes length pixels along the forward pattern.
    const trace1d::ChainWalk across(image, record->chainForward.data(), length);
    // Tests one line starting at s and, if it passes, files its ink ratio for the confidence check
    // at the end.
    auto inside = [&](TracePoint s) {
        int32_t ink = 0, background = 0;
        if (!across.CountsExceed(image, record, s, tolerance, &ink, &background))
            return false;
        ++histogram[RatioClass(ink, background)];
        return true;
    };
    // scanStart may lie one step outside the area when the first bar reaches its edge. Without
    // this margin the loop would end before testing the first line.
    IntRect grown = params->roi;
    grown.left -= 1;
    grown.top -= 1;
    grown.right += 1;
    grown.bottom += 1;
    auto edgeLine = [&](const char* pattern, TracePoint* s, TracePoint* e) {
        int32_t index = 0;
        while (InArea(grown, s->x, s->y) && InArea(grown, e->x, e->y) && inside(*s)) {
            // Both ends must take the same pattern element or the line would turn as it moves. The
            // start therefore steps with a copy of the index, and only the step of the end
            // advances it.
            int32_t shared = index;
            ChainStep(pattern, &shared, s);
            ChainStep(pattern, &index, e);
        }
    };
    TracePoint ts = record->scanStart, te = record->scanEnd;
    edgeLine(record->chainUp.data(), &ts, &te);
    TracePoint bs = record->scanStart, be = record->scanEnd;
    edgeLine(record->chainDown.data(), &bs, &be);
    record->topLine.startX = ts.x;
    record->topLine.endX = te.x;
    record->topLine.startY = ts.y;
    record->topLine.endY = te.y;
    // Odd scan lines start from the scanStart side and even ones from the scanEnd side;
    // AdvanceScanStart and SkipBarAtStart move these points on.
    record->oddLineStart = ts;
    record->evenLineStart = te;

    std::array<TracePoint, 4> c;
    // Whatever the corner order, the height is measured between the upper and lower edge at one
    // end of the scan line, never along it.
    int32_t height;
    switch (record->quadrant) {
    case 0:
        c = {ts, bs, be, te};
        height = ChessDistance(c[0], c[1]);
        break;
    case 1:
    case 2:
        c = {ts, te, be, bs};
        height = ChessDistance(c[0], c[3]);
        break;
    default:
        c = {te, be, bs, ts};
        height = ChessDistance(c[0], c[1]);
        break;
    }
    // If the scan line itself fails the test, neither edge has moved, the upper and lower points
    // coincide and there is no extent.
    if (ChessDistance(c[0], c[1]) == 0 || ChessDistance(c[0], c[3]) == 0)
        return TraceNoExtent;
    record->height = static_cast<int16_t>(std::min(height, 32767));
    record->ActiveCorners() = c;
    record->OrderCorners();

    int32_t total = 0, fullest = 0;
    for (int32_t k = 0; k < 12; ++k) {
        total += histogram[k];
        if (histogram[k] > histogram[fullest])
            fullest = k;
    }
    // Lines of one symbol should have similar ink ratios. If more than an eighth lie over two
    // classes away from the fullest class, confidence loses an eighth: with 100 lines, 13 such
    // lines turn 80 into 70, while 12 leave it unchanged.
    int32_t near = 0;
    for (int32_t k = std::max(0, fullest - 2); k <= std::min(11, fullest + 2); ++k)
        near += histogram[k];
    if (total < 8 * (total - near))
        record->confidence = static_cast<uint16_t>(record->confidence - record->confidence / 8);
    return TraceOk;
}

// Each branch only rotates the corner list, so the order around the outline is kept and just the
// first corner changes. The choice depends on which corner lies higher and on whether the side
// next to it is steep or flat. For (0,0), (100,0), (100,40), (0,40) the side P1-P4 is steep and
// the order stays. The record is not modified.
void CornersForInsideTest(const TraceRecord* record, int32_t* x1, int32_t* y1, int32_t* x2,
                          int32_t* y2, int32_t* x3, int32_t* y3, int32_t* x4, int32_t* y4) {
    const std::array<TracePoint, 4>& c = record->ActiveCorners();
    const TracePoint p1 = c[0], p2 = c[1], p3 = c[2], p4 = c[3];
    std::array<TracePoint, 4> q;
    if (p1.y <= p2.y && p1.y <= p3.y)
        q = std::abs(p4.y - p1.y) > std::abs(p4.x - p1.x) ? std::array<TracePoint, 4>{p1, p2, p3, p4}
                                                          : std::array<TracePoint, 4>{p4, p1, p2, p3};
    else if (p1.y <= p2.y)
        q = std::abs(p4.y - p3.y) > std::abs(p4.x - p3.x) ? std::array<TracePoint, 4>{p2, p3, p4, p1}
                                                          : std::array<TracePoint, 4>{p3, p4, p1, p2};
    else if (p2.y <= p4.y)
        q = std::abs(p1.y - p2.y) > std::abs(p1.x - p2.x) ? std::array<TracePoint, 4>{p2, p3, p4, p1}
                                                          : std::array<TracePoint, 4>{p1, p2, p3, p4};
    else
        q = std::abs(p1.y - p4.y) > std::abs(p1.x - p4.x) ? std::array<TracePoint, 4>{p3, p4, p1, p2}
                                                          : std::array<TracePoint, 4>{p4, p1, p2, p3};
    *x1 = q[0].x;
    *y1 = q[0].y;
    *x2 = q[1].x;
    *y2 = q[1].y;
    *x3 = q[2].x;
    *y3 = q[2].y;
    *x4 = q[3].x;
    *y4 = q[3].y;
}

// Measures the runs of one line through (x, y) and merges them into running statistics that
// VerifyCandidate judges afterwards. Entry 0 is the leading space, odd entries are bars and even
// ones spaces. A line whose ends jump away from those of the last accepted line is left out of the
// statistics and only raises gapCount.
void Reader1D::CollectLineRuns(const Bitmap* image, TraceRecord* record, const TraceParams* params,
                               LineRunStats* lineStats, ElementRunStats* elementStats, int32_t x,
                               int32_t y) {
    // Entries 0..18: position 0 is the space in front of the first bar.
    constexpr int32_t kMaxEntries = 19;
    const trace1d::AreaPixels pixels(image, record, params->roi);
    const char* const backward = record->chainBackward.data();
    const char* const forward = record->chainForward.data();
    // Four pixels more than the widest measured element: maxima of 12 and 9 give 16, and a longer
    // space counts as lying outside the symbol.
    const int32_t longSpace = std::max(record->maxSpaceWidth, record->maxBarWidth) + 4;
    int32_t index = 0;
    TracePoint p{x, y};
    TracePoint firstPoint = p;

    // Backwards over the bar under p, then over the space in front of it.
    int32_t barPixels = 0;
    TracePoint q = p;
    while (pixels.InArea(q) && pixels.InkInArea(q)) {
        ++barPixels;
        firstPoint = q;
        ChainStep(backward, &index, &q);
    }
    int32_t space = 0;
    while (pixels.InArea(q) && !pixels.InkInArea(q) && space <= longSpace) {
        ++space;
        ChainStep(backward, &index, &q);
    }
    TracePoint walk = p;
    if (barPixels == 0) {
        // p lies on background: the space runs on forward up to the first bar.
        while (pixels.InArea(walk) && !pixels.InkInArea(walk)) {
            ++space;
            ChainStep(forward, &index, &walk);
        }
        firstPoint = walk;
        barPixels = 1;
    }

    int32_t entries[kMaxEntries] = {};
    int32_t entryCount = 1;
    entries[0] = space;
    // Forward from p (or from the first bar pixel): the bar, then spaces and bars.
    ChainStep(forward, &index, &walk);
    // barPixels already includes the pixel at walk, which is why the step forward comes first.
    int32_t run = barPixels;
    bool inBar = true;
    for (;;) {
        if (!pixels.InArea(walk))
            break;
        const bool ink = pixels.InkInArea(walk);
        if (ink == inBar) {
            ++run;
            if (!inBar && run > longSpace)
                break;
        } else {
            entries[entryCount++] = run;
            if (entryCount >= kMaxEntries)
                break;
            inBar = ink;
            run = 1;
        }
        ChainStep(forward, &index, &walk);
    }
    // The size test also protects the array: after a stop at 19 entries there is no slot left for
    // the open run.
    if (entryCount < kMaxEntries && run > 0)
        entries[entryCount++] = run;  // the open run (a long space, or cut by the area edge)
    const TracePoint lastPoint = walk;

    // The tolerance grows by 5 pixels with each line skipped in a row, from 5 to 10 to 15, since a
    // slanted edge may drift further over the gap.
    auto farFrom = [&](int32_t px, int32_t py, const TracePoint& point) {
        const double d = std::hypot(double(point.x - px), double(point.y - py));
        return d > 5.0 * (lineStats->gapCount + 1);
    };
    // A zero in either first coordinate stands for no previous line; VerifyCandidate sets it when
    // it changes sides.
    if (lineStats->firstX != 0 && lineStats->firstY != 0 &&
        (farFrom(lineStats->firstX, lineStats->firstY, firstPoint) ||
         farFrom(lineStats->lastX, lineStats->lastY, lastPoint))) {
        ++lineStats->gapCount;
        return;
    }
    lineStats->gapCount = 0;
    lineStats->firstX = firstPoint.x;
    lineStats->firstY = firstPoint.y;
    lineStats->lastX = lastPoint.x;
    lineStats->lastY = lastPoint.y;

    // Running mean and sum of squared deviations, without keeping the lines. With mean 10 after 3
    // lines, a line of 14 entries gives mean 11 and adds 4 * 3 = 12 to m2. The count is raised
    // only at the very end, so n + 1 is the right divisor throughout.
    const int32_t n = lineStats->count;
    const double e = entryCount;
    const double oldMean = lineStats->mean;
    lineStats->mean += (e - oldMean) / (n + 1);
    lineStats->m2 += (e - oldMean) * (e - lineStats->mean);
    {
        ElementRunStats& zero = elementStats[0];
        const double oldZero = zero.mean;
        zero.mean += (entries[0] - oldZero) / (n + 1);
        zero.m2 += (entries[0] - oldZero) * (entries[0] - zero.mean);
        zero.count += 1;
    }

    // Matches this line's entries (j) to the mean elements (k) by where they lie along the line,
    // so that a speck or a gap does not shift all later elements into wrong slots. position is the
    // start of entry j and expected that of slot k.
    if (entryCount > 1 && lineStats->mean + 0.5 > 1) {
        int32_t position = 0, expected = 0;
        int32_t j = 1, k = 1;
        while (j < entryCount && k < lineStats->mean + 0.5 && k < kElementRunStatsSize) {
            const int32_t h = entries[j];
            ElementRunStats& slot = elementStats[k];
            const double m = slot.mean;
            if (m != 0 && h != 0) {
                // The entry ends more than 2 pixels before the slot begins, so it is extra: with
                // expected 20, position 10 and width 4 it ends at 14. It is skipped with its
                // neighbour, because dropping a pair keeps bars matched to bars.
                if (expected - (position + h) > 2) {
                    if (j + 1 >= entryCount)
                        break;
                    position += h + entries[j + 1];
                    j += 2;
                    continue;
                }
                const int32_t endK = expected + static_cast<int32_t>(m + 0.5);
                // The opposite case: the entry starts more than 2 pixels behind the slot's end, so
                // this line lacks that element. With expected 20 and mean 4 the slot ends at 24,
                // and a position of 30 skips two slots.
                if (position - endK > 2) {
                    if (k + 1 >= lineStats->mean || k + 1 >= kElementRunStatsSize)
                        break;
                    expected = endK + static_cast<int32_t>(elementStats[k + 1].mean + 0.5);
                    k += 2;
                    continue;
                }
            }
            // An empty slot takes any width; a filled one only accepts widths less than 5 pixels
            // from its mean, so a damaged element does not spoil the statistics.
            if (m == 0 || std::abs(m - h) < 5) {
                const double updated = m + (h - m) / (n + 1);
                slot.m2 += (h - m) * (h - updated);
                slot.mean = updated;
                slot.count += 1;
                position += h;
                expected += static_cast<int32_t>(updated + 0.5);
            }
            ++j;
            ++k;
        }
    }
    lineStats->count += 1;
}

// Collects the runs of all lines inside the corners, starting at scanStart and going up and then
// down, and accepts the candidate if its elements keep their widths over the height.
// FindSymbolExtent must have set the corners and the up and down patterns before.
int32_t Reader1D::VerifyCandidate(const Bitmap* image, TraceRecord* record,
                                  const TraceParams* params) {
    LineRunStats lineStats;
    ElementRunStats elementStats[kElementRunStatsSize];
    int32_t x1, y1, x2, y2, x3, y3, x4, y4;
    CornersForInsideTest(record, &x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4);
    auto insideQ = [&](const TracePoint& p) {
        return PointInQuadrilateralOnImage(this, p.x, p.y, x1, y1, x2, y2, x3, y3, x4, y4);
    };
    const TracePoint p0 = record->scanStart;
    if (!insideQ(p0))
        return TraceNotVerified;
    CollectLineRuns(image, record, params, &lineStats, elementStats, p0.x, p0.y);
    // After a single line the mean is that line's entry count, including the space in front, so a
    // line with too few elements fails before the rest is scanned.
    if (static_cast<int32_t>(lineStats.mean) < 7)
        return TraceNotVerified;
    if (symbologies == kPatchCodeOnlyMask && lineStats.mean >= 12)
        return TraceNotVerified;

    for (const char* pattern : {record->chainUp.data(), record->chainDown.data()}) {
        int32_t index = 0;
        TracePoint p = p0;
        // The step comes before the first test because the line through p0 is already collected;
        // both directions would otherwise count it again.
        ChainStep(pattern, &index, &p);
        while (insideQ(p)) {
            CollectLineRuns(image, record, params, &lineStats, elementStats, p.x, p.y);
            ChainStep(pattern, &index, &p);
        }
        // The first line on the other side is not tested for a jump against this side's last.
        lineStats.firstX = lineStats.firstY = lineStats.lastX = lineStats.lastY = 0;
    }

    const int32_t c = static_cast<int32_t>(lineStats.mean);
    if (c <= 1)
        return TraceOk;
    // Slot 0 and the slots from c on are not judged: a mean of 11.6 entries checks slots 1 to 10.
    // The leading space and the open last run depend on the surroundings rather than on the
    // symbol.
    for (int32_t k = 1; k < c && k < kElementRunStatsSize; ++k) {
        const ElementRunStats& s = elementStats[k];
        // An element must be seen in at least 31 percent of the counted lines, and its variance
        // may reach 0.26 times the squared mean, a deviation of about half its width: for mean 10
        // the variance limit is 26. Requiring two samples also keeps count - 1 above zero.
        if (s.count < 2 || s.count < 0.31 * lineStats.count ||
            s.m2 > 0.26 * s.mean * s.mean * (s.count - 1))
            return TraceNotVerified;
    }
    return TraceOk;
}

// Moves the start point of the current line parity down by stackSpacing steps and stores it in the
// record, so repeated calls add up. It follows chainDown, which FindSymbolExtent must have built.
// The clamp holds the point at the area's border when the steps lead beyond it.
int32_t Reader1D::AdvanceScanStart(TraceRecord* record, const TraceParams* params) {
    TracePoint& p = (record->lineIndex % 2 == 1) ? record->oddLineStart : record->evenLineStart;
    int32_t index = 0;
    for (int32_t k = 0; k < record->stackSpacing; ++k)
        ChainStep(record->chainDown.data(), &index, &p);
    const IntRect& roi = params->roi;
    p.x = std::clamp(p.x, roi.left, roi.right);
    p.y = std::clamp(p.y, roi.top, roi.bottom);
    return 0;
}

// Sets sequence->start for the next measurement, whether or not the point had to move. A start on
// ink is shifted 3 pixels outwards once, without testing the new pixel, so that the first bar is
// met from its outer edge and not measured from its middle.
int32_t Reader1D::SkipBarAtStart(const Bitmap* image, TraceRecord* record,
                                 const TraceParams* params, WidthSequence* sequence) {
    TracePoint& p = (record->lineIndex % 2 == 1) ? record->oddLineStart : record->evenLineStart;
    if (InkAt(image, record, p.x, p.y)) {
        const bool rowsOrDiagonals = record->direction != 1;
        const int32_t oddCoord = rowsOrDiagonals ? record->oddLineStart.x : record->oddLineStart.y;
        const int32_t evenCoord = rowsOrDiagonals ? record->evenLineStart.x : record->evenLineStart.y;
        const int32_t own = rowsOrDiagonals ? p.x : p.y;
        // Outwards: away from the other end of the scan line.
        bool plus = (oddCoord >= evenCoord) ? (own == oddCoord) : (own != oddCoord);
        const int32_t delta = plus ? 3 : -3;
        switch (record->direction) {
        case 0:
            p.x += delta;
            break;
        case 1:
            p.y += delta;
            break;
        default:
            p.x += delta;
            p.y -= delta;
            break;
        }
        const IntRect& roi = params->roi;
        p.x = std::clamp(p.x, roi.left, roi.right);
        p.y = std::clamp(p.y, roi.top, roi.bottom);
    }
    sequence->start = p;
    return 0;
}
