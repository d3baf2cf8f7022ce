// Bar-pattern search: a raster walk over the search area that probes the runs at every ink
// pixel, looks for the same runs on a second line and on up to eight parallel lines, and
// derives the skew, the scan start and the chain patterns of a candidate.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "oned/trace/Reader1D.h"
#include "oned/trace/TracePixels.h"

using trace1d::InArea;
using trace1d::InBitmap;
using trace1d::InkAt;
using trace1d::kScanDx;
using trace1d::kScanDy;

namespace {

constexpr int32_t kFirstProbeElements = 10;
constexpr int32_t kFirstProbeElementsPatch = 5;
constexpr int32_t kSecondProbeElements = 100;
constexpr int32_t kParallelProbeElements = 11;

void SetRaster(TraceRecord* record, int32_t x, int32_t y)
{
    record->rasterPos = {x, y};
}

// The next raster line after a walk left the current one at (x, y); false when the
// direction has no further line.
bool NextDiagonal(int32_t direction, int32_t x, int32_t y, const TraceParams* params,
                  int32_t* outX, int32_t* outY)
{
    const IntRect& roi = params->roi;
    const int32_t step = params->rasterStep;
    if (direction == 2)
        return ClipLineToArea(x + 1 + step, y - 1 + step, -1, outX, outY, roi.left, roi.bottom,
                              params);
    return ClipLineToArea(x + 1 - step, y + 1 + step, 1, outX, outY, roi.left, roi.top, params);
}

// One step of the raster walk; false when the direction is used up.
bool AdvanceRaster(int32_t direction, const TraceParams* params, int32_t* x, int32_t* y)
{
    const IntRect& roi = params->roi;
    const int32_t margin = 2 * std::abs(params->lineSpacing);
    switch (direction) {
    case 0:
        if (*x + 1 <= roi.right) {
            ++*x;
            return true;
        }
        *x = roi.left;
        *y += params->rasterStep;
        return *y <= roi.bottom - margin;
    case 1:
        if (*y + 1 <= roi.bottom) {
            ++*y;
            return true;
        }
        *y = roi.top;
        *x += params->rasterStep;
        return *x <= roi.right - margin;
    case 2:
        if (*y - 1 >= roi.top && *x + 1 <= roi.right) {
            ++*x;
            --*y;
            return true;
        }
        return NextDiagonal(2, *x, *y, params, x, y);
    default:
        if (*x + 1 < roi.right && *y + 1 < roi.bottom) {
            ++*x;
            ++*y;
            return true;
        }
        return NextDiagonal(3, *x, *y, params, x, y);
    }
}

// The walk reached the edge of the search area at (x, y).
bool AtAreaEdge(int32_t direction, const IntRect& roi, int32_t x, int32_t y)
{
    switch (direction) {
    case 0:
        return x + 1 >= roi.right;
    case 1:
        return y + 1 >= roi.bottom;
    case 2:
        return x + 1 >= roi.right || y - 1 <= roi.top;
    default:
        return x + 1 >= roi.right || y + 1 >= roi.bottom;
    }
}

int32_t WidthSum(const WidthSequence& seq, int32_t from, int32_t to)
{
    int32_t sum = 0;
    for (int32_t k = from; k < to; ++k)
        sum += seq.widths[static_cast<size_t>(k)];
    return sum;
}

// The background pixels from (x, y) on along direction, counted up to limit: from the runs
// of the line when the search has them, else pixel by pixel.
int32_t BlankAhead(LineRuns& lineRuns, const Bitmap* image, const TraceRecord* record, int32_t x,
                   int32_t y, int32_t direction, int32_t limit)
{
    if (limit <= 0)
        return 0;
    if (const LineRuns::Line* runs = lineRuns.RunsThrough(image, direction, x, y)) {
        const int32_t along = direction == 0 ? x : y;
        const size_t k = runs->RunAt(along);
        if (runs->BitOfRun(k) == (record->inkBit != 0))
            return 0;
        return std::min(runs->Ends()[k] - along, limit);
    }
    return trace1d::CountSameInk(image, record, x, y, direction, false, limit);
}

TracePoint MoveAlong(int32_t direction, TracePoint p, int32_t along)
{
    return {p.x + kScanDx[direction] * along, p.y + kScanDy[direction] * along};
}

// The open run of a probe walk over the runs of a line, the extremes of each colour so far
// and the slot of the next width.
struct WholeRunWalk {
    const int32_t* next; // the end of the open run among the line's run ends
    int32_t first;       // the open run's first pixel, counted already
    uint16_t* slot;
    bool bar;
    int32_t leastSpace, mostSpace, leastBar, mostBar;
};

struct WholeRunLimits {
    int32_t bound;            // the last end a run may have
    const uint16_t* longFrom; // from this slot on, a run over twice its colour's widest ends the probe
    const uint16_t* lastSlot; // the capacity's, at or after longFrom
};

// Closes the whole runs of a line from the open run on, from the pixel that changed colour to
// the one before the next change, as the probe walk's closeRun would close them (a width of
// the distance of the two changes, the extremes of its colour updated), while none of them
// ends the probe: lies beyond the bound, meets the capacity, is over-long or (kSpread, a
// first probe) spreads its colour's widths more than tenfold. Returns the end of the run it
// stopped at, which walk then describes, unclosed. The colours alternate, so each step knows
// the colour it closes and keeps the extremes in registers.
template <bool kSpread>
int32_t CloseWholeRuns(WholeRunWalk* walk, const WholeRunLimits& limits)
{
    const int32_t* next = walk->next;
    int32_t first = walk->first;
    uint16_t* slot = walk->slot;
    int32_t leastSpace = walk->leastSpace, mostSpace = walk->mostSpace;
    int32_t leastBar = walk->leastBar, mostBar = walk->mostBar;
    const int32_t bound = limits.bound;
    const uint16_t* const longFrom = limits.longFrom;
    int32_t end = 0;
    auto close = [&](int32_t& least, int32_t& most) {
        end = *next;
        if (end > bound)
            return false;
        const int32_t w = static_cast<uint16_t>(end - first);
        if (slot >= longFrom && (slot >= limits.lastSlot || w > 2 * most))
            return false;
        const int32_t lo = std::min(least, w);
        const int32_t hi = std::max(most, w);
        if (kSpread && lo != 0xFFFF && hi > 10 * lo)
            return false;
        *slot++ = static_cast<uint16_t>(w);
        least = lo;
        most = hi;
        first = end;
        ++next;
        return true;
    };
    bool bar = walk->bar;
    if (!bar || close(leastBar, mostBar)) {
        for (;;) {
            if (!close(leastSpace, mostSpace)) {
                bar = false;
                break;
            }
            if (!close(leastBar, mostBar)) {
                bar = true;
                break;
            }
        }
    }
    *walk = WholeRunWalk{next, first, slot, bar, leastSpace, mostSpace, leastBar, mostBar};
    return end;
}

} // namespace

