// Width classes of a scan line: thresholds between the bar (and space) width classes from
// the two width histograms, their refinement and quantisation, the class detection by
// histogram gaps, and the stacked scans kept for the consensus.
#include "oned/trace/Bartypes.h"

#include <algorithm>
#include <array>

#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

namespace {

// Histogram count at a width; 0 outside the histogram, so stale extremes cannot read past it.
uint16_t HistAt(const std::vector<uint16_t>& hist, int32_t width)
{
    return (width >= 0 && static_cast<size_t>(width) < hist.size()) ? hist[static_cast<size_t>(width)] : 0;
}

// First estimate of one side: narrow peak, then the further class peaks found by a walk with
// a step of a third of the remaining range. Returns true when the widest class is a single
// element standing alone at the maximum.
bool EstimateSide(const std::vector<uint16_t>& hist, int32_t minWidth, int32_t maxWidth, bool patchOnly,
                  uint16_t& narrowPeak, std::array<uint16_t, 3>& thresholds, uint16_t& classCount)
{
    const int32_t span = maxWidth - minWidth;  // negative for a side without elements
    const int32_t searchWidth = span <= 7 ? 2 : span / 4;
    const int32_t limit = std::min(minWidth + searchWidth, maxWidth);
    int32_t lo = 0;
    int32_t hi = 0;
    if (limit > 0) {
        int32_t running = HistAt(hist, 0);
        lo = 1;
        for (int32_t i = limit; i >= 1; --i) {
            const int32_t c = HistAt(hist, i);
            if (c >= running)
                lo = i;
            if (c > running) {
                running = c;
                hi = i;
            }
        }
    }
    narrowPeak = static_cast<uint16_t>(lo);
    // Patch codes have few, widely spread narrow elements: start the walk from the middle of
    // the plateau of the narrow peak.
    const int32_t start = patchOnly ? (lo + hi) / 2 : lo;

    int32_t step = static_cast<int32_t>((maxWidth - lo) / 3.0 + 0.5);
    if (step < 2)
        step = 2;

    const uint16_t top = static_cast<uint16_t>(std::max(maxWidth, 0));
    thresholds = {top, top, top};
    int32_t c = 1;
    int32_t p = start + step;
    while (p < maxWidth) {
        if (HistAt(hist, p) <= HistAt(hist, p + 1)) {
            ++p;
        } else {
            if (c <= 3)
                thresholds[static_cast<size_t>(c - 1)] = static_cast<uint16_t>(p);
            ++c;
            p += step;
        }
    }
    bool lone = false;
    if (p == maxWidth && HistAt(hist, maxWidth) >= HistAt(hist, maxWidth - 1)) {
        if (c <= 3)
            thresholds[static_cast<size_t>(c - 1)] = static_cast<uint16_t>(maxWidth);
        ++c;
        lone = HistAt(hist, maxWidth) == 1;
    }
    classCount = static_cast<uint16_t>(c);
    return lone;
}

// Moves each threshold of one side to the first empty bin after the cluster it closes.
void RefineSide(const std::vector<uint16_t>& hist, uint16_t peak, std::array<uint16_t, 3>& t, int32_t maxWidth)
{
    int32_t i = peak;
    auto refine = [&](int k) {
        const int32_t target = t[static_cast<size_t>(k)];
        while (i < target && HistAt(hist, i) != 0)
            ++i;
        if (i == target) {
            // No empty bin before the next class peak: split halfway.
            const int32_t previous = k == 0 ? peak : t[static_cast<size_t>(k - 1)];
            t[static_cast<size_t>(k)] = static_cast<uint16_t>((previous + i) / 2);
        } else {
            // The last width of the closed cluster; never below 0, which would wrap to "unset".
            t[static_cast<size_t>(k)] = static_cast<uint16_t>(std::max(i - 1, 0));
        }
    };
    if (t[0] != 0)
        refine(0);
    for (int k = 1; k <= 2; ++k) {
        if (i >= maxWidth)
            return;
        while (i < maxWidth && HistAt(hist, i) == 0)
            ++i;
        if (t[static_cast<size_t>(k)] != 0)
            refine(k);
    }
}

void RefineTwoSide(const std::vector<uint16_t>& hist, uint16_t classCount, uint16_t peak, uint16_t maxWidth,
                   std::array<uint16_t, 3>& t)
{
    if (classCount == 1) {
        t[0] = kThresholdUnset;
        return;
    }
    const uint16_t end = FindNarrowClusterEnd(hist, peak, t[0]);
    if (end == maxWidth)
        t[0] = kThresholdUnset;  // the "cluster" runs to the widest element: one class
    else if (end == t[0])
        t[0] = static_cast<uint16_t>((peak + t[0]) / 2);
    else
        t[0] = static_cast<uint16_t>(end - 1);
}

uint16_t GapMiddle(uint16_t gapStart, uint16_t gapEnd)
{
    return static_cast<uint16_t>((gapStart + gapEnd) * 0.5 + 0.5);
}

// Smallest j <= limit at which the cumulative count of hist[0..j] is exactly target, or -1.
int32_t CumulativeIndex(const std::vector<uint16_t>& hist, int32_t limit, int32_t target)
{
    int32_t sum = 0;
    for (int32_t j = 0; j <= limit; ++j) {
        sum += HistAt(hist, j);
        if (sum == target)
            return j;
        if (sum > target)
            return -1;
    }
    return -1;
}

int32_t CumulativeCount(const std::vector<uint16_t>& hist, int32_t last)
{
    int32_t sum = 0;
    for (int32_t j = 0; j <= last; ++j)
        sum += HistAt(hist, j);
    return sum;
}

// Classes of both sides by histogram gaps. Strict gaps hand over to the tolerant search when
// a side shows a fifth class; the tolerant search then fails instead.
int32_t DetectClasses(TraceRecord& rec, WidthSequence& seq, int32_t symbologies, bool tolerant)
{
    const bool patchOnly = symbologies == kPatchCodeOnlyMask;
    rec.barThresholds = {kThresholdUnset, kThresholdUnset, kThresholdUnset};
    rec.spaceThresholds = {kThresholdUnset, kThresholdUnset, kThresholdUnset};
    rec.bartypeCount = rec.barClassCount = rec.spaceClassCount = 0;

    uint16_t pos = seq.minBar;
    uint16_t gapStart = 0;
    uint16_t gapEnd = 0;
    const uint16_t maxBar = seq.maxBar;
    if (FindHistogramGap(maxBar, seq.barHist, pos, gapStart, gapEnd, tolerant) != 0) {
        rec.barThresholds[0] = maxBar;
        rec.barClassCount = 1;
    } else {
        rec.barThresholds[0] = GapMiddle(gapStart, gapEnd);
        if (FindHistogramGap(maxBar, seq.barHist, pos, gapStart, gapEnd, tolerant) != 0 ||
            (patchOnly && gapStart + 1 == maxBar)) {
            rec.barClassCount = 2;
        } else {
            rec.barThresholds[1] = GapMiddle(gapStart, gapEnd);
            if (FindHistogramGap(maxBar, seq.barHist, pos, gapStart, gapEnd, tolerant) != 0) {
                rec.barClassCount = 3;
            } else {
                rec.barThresholds[2] = GapMiddle(gapStart, gapEnd);
                if (FindHistogramGap(maxBar, seq.barHist, pos, gapStart, gapEnd, tolerant) == 0)
                    return tolerant ? TraceTooManyClasses : DetectClasses(rec, seq, symbologies, true);
                rec.barClassCount = 4;
            }
        }
    }

    pos = seq.minSpace;
    const uint16_t maxSpace = seq.maxSpace;
    if (FindHistogramGap(maxSpace, seq.spaceHist, pos, gapStart, gapEnd, tolerant) != 0 ||
        (patchOnly && gapStart + 1 == maxSpace)) {
        rec.spaceThresholds[0] = maxSpace;
        rec.spaceClassCount = 1;
    } else {
        rec.spaceThresholds[0] = GapMiddle(gapStart, gapEnd);
        if (FindHistogramGap(maxSpace, seq.spaceHist, pos, gapStart, gapEnd, tolerant) != 0) {
            rec.spaceClassCount = 2;
        } else {
            rec.spaceThresholds[1] = GapMiddle(gapStart, gapEnd);
            if (FindHistogramGap(maxSpace, seq.spaceHist, pos, gapStart, gapEnd, tolerant) != 0) {
                rec.spaceClassCount = 3;
            } else {
                rec.spaceThresholds[2] = GapMiddle(gapStart, gapEnd);
                if (FindHistogramGap(maxSpace, seq.spaceHist, pos, gapStart, gapEnd, tolerant) == 0) {
                    if (rec.barClassCount != 1)
                        return tolerant ? TraceTooManyClasses : DetectClasses(rec, seq, symbologies, true);
                    rec.spaceThresholds[1] = rec.spaceThresholds[2] = kThresholdUnset;
                    rec.spaceClassCount = 2;
                } else {
                    rec.spaceClassCount = 4;
                }
            }
        }
    }

    rec.maxBarWidth = std::min(rec.maxBarWidth, maxBar);
    rec.maxSpaceWidth = std::min(rec.maxSpaceWidth, maxSpace);

    if (rec.spaceClassCount > 1 && rec.barClassCount > 1) {
        rec.bartypeCount = std::max(rec.barClassCount, rec.spaceClassCount);
        return 0;
    }

    // One side shows no gap although the other has two classes. A symbol of q ten-element
    // characters (9 elements and the intercharacter gap) has 3q narrow bars and 4q - 1
    // narrow spaces: the missing threshold is where the cumulative count reaches that number.
    const int32_t n = seq.count + 1;
    if ((symbologies & kTenElementSymbologies) != 0 && n % 10 == 0) {
        const int32_t q = n / 10;
        if (rec.spaceClassCount == 2) {
            const int32_t narrowSpaces =
                CumulativeCount(seq.spaceHist, std::min<int32_t>(rec.maxBarWidth, rec.spaceThresholds[0]));
            const int32_t target = narrowSpaces == 4 * q - 1 ? 3 * q : 4 * q;
            const int32_t j = CumulativeIndex(seq.barHist, rec.maxBarWidth, target);
            if (j >= 0) {
                rec.barThresholds[0] = static_cast<uint16_t>(j);
                rec.barClassCount += 1;
            }
        }
        // Only a side that is still one class is recovered: a bar threshold found just
        // above must not rewrite the space threshold the gap search found.
        if (rec.barClassCount == 2 && rec.spaceClassCount == 1) {
            const int32_t narrowBars =
                CumulativeCount(seq.barHist, std::min<int32_t>(rec.maxSpaceWidth, rec.barThresholds[0]));
            const int32_t target = narrowBars == 4 * q ? 3 * q : 4 * q;
            const int32_t j = CumulativeIndex(seq.spaceHist, rec.maxSpaceWidth, target);
            if (j >= 0) {
                rec.spaceThresholds[0] = static_cast<uint16_t>(j);
                rec.spaceClassCount = static_cast<uint16_t>(rec.spaceClassCount + 1);
            }
        }
    }
    rec.bartypeCount = std::max(rec.barClassCount, rec.spaceClassCount);
    return 0;
}

} // namespace

