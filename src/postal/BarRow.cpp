// Bar row analysis: row profile, pitch, peak regularising, line fits and corner moves.
#include "postal/BarRow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/util/StatusCodes.h"
#include "postal/BlobGroup.h"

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

bool CutLineProfile(const LineProfile& kept, const Bitmap* bitmap, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, int32_t width, Histogram* out)
{
    if (kept.bitmap == nullptr || kept.bitmap != bitmap || width <= 0 || kept.width != width)
        return false;
    // Bin k of an axis-parallel profile counts column x0 + k * sense (a horizontal line) or row
    // y0 + k * sense (a vertical one) over a span set by the line's other coordinate, its sense
    // and the width alone; so the kept line's bin from + k * sense is the same count.
    const bool horizontal = y0 == y1 && x0 != x1 && kept.from.y == y0 && kept.to.y == y0;
    const bool vertical = x0 == x1 && y0 != y1 && kept.from.x == x0 && kept.to.x == x0;
    if (!horizontal && !vertical)
        return false;
    const int64_t start = horizontal ? x0 : y0, end = horizontal ? x1 : y1;
    const int64_t keptStart = horizontal ? kept.from.x : kept.from.y;
    const int64_t keptEnd = horizontal ? kept.to.x : kept.to.y;
    const int64_t sense = end > start ? 1 : -1;
    if ((keptEnd > keptStart ? 1 : -1) != sense || keptEnd == keptStart)
        return false;
    const int64_t first = (start - keptStart) * sense;
    const int64_t count = (end - start) * sense;
    if (first < 0 || first + count > kept.profile.binCount || kept.profile.bins == nullptr)
        return false;
    if (out->Create(static_cast<int>(count)) != StatusOk)
        return false;
    std::copy_n(kept.profile.bins.get() + first, count, out->bins.get());
    return true;
}

int32_t FindRowPeaks(const Bitmap* bitmap, const BarcodeResult& band, int32_t minPeaks,
                     Histogram* row, const LineProfile* kept)
{
    const tagPOINT p2 = *band.GetCorner2();
    const tagPOINT p3 = *band.GetCorner3();
    const tagPOINT p4 = *band.GetCorner4();
    const int32_t height = DistanceL1(p2, p3);
    if (height <= 0)
        return 0;
    if ((kept == nullptr || !CutLineProfile(*kept, bitmap, p4.x, p4.y, p3.x, p3.y, height, row)) &&
        row->ProfileLine(bitmap, p4.x, p4.y, p3.x, p3.y, height) != StatusOk)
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

// Median distance between neighbouring blob centres along the row (about one bar pitch, as
// most neighbouring blobs are neighbouring bars); 0 when it cannot be told.
namespace {
double MedianBlobSpacing(const BlobGroup& group)
{
    const double dx = static_cast<double>(group.x2) - group.x1, dy = static_cast<double>(group.y2) - group.y1;
    const double norm = std::hypot(dx, dy);
    if (norm <= 0.0 || group.BlobCount() < 2)
        return 0.0;
    std::vector<double> along;
    for (const Blob* blob : group.blobs) {
        const double cx = (blob->left + blob->right) / 2.0 - group.x1;
        const double cy = (blob->top + blob->bottom) / 2.0 - group.y1;
        along.push_back((cx * dx + cy * dy) / norm);
    }
    std::sort(along.begin(), along.end());
    std::vector<double> spacing;
    for (size_t i = 1; i < along.size(); ++i)
        spacing.push_back(along[i] - along[i - 1]);
    std::nth_element(spacing.begin(), spacing.begin() + spacing.size() / 2, spacing.end());
    return spacing[spacing.size() / 2];
}

} // namespace

// The group ends at its outermost blobs, but bars too small to be blobs (trackers of width +
// height below 11 pixels) can stand beyond them: every Australia Post symbol ends with one,
// an Intelligent Mail symbol can start or end with several, and PostNet short bars at small
// module sizes are all too small, which also cut its outermost
// real bars off the group, or split one row into two groups. The band is therefore widened
// along the row over the ink that continues beyond the group ends with no gap longer than 1.5
// pitches (a row of bars has none), plus half a pitch of background.
void ExtendBandEnds(const Bitmap* bitmap, const BlobGroup& group, BarcodeResult* r, LineProfile* keep)
{
    if (keep != nullptr)
        keep->bitmap = nullptr;
    const double spacing = MedianBlobSpacing(group);
    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const tagPOINT p3 = *r->GetCorner3(), p4 = *r->GetCorner4();
    const double dx = static_cast<double>(p3.x) - p4.x, dy = static_cast<double>(p3.y) - p4.y;
    const double norm = std::hypot(dx, dy);
    const int32_t height = DistanceL1(p2, p3);
    if (spacing <= 0.0 || norm <= 0.0 || height <= 0)
        return;
    // Profile bins are major-axis steps; convert pitches into them.
    const double binsPerPixel = std::max(std::fabs(dx), std::fabs(dy)) / norm;
    const double pitch = spacing * binsPerPixel;
    // As far as the image reaches; the walk below stops at the first long gap.
    const int32_t reach = std::max(bitmap->width, bitmap->height);
    if (pitch <= 0.0)
        return;
    const int32_t inner = static_cast<int32_t>(std::max(std::fabs(dx), std::fabs(dy)));
    const double ux = dx / std::max(std::fabs(dx), std::fabs(dy));
    const double uy = dy / std::max(std::fabs(dx), std::fabs(dy));
    auto at = [&](tagPOINT base, double bins) {
        return tagPOINT{static_cast<int32_t>(std::lround(base.x + ux * bins)),
                        static_cast<int32_t>(std::lround(base.y + uy * bins))};
    };
    const tagPOINT from = at(p4, -reach), to = at(p3, reach);
    LineProfile local;
    LineProfile& kept = keep != nullptr ? *keep : local;
    Histogram& wide = kept.profile;
    if (wide.ProfileLine(bitmap, from.x, from.y, to.x, to.y, height) != StatusOk)
        return;
    kept.bitmap = bitmap;
    kept.from = from;
    kept.to = to;
    kept.width = height;
    const int32_t ink = std::max(1, wide.GetMax() / 8);
    const int32_t longestGap = static_cast<int32_t>(1.5 * pitch);
    auto outermost = [&](int32_t begin, int32_t step) {
        int32_t last = begin, gap = 0;
        for (int32_t i = begin; i >= 0 && i < wide.binCount; i += step) {
            if (wide.bins[i] >= ink) {
                last = i;
                gap = 0;
            } else if (++gap > longestGap) {
                break;
            }
        }
        return last;
    };
    const int32_t first = std::min(reach, wide.binCount - 1);
    const int32_t lastBin = std::min(reach + inner, wide.binCount - 1);
    const int32_t margin = static_cast<int32_t>(pitch / 2);
    const double before = std::max(0, first - (outermost(first, -1) - margin));
    const double after = std::max(0, (outermost(lastBin, 1) + margin) - lastBin);
    const tagPOINT back1 = at(p1, -before), back4 = at(p4, -before);
    const tagPOINT on2 = at(p2, after), on3 = at(p3, after);
    r->SetCorners(back1, on2, on3, back4);
}