WidthAlignment::WidthAlignment(const uint16_t* first, size_t firstRoom, int32_t n, int32_t tolerance,
                               size_t room)
    : first_(first), n_(n), tolerance_(tolerance)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n < 1 || tolerance < 0 || tolerance > 0x3FFF || room < 4 || firstRoom < 4)
        return;
    // The lanes of the widths first[0 ..] below n, the others 0.
    const uint64_t compared = ~0ull >> (64 - 16 * std::min(n, 4));
    uint64_t a;
    std::memcpy(&a, first, sizeof a);
    a &= compared;
    if ((a & 0xC000C000C000C000ull) != 0)
        return;
    const uint64_t t = static_cast<uint64_t>(tolerance) * 0x0001000100010001ull;
    plus_ = (a | kHigh) + t;
    minus_ = t - a; // a lane below 0 borrows from the lanes above, as in t - a whole
    high_ = kHigh & compared;
    wide_ = 0xC000C000C000C000ull & compared;
    packed_ = true;
    if (n <= 4 || room < 8 || firstRoom < 8)
        return;
    const uint64_t comparedSecond = ~0ull >> (64 - 16 * std::min(n - 4, 4));
    uint64_t aSecond;
    std::memcpy(&aSecond, first + 4, sizeof aSecond);
    aSecond &= comparedSecond;
    if ((aSecond & 0xC000C000C000C000ull) != 0)
        return;
    plusSecond_ = (aSecond | kHigh) + t;
    minusSecond_ = t - aSecond;
    highSecond_ = kHigh & comparedSecond;
    wideSecond_ = 0xC000C000C000C000ull & comparedSecond;
    packedSecond_ = true;
#endif
}

bool WidthAlignment::HoldsFrom(int32_t j, const uint16_t* stretch) const
{
    for (; j < n_; ++j)
        if (std::abs(int32_t(first_[j]) - int32_t(stretch[j])) > tolerance_)
            return false;
    return true;
}

