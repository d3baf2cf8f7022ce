// The PostNet reader: bands from the grouping front end, each bar walked in the bitmap, tall
// and short bars told apart by the mean length, and the digits decoded here.
#include "postal/ReaderPostNet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "core/geometry/Histogram.h"
#include "core/util/StatusCodes.h"
#include "postal/BarGrouping.h"
#include "postal/BarRow.h"

namespace {

constexpr int32_t kPostNetCode = 0x400000; // the codec code of PostNet; public bit 0x100000
constexpr double kDegreesPerRadian = 57.2957795131;
// Weights of the five bars of a digit; the two tall ones add up to the digit, 11 being 0.
constexpr int32_t kWeights[5] = {7, 4, 2, 1, 0};

class PostNetBands : public BandStep {
public:
    PostNetBands(ReaderPostNet* reader, BarcodeResultList* engineList)
        : reader_(reader), engineList_(engineList)
    {
    }
    int32_t OnBand(const Bitmap* bitmap, BlobGroup& group, const Histogram& profile,
                   const HistogramPeak& peak, bool* produced) override
    {
        return reader_->ReadBand(bitmap, group, profile, peak, engineList_, produced);
    }
    void BeginRow() override { reader_->ForgetEmptyBand(); }

private:
    ReaderPostNet* reader_;
    BarcodeResultList* engineList_;
};

tagPOINT Across(tagPOINT p, int64_t dx, int64_t dy, int64_t length, int64_t w)
{
    return tagPOINT{static_cast<int32_t>(p.x + (dy * w) / length),
                    static_cast<int32_t>(p.y - ((dx * w) / length))};
}

// The integer walks of MeasureBar for one row vector (dx, dy): across the row towards either
// long edge of the band, and side probes along the row.
class BarWalk {
public:
    BarWalk(const Bitmap* bitmap, int32_t dx, int32_t dy)
        : bitmap_(bitmap), sx_(dx >= 0 ? 1 : -1), sy_(dy >= 0 ? 1 : -1),
          major_(std::max(std::abs(dx), std::abs(dy))), minor_(std::min(std::abs(dx), std::abs(dy))),
          mainX_(std::abs(dx) <= std::abs(dy)), half_(major_ / 2)
    {
    }

    void Restart() { accumulator_ = half_; }

    // One step across the row: towards the P1-P2 side (up) or the P4-P3 side.
    void Step(tagPOINT* w, bool up)
    {
        const int s = up ? 1 : -1;
        if (mainX_)
            w->x += s * sy_;
        else
            w->y += s * -sx_;
        accumulator_ += minor_;
        if (accumulator_ >= major_) {
            accumulator_ -= major_;
            if (mainX_)
                w->y += s * -sx_;
            else
                w->x += s * sy_;
        }
    }

    bool Ink(tagPOINT w) const { return BitmapInkAt(bitmap_, w.x, w.y) != 0; }

    // Ink up to h pixels along the row on either side of w: +1 forward, -1 backward, 0 none.
    int Probe(tagPOINT w, int32_t h) const
    {
        int64_t acc = half_;
        int64_t onMain = 0;
        for (int64_t i = 1; i <= h; ++i) {
            acc += minor_;
            if (acc >= major_) {
                acc -= major_;
                ++onMain;
            }
            const int64_t ox = mainX_ ? onMain * sx_ : i * sx_;
            const int64_t oy = mainX_ ? i * sy_ : onMain * sy_;
            if (InkAt(w.x + ox, w.y + oy))
                return 1;
            if (InkAt(w.x - ox, w.y - oy))
                return -1;
        }
        return 0;
    }

    // The one-pixel correction after a side hit.
    void Shift(tagPOINT* w, int side) const
    {
        if (mainX_)
            w->x += side > 0 ? sx_ : -sx_;
        else
            w->y += side > 0 ? -sy_ : sy_;
    }

private:
    bool InkAt(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= bitmap_->width || y >= bitmap_->height)
            return false;
        return BitmapInkAt(bitmap_, static_cast<int32_t>(x), static_cast<int32_t>(y)) != 0;
    }

    const Bitmap* bitmap_;
    int sx_, sy_;
    int64_t major_, minor_;
    bool mainX_;
    int64_t half_;
    int64_t accumulator_ = 0;
};

// Walks from w0 towards one edge while ink (or ink beside the walk) keeps coming within the
// budget; the last ink point is the bar's end on that side.
tagPOINT FollowBar(BarWalk& walk, tagPOINT w0, bool up, int32_t h)
{
    tagPOINT end = w0;
    tagPOINT w = w0;
    int64_t budget = 2 * int64_t{h};
    int64_t steps = 0;
    walk.Restart();
    for (;;) {
        if (walk.Ink(w)) {
            end = w;
            budget = h;
        } else if (const int side = walk.Probe(w, h)) {
            if (steps >= 8) {
                walk.Shift(&w, side);
                steps -= 8;
            }
            end = w;
            budget = h;
        } else {
            --budget;
        }
        walk.Step(&w, up);
        ++steps;
        if (budget < 0)
            break;
    }
    return end;
}

} // namespace

