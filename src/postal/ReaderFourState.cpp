// The 4-state postal reader: bands of bar rows from the grouping front end, bars classed as
// full, ascender, descender or tracker, and the codec chosen by the bar count.
#include "postal/ReaderFourState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/geometry/Histogram.h"
#include "core/geometry/PixelRun.h"
#include "core/util/StatusCodes.h"
#include "oned/codecs/AustralianPostBarcode.h"
#include "oned/codecs/IntelligentMailBarcode.h"
#include "oned/codecs/RoyalMailBarcode.h"
#include "postal/BarGrouping.h"
#include "postal/BarRow.h"
#include "postal/BlobGroup.h"

namespace {

constexpr int32_t kRoyalMailBit = 0x8000000;
constexpr int32_t kAustraliaPostBit = 0x10000000;
constexpr int32_t kIntelligentMailBit = 0x4000000;
constexpr int32_t kInkColour = 1; // segment scans code ink as 1
constexpr double kDegreesPerRadian = 57.2957795131;
// Codec confidence of a postal decode whose guard bars or correction failed.
constexpr int32_t kGuardFailure = 30;

// Bar counts of the postal symbologies (PostNet's 32 and 62 among them); any other count
// after regularising is not a row of bars.
constexpr int32_t kBarCounts[] = {30, 32, 34, 37, 38, 42, 52, 62, 65, 67};

class FourStateBands : public BandStep {
public:
    FourStateBands(ReaderFourState* reader, const RecognizerOptions& options,
                   BarcodeResultList* engineList)
        : reader_(reader), options_(options), engineList_(engineList)
    {
    }
    int32_t OnBand(const Bitmap* bitmap, BlobGroup& group, const Histogram& profile,
                   const HistogramPeak& peak, bool* produced) override
    {
        *produced = false;
        return reader_->ReadBand(bitmap, group, profile, peak, options_, engineList_);
    }

private:
    ReaderFourState* reader_;
    const RecognizerOptions& options_;
    BarcodeResultList* engineList_;
};

tagPOINT Add(tagPOINT a, tagPOINT b) { return tagPOINT{a.x + b.x, a.y + b.y}; }
tagPOINT Sub(tagPOINT a, tagPOINT b) { return tagPOINT{a.x - b.x, a.y - b.y}; }

// a / b rounded half away from zero (b > 0).
int64_t RoundedQuotient(int64_t a, int64_t b) { return (a + (a < 0 ? -b / 2 : b / 2)) / b; }

// Moves a point across the row by w: w * (dy, -dx) / L. The quotients are rounded, not
// truncated: P1 - P4 is the direction every bar is traced in, and a truncated small component
// (a row turned by 3 degrees across a 38-pixel band loses 1.8 pixels) makes the trace leave a
// narrow bar before its end, so full bars read as half bars.
tagPOINT Across(tagPOINT p, int64_t dx, int64_t dy, int64_t length, int64_t w)
{
    return tagPOINT{static_cast<int32_t>(p.x + RoundedQuotient(dy * w, length)),
                    static_cast<int32_t>(p.y - RoundedQuotient(dx * w, length))};
}

// Distance of p from the line y = m x + b, the numerator truncated as the row test wants it.
double LineDistance(double m, double b, tagPOINT p)
{
    return std::fabs(std::trunc(m * p.x - p.y + b)) / std::sqrt(m * m + 1.0);
}

std::string Reversed(std::string s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

std::string Swapped(std::string s)
{
    for (char& c : s)
        c = c == 'A' ? 'D' : c == 'D' ? 'A' : c;
    return s;
}

// A decoded result that repeats one already in the list: same symbology and text, over the
// same place. Two groups of one row (split where several tracker bars stand together) both
// widen to the whole row and would read it twice.
bool AlreadyRead(BarcodeResultList& list, BarcodeResult* r)
{
    const IntRect b = r->GetBounds();
    for (BarcodeResult* other : list) {
        if (other->GetType() != r->GetType() || other->GetDataLength() != r->GetDataLength() ||
            std::memcmp(other->GetData(), r->GetData(), static_cast<size_t>(r->GetDataLength())) != 0)
            continue;
        const IntRect o = other->GetBounds();
        if (o.left < b.right && b.left < o.right && o.top < b.bottom && b.top < o.bottom)
            return true;
    }
    return false;
}

} // namespace

ReaderFourState::ReaderFourState() { outputOptions.Reset(); }

int32_t ReaderFourState::Read(const RecognizerOptions* options, const Bitmap* bitmap,
                              BarcodeResultList* engineList, PostalGroupShare* share)
{
    if (options == nullptr || bitmap == nullptr || engineList == nullptr)
        return ErrorInvalidArgument;
    if (!UsableBitmap(bitmap))
        return ErrorInvalidImage;
    deadline = PostalDeadline();
    outputOptions = options->outputOptions;
    const RecognizerOptions copy = *options;
    FourStateBands step(this, copy, engineList);
    return CollectBarGroups(deadline, &copy, bitmap, false, &step, share);
}

int32_t ReaderFourState::ReadBand(const Bitmap* bitmap, const BlobGroup& group,
                                  const Histogram& profile, const HistogramPeak& peak,
                                  const RecognizerOptions& options, BarcodeResultList* engineList)
{
    const int64_t dx = int64_t{group.x2} - group.x1;
    const int64_t dy = int64_t{group.y2} - group.y1;
    const int64_t length = std::llabs(dx) + std::llabs(dy);
    if (length <= 0)
        return StatusOk;
    std::unique_ptr<BarcodeResult> r(new (std::nothrow) BarcodeResult());
    if (!r)
        return ErrorOutOfMemory;
    const tagPOINT a{group.x1, group.y1}, b{group.x2, group.y2};
    r->SetCorners(a, b, b, a);
    r->SetAngle(0);
    const uint8_t zero = 0;
    r->SetData(&zero, 1);
    r->SetChecksumVerified(1);

    // The band spans the peak plus half a thickness on each side.
    const int64_t half = profile.binCount / 2;
    const int64_t w1 = half - peak.start + group.thickness / 2;
    const int64_t w2 = half - peak.end - group.thickness / 2;
    r->SetCorners(Across(a, dx, dy, length, w1), Across(b, dx, dy, length, w1),
                  Across(b, dx, dy, length, w2), Across(a, dx, dy, length, w2));
    LineProfile alongRow;
    ExtendBandEnds(bitmap, group, r.get(), &alongRow);

    std::vector<PostalBar> bars(kMaxBars);
    int32_t count = 0;
    ClassifyBars(bitmap, r.get(), bars.data(), &count, options.polarity, &alongRow);
    if (count < 1)
        return StatusOk;
    if (DecodeBars(bars.data(), count, r.get(), options) == 1 && AlreadyRead(*engineList, r.get()))
        return StatusOk;
    engineList->push_back(r.release());
    return StatusOk;
}

int32_t ReaderFourState::ClassifyBars(const Bitmap* bitmap, BarcodeResult* r, PostalBar* bars,
                                      int32_t* count, int32_t /*polarity*/, const LineProfile* kept)
{
    *count = 0;
    Histogram row;
    const int32_t peaks = FindRowPeaks(bitmap, *r, 30, &row, kept);
    if (peaks == 0 || std::find(std::begin(kBarCounts), std::end(kBarCounts), peaks) == std::end(kBarCounts))
        return StatusOk;

    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const tagPOINT p3 = *r->GetCorner3(), p4 = *r->GetCorner4();
    const int32_t entryLength = DistanceL1(p2, p1);
    const int64_t rowBins = row.binCount;
    const tagPOINT up = Sub(p1, p4);
    for (int i = 0; i < peaks; ++i) {
        const HistogramPeak& pk = row.peaks[i];
        PostalBar& bar = bars[i];
        bar.profileStart = pk.start;
        bar.profileEnd = pk.end;
        const int64_t p = pk.end - pk.start == 1 ? pk.plateauEnd : (int64_t{pk.start} + pk.end) / 2;
        bar.end1 = tagPOINT{static_cast<int32_t>(p4.x + ((int64_t{p3.x} - p4.x) * p) / rowBins),
                            static_cast<int32_t>(p4.y + ((int64_t{p3.y} - p4.y) * p) / rowBins)};
        bar.end2 = Add(bar.end1, up);
        bar.gap = pk.end - pk.start;
        bar.barClass = 0;
        // Ink is the bar colour for either polarity: the engine prepares the bitmap so.
        TraceBar(&bar, bitmap, kInkColour);
        bar.length = DistanceL1(bar.end2, bar.end1);
    }

    int32_t maxLen = 0;
    for (int i = 0; i < peaks; ++i)
        maxLen = std::max(maxLen, bars[i].length);
    std::vector<tagPOINT> ends1(peaks), ends2(peaks);
    for (int i = 0; i < peaks; ++i) {
        ends1[i] = bars[i].end1;
        ends2[i] = bars[i].end2;
    }
    const bool xOfY = !(std::abs(p1.x - p2.x) > std::abs(p1.y - p2.y));
    BarLine l1, l2, lm;
    const double e1 = FitBarLine(ends1.data(), peaks, xOfY, &l1);
    const double e2 = FitBarLine(ends2.data(), peaks, xOfY, &l2);
    double em = 0.0;
    {
        // The full and tracker bars are symmetric about the tracker line. Their midpoints are
        // fitted at half-pixel precision: doubled coordinates, halved back.
        std::vector<tagPOINT> doubled;
        for (int i = 0; i < peaks; ++i)
            if (bars[i].length > (3 * maxLen) / 4 || bars[i].length < maxLen / 2)
                doubled.push_back(tagPOINT{bars[i].end1.x + bars[i].end2.x, bars[i].end1.y + bars[i].end2.y});
        em = FitBarLine(doubled.data(), static_cast<int32_t>(doubled.size()), xOfY, &lm,
                        (l1.slope + l2.slope) / 2) / 2.0;
        lm.intercept /= 2.0;
    }

    double m, b;
    if (!xOfY) {
        m = lm.slope;
        b = lm.intercept;
    } else {
        double k = lm.slope;
        if (std::fabs(k) < 1e-9) {
            const bool negative = k < 0;
            k = negative ? -1e-9 : 1e-9;
            m = std::nextafter(1e9, 0.0);
            if (negative)
                m = -m;
        } else {
            m = 1.0 / k;
        }
        b = -lm.intercept / k;
    }

    BarcodeResult& band = *r;
    if (e1 > e2 && e2 < em) {
        std::reverse(bars, bars + peaks);
        for (int i = 0; i < peaks; ++i)
            std::swap(bars[i].end1, bars[i].end2);
        TurnCorners180(&band);
    }

    for (int i = 0; i < peaks; ++i) {
        PostalBar& bar = bars[i];
        if (bar.length > (3 * maxLen) / 4)
            bar.barClass = 'F';
        else if (bar.length < (4 * maxLen) / 10)
            bar.barClass = 'T';
        else
            bar.barClass = LineDistance(m, b, bar.end1) < LineDistance(m, b, bar.end2) ? 'A' : 'D';
    }

    tagPOINT firstA, firstB, lastA, lastB;
    ExtendBar(bars[0], maxLen, &firstA, &firstB);
    ExtendBar(bars[peaks - 1], maxLen, &lastA, &lastB);
    band.SetCorners(firstB, lastB, lastA, firstA);
    LengthenAlongRow(&band, bars[0].gap, entryLength);
    *count = peaks;
    return StatusOk;
}

int32_t ReaderFourState::TraceBar(PostalBar* bar, const Bitmap* bitmap, int32_t colour)
{
    PixelRunList runs(0);
    if (runs.ScanSegment(bitmap, bar->end1, bar->end2) != StatusOk || runs.count == 0)
        return StatusOk;
    int best = -1;
    for (int i = 0; i < runs.count; ++i)
        if (runs.runs[i].colour == colour && (best < 0 || runs.runs[i].length > runs.runs[best].length))
            best = i;
    if (best < 0)
        return StatusOk;
    bar->end1 = tagPOINT{runs.runs[best].startX, runs.runs[best].startY};
    bar->end2 = tagPOINT{runs.runs[best].endX, runs.runs[best].endY};
    // Runs alternate in colour, so the run before a run of the bar colour is the gap.
    for (int i = best - 1; i >= 1; i -= 2) {
        if (runs.runs[i].length > bar->gap || runs.runs[i - 1].colour != colour)
            break;
        bar->end1 = tagPOINT{runs.runs[i - 1].startX, runs.runs[i - 1].startY};
    }
    for (int i = best + 1; i + 1 < runs.count; i += 2) {
        if (runs.runs[i].length > bar->gap || runs.runs[i + 1].colour != colour)
            break;
        bar->end2 = tagPOINT{runs.runs[i + 1].endX, runs.runs[i + 1].endY};
    }
    return StatusOk;
}

void ReaderFourState::ExtendBar(const PostalBar& bar, int32_t length, tagPOINT* first, tagPOINT* second)
{
    *first = bar.end1;
    *second = bar.end2;
    Direction up;
    up.SetFromPoints(bar.end1, bar.end2);
    Direction down;
    down.SetFromPoints(bar.end2, bar.end1);
    switch (bar.barClass) {
    case 'D':
        *second = MovePointAlong(bar.end1, up, length);
        break;
    case 'A':
        *first = MovePointAlong(bar.end2, down, length);
        break;
    case 'T': {
        const tagPOINT mid{(bar.end1.x + bar.end2.x) / 2, (bar.end1.y + bar.end2.y) / 2};
        *second = MovePointAlong(mid, up, length / 2);
        *first = MovePointAlong(mid, down, length / 2);
        break;
    }
    default:
        break;
    }
}

int32_t ReaderFourState::DecodeBarString(const std::string& bars, const RecognizerOptions& options,
                                         std::unique_ptr<PostalBarcode>* codec)
{
    codec->reset();
    const size_t n = bars.size();
    const int32_t mask = options.symbologies;
    if ((n == 30 || n == 34 || n == 38 || n == 42) && (mask & kRoyalMailBit))
        codec->reset(new RoyalMailBarcode());
    else if ((n == 37 || n == 52 || n == 67) && (mask & kAustraliaPostBit))
        codec->reset(new AustralianPostBarcode());
    else if (n == 65 && (mask & kIntelligentMailBit))
        codec->reset(new IntelligentMailBarcode());
    else
        return 0;
    (*codec)->outputOptions = options.outputOptions;
    // A text whose check failed is not a read, nor is one without its guard bars (confidence
    // 30): a row cut short can pass the weak Royal Mail check by chance.
    PostalBarcode& c = **codec;
    return c.Decode(bars.c_str()) != 0 && c.IsCheckVerified() && c.Confidence() > kGuardFailure ? 1 : 0;
}

std::unique_ptr<PostalBarcode> ReaderFourState::KeepBetterDecode(std::unique_ptr<PostalBarcode> p,
                                                                 std::unique_ptr<PostalBarcode> q)
{
    if (!p)
        return q;
    if (!q)
        return p;
    return q->Confidence() > p->Confidence() ? std::move(q) : std::move(p);
}

int32_t ReaderFourState::DecodeBars(const PostalBar* bars, int32_t count, BarcodeResult* r,
                                    const RecognizerOptions& options)
{
    std::string asRead;
    for (int i = 0; i < count; ++i)
        asRead += static_cast<char>(bars[i].barClass);
    const tagPOINT p1 = *r->GetCorner1(), p2 = *r->GetCorner2();
    const tagPOINT p3 = *r->GetCorner3(), p4 = *r->GetCorner4();
    struct Attempt {
        std::string bars;
        tagPOINT c1, c2, c3, c4;
    };
    // Mirrored top to bottom, the symbol's own first corner is P4; turned by 180 degrees, P3.
    const Attempt attempts[4] = {
        {asRead, p1, p2, p3, p4},
        {Reversed(asRead), p2, p1, p4, p3},
        {Swapped(asRead), p4, p3, p2, p1},
        {Reversed(Swapped(asRead)), p3, p4, p1, p2},
    };
    std::unique_ptr<PostalBarcode> best;
    const Attempt* order = &attempts[0];
    bool ok = false;
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<PostalBarcode> codec;
        // Only a decode whose check held competes: a failed one is never reported.
        if (DecodeBarString(attempts[i].bars, options, &codec) == 1) {
            PostalBarcode* candidate = codec.get();
            best = KeepBetterDecode(std::move(best), std::move(codec));
            if (best.get() == candidate) {
                order = &attempts[i];
                ok = true;
            }
        }
        if (ok && (i == 3 || best->Confidence() > 50))
            break;
    }
    if (!ok)
        return 0;

    r->SetTypeFromSymbology(best->TypeCode());
    r->SetName(TextString(best->Name()));
    r->SetCheckCharacterCount(outputOptions.appendCheckCharacters ? best->CheckCharacterCount() : 0);
    r->SetData(best->Text(), best->TextLength());
    r->SetChecksumVerified(1);
    r->SetConfidence(best->Confidence());
    r->SetCorners(order->c1, order->c2, order->c3, order->c4);
    const double angle = std::atan2(static_cast<double>(order->c1.y - order->c2.y),
                                    static_cast<double>(order->c2.x - order->c1.x)) *
                         kDegreesPerRadian;
    r->SetAngle(static_cast<int32_t>(std::trunc(angle)));
    return 1;
}