int32_t ParallelLineTolerance(const WidthSequence& first, const WidthSequence& second,
                              int32_t widthTolerance)
{
    const int32_t largest = std::min(std::max(first.maxBar, first.maxSpace),
                                     std::max(second.maxBar, second.maxSpace));
    const int32_t smallest = std::max(std::min(first.minBar, first.minSpace),
                                      std::min(second.minBar, second.minSpace));
    // Signed: the difference may be negative, which means that no line can match.
    return std::min(widthTolerance, (largest - smallest) / 3);
}

bool ClipLineToArea(int32_t x, int32_t y, int32_t slope, int32_t* outX, int32_t* outY, int32_t x0,
                    int32_t yLimit, const TraceParams* params)
{
    const IntRect& roi = params->roi;
    const int32_t yAtX0 = y + slope * (x0 - x);
    if (yAtX0 >= roi.top && yAtX0 <= roi.bottom) {
        *outX = x0;
        *outY = yAtX0;
        return true;
    }
    if (slope == 0)
        return false;
    const int32_t xAtLimit = x + (yLimit - y) / slope;
    if (xAtLimit < roi.left || xAtLimit > roi.right)
        return false;
    *outX = xAtLimit;
    *outY = yLimit;
    return true;
}

int32_t Reader1D::ProbeRuns(const Bitmap* image, WidthSequence* probe, TraceRecord* record,
                            const TraceParams* params)
{
    const IntRect& roi = params->roi;
    const int32_t direction = static_cast<int32_t>(record->direction & 3);
    const bool patchOnly = symbologies == kPatchCodeOnlyMask;
    const bool firstProbe = probe->lineSlot == 1;
    const int32_t capacity =
        std::min<int32_t>(probe->capacity, static_cast<int32_t>(probe->widths.size()));
    probe->minBar = probe->minSpace = 0xFFFF;
    probe->maxBar = probe->maxSpace = 0;
    probe->length = 0;
    probe->count = 0;
    if (capacity < 2)
        return TraceNoRun;
    uint16_t* widths = probe->widths.data();
    widths[0] = 0;

    int32_t x = probe->start.x;
    int32_t y = probe->start.y;
    const bool startInk = InkAt(image, record, x, y);
    probe->startsOnBar = startInk ? 1 : 0;
    bool colour = startInk;
    int32_t i = 0;
    // The pixels walked, the open run's width and the extremes live here while the walk
    // lasts; they go to the probe (its 16-bit fields) when it ends or something reads them.
    int32_t length = 0;
    int32_t run = 0;
    // Extremes of the spaces ([0]) and bars ([1]), indexed by the run's colour.
    uint16_t least[2] = {0xFFFF, 0xFFFF};
    uint16_t most[2] = {0, 0};
    // The walk ends at the pixel that makes length reach stepEnd; 0xFFFF sets no limit.
    const int32_t stepEnd = probe->maxSteps != 0xFFFF ? probe->maxSteps + 1 : INT32_MAX;
    auto store = [&]() {
        widths[i] = static_cast<uint16_t>(run);
        probe->length = static_cast<uint16_t>(length);
    };

    // Patch-only rejections resume after the probe's first two runs.
    auto resumeAt = [&](int32_t cx, int32_t cy) {
        if (patchOnly && i >= 1) {
            const int32_t skip = widths[0] + widths[1];
            SetRaster(record, probe->start.x + kScanDx[direction] * skip,
                      probe->start.y + kScanDy[direction] * skip);
        } else {
            SetRaster(record, cx, cy);
        }
    };
    auto widestOf = [&](bool bar) { return most[bar ? 1 : 0]; };
    // Ends the probe before an over-long run i, so that it ends on a bar.
    auto endBefore = [&](bool closingBar) {
        probe->count = static_cast<uint16_t>(std::max(closingBar ? i - 1 : i, 0));
        probe->end = {x, y};
        return TraceOk;
    };
    // Pixels from (x, y) up to and including the first one at the edge of the area.
    auto pixelsToAreaEdge = [&]() {
        int32_t n;
        switch (direction) {
        case 0:
            n = roi.right - x;
            break;
        case 1:
            n = roi.bottom - y;
            break;
        case 2:
            n = std::min(roi.right - x, y - roi.top);
            break;
        default:
            n = std::min(roi.right - x, roi.bottom - y);
            break;
        }
        return std::max(n, 1);
    };
    constexpr int32_t kGoOn = 1;  // not a status: the walk goes on
    // The pixel (x, y), already counted in length, changes colour: closes run i and opens
    // run i + 1; kGoOn, or the status the probe ends with.
    auto closeRun = [&]() -> int32_t {
        const uint16_t w = static_cast<uint16_t>(run);
        widths[i] = w;
        const bool bar = colour;
        if (i >= capacity - 1) {
            probe->length = static_cast<uint16_t>(length);
            probe->count = static_cast<uint16_t>(i + 1);
            probe->end = {x, y};
            if (firstProbe && (most[0] * 5 < most[1] || most[1] * 5 < most[0])) {
                SetRaster(record, x, y);
                return TraceNoRun;
            }
            return TraceOk;
        }
        if (i > 11 && w > 2 * widestOf(bar)) {
            probe->length = static_cast<uint16_t>(length);
            return endBefore(bar);
        }
        const int32_t kind = bar ? 1 : 0;
        least[kind] = std::min(least[kind], w);
        most[kind] = std::max(most[kind], w);
        ++i;
        run = 1;
        colour = !colour;
        // Only the closed run's kind has new extremes; the other kind passed this test when
        // its own last run closed, and a failed test ends the probe.
        if (firstProbe && least[kind] != 0xFFFF && most[kind] > 10 * int32_t(least[kind])) {
            store();
            resumeAt(x, y);
            return TraceNoRun;
        }
        return kGoOn;
    };
    // The pixel (x, y), the last one counted, meets the step limit or the area's edge.
    // Built into each of its callers: called out of line, it needs the walk's state in memory
    // and every probe would first set up the references of all the lambdas it calls.
    auto endAtLimit = [&]() __attribute__((always_inline)) -> int32_t {
        store();
        if (length >= stepEnd) {
            int32_t count = i + 1;
            if (probe->lineSlot == 2) {
                // Complete elements up to the last complete bar.
                int32_t last = i - 1;
                if (last >= 0 && (((last % 2) == 0) != startInk))
                    --last;
                count = last + 1;
            }
            probe->count = static_cast<uint16_t>(std::max(count, 0));
            probe->end = {x, y};
            if (probe->count > 9)
                return TraceOk;
            resumeAt(x, y);
            return TraceTooFewRuns;
        }
        if (i > 11 && widths[i] > 2 * widestOf(colour))
            return endBefore(colour);
        probe->count = static_cast<uint16_t>(i + 1);
        probe->end = {x, y};
        if (firstProbe) {
            const TracePoint s = probe->start;
            int32_t nx = 0, ny = 0;
            bool more;
            if (direction == 0) {
                nx = roi.left;
                ny = s.y + params->rasterStep;
                more = ny <= roi.bottom;
            } else if (direction == 1) {
                nx = s.x + params->rasterStep;
                ny = roi.top;
                more = nx <= roi.right;
            } else {
                more = NextDiagonal(direction, x, y, params, &nx, &ny);
            }
            if (!more)
                return TraceOutOfArea;
            SetRaster(record, nx, ny);
        }
        return TraceAtAreaEdge;
    };

    // A row or column of the searched image is walked over its runs. Positions are counted
    // along the line; edge is the area's edge on it. kGoOn when the walk leaves the line (a
    // walk the area's edge does not stop), else the status the probe ends with.
    auto walkRuns = [&](const LineRuns::Line* runs) -> int32_t {
        int32_t& along = direction == 0 ? x : y;
        const int32_t edge = (direction == 0 ? roi.right : roi.bottom) - 1;
        const int32_t* next = runs->Ends() + runs->RunAt(along); // the end of the open run
        const int32_t* const lineEnd = runs->Ends() + runs->RunCount();
        // The last pixel the walk takes: the area's edge or the pixel at which length
        // reaches stepEnd, whichever comes first (a start past the edge takes itself).
        // Both limits are fixed here, as length grows with along pixel by pixel.
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(
            std::max(edge, along), int64_t{stepEnd} - length - 1 + along));
        // The run holding the start, counted from the start on, closes through closeRun.
        // The pixel that changes colour is counted with the run it opens.
        const int32_t firstEnd = *next;
        if (firstEnd > last) {
            length += last - along + 1;
            run += last - along + 1;
            along = last;
            return endAtLimit();
        }
        length += firstEnd - along + 1;
        run += firstEnd - along;
        along = firstEnd;
        if (++next == lineEnd) {
            --length;
            return kGoOn;
        }
        int32_t status = closeRun();
        if (status != kGoOn)
            return status;
        // The further runs are whole runs of the line, closed by CloseWholeRuns while none
        // of them ends the probe; the pixels walked are the position plus a fixed offset.
        WholeRunWalk open{next, along, widths + i, colour, least[0], most[0], least[1], most[1]};
        // Elements past 11 end the probe when over-long, which only an element below the
        // capacity's last slot can be.
        const WholeRunLimits limits{std::min(last, runs->Length() - 1), widths + std::min(capacity - 1, 12),
                                    widths + (capacity - 1)};
        int32_t walkedOffset = length - along;
        for (;;) {
            const int32_t end = firstProbe ? CloseWholeRuns<true>(&open, limits) : CloseWholeRuns<false>(&open, limits);
            i = static_cast<int32_t>(open.slot - widths);
            colour = open.bar;
            least[0] = static_cast<uint16_t>(open.leastSpace);
            most[0] = static_cast<uint16_t>(open.mostSpace);
            least[1] = static_cast<uint16_t>(open.leastBar);
            most[1] = static_cast<uint16_t>(open.mostBar);
            if (end > limits.bound) {
                if (end > last) {
                    // The limit lies within the run (at its first pixel, it adds none).
                    along = last;
                    length = last + walkedOffset;
                    run = 1 + (last - open.first);
                    return endAtLimit();
                }
                along = end;
                length = end + walkedOffset - 1;
                run = end - open.first;
                return kGoOn;
            }
            // Any other run goes to closeRun, which ends the probe.
            along = end;
            length = end + walkedOffset;
            run = end - open.first;
            status = closeRun();
            if (status != kGoOn)
                return status;
            open = WholeRunWalk{open.next + 1, along, widths + i, colour, least[0], most[0], least[1], most[1]};
            walkedOffset = length - along;
        }
    };

    // Pixel by pixel, the walk widens the open run by one at every pixel of its colour and
    // tests the step limit and the area's edge after every pixel. Here a stretch of pixels
    // of one colour is taken at once, up to the pixel where a limit is met, so only the
    // stretch's last pixel and the pixels that change colour need the tests.
    auto walk = [&]() -> int32_t {
        if (const LineRuns::Line* runs = lineRuns.RunsThrough(image, direction, x, y)) {
            const int32_t status = walkRuns(runs);
            if (status != kGoOn)
                return status;
        }
        for (;;) {
            const int32_t limit = std::min(pixelsToAreaEdge(), stepEnd - length);
            const int32_t same = trace1d::CountSameInk(image, record, x, y, direction, colour, limit);
            if (same > 0) {
                length += same;
                run += same;
                x += kScanDx[direction] * (same - 1);
                y += kScanDy[direction] * (same - 1);
                if (same == limit)
                    return endAtLimit();
            } else {
                ++length;
                const int32_t closed = closeRun();
                if (closed != kGoOn)
                    return closed;
                if (length >= stepEnd || AtAreaEdge(direction, roi, x, y))
                    return endAtLimit();
            }
            x += kScanDx[direction];
            y += kScanDy[direction];
        }
    };
    const int32_t status = walk();
    probe->minSpace = least[0];
    probe->maxSpace = most[0];
    probe->minBar = least[1];
    probe->maxBar = most[1];
    return status;
}