ReaderPostNet::ReaderPostNet() { outputOptions.Reset(); }

int32_t ReaderPostNet::Read(const RecognizerOptions* options, const Bitmap* bitmap,
                            BarcodeResultList* engineList, PostalGroupShare* share)
{
    if (options == nullptr || bitmap == nullptr || engineList == nullptr)
        return ErrorInvalidArgument;
    if (!UsableBitmap(bitmap))
        return ErrorInvalidImage;
    outputOptions = options->outputOptions;
    deadline = PostalDeadline();
    ForgetEmptyBand();
    const RecognizerOptions copy = *options;
    PostNetBands step(this, engineList);
    return CollectBarGroups(deadline, &copy, bitmap, true, &step, share);
}

int32_t ReaderPostNet::MeasureBar(PostalBar* bar, const Bitmap* bitmap, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return StatusOk;
    const int32_t h = bar->gap / 2 + 1;
    BarWalk walk(bitmap, dx, dy);
    tagPOINT w = bar->end1;
    const int64_t limit = int64_t{std::abs(dx)} + std::abs(dy) + 1;
    walk.Restart();
    // Without ink the walk stops one step beyond its last point.
    for (int64_t k = 0; k < limit; ++k) {
        if (walk.Ink(w) || walk.Probe(w, h) != 0)
            break;
        walk.Step(&w, true);
    }
    bar->end1 = FollowBar(walk, w, false, h);
    bar->end2 = FollowBar(walk, w, true, h);
    return StatusOk;
}

int32_t ReaderPostNet::FitBarEnds(PostalBar* bars, int32_t count, BarcodeResult* r)
{
    if (count <= 0)
        return StatusOk;
    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const bool xOfY = !(std::abs(p1.x - p2.x) > std::abs(p1.y - p2.y));
    std::vector<tagPOINT> ends1(count), ends2(count);
    for (int i = 0; i < count; ++i) {
        ends1[i] = bars[i].end1;
        ends2[i] = bars[i].end2;
    }
    BarLine line1, line2;
    const double e1 = FitBarLine(ends1.data(), count, xOfY, &line1);
    const double e2 = FitBarLine(ends2.data(), count, xOfY, &line2);
    // The ends that line up best are the common baseline of tall and short bars.
    if (e1 > e2) {
        std::reverse(bars, bars + count);
        for (int i = 0; i < count; ++i)
            std::swap(bars[i].end1, bars[i].end2);
        TurnCorners180(r);
    }
    return StatusOk;
}