uint16_t FindNarrowClusterEnd(const std::vector<uint16_t>& hist, uint16_t peak, uint16_t next)
{
    const int32_t s = peak;
    const int32_t e = next;
    const int32_t d = e - s;
    const int32_t tolerance = d <= 7 ? 1 : (d <= 31 ? d / 8 : 3);
    int32_t i = s + 1;
    while (i < e) {
        if (HistAt(hist, i) != 0) {
            ++i;
            continue;
        }
        int32_t j = i + 1;
        while (j < e && HistAt(hist, j) == 0)
            ++j;
        const int32_t gap = j - i;
        if (gap <= tolerance) {
            i = j + 1;  // too short to separate two classes
            continue;
        }
        if (j == e || gap >= e - j)
            return static_cast<uint16_t>(i);
        int32_t k = j + 1;
        while (k < e && HistAt(hist, k) == 0)
            ++k;
        if (k == e)
            return static_cast<uint16_t>(j + 1);
        if (HistAt(hist, j) < HistAt(hist, s))
            return static_cast<uint16_t>(i);
        i = j + 1;
    }
    return static_cast<uint16_t>(e);
}

int32_t FindHistogramGap(uint16_t end, const std::vector<uint16_t>& hist, uint16_t& pos, uint16_t& gapStart,
                         uint16_t& gapEnd, bool tolerant)
{
    if (pos >= end)
        return TraceNoGap;
    int32_t i = pos;
    const int32_t last = end;
    if (!tolerant || last <= 15) {
        while (i < last && HistAt(hist, i) != 0)
            ++i;
        if (i >= last)
            return TraceNoGap;
    } else {
        // One or two empty bins inside a cluster are noise; a gap needs three.
        bool found = false;
        for (; i < last - 2; ++i) {
            if (HistAt(hist, i) == 0 && HistAt(hist, i + 1) == 0 && HistAt(hist, i + 2) == 0) {
                found = true;
                break;
            }
        }
        if (!found)
            return TraceNoGap;
    }
    gapStart = static_cast<uint16_t>(i);
    int32_t p = i;
    while (p <= last && HistAt(hist, p) == 0)
        ++p;
    pos = static_cast<uint16_t>(p);
    gapEnd = static_cast<uint16_t>(p - 1);
    return 0;
}