int32_t Reader1D::ProbeRunsAt(const Bitmap* image, TraceRecord* record, const TraceParams* params,
                              WidthSequence* probe)
{
    if (!InBitmap(image, probe->start.x, probe->start.y))
        return TraceOutsideBitmap;
    const int32_t status = ProbeRuns(image, probe, record, params);
    if (status == TraceOk) {
        if (WidthSequence* line = record->Line(probe->lineSlot))
            line->start = probe->start;
    }
    return status;
}

int32_t Reader1D::ProbeRunsFromRaster(const Bitmap* image, TraceRecord* record,
                                      const TraceParams* params, WidthSequence* first)
{
    first->start = record->rasterPos;
    const int32_t status = ProbeRuns(image, first, record, params);
    if (status == TraceOk) {
        if (WidthSequence* line = record->Line(1)) {
            line->start = first->start;
            line->flag = 1;
        }
        record->searchPos = first->end;
    }
    return status;
}

int32_t Reader1D::PlaceSecondProbe(const WidthSequence* first, WidthSequence* second, int32_t* dx,
                                   int32_t* dy, const TraceParams* params, int32_t direction,
                                   int32_t* alongOffset)
{
    const IntRect& roi = params->roi;
    const int32_t offset = params->offsetLine;
    const int32_t spacing = params->lineSpacing;
    const TracePoint s = first->start;
    int32_t lastTerm = 0;
    switch (direction) {
    case 0:
        *dx = std::max(offset, roi.left - s.x);
        *dy = spacing;
        *alongOffset = *dx;
        lastTerm = std::abs(*alongOffset);
        break;
    case 1:
        *dx = spacing;
        *dy = std::max(offset, roi.top - s.y);
        *alongOffset = *dy;
        lastTerm = std::abs(*alongOffset);
        break;
    default: {
        const int32_t slope = direction == 2 ? -1 : 1;
        if (direction == 2) {
            *dx = offset + spacing;
            *dy = spacing - offset;
        } else {
            *dx = offset - spacing;
            *dy = offset + spacing;
        }
        int32_t x = s.x + *dx;
        int32_t y = s.y + *dy;
        if (!InArea(roi, x, y)) {
            int32_t cx, cy;
            if (ClipLineToArea(x, y, slope, &cx, &cy, roi.left,
                               direction == 2 ? roi.bottom : roi.top, params)) {
                *dx = cx - s.x;
                *dy = cy - s.y;
            }
        }
        *alongOffset = direction == 2 ? *dx - spacing : *dx + spacing;
        lastTerm = std::max(std::abs(*dx), std::abs(*dy));
        break;
    }
    }
    second->start = {s.x + *dx, s.y + *dy};
    int32_t steps = std::abs(3 * offset) + first->length + lastTerm;
    if (symbologies == kPatchCodeOnlyMask)
        steps += lastTerm;
    second->maxSteps = static_cast<uint16_t>(steps);
    return 0;
}