int32_t ReaderPostNet::ReadBand(const Bitmap* bitmap, const BlobGroup& group, const Histogram& profile,
                                const HistogramPeak& peak, BarcodeResultList* engineList, bool* decoded)
{
    *decoded = false;
    const int64_t gdx = int64_t{group.x2} - group.x1;
    const int64_t gdy = int64_t{group.y2} - group.y1;
    const int64_t length = std::llabs(gdx) + std::llabs(gdy);
    if (length <= 0 || profile.binCount <= 0)
        return StatusOk;
    std::unique_ptr<BarcodeResult> r(new (std::nothrow) BarcodeResult());
    if (!r)
        return ErrorOutOfMemory;
    const tagPOINT a{group.x1, group.y1}, b{group.x2, group.y2};
    r->SetAngle(0);
    const uint8_t zero = 0;
    r->SetData(&zero, 1);
    r->SetChecksumVerified(1);

    // Band edges where the cross profile falls below a quarter of the peak.
    const int32_t bins = profile.binCount;
    const int32_t s = std::min(std::max(peak.start, 0), bins - 1);
    const int32_t quarter = peak.peakValue / 4;
    int32_t i1 = 0;
    for (int32_t i = s; i >= 0; --i)
        if (profile.bins[i] < quarter) {
            i1 = i;
            break;
        }
    if (s == 0)
        i1 = 0;
    int32_t i2 = bins;
    for (int32_t i = s; i < bins; ++i)
        if (profile.bins[i] < quarter) {
            i2 = i;
            break;
        }
    const int64_t w1 = bins / 2 - i1 + group.thickness / 4;
    const int64_t w2 = bins / 2 - i2 - group.thickness / 4;
    const tagPOINT corners[4] = {Across(a, gdx, gdy, length, w1), Across(b, gdx, gdy, length, w1),
                                 Across(b, gdx, gdy, length, w2), Across(a, gdx, gdy, length, w2)};
    // Neighbouring peaks of the cross profile often fall below the quarter at the same bins
    // and so give the same band. Everything below follows from the group, the band and the
    // bitmap alone, so a band that gave no result for this group gives none again.
    const auto sameCorners = [&corners](const tagPOINT* other) {
        for (int i = 0; i < 4; ++i)
            if (corners[i].x != other[i].x || corners[i].y != other[i].y)
                return false;
        return true;
    };
    if (lastEmptyBand_.group == &group && sameCorners(lastEmptyBand_.corners))
        return StatusOk;
    lastEmptyBand_.group = &group;
    std::copy(std::begin(corners), std::end(corners), lastEmptyBand_.corners);
    r->SetCorners(corners[0], corners[1], corners[2], corners[3]);
    LineProfile alongRow;
    ExtendBandEnds(bitmap, group, r.get(), &alongRow);

    Histogram row;
    const int32_t peaks = FindRowPeaks(bitmap, *r, 32, &row, &alongRow);
    if (peaks != 32 && peaks != 52 && peaks != 62)
        return StatusOk;

    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const tagPOINT p3 = *r->GetCorner3(), p4 = *r->GetCorner4();
    const int32_t dx = p2.x - p1.x, dy = p2.y - p1.y;
    const int64_t rowBins = row.binCount;
    PostalBar bars[kMaxBars];
    for (int i = 0; i < peaks; ++i) {
        const HistogramPeak& pk = row.peaks[i];
        PostalBar& bar = bars[i];
        bar.profileStart = pk.start;
        bar.profileEnd = pk.end;
        const int64_t p = (int64_t{pk.start} + pk.end) / 2;
        bar.end1 = tagPOINT{static_cast<int32_t>(p4.x + ((int64_t{p3.x} - p4.x) * p) / rowBins),
                            static_cast<int32_t>(p4.y + ((int64_t{p3.y} - p4.y) * p) / rowBins)};
        bar.end2 = bar.end1;
        bar.gap = pk.end - pk.start;
        bar.barClass = 0;
        MeasureBar(&bar, bitmap, dx, dy);
        bar.length = DistanceL1(bar.end2, bar.end1);
    }
    FitBarEnds(bars, peaks, r.get());
    int64_t total = 0;
    for (int i = 0; i < peaks; ++i)
        total += bars[i].length;
    const int64_t mean = total / peaks;
    for (int i = 0; i < peaks; ++i)
        bars[i].barClass = bars[i].length >= mean ? 1 : 0;

    r->SetCorners(bars[0].end2, bars[peaks - 1].end2, bars[peaks - 1].end1, bars[0].end1);
    LengthenAlongRow(r.get(), bars[0].gap, std::abs(dx) + std::abs(dy));

    if (!DecodeDigits(bars, peaks, r.get()))
        return StatusOk;
    const tagPOINT q3 = *r->GetCorner3(), q4 = *r->GetCorner4();
    const double angle =
        std::atan2(static_cast<double>(q3.y - q4.y), static_cast<double>(q3.x - q4.x)) * kDegreesPerRadian;
    r->SetAngle(static_cast<int32_t>(std::trunc(angle)));
    engineList->push_back(r.release());
    *decoded = true;
    ForgetEmptyBand();
    return StatusOk;
}

int32_t ReaderPostNet::DecodeDigits(const PostalBar* bars, int32_t count, BarcodeResult* r) const
{
    if (count < 32 || bars[0].barClass != 1 || bars[count - 1].barClass != 1)
        return 0;
    std::string digits;
    int32_t sum = 0;
    // Groups of five between the frame bars, as long as a group ends before the last bar.
    for (int first = 1; first + 5 <= count - 1; first += 5) {
        int tall = 0, value = 0;
        for (int k = 0; k < 5; ++k)
            if (bars[first + k].barClass == 1) {
                ++tall;
                value += kWeights[k];
            }
        if (tall != 2)
            return 0;
        const int digit = value == 11 ? 0 : value;
        digits += static_cast<char>('0' + digit);
        sum += digit;
    }
    if (digits.size() < 2)
        return 0;
    // The check digit makes the sum a multiple of 10; a symbol that fails it is not a read.
    if (sum % 10 != 0)
        return 0;
    const bool append = outputOptions.appendCheckCharacters != 0;
    const std::string text = append ? digits : digits.substr(0, digits.size() - 1);
    r->SetTypeFromSymbology(kPostNetCode);
    r->SetName(TextString("PostNet"));
    r->SetCheckCharacterCount(append ? 1 : 0);
    r->SetData(text.c_str(), static_cast<int32_t>(text.size() + 1));
    r->SetChecksumVerified(1);
    r->SetConfidence(100);
    return 1;
}