int32_t Reader1D::EstimateBartypeThresholds(TraceRecord& record, WidthSequence& sequence)
{
    const bool patchOnly = symbologies == kPatchCodeOnlyMask;
    const bool loneBar = EstimateSide(sequence.barHist, sequence.minBar, sequence.maxBar, patchOnly,
                                      record.barLimit, record.barThresholds, record.barClassCount);
    const bool loneSpace = EstimateSide(sequence.spaceHist, sequence.minSpace, sequence.maxSpace, patchOnly,
                                        record.spaceLimit, record.spaceThresholds, record.spaceClassCount);
    // A single widest element counts as a class but not towards a multi-width symbol.
    const int32_t spaces = record.spaceClassCount - (loneSpace ? 1 : 0);
    const int32_t bars = record.barClassCount - (loneBar ? 1 : 0);
    record.bartypeCount = std::max(spaces, bars) > 2 ? 4 : 2;
    return 0;
}

void Reader1D::MergePatchWidthPeaks(WidthSequence& sequence, TraceRecord& record)
{
    std::vector<uint16_t>& hist = sequence.spaceHist;
    if (sequence.minSpace > sequence.maxSpace || hist.empty())
        return;
    const int32_t lowest = sequence.minSpace;
    const int32_t highest = std::min<int32_t>(sequence.maxSpace, static_cast<int32_t>(hist.size()) - 1);
    int32_t total = 0;
    int64_t weighted = 0;
    for (int32_t i = lowest; i <= highest; ++i) {
        total += hist[static_cast<size_t>(i)];
        weighted += static_cast<int64_t>(i) * hist[static_cast<size_t>(i)];
    }
    if (total == 0)
        return;
    const int32_t mean = static_cast<int32_t>(weighted / total);
    // All spaces within a quarter of the mean are one class: patch codes have one space width.
    const int32_t lower = std::max(mean - mean / 4, lowest);
    const int32_t upper = std::min(mean + mean / 4, highest);
    int32_t merged = 0;
    for (int32_t i = lower; i <= upper; ++i) {
        merged += hist[static_cast<size_t>(i)];
        hist[static_cast<size_t>(i)] = 0;
    }
    hist[static_cast<size_t>(mean)] = static_cast<uint16_t>(merged);

    int32_t first = -1;
    int32_t lastBin = -1;
    int32_t runs = 0;
    total = 0;
    weighted = 0;
    for (int32_t i = 0; i <= highest; ++i) {
        const uint16_t c = hist[static_cast<size_t>(i)];
        if (c == 0)
            continue;
        if (first < 0)
            first = i;
        if (lastBin != i - 1)
            ++runs;
        lastBin = i;
        total += c;
        weighted += static_cast<int64_t>(i) * c;
    }
    sequence.minSpace = static_cast<uint16_t>(first);
    sequence.maxSpace = static_cast<uint16_t>(lastBin);
    record.spaceLimit = static_cast<uint16_t>(weighted / total);
    record.maxSpaceWidth = static_cast<uint16_t>(lastBin);
    record.spaceClassCount = static_cast<uint16_t>(runs);
}