int32_t Reader1D::EstimateSkew(TraceRecord* record, const TraceParams* params, double shift,
                               int32_t lastLine)
{
    const double across = std::abs(static_cast<double>(params->lineSpacing) * (lastLine - 2));
    if (across == 0)
        return TraceSkewTooLarge;
    const double a = std::atan(shift / across);
    record->skew = a;
    record->angleDegrees = a * kTraceDegreesPerRadian;
    if (std::abs(record->angleDegrees) > std::abs(static_cast<double>(maxSkew)))
        return TraceSkewTooLarge;
    switch (record->direction) {
    case 0:
        record->skew = a < 0 ? a + kTraceTwoPi : a;
        break;
    case 1:
        record->skew = kTracePiHalf - a;
        break;
    case 2:
        record->skew = a + kTracePiQuarter;
        break;
    default:
        record->skew = a + kTraceThreePiQuarters;
        break;
    }
    record->angleDegrees = record->skew * kTraceDegreesPerRadian;
    const int32_t g = static_cast<int32_t>(record->angleDegrees + 0.5);
    // Rows give 0..45 or 315..360 degrees, columns 45..135: each direction keeps to its own
    // pair of quadrants, so a skew of exactly 45 or 135 degrees is classed like its
    // neighbours instead of falling between the ranges.
    if (record->direction == 0)
        record->quadrant = g > 314 ? 1 : 0;
    else if (record->direction == 1)
        record->quadrant = g < 90 ? 3 : 2;
    else
        record->quadrant = 3;
    record->angleDegrees = static_cast<int32_t>(record->angleDegrees + 0.5);
    return TraceOk;
}

