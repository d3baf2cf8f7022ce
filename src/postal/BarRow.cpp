// Bar row analysis: row profile, pitch, peak regularising, line fits and corner moves.
#include "postal/BarRow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/util/StatusCodes.h"

namespace {
constexpr int32_t kMaxRowPeaks = 84;

// Twice the centre of peak i.
int64_t Centre2(const Histogram& h, int i) { return int64_t{h.peaks[i].start} + h.peaks[i].end; }

int64_t Area(const Histogram& h, int i)
{
    const HistogramPeak& p = h.peaks[i];
    return (int64_t{p.end} - p.start + 1) * p.peakValue;
}

// Twice the bar pitch from the spread of neighbouring peak centres; 0 when there is none.
int64_t TwicePitch(const Histogram& row)
{
    Histogram pitch;
    if (pitch.Create(row.binCount / 16 + 1) != StatusOk)
        return 0;
    for (int i = 1; i < row.peakCount; ++i)
        pitch.AddRange(row.peaks[i].start - row.peaks[i - 1].end,
                       row.peaks[i].end - row.peaks[i - 1].start, 1);
    if (pitch.FindPeaks(1, row.peakCount / 8) != StatusOk || pitch.peakCount < 1)
        return 0;
    return int64_t{pitch.peaks[0].start} + pitch.peaks[0].end;
}
} // namespace

int32_t FindRowPeaks(const Bitmap* bitmap, const BarcodeResult& band, int32_t minPeaks,
                     Histogram* row)
{
    const tagPOINT p2 = *band.GetCorner2();
    const tagPOINT p3 = *band.GetCorner3();
    const tagPOINT p4 = *band.GetCorner4();
    const int32_t height = DistanceL1(p2, p3);
    if (height <= 0 || row->ProfileLine(bitmap, p4.x, p4.y, p3.x, p3.y, height) != StatusOk)
        return 0;
    if (row->FindPeaks(kMaxRowPeaks, row->GetMax() / 8) != StatusOk || row->peakCount < minPeaks)
        return 0;

    const int64_t s = TwicePitch(*row);
    if (s <= 0)
        return 0;
    const int64_t normal = (2 * s) / 3, tooClose = s / 2, tooFar = s + s / 2;

    Histogram& h = *row;
    int j = 1;
    while (j < h.peakCount) {
        const int64_t d = Centre2(h, j) - Centre2(h, j - 1);
        bool spaced = d > normal;
        if (!spaced && d > tooClose) {
            const HistogramPeak& a = h.peaks[j - 1];
            const HistogramPeak& b = h.peaks[j];
            // A deep enough valley between two close peaks keeps them apart.
            spaced = 2 * (int64_t{a.peakValue} - a.rightValley) >= int64_t{a.peakValue} - a.leftValley ||
                     2 * (int64_t{b.peakValue} - b.leftValley) >= int64_t{b.peakValue} - b.rightValley;
        }
        if (spaced) {
            if (d > tooFar)
                return 0;
            if (j >= 2) {
                const int64_t d2 = Centre2(h, j) - Centre2(h, j - 2);
                const int64_t v0 = h.peaks[j - 2].peakValue;
                const int64_t v1 = h.peaks[j - 1].peakValue;
                const int64_t v2 = h.peaks[j].peakValue;
                // A weak peak between two strong ones a pitch apart is noise in a space.
                if (d2 <= tooFar && d2 - s < s - d && 2 * v1 < v0 && 2 * v1 < v2) {
                    h.RemovePeak(j - 1);
                    --j;
                    continue;
                }
            }
            ++j;
            continue;
        }
        // Too close: one bar split in two, or a speck beside a bar.
        const int32_t before = h.peakCount;
        const int64_t aj = Area(h, j), ap = Area(h, j - 1);
        if (aj > 4 * ap) {
            h.RemovePeak(j - 1);
        } else if (ap > 4 * aj) {
            h.RemovePeak(j);
        } else {
            const int64_t combined = int64_t{h.peaks[j].end} - h.peaks[j - 1].start;
            const int64_t nextWidth =
                j + 1 < h.peakCount ? int64_t{h.peaks[j + 1].end} - h.peaks[j].start : h.binCount;
            if (nextWidth < combined && j + 1 < h.peakCount)
                h.MergePeakWithNext(j);
            else
                h.MergePeakWithNext(j - 1);
        }
        if (h.peakCount >= before)
            return 0;
    }
    return h.peakCount;
}

double FitBarLine(const tagPOINT* points, int32_t count, bool xOfY, BarLine* line,
                  double fallbackSlope)
{
    line->xOfY = xOfY;
    line->slope = 0.0;
    line->intercept = 0.0;
    if (count <= 0)
        return 0.0;
    // u is the free variable, w the fitted one.
    auto u = [&](int i) { return static_cast<double>(xOfY ? points[i].y : points[i].x); };
    auto w = [&](int i) { return static_cast<double>(xOfY ? points[i].x : points[i].y); };
    double su = 0.0, sw = 0.0;
    for (int i = 0; i < count; ++i) {
        su += u(i);
        sw += w(i);
    }
    const double mu = su / count;
    double num = 0.0, den = 0.0;
    for (int i = 0; i < count; ++i) {
        num += (u(i) - mu) * w(i);
        den += (u(i) - mu) * (u(i) - mu);
    }
    // A single bar (or bars in one column) leave the slope open; the caller's guess keeps the
    // line finite instead of dividing by zero.
    line->slope = den > 0.0 ? num / den : fallbackSlope;
    line->intercept = (sw - line->slope * su) / count;
    double residual = 0.0;
    for (int i = 0; i < count; ++i)
        residual += std::fabs(w(i) - (line->slope * u(i) + line->intercept));
    return residual;
}

void TurnCorners180(BarcodeResult* r)
{
    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const tagPOINT p3 = *r->GetCorner3(), p4 = *r->GetCorner4();
    r->SetCorners(p3, p4, p1, p2);
}

void LengthenAlongRow(BarcodeResult* r, int32_t gap, int32_t entryLength)
{
    if (entryLength <= 0)
        return;
    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const tagPOINT p3 = *r->GetCorner3(), p4 = *r->GetCorner4();
    const int64_t l0 = entryLength;
    // Rounds half away from zero.
    auto scaled = [&](int64_t component) {
        const int64_t product = int64_t{gap} * component;
        return (product + (product < 0 ? -l0 / 2 : l0 / 2)) / l0;
    };
    const int32_t dx = static_cast<int32_t>(scaled(int64_t{p2.x} - p1.x));
    const int32_t dy = static_cast<int32_t>(scaled(int64_t{p2.y} - p1.y));
    r->SetCorners(tagPOINT{p1.x - dx, p1.y - dy}, tagPOINT{p2.x + dx, p2.y + dy},
                  tagPOINT{p3.x + dx, p3.y + dy}, tagPOINT{p4.x - dx, p4.y - dy});
}