int32_t Reader1D::StoreScanSample(TraceRecord& record, WidthSequence& sequence, ScanSampleList& list,
                                  uint16_t directionFlag, int32_t copyCount)
{
    if (static_cast<size_t>(list.count) >= list.entries.size())
        return 0;
    ScanSample& sample = list.entries[list.count];
    sample.count = sequence.count;
    sample.directionFlag = directionFlag;
    const size_t n = static_cast<size_t>(std::max(copyCount, 0));
    sample.widths.assign(n, 0);
    std::copy_n(sequence.widths.begin(), std::min(n, sequence.widths.size()), sample.widths.begin());
    sample.maxSpace = sequence.maxSpace;
    sample.maxBar = sequence.maxBar;
    sample.spacePeak = record.spaceLimit;
    sample.barPeak = record.barLimit;
    // The estimate may find a fifth class; only three centres fit beside the peak.
    for (int32_t k = 0; k < 3; ++k) {
        sample.spaceCentres[static_cast<size_t>(k)] =
            k < record.spaceClassCount - 1 ? record.spaceThresholds[static_cast<size_t>(k)] : 0;
        sample.barCentres[static_cast<size_t>(k)] =
            k < record.barClassCount - 1 ? record.barThresholds[static_cast<size_t>(k)] : 0;
    }
    ++list.count;
    return 0;
}