void Reader1D::PlaceScanStart(const Bitmap* /*image*/, TraceRecord* record,
                              const WidthSequence* second, int32_t pixelOffset,
                              const TraceParams* params)
{
    const TracePoint s = second->start;
    const int32_t w = WidthSum(*second, 0, second->count);
    const int32_t k = pixelOffset;
    TracePoint start = s;
    if (record->direction == 2) {
        if (const WidthSequence* line = record->Line(2))
            start = line->start;
    } else if (record->direction == 3) {
        start = {s.x + w, s.y + w};
    } else {
        switch (record->quadrant) {
        case 0:
            start = {s.x + w - 1, s.y};
            record->skew += kTracePi;
            record->angleDegrees += 180;
            break;
        case 1:
            start = {s.x + k, s.y};
            break;
        case 2:
            start = {s.x, s.y + k};
            record->skew += kTracePi;
            record->angleDegrees += 180;
            break;
        default:
            start = {s.x, s.y + w - 1};
            break;
        }
    }
    start.x = std::min(start.x, params->roi.right);
    start.y = std::min(start.y, params->roi.bottom);
    record->scanStart = start;
    char octant = 0;
    int32_t diagonals = 0;
    MakeChainCodePattern(record->skew, record->chainForward.data(), &octant, &diagonals);
    record->ReverseChainPattern();
}

