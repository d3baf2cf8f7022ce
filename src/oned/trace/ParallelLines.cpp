// Parallel-line sampling: measures a bundle of scan lines spread over the candidate's
// height, merges their widths into one sequence that follows the majority of the lines,
// classifies and decodes it. A damaged spot on one line is outvoted by the others.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/util/StatusCodes.h"
#include "oned/trace/Reader1D.h"

namespace {

// Brings an angle in radians to degrees in [0, 360). The order of the loops matters: a tiny
// negative angle can round to exactly 360 when 360 is added, and the second loop then turns it
// into 0. An input of -90 degrees gives 270.
double NormalisedDegrees(double radians) {
    double a = radians * kTraceDegreesPerRadian;
    while (a < 0)
        a += 360;
    while (a >= 360)
        a -= 360;
    return a;
}

} // namespace

// Returns TraceDecoded when the merged sequence decodes, ErrorOutOfMemory when the line buffers
// can't be had, and -1 otherwise, including for a count of zero or less. The lines are measured
// one after another through the same record and work, each copied out before the next overwrites
// it.
int32_t Reader1D::MergeParallelLines(const Bitmap* image, TraceRecord* record,
                                     const TraceParams* params, WidthSequence* work,
                                     int32_t count) {
    if (count <= 0)
        return -1;
    const int32_t capacity = std::max(params->widthCapacity, 0);
    std::vector<std::vector<uint16_t>> lines;
    // The parity of each line's cursor: 0 while it stands on an even-numbered width, 1 on an odd
    // one.
    std::vector<int16_t> flags;
    try {
        lines.resize(static_cast<size_t>(count));
        flags.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        // Neither record nor work has been changed yet, so there is nothing to restore.
        return ErrorOutOfMemory;
    }

    // Saved here, restored on every way out.
    const std::array<TracePoint, 4> savedCorners = record->corners;
    const std::array<TracePoint, 4> savedAltCorners = record->altCorners;
    const TracePoint savedScanStart = record->scanStart, savedScanEnd = record->scanEnd;
    const uint16_t savedLineIndex = record->lineIndex;
    const uint16_t savedMaxSpaceWidth = record->maxSpaceWidth, savedMaxBarWidth = record->maxBarWidth;
    const uint16_t savedProbeSpaceLimit = record->probeSpaceLimit;
    const uint16_t savedProbeBarLimit = record->probeBarLimit;
    const TracePoint savedStart = work->start, savedEnd = work->end;
    const uint16_t savedMinSpace = work->minSpace, savedMaxSpace = work->maxSpace;
    const uint16_t savedMinBar = work->minBar, savedMaxBar = work->maxBar;
    auto restore = [&]() {
        record->corners = savedCorners;
        record->altCorners = savedAltCorners;
        record->scanStart = savedScanStart;
        record->scanEnd = savedScanEnd;
        record->lineIndex = savedLineIndex;
        record->maxSpaceWidth = savedMaxSpaceWidth;
        record->maxBarWidth = savedMaxBarWidth;
        record->probeSpaceLimit = savedProbeSpaceLimit;
        record->probeBarLimit = savedProbeBarLimit;
        work->start = savedStart;
        work->end = savedEnd;
        work->minSpace = savedMinSpace;
        work->maxSpace = savedMaxSpace;
        work->minBar = savedMinBar;
        work->maxBar = savedMaxBar;
    };

    // Orientation: the corners and the scan sense of this call.
    std::array<TracePoint, 4> c = record->ActiveCorners();
    const double a = NormalisedDegrees(std::atan2(double(c[1].y - c[0].y), double(c[1].x - c[0].x)) +
                                       record->skew);
    // Renumbers the local copy by one corner, so that the former edge from c[3] to c[0] becomes
    // the edge from c[0] to c[1]. The angle is not taken again: lineIndex below still depends on
    // the one measured before the turn.
    if ((a >= 45 && a < 135) || (a >= 225 && a < 315))
        c = {c[3], c[0], c[1], c[2]};
    record->lineIndex = (a >= 135 && a < 315) ? 0 : 1;
    record->probeSpaceLimit = static_cast<uint16_t>(record->probeSpaceLimit + 5);
    record->probeBarLimit = static_cast<uint16_t>(record->probeBarLimit + 5);

    // Read before the loop below overwrites work->start with each line's own start.
    const TracePoint s = work->start;
    TracePoint origin = c[0];
    // Line i starts i/count of the way along the side, so the first is on the corner and the last
    // one step short of the other end. With y from 20 to 60 and a count of 4, the starts are at
    // 20, 30, 40 and 50.
    double stepX = double(c[3].x - c[0].x) / count, stepY = double(c[3].y - c[0].y) / count;
    // When the current scan began nearer c[1], the lines start from the opposite side and
    // lineIndex flips with them. A tie stays with c[0].
    if (std::hypot(double(c[1].x - s.x), double(c[1].y - s.y)) <
        std::hypot(double(c[0].x - s.x), double(c[0].y - s.y))) {
        origin = c[1];
        stepX = double(c[2].x - c[1].x) / count;
        stepY = double(c[2].y - c[1].y) / count;
        record->lineIndex = record->lineIndex ? 0 : 1;
    }

    std::vector<int32_t> lineCounts(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const TracePoint start{static_cast<int32_t>(origin.x + i * stepX),
                               static_cast<int32_t>(origin.y + i * stepY)};
        work->start = start;
        record->scanStart = start;
        std::fill(work->widths.begin(), work->widths.end(), 0);
        work->count = 0;
        if (MeasureWidths(image, record, params, work) == TraceOk)
            MeasureWidthsToEnd(image, record, params, work);
        // Kept whatever the measurement said, as long as the line still starts near its
        // planned start.
        if (std::abs(start.x - work->start.x) <= 10 && std::abs(start.y - work->start.y) <= 10) {
            // A line that is not kept retains a count of 0 and drops out on the first merge pass.
            const int32_t n = std::min<int32_t>({capacity, work->count,
                                                 static_cast<int32_t>(work->widths.size())});
            lines[static_cast<size_t>(i)].assign(work->widths.begin(), work->widths.begin() + n);
            lineCounts[static_cast<size_t>(i)] = n;
        }
    }

    // Stepwise minimum subtraction. Each line's cursor is bounded by its own count: a line
    // that filled its capacity has no terminating 0.
    std::vector<uint16_t> merged(static_cast<size_t>(capacity), 0);
    std::vector<int32_t> cursors(static_cast<size_t>(count), 0);
    std::vector<int32_t> live;
    for (int32_t i = 0; i < count; ++i)
        live.push_back(i);
    int32_t previousMajority = 0;
    int32_t k = 0;
    for (;;) {
        // Lines that are used up leave for good, so the vote below is taken among the remaining
        // ones only.
        live.erase(std::remove_if(live.begin(), live.end(),
                                  [&](int32_t i) {
                                      const int32_t cur = cursors[static_cast<size_t>(i)];
                                      return cur >= lineCounts[static_cast<size_t>(i)] ||
                                             lines[static_cast<size_t>(i)][static_cast<size_t>(cur)] == 0;
                                  }),
                   live.end());
        if (live.empty() || capacity == 0)
            break;
        // The filter above leaves no zero widths, so smallest is at least 1 and each pass moves at
        // least one cursor on, which ends the loop.
        uint16_t smallest = 0xFFFF;
        int32_t flagSum = 0;
        for (int32_t i : live) {
            smallest = std::min(smallest, lines[static_cast<size_t>(i)][static_cast<size_t>(cursors[static_cast<size_t>(i)])]);
            flagSum += flags[static_cast<size_t>(i)];
        }
        const int32_t n = static_cast<int32_t>(live.size());
        // The mean flag rounded to 0 or 1, a tie giving 1: one of three gives 5 / 6 = 0, two of
        // three 7 / 6 = 1, one of two 4 / 4 = 1.
        const int32_t majority = (2 * flagSum + n) / (2 * n);
        if (majority != previousMajority) {
            ++k;
            previousMajority = majority;
            if (k >= capacity - 1)
                break;
        }
        // Lines {4,3}, {5,2} and {4,3} first add 4 to entry 0. Two of the three then stand on
        // their second width, so the 1 left of the 5 goes to entry 1, followed by the common 2:
        // the result is {4,3}.
        merged[static_cast<size_t>(k)] = static_cast<uint16_t>(merged[static_cast<size_t>(k)] + smallest);
        for (int32_t i : live) {
            uint16_t& w = lines[static_cast<size_t>(i)][static_cast<size_t>(cursors[static_cast<size_t>(i)])];
            w = static_cast<uint16_t>(w - smallest);
            if (w == 0) {
                ++cursors[static_cast<size_t>(i)];
                flags[static_cast<size_t>(i)] = static_cast<int16_t>(1 - flags[static_cast<size_t>(i)]);
            }
        }
    }

    int32_t mergedCount = 0;
    while (mergedCount < capacity && merged[static_cast<size_t>(mergedCount)] != 0)
        ++mergedCount;
    work->widths = merged;
    // Pads with zeros, and never leaves the vector shorter than work->capacity.
    work->widths.resize(static_cast<size_t>(std::max(work->capacity, capacity)), 0);
    work->count = static_cast<uint16_t>(mergedCount);
    int32_t result = -1;
    if (mergedCount > 0) {
        UpdateWidthExtremes(*work);
        work->BuildHistograms();
        EstimateBartypeThresholds(*record, *work);
        if (record->bartypeCount == 2)
            RefineTwoBartypeThresholds(*record, *work);
        else
            RefineBartypeThresholds(*record, *work);
        DetectBartypes(*record, *params, *work);
        BuildBartypeString(record, work);
        // The parity of lineIndex passes on the scan sense worked out above.
        if (DecodeBartypes(*record, *params, *work, record->lineIndex % 2 == 1 ? 1 : 0) == 0)
            result = TraceDecoded;
    }
    // Must follow the decoding, which reads this call's lineIndex. The merged widths and their
    // count are not among the saved values and stay in work.
    restore();
    return result;
}