void Reader1D::RefineBartypeThresholds(TraceRecord& record, WidthSequence& sequence)
{
    RefineSide(sequence.spaceHist, record.spaceLimit, record.spaceThresholds, sequence.maxSpace);
    RefineSide(sequence.barHist, record.barLimit, record.barThresholds, sequence.maxBar);
}

void Reader1D::RefineTwoBartypeThresholds(TraceRecord& record, WidthSequence& sequence)
{
    RefineTwoSide(sequence.spaceHist, record.spaceClassCount, record.spaceLimit, record.maxSpaceWidth,
                  record.spaceThresholds);
    RefineTwoSide(sequence.barHist, record.barClassCount, record.barLimit, record.maxBarWidth,
                  record.barThresholds);
    record.spaceThresholds[1] = kThresholdUnset;
    record.barThresholds[1] = kThresholdUnset;
}

int32_t Reader1D::QuantiseWidths(TraceRecord& record, WidthSequence& sequence)
{
    const int32_t n = std::min<int32_t>(sequence.count, static_cast<int32_t>(sequence.widths.size()));
    for (int32_t i = 0; i < n; ++i) {
        uint16_t& w = sequence.widths[static_cast<size_t>(i)];
        const bool bar = i % 2 == 0;
        const std::array<uint16_t, 3>& t = bar ? record.barThresholds : record.spaceThresholds;
        // One fixed width per class, with wide empty ranges between them.
        if (w <= t[0])
            w = 2;
        else if (w <= t[1])
            w = bar ? 6 : 8;
        else if (w > t[2])
            w = 20;
        else
            w = 14;
    }
    UpdateWidthExtremes(sequence);
    sequence.BuildHistograms();
    return 0;
}

void Reader1D::UpdateWidthExtremes(WidthSequence& sequence)
{
    sequence.UpdateMinMax();
}

int32_t Reader1D::DetectBartypes(TraceRecord& record, const TraceParams& params, WidthSequence& sequence)
{
    (void)params;
    return DetectClasses(record, sequence, symbologies, false);
}

int32_t Reader1D::DetectBartypesTolerant(TraceRecord& record, const TraceParams& params,
                                         WidthSequence& sequence)
{
    (void)params;
    return DetectClasses(record, sequence, symbologies, true);
}