int32_t Reader1D::SearchBarPattern(const Bitmap* image, TraceRecord* record,
                                   const TraceParams* params)
{
    const IntRect& roi = params->roi;
    if (record->searchPos.y > roi.bottom || record->searchPos.x > roi.right)
        return TraceOutOfArea;
    const int32_t direction = static_cast<int32_t>(record->direction & 3);
    const bool patchOnly = symbologies == kPatchCodeOnlyMask;
    const int32_t minMatching = patchOnly ? 8 : params->minMatchingLines;

    WidthSequence first;
    WidthSequence second;
    WidthSequence parallel;
    first.Reset(params);
    second.Reset(params);
    parallel.Reset(params);

    SetRaster(record, record->searchPos.x, record->searchPos.y);
    int32_t x = record->rasterPos.x;
    int32_t y = record->rasterPos.y;
    for (;;) {
        if (direction <= 1) {
            // Rows and columns: the background pixels up to the line's end in one stretch;
            // the walk would advance over each of them within the line.
            const int32_t remaining = direction == 0 ? roi.right - x + 1 : roi.bottom - y + 1;
            const int32_t blank = BlankAhead(lineRuns, image, record, x, y, direction, remaining);
            if (blank > 0) {
                (direction == 0 ? x : y) += blank - 1;
                if (blank < remaining) {
                    (direction == 0 ? x : y) += 1;
                } else if (!AdvanceRaster(direction, params, &x, &y)) {
                    return TraceDirectionDone;
                }
                continue;
            }
        }
        if (!InkAt(image, record, x, y)) {
            if (!AdvanceRaster(direction, params, &x, &y))
                return TraceDirectionDone;
            continue;
        }
        SetRaster(record, x, y);
        const TracePoint probeStart{x, y};
        // Resumes the walk after a failed probe, always beyond the probe's start.
        auto resume = [&](TracePoint p) {
            x = p.x;
            y = p.y;
            if (x == probeStart.x && y == probeStart.y) {
                if (!AdvanceRaster(direction, params, &x, &y))
                    return false;
            }
            return true;
        };

        first.ResetKeepingWidths(params);
        first.lineSlot = 1;
        first.capacity = patchOnly ? kFirstProbeElementsPatch : kFirstProbeElements;
        first.maxSteps = 0xFFFF;
        int32_t status = ProbeRunsFromRaster(image, record, params, &first);
        if (status == TraceOutOfArea)
            return TraceDirectionDone;
        if (status != TraceOk) {
            if (!resume(record->rasterPos))
                return TraceDirectionDone;
            continue;
        }
        auto resumeAtFirstEnd = [&]() { return resume(first.end); };

        // Second probe, one line spacing across and offsetLine back along the scan.
        second.ResetKeepingWidths(params);
        second.lineSlot = 2;
        second.capacity = kSecondProbeElements;
        int32_t dx = 0, dy = 0, alongOffset = 0;
        PlaceSecondProbe(&first, &second, &dx, &dy, params, direction, &alongOffset);
        status = ProbeRunsAt(image, record, params, &second);
        if (!(status == TraceOk || (status == TraceTooFewRuns && second.count >= first.count))) {
            if (!resumeAtFirstEnd())
                return TraceDirectionDone;
            continue;
        }

        // Alignment of the first probe's runs within the second probe's.
        const int32_t n1 = first.count;
        const int32_t skip = (second.startsOnBar != first.startsOnBar) ? 1 : 0;
        int32_t bestI = -1;
        int64_t bestScore = 0;
        int64_t bestOffsetSum = 0;
        // The widths of the second probe before element i, carried from one alignment to
        // the next.
        int32_t before = WidthSum(second, 0, skip);
        const uint16_t* firstWidths = first.widths.data();
        const uint16_t* secondWidths = second.widths.data();
        // Kept when no difference exceeds the tolerance, and only a kept alignment is scored.
        const int32_t lastI = second.count - n1;
        const WidthAlignment alignment(firstWidths, first.widths.size(), n1, params->widthTolerance,
                                       lastI < 0 ? 0 : second.widths.size() - size_t(lastI));
        for (int32_t i = skip; i <= lastI; before += secondWidths[i] + secondWidths[i + 1], i += 2) {
            if (!alignment.Holds(secondWidths + i))
                continue;
            int64_t score = 0, offsetSum = 0;
            // n: end of the second probe's element i + j relative to the first probe's
            // start; s: end of the first probe's element j.
            int32_t n = alongOffset + before, s = 0;
            for (int32_t j = 0; j < n1; ++j) {
                const int32_t a = firstWidths[j];
                const int32_t b = secondWidths[i + j];
                n += b;
                s += a;
                offsetSum += n - s;
                score += std::abs(a - b);
            }
            if (bestI < 0 || score < bestScore) {
                bestI = i;
                bestScore = score;
                bestOffsetSum = offsetSum;
            }
        }
        if (bestI < 0 || n1 == 0) {
            if (!resumeAtFirstEnd())
                return TraceDirectionDone;
            continue;
        }
        const int32_t alignedI = bestI;
        const int32_t k = WidthSum(second, 0, alignedI);
        const double shift = static_cast<double>(bestOffsetSum) / n1;
        const int32_t m = patchOnly ? second.maxSteps + 1 : WidthSum(first, 0, n1);
        if (WidthSequence* line2 = record->Line(2))
            line2->start = MoveAlong(direction, second.start, k);

        // Parallel lines.
        const int32_t tolerance = ParallelLineTolerance(first, second, params->widthTolerance);
        double running = shift;
        double total = shift;
        double accumulated = 0;
        int32_t matching = 2;
        int32_t lastMatched = 0;
        const int32_t spacing = params->lineSpacing;
        for (int32_t j = 1; j <= params->parallelLines - 2; ++j) {
            accumulated += running;
            const int32_t r = static_cast<int32_t>(accumulated - 0.5);
            const TracePoint s2 = second.start;
            TracePoint start;
            switch (direction) {
            case 0:
                start = {s2.x + k + r, s2.y + j * spacing};
                break;
            case 1:
                start = {s2.x + j * spacing, s2.y + k + r};
                break;
            case 2:
                start = {s2.x + k + r + j * spacing, s2.y + j * spacing - k - r};
                break;
            default:
                start = {s2.x + k + r - j * spacing, s2.y + r + k + j * spacing};
                break;
            }
            parallel.ResetKeepingWidths(params);
            parallel.lineSlot = static_cast<uint16_t>(j + 2);
            parallel.capacity = kParallelProbeElements;
            parallel.maxSteps = static_cast<uint16_t>(m);
            parallel.start = start;
            status = ProbeRunsAt(image, record, params, &parallel);
            if (!(status == TraceOk || (status == TraceTooFewRuns && parallel.count >= n1)))
                break;
            const int32_t lineSkip = parallel.startsOnBar ? 0 : 1;
            const int32_t skippedWidth = lineSkip ? parallel.widths[0] : 0;
            if (tolerance < 0 || parallel.count - lineSkip < n1 || second.count - alignedI < n1)
                continue;
            const int32_t base = static_cast<int32_t>(running - 0.5) + skippedWidth;
            int64_t offsetSum = 0;
            int32_t a = base, b = 0;
            bool matched = true;
            for (int32_t kk = 0; kk < n1; ++kk) {
                const int32_t wl = parallel.widths[kk + lineSkip];
                const int32_t ws = second.widths[alignedI + kk];
                if (std::abs(wl - ws) > tolerance) {
                    matched = false;
                    break;
                }
                a += wl;
                b += ws;
                offsetSum += a - b;
            }
            const int32_t range = std::max<int32_t>(parallel.maxBar, parallel.maxSpace) -
                                  std::min<int32_t>(parallel.minBar, parallel.minSpace);
            if (matched && range > 1) {
                running = static_cast<double>(offsetSum) / n1;
                total += running;
                ++matching;
                lastMatched = j + 2;
            }
        }

        if (lastMatched == 0 || matching < minMatching) {
            if (!resumeAtFirstEnd())
                return TraceDirectionDone;
            continue;
        }
        const double skewShift = (lastMatched - 2) * total / (matching - 1);
        if (EstimateSkew(record, params, skewShift, lastMatched) == TraceSkewTooLarge) {
            if (!resumeAtFirstEnd())
                return TraceDirectionDone;
            continue;
        }
        PlaceScanStart(image, record, &second, k, params);

        // Long-run limits from the second probe's bars and spaces.
        double barSum = 0, spaceSum = 0;
        int32_t bars = 0, spaces = 0;
        const int32_t barParity = second.startsOnBar ? 0 : 1;
        for (int32_t e = 0; e < second.count; ++e) {
            if (e % 2 == barParity) {
                barSum += second.widths[e];
                ++bars;
            } else {
                spaceSum += second.widths[e];
                ++spaces;
            }
        }
        record->probeBarLimit = static_cast<uint16_t>(3.5 * (bars ? barSum / bars : 0) + 1);
        record->probeSpaceLimit =
            static_cast<uint16_t>(2.75 * (spaces ? spaceSum / spaces : 0) + 1);
        return TraceOk;
    }
}
