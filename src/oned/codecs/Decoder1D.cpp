// Decoder1D: codec lists by symbology mask, the forward/reversed codec tries, and the
// scan-line path (width-class models from width histograms, classification with
// back-tracking over doubtful elements, merging of low-contrast elements).
#include "oned/codecs/Decoder1D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>

#include "core/geometry/Geometry.h"
#include "core/geometry/Histogram.h"
#include "core/util/StatusCodes.h"
#include "core/result/SymbologyMask.h"
#include "oned/codecs/Add2Barcode.h"
#include "oned/codecs/Add5Barcode.h"
#include "oned/codecs/BCDMatrixBarcode.h"
#include "oned/codecs/Codabar2Barcode.h"
#include "oned/codecs/Code128Barcode.h"
#include "oned/codecs/Code32Barcode.h"
#include "oned/codecs/Code39Barcode.h"
#include "oned/codecs/Code39ExtBarcode.h"
#include "oned/codecs/Code93Barcode.h"
#include "oned/codecs/Code93ExtBarcode.h"
#include "oned/codecs/DataLogic2of5Barcode.h"
#include "oned/codecs/EAN128Barcode.h"
#include "oned/codecs/EAN13Barcode.h"
#include "oned/codecs/EAN8Barcode.h"
#include "oned/codecs/IATA2of5Barcode.h"
#include "oned/codecs/Industrie2of5Barcode.h"
#include "oned/codecs/Interleaved2of5Barcode.h"
#include "oned/codecs/Invertiert2of5Barcode.h"
#include "oned/codecs/Matrix2of5Barcode.h"
#include "oned/codecs/UPCABarcode.h"
#include "oned/codecs/UPCEBarcode.h"

namespace {

// Fills the class slots a model does not use. ClassOf stops at classCount, so the value is not
// compared with widths there.
constexpr float kUnusedBound = 32767.0f;
constexpr double kDegreesPerRadian = 57.2957795131;
// Histogram bins per side; a line's bin count grows with its pixels per element, and this
// keeps corners far outside any image from sizing a huge histogram.
constexpr int kMaxBins = 8192;
// Widening rounds of RelaxWidthBounds; a real line settles in a handful.
constexpr int kMaxRelaxRounds = 64;

// A codec is built when (mask & select) == want.
struct CodecEntry {
    // Bits to look at. A bit in select but not in want must be clear, which is how one symbology
    // shuts out another: {0x800180, 0x80} matches only while 0x100 and 0x800000 are both off.
    int32_t select;
    int32_t want;
};

// The index is the row number in kTwoWidthSet, because SetTypes passes the same i to both. A row
// moved or inserted there needs the same change in these cases. The caller owns the new object.
Barcodes* NewTwoWidthCodec(int index)
{
    switch (index) {
    case 0: return new Industrie2of5Barcode;
    case 1: return new Interleaved2of5Barcode;
    case 2: return new IATA2of5Barcode;
    case 3: return new DataLogic2of5Barcode;
    case 4: return new Invertiert2of5Barcode;
    case 5: return new BCDMatrixBarcode;
    case 6: return new Matrix2of5Barcode;
    case 7: return new Code32Barcode;
    case 8: return new Code39ExtBarcode;
    case 9: return new Code39Barcode;
    case 10: return new Codabar2Barcode;
    default: return nullptr;
    }
}

// Paired with the rows of kMultiWidthSet by index, in the same way as the two-width factory.
Barcodes* NewMultiWidthCodec(int index)
{
    switch (index) {
    case 0: return new EAN128Barcode;
    case 1: return new Code128Barcode;
    case 2: return new Code93ExtBarcode;
    case 3: return new Code93Barcode;
    case 4: return new EAN8Barcode;
    case 5: return new UPCABarcode;
    case 6: return new EAN13Barcode;
    case 7: return new UPCEBarcode;
    case 8: return new Add5Barcode;
    case 9: return new Add2Barcode;
    default: return nullptr;
    }
}

// Creation order decides which codec wins when several decode the same string. Code 32 is
// built only without either Code 39 codec, Code 39 Extended only without plain Code 39 and
// Code 93 Extended only without plain Code 93.
constexpr CodecEntry kTwoWidthSet[] = {
    {0x1, 0x1},
    {0x2, 0x2},
    {0x4, 0x4},
    {0x8, 0x8},
    {0x10, 0x10},
    {0x20, 0x20},
    {0x40, 0x40},
    {0x800180, 0x80},
    {0x800100, 0x800000},
    {0x100, 0x100},
    {0x200, 0x200},
};
// For a masked value of 0x1000400 the third row fails, since it wants 0x400 clear, and the fourth
// matches, so plain Code 93 is built and the extended codec is not.
constexpr CodecEntry kMultiWidthSet[] = {
    {0x40000, 0x40000},
    {0x800, 0x800},
    {0x1000400, 0x1000000},
    {0x400, 0x400},
    {0x2000, 0x2000},
    {0x4000, 0x4000},
    {0x1000, 0x1000},
    {0x8000, 0x8000},
    {0x10000, 0x10000},
    {0x20000, 0x20000},
};

std::string Reversed(const std::string& s)
{
    return std::string(s.rbegin(), s.rend());
}

// Sub-bin edges of a peak, interpolated between the bins at its border and its valleys. A
// peak no higher than its valley has no slope to interpolate on; its bin extent stands.
float LeftEdge(const Histogram& histogram, const HistogramPeak& peak)
{
    // The more counts the two border bins hold above the valley, the further out the edge moves.
    // With start 10, peak value 100, valley 0 and bins 9 and 10 holding 20 and 60, the edge is 11
    // - 80 / 100 = 10.2.
    const int rise = peak.peakValue - peak.leftValley;
    if (rise <= 0)
        return static_cast<float>(peak.start);
    const int64_t sum = static_cast<int64_t>(histogram.Get(peak.start - 1)) + histogram.Get(peak.start) -
                        2 * static_cast<int64_t>(peak.leftValley);
    return static_cast<float>(peak.start + 1) - static_cast<float>(sum) / static_cast<float>(rise);
}

float RightEdge(const Histogram& histogram, const HistogramPeak& peak)
{
    // Mirror image of LeftEdge. With end 14, peak value 100, valley 0 and bins 14 and 15 holding
    // 60 and 20, the edge is 14 + 80 / 100 = 14.8.
    const int fall = peak.peakValue - peak.rightValley;
    if (fall <= 0)
        return static_cast<float>(peak.end + 1);
    const int64_t sum = static_cast<int64_t>(histogram.Get(peak.end)) + histogram.Get(peak.end + 1) -
                        2 * static_cast<int64_t>(peak.rightValley);
    return static_cast<float>(peak.end) + static_cast<float>(sum) / static_cast<float>(fall);
}

// The class of a width: the first class whose upper bound is at least the width; -1 when
// the width lies above every class.
int ClassOf(const DecoderBarWidths& model, float width)
{
    // This needs the upper bounds in rising order. The lower bound is not looked at, so a width in
    // the gap between two classes gets the higher one; CountOutside and Classify test the lower
    // bound themselves.
    for (int k = 0; k < model.classCount; ++k)
        if (model.upper[k] >= width)
            return k;
    return -1;
}

int CountOutside(const DecoderBarWidths& model, const ScanlineWidths& line, int parity)
{
    int outside = 0;
    // Parity 0 visits the bars and 1 the spaces. A width above the widest class is not counted, so
    // such elements do not drive the widening.
    for (int i = parity; i < line.count; i += 2) {
        const int k = ClassOf(model, line.widths[i]);
        if (k >= 0 && line.widths[i] < model.lower[k])
            ++outside;
    }
    return outside;
}

void Widen(DecoderBarWidths& model)
{
    // The step is a quarter of the narrowest class centre, but at least 0.3; the negated test also
    // replaces a NaN.
    float t = model.centre[0] * 0.25f;
    if (!(t > 0.3f))
        t = 0.3f;
    for (int k = 0; k < model.classCount; ++k) {
        model.lower[k] -= t;
        model.upper[k] += t;
        // Class k - 1 has already been widened here, so an overlap is seen at its final size and
        // split at the middle. With a step of 0.3, an upper bound of 1.6 and a next lower bound of
        // 1.8 become 1.9 and 1.5, and both end at 1.7.
        if (k > 0 && model.lower[k] < model.upper[k - 1]) {
            const float mean = (model.lower[k] + model.upper[k - 1]) * 0.5f;
            model.lower[k] = mean;
            model.upper[k - 1] = mean;
        }
    }
}

int64_t LevelStep(const ScanlineWidths& line, int a, int b)
{
    // The subtraction is done in 64 bits because the difference of two 32-bit levels may not fit
    // in 32.
    return std::llabs(static_cast<int64_t>(line.levels[a]) - line.levels[b]);
}

// Joins elements first .. first + 2 into one element at first with the given level.
void MergeThree(ScanlineWidths& line, int first, int32_t level)
{
    // The caller must ensure that first + 2 is inside the line. Dropping exactly two entries keeps
    // bars on even and spaces on odd indices, which the histograms and the classification rely on.
    line.widths[first] += line.widths[first + 1] + line.widths[first + 2];
    line.levels[first] = level;
    for (int j = first + 1; j + 2 < line.count; ++j) {
        line.widths[j] = line.widths[j + 2];
        line.levels[j] = line.levels[j + 2];
    }
    line.count -= 2;
}

// One merge pass over the boundaries whose level step is at most threshold: such a boundary
// separates two elements that should not be neighbours, so the pair joins the neighbour on
// the side with the smaller step.
void MergeLowContrast(ScanlineWidths& line, int64_t threshold)
{
    // k names the boundary between elements k - 1 and k. Each pass either advances k or shortens
    // the line by two, so the loop ends.
    int k = 1;
    while (k < line.count) {
        if (LevelStep(line, k, k - 1) > threshold) {
            ++k;
            continue;
        }
        // At either end of the line there is no neighbour to compare with, so the outer element's
        // own level stands in for the step, as if the outside had level 0.
        const int64_t left = k == 1 ? line.levels[0] : LevelStep(line, k - 1, k - 2);
        const int64_t right = k == line.count - 1 ? line.levels[line.count - 1] : LevelStep(line, k, k + 1);
        if (left < right && k > 1) {
            MergeThree(line, k - 2, line.levels[k - 2]);
            k = std::max(k - 2, 1);
        } else if (left >= right && k < line.count - 1) {
            // With levels 200, 90, 100, 10 and a threshold of 20, the boundary between 90 and 100
            // is weak. The step on its left is 110 and on its right 90, so the last three elements
            // become one of level 10, leaving 200, 10.
            MergeThree(line, k - 1, line.levels[k + 1]);
            k = std::max(k - 1, 1);
        } else {
            // The side with the smaller step lies beyond the end of the line, so this boundary
            // stays as it is.
            ++k;
        }
    }
}

} // namespace

// No codec exists until SetTypes has run, and with empty lists each decode call returns null. A
// cachedMask of -1 stands for "no lists built".
Decoder1D::Decoder1D()
    : twoWidthCodecs{},
      multiWidthCodecs{},
      twoWidthCount(0),
      multiWidthCount(0),
      moduleCounts{},
      currentBar{},
      currentSpace{},
      forward(1),
      cachedMask(-1)
{
}

Decoder1D::~Decoder1D()
{
    DeleteCodecs();
}

// The decoder owns its codecs, so a pointer returned by an earlier decode call dangles once
// SetTypes rebuilds the lists.
void Decoder1D::DeleteCodecs()
{
    for (int i = 0; i < twoWidthCount; ++i) {
        delete twoWidthCodecs[i];
        twoWidthCodecs[i] = nullptr;
    }
    for (int i = 0; i < multiWidthCount; ++i) {
        delete multiWidthCodecs[i];
        multiWidthCodecs[i] = nullptr;
    }
    twoWidthCount = 0;
    multiWidthCount = 0;
}

void Decoder1D::SetTypes(int mask, DecodeOutputOptions options)
{
    const int32_t masked = mask & kDefaultSymbologyMask;
    if (masked != cachedMask) {
        DeleteCodecs();
        // The mask is stored last, so a throwing allocation leaves the next call to rebuild.
        cachedMask = -1;
        for (int i = 0; i < static_cast<int>(std::size(kTwoWidthSet)); ++i)
            if ((masked & kTwoWidthSet[i].select) == kTwoWidthSet[i].want)
                twoWidthCodecs[twoWidthCount++] = NewTwoWidthCodec(i);
        for (int i = 0; i < static_cast<int>(std::size(kMultiWidthSet)); ++i)
            if ((masked & kMultiWidthSet[i].select) == kMultiWidthSet[i].want)
                multiWidthCodecs[multiWidthCount++] = NewMultiWidthCodec(i);
        cachedMask = masked;
    }
    // This sits outside the rebuild branch so that new options also reach codecs kept from an
    // earlier call with the same mask.
    for (int i = 0; i < twoWidthCount; ++i)
        twoWidthCodecs[i]->outputOptions = options;
    for (int i = 0; i < multiWidthCount; ++i)
        multiWidthCodecs[i]->outputOptions = options;
}

// Each codec tries the string forward and then reversed before the next codec gets a turn. The
// first positive confidence wins, and the decoded text stays inside the returned codec, so it must
// be read before that codec decodes again.
Barcodes* Decoder1D::DecodeList(Barcodes* const* codecs, int count, const std::string& widths)
{
    if (count == 0 || static_cast<int>(widths.size()) > kMaxStringLength)
        return nullptr;
    const std::string reversed = Reversed(widths);
    for (int i = 0; i < count; ++i) {
        if (codecs[i]->Decode(widths.c_str()) > 0) {
            // SetCornersFrom reads this flag later. It is written only on success, so after a
            // failed call it still holds the direction of an earlier read.
            forward = 1;
            return codecs[i];
        }
        if (codecs[i]->Decode(reversed.c_str()) > 0) {
            forward = 0;
            return codecs[i];
        }
    }
    return nullptr;
}

Barcodes* Decoder1D::DecodeListWithAlternatives(Barcodes* const* codecs, int count, const std::string& widths,
                                                const std::string& alternatives)
{
    if (count == 0 || static_cast<int>(widths.size()) > kMaxStringLength)
        return nullptr;
    // Both strings are reversed together so that each alternative stays beside the width it
    // belongs to.
    const std::string reversedWidths = Reversed(widths);
    const std::string reversedAlternatives = Reversed(alternatives);
    for (int i = 0; i < count; ++i) {
        // Fresh copies for every codec: the lookups change elements while they search.
        std::string w = widths, a = alternatives;
        if (codecs[i]->DecodeWithAlternatives(w.data(), a.data()) > 0) {
            forward = 1;
            return codecs[i];
        }
        // The forward try may have changed the buffers, so they are filled again from the
        // untouched reversed strings.
        w = reversedWidths;
        a = reversedAlternatives;
        if (codecs[i]->DecodeWithAlternatives(w.data(), a.data()) > 0) {
            forward = 0;
            return codecs[i];
        }
    }
    return nullptr;
}

Barcodes* Decoder1D::DecodeTwoWidth(const std::string& widths)
{
    return DecodeList(twoWidthCodecs, twoWidthCount, widths);
}

Barcodes* Decoder1D::DecodeMultiWidth(const std::string& widths)
{
    return DecodeList(multiWidthCodecs, multiWidthCount, widths);
}

Barcodes* Decoder1D::DecodeTwoWidthWithAlternatives(const std::string& widths, const std::string& alternatives)
{
    return DecodeListWithAlternatives(twoWidthCodecs, twoWidthCount, widths, alternatives);
}

Barcodes* Decoder1D::DecodeMultiWidthWithAlternatives(const std::string& widths, const std::string& alternatives)
{
    return DecodeListWithAlternatives(multiWidthCodecs, multiWidthCount, widths, alternatives);
}

void Decoder1D::SetCornersFrom(const int32_t* corners, BarcodeResult& result) const
{
    const tagPOINT p1{corners[0], corners[1]};
    const tagPOINT p2{corners[2], corners[3]};
    const tagPOINT p3{corners[4], corners[5]};
    const tagPOINT p4{corners[6], corners[7]};
    // A read of the reversed string starts at the other end of the symbol, so the corner pairs
    // change places. The flag must still belong to the decode that produced this result.
    if (forward)
        result.SetCorners(p1, p2, p3, p4);
    else
        result.SetCorners(p3, p4, p1, p2);
}

// Corners 1 and 2 must be set before this call, because the angle is computed from them; both
// callers run SetCornersFrom first.
void Decoder1D::FillResult(Barcodes* codec, BarcodeResult& result)
{
    result.SetChecksumVerified(codec->IsCheckVerified());
    result.SetCheckCharacterCount(codec->checkCharacterCount);
    const int length = std::clamp(codec->TextLength(), 0, Barcodes::kTextCapacity);
    result.SetData(codec->Text(), length);
    result.SetName(TextString(codec->Name()));
    result.SetTypeFromSymbology(codec->TypeCode());
    result.SetConfidence(codec->Confidence());
    const tagPOINT* p1 = result.GetCorner1();
    const tagPOINT* p2 = result.GetCorner2();
    // The y difference is taken as corner 1 minus corner 2, so a direction towards smaller y
    // counts as positive. From (0, 100) to (0, 0) gives 90 degrees; the opposite direction gives
    // -90, which the loop below turns into 270.
    double angle = std::atan2(static_cast<double>(p1->y) - p2->y, static_cast<double>(p2->x) - p1->x) *
                   kDegreesPerRadian;
    while (angle < 0.0)
        angle += 360.0;
    while (angle > 360.0)
        angle -= 360.0;
    result.SetAngle(static_cast<int32_t>(angle));
}

// Plain strings go through both lists before the alternatives are used, so an exact read wins over
// a fitted one. The return value is 0 either way; a read shows only in the filled result.
int Decoder1D::DecodePatterns(PatternStrings& patterns, BarcodeResult& result)
{
    const std::string widths(patterns.widths.Data(), static_cast<size_t>(patterns.widths.Length()));
    Barcodes* codec = DecodeMultiWidth(widths);
    if (!codec)
        codec = DecodeTwoWidth(widths);
    if (!codec) {
        if (patterns.alternatives.IsEmpty())
            return 0;
        const std::string alternatives(patterns.alternatives.Data(),
                                       static_cast<size_t>(patterns.alternatives.Length()));
        codec = DecodeMultiWidthWithAlternatives(widths, alternatives);
        if (!codec)
            codec = DecodeTwoWidthWithAlternatives(widths, alternatives);
    }
    if (codec) {
        SetCornersFrom(patterns.corners, result);
        FillResult(codec, result);
    }
    return 0;
}

// Works in rounds: build width models, try them, and if nothing reads, merge the weakest
// boundaries and start again with a higher threshold. The models must be rebuilt each round
// because merging changes the widths.
int Decoder1D::DecodeScanline(const ScanlineWidths& line, BarcodeResult& result)
{
    if (line.count < 0 || line.count >= ScanlineWidths::kCapacity)
        return ErrorInvalidArgument;
    for (int i = 0; i < line.count; ++i)
        if (!(line.widths[i] >= 0.0f && line.widths[i] <= kMaxWidth))  // also refuses NaN
            return ErrorInvalidArgument;

    // Merging rewrites widths and levels; the caller's line is reused for other attempts,
    // so all of that happens on a copy.
    auto work = std::make_unique<ScanlineWidths>(line);
    int quality = -1;
    int64_t threshold = 0;
    const int64_t maxLevel = line.maxLevel;
    // Set once for the whole line, so all rounds, model pairs and back-tracking steps draw on one
    // budget.
    listTriesLeft_ = kMaxListTries;
    Barcodes* codec = nullptr;
    while (work->count > kMinElements) {
        const int rc = BuildWidthModels(*work, &quality);
        if (rc != 0)
            return rc;
        codec = TryWidthModels(*work);
        if (codec) {
            SetCornersFrom(work->corners, result);
            FillResult(codec, result);
            break;
        }
        int64_t m = std::numeric_limits<int64_t>::max();
        for (int j = 1; j < work->count; ++j)
            m = std::min(m, LevelStep(*work, j, j - 1));
        // The smallest step is capped at the full level and never falls below the previous
        // threshold, so the threshold rises by at least 2 per round and the loop must end.
        m = std::max(std::min(m, maxLevel), threshold);
        if (m + maxLevel / 4 >= maxLevel)
            break;
        // With maxLevel 200 and a smallest step of 10, the first threshold is 10 + 25 + 2 = 37. If
        // weak steps remain, the next is 37 + 25 + 2 = 64. Merging stops once the step comes
        // within a quarter of maxLevel of the full level.
        threshold = m + maxLevel / 8 + 2;
        MergeLowContrast(*work, threshold);
    }
    // The line's contrast quality scales a read; a line that read nothing keeps its result.
    if (codec && quality >= 0)
        result.SetConfidence(result.GetConfidence() * quality / 100);
    // A line without a read also returns 0. Other values mean refused input or a histogram step
    // that failed.
    return 0;
}

// Fills barModels and spaceModels, which TryWidthModels then combines. Success with both lists
// empty is a normal outcome and means this round has nothing to try.
int Decoder1D::BuildWidthModels(const ScanlineWidths& line, int* quality)
{
    barModels.clear();
    spaceModels.clear();
    if (line.count <= 0)
        return ErrorInvalidArgument;
    const int64_t distance = std::llabs(static_cast<int64_t>(line.corners[2]) - line.corners[0]) +
                             std::llabs(static_cast<int64_t>(line.corners[3]) - line.corners[1]);
    // The distance is the sum of the x and y differences between the first two corners. For 600
    // over 60 elements this gives 160 bins and a scale of 0.8, so an average width of 10 lands on
    // bin 8. The fixed ratio keeps that position the same at other resolutions, as long as neither
    // clamp limit applies.
    const int bins = static_cast<int>(std::clamp<int64_t>(16 * distance / line.count, 32, kMaxBins));
    const float scale = 128.0f / static_cast<float>(bins);

    Histogram barHistogram, spaceHistogram;
    int rc = barHistogram.Create(bins);
    if (rc == 0)
        rc = spaceHistogram.Create(bins);
    if (rc != 0)
        return rc;
    double barWidth = 0.0, barLevel = 0.0, spaceWidth = 0.0, spaceLevel = 0.0;
    for (int i = 0; i < line.count; ++i) {
        const float w = line.widths[i];
        if (i % 2 == 0) {
            barHistogram.AddInterpolated(w * scale, 10);
            barWidth += w;
            // Levels are weighted by width, so thin elements, whose levels blur most easily, pull
            // the mean less than wide ones.
            barLevel += static_cast<double>(line.levels[i]) * w;
        } else {
            spaceHistogram.AddInterpolated(w * scale, 10);
            spaceWidth += w;
            spaceLevel += static_cast<double>(line.levels[i]) * w;
        }
    }
    // A total width of 1 or less is not divided by, which also covers a side whose widths are all
    // zero.
    const int64_t barMean = TruncToInt(barWidth > 1.0 ? barLevel / barWidth : barLevel);
    const int64_t spaceMean = TruncToInt(spaceWidth > 1.0 ? spaceLevel / spaceWidth : spaceLevel);
    const int64_t maxLevel = line.maxLevel;
    const int64_t divisor = maxLevel > 0 ? maxLevel : 1;
    // Bars at maxLevel and spaces at 0 give 100. With maxLevel 200, a bar mean of 190 and a space
    // mean of 10 each cost 5, leaving 90.
    int64_t q = 100 + 100 * (barMean - maxLevel) / divisor - 100 * spaceMean / divisor;
    // Levels outside 0 .. maxLevel would push the quality past 100 and the scaled confidence
    // past its range.
    q = std::clamp<int64_t>(q, 0, 100);
    *quality = static_cast<int>(q);
    // Weak contrast leaves both lists empty. DecodeScanline then goes straight to merging, so a
    // read can only come from a round with a quality above 80.
    if (q <= 80)
        return 0;
    rc = BuildClassModels(barHistogram, scale, barModels);
    if (rc == 0)
        rc = BuildClassModels(spaceHistogram, scale, spaceModels);
    return rc;
}

// Works in bin units throughout; EmitModel converts back to widths. The first remaining peak
// becomes class 0, the one-module class, and EnumerateClassModels adds the wider classes. The
// histogram is changed on the way, as peaks are removed and merged.
int Decoder1D::BuildClassModels(Histogram& histogram, float scale, DecoderBarWidthsList& list)
{
    DecoderBarWidths model{};
    int rc = histogram.FindPeaks(8, 0);
    if (rc != 0)
        return rc;
    if (histogram.peakCount == 0)
        return 0;

    // Leading peaks dwarfed by the next one are noise below the narrowest class.
    int dwarfed = 0;
    // Peak values of 5, 30 and 28 remove one peak: 5 * 4 is below 30, but 30 * 4 is not below 28,
    // which ends the run.
    for (int i = 1; i < histogram.peakCount; ++i) {
        if (static_cast<int64_t>(histogram.peaks[i - 1].peakValue) * 4 < histogram.peaks[i].peakValue)
            dwarfed = i;
        else
            break;
    }
    for (int i = 0; i < dwarfed; ++i)
        histogram.RemovePeak(0);

    const HistogramPeak* first = histogram.GetPeak(0);
    if (!first)
        return ErrorInvalidArgument;
    float c = histogram.PeakCentroid(first);
    // The class reaches at least a third of the centre to each side, and further where the peak
    // itself is wider. A centre of 9 covers at least 6 to 12.
    model.lower[0] = std::min(LeftEdge(histogram, *first), c - c / 3.0f);
    model.centre[0] = c;
    model.upper[0] = std::max(RightEdge(histogram, *first), c + c / 3.0f);
    model.moduleCount[0] = 1;
    model.classCount = 1;

    for (;;) {
        // The scan starts at peak 2, so peak 0, which is class 0, is left out of it. With a class
        // 0 centre of 8 the distance is 4, so peaks at 16 and 19 join. The index stays put after a
        // merge, so the joined peak is compared with the next one too.
        const float mergeDistance = std::max(model.centre[0] * 0.5f, 0.5f);
        for (int i = 2; i < histogram.peakCount;) {
            if (histogram.PeakCentroid(&histogram.peaks[i]) - histogram.PeakCentroid(&histogram.peaks[i - 1]) <=
                mergeDistance)
                histogram.MergePeakWithNext(i - 1);
            else
                ++i;
        }
        rc = EnumerateClassModels(histogram, scale, 0, model, list);
        if (rc != 0)
            return rc;
        if (histogram.peakCount < 2)
            return 0;
        // A second peak hugging the first is the same class split by jitter: join them and
        // enumerate again with the wider class 0.
        const HistogramPeak& second = histogram.peaks[1];
        // With class 0 at centre 9 and bounds 6 and 12, the second peak must start below 15.6 and
        // end below 17.5 to be joined.
        if (!(second.start - model.upper[0] < model.lower[0] * 0.5f + 0.6f &&
              second.end - model.upper[0] < model.centre[0] * 0.5f + 1.0f))
            return 0;
        histogram.MergePeakWithNext(0);
        const HistogramPeak& merged = histogram.peaks[0];
        c = histogram.PeakCentroid(&merged);
        // Only the centre and upper bound are renewed, since the join extends class 0 upwards.
        // Models from the earlier round stay in the list and are tried before the new ones.
        model.centre[0] = c;
        model.upper[0] = std::max(RightEdge(histogram, merged), c + c / 3.0f);
        model.moduleCount[0] = 1;
        model.classCount = 1;
    }
}

int Decoder1D::EnumerateClassModels(Histogram& histogram, float scale, int index, DecoderBarWidths& model,
                                    DecoderBarWidthsList& list)
{
    // index is the last peak already used. When none is left after it, the classes gathered so far
    // form a complete model.
    if (index + 1 >= histogram.peakCount) {
        EmitModel(model, scale, list);
        return 0;
    }
    const float centre0 = model.centre[0];
    int previous = -1;  // the peak taken in the previous pass; also where the current run began
    for (int idx = index + 1; idx < histogram.peakCount; ++idx) {
        // Peaks remain but all four class slots are taken, so this branch ends without emitting a
        // model.
        if (model.classCount >= 4)
            return 0;
        const HistogramPeak* s = histogram.GetPeak(idx);
        if (!s)
            return ErrorInvalidArgument;
        int taken = idx;
        // From the second pass on, the question is whether this peak could replace or join the one
        // just tried as the same class. If neither fits, the search stops, because skipping the
        // earlier peak would lose a real class.
        if (previous >= 0) {
            const HistogramPeak* p = histogram.GetPeak(previous);
            if (!p)
                return ErrorInvalidArgument;
            const float e = histogram.PeakCentroid(s);
            const float c = histogram.PeakCentroid(p);
            // With a class 0 centre of 8, a gap above 8 ends the search, a gap below 5 joins the
            // peaks, and one in between is decided by their heights.
            if (e - c > std::max(centre0, 0.5f))
                return 0;
            if (e - c < centre0 * 0.5f + 1.0f) {
                // Closer than half a module: the run of candidates is one class.
                for (int j = previous; j < idx; ++j)
                    histogram.MergePeakWithNext(previous);
                // The merged peaks now sit at previous, so the index moves back and the recursion
                // continues with the peak after them.
                idx = previous;
                taken = previous;
            } else {
                // Heights of 100 and 20 keep the first peak and skip the second as noise. Heights
                // of 100 and 50 with a valley of 10 between them are two real classes, so the
                // search ends.
                const int64_t pv = p->peakValue, sv = s->peakValue;
                if (sv > 4 * pv || (pv < sv && sv < 2 * static_cast<int64_t>(p->rightValley)))
                    taken = idx;
                else if (pv > 4 * sv || (sv < pv && pv < 2 * static_cast<int64_t>(s->leftValley)))
                    taken = previous;  // s is noise beside p
                else
                    return 0;
            }
        }
        const HistogramPeak* t = histogram.GetPeak(taken);
        if (!t)
            return ErrorInvalidArgument;
        const float e = histogram.PeakCentroid(t);
        const int k = model.classCount;
        model.lower[k] = std::min(e - centre0 / 3.0f, LeftEdge(histogram, *t));
        model.centre[k] = e;
        model.upper[k] = std::max(e + centre0 / 3.0f, RightEdge(histogram, *t));
        model.moduleCount[k] = k + 1;
        model.classCount = k + 1;
        // Recursing from idx, not from taken, also steps over a peak that was judged to be noise.
        const int rc = EnumerateClassModels(histogram, scale, idx, model, list);
        // The model is shared by all recursion levels, so the class is withdrawn before the next
        // candidate takes its slot. Merges in the histogram are not undone.
        model.classCount = k;
        if (rc != 0)
            return rc;
        previous = taken;
    }
    return 0;
}

void Decoder1D::EmitModel(const DecoderBarWidths& model, float scale, DecoderBarWidthsList& list)
{
    DecoderBarWidths m = model;
    for (int k = 0; k < m.classCount; ++k) {
        m.lower[k] /= scale;
        m.centre[k] /= scale;
        m.upper[k] /= scale;
    }
    for (int k = 1; k < m.classCount; ++k) {
        // The minimum reach of a third of a module can make neighbouring classes overlap.
        // Splitting at the middle keeps the upper bounds usable for ClassOf.
        if (m.lower[k] < m.upper[k - 1]) {
            const float mean = (m.lower[k] + m.upper[k - 1]) * 0.5f;
            m.lower[k] = mean;
            m.upper[k - 1] = mean;
        }
    }
    for (int k = m.classCount; k < 4; ++k) {
        m.lower[k] = m.centre[k] = m.upper[k] = kUnusedBound;
        m.moduleCount[k] = -1;
    }
    auto append = [&](const DecoderBarWidths& value) {
        if (static_cast<int>(list.size()) < kMaxModelsPerSide)
            list.push_back(value);
    };
    // The plain reading goes first, so it is tried first and is the last to fall to the cap. Two
    // classes yield module counts 1-2, 1-3 and 1-4; three yield 1-2-3, 1-2-4 and 1-3-4.
    append(m);
    // Two or three classes may stand for wider elements than 1, 2 (, 3) modules.
    if (m.classCount == 2) {
        m.moduleCount[1] = 3;
        append(m);
        m.moduleCount[1] = 4;
        append(m);
    } else if (m.classCount == 3) {
        m.moduleCount[1] = 2;
        m.moduleCount[2] = 4;
        append(m);
        m.moduleCount[1] = 3;
        append(m);
    }
}

Barcodes* Decoder1D::TryWidthModels(const ScanlineWidths& line)
{
    int pairs = 0;
    for (const DecoderBarWidths& bar : barModels) {
        for (const DecoderBarWidths& space : spaceModels) {
            if (++pairs > kMaxModelPairs)
                return nullptr;
            // Working copies, because RelaxWidthBounds widens them for this line while the stored
            // models are needed unchanged for the other pairs.
            currentBar = bar;
            currentSpace = space;
            RelaxWidthBounds(line);
            if (Barcodes* codec = ClassifyTwoWidth(line, 0))
                return codec;
            if (Barcodes* codec = ClassifyMultiWidth(line, 0))
                return codec;
        }
    }
    return nullptr;
}

void Decoder1D::RelaxWidthBounds(const ScanlineWidths& line)
{
    const size_t pairs = barModels.size() * spaceModels.size();
    // Each element left below its class is a branch for back-tracking, so the more model pairs
    // there are to try, the fewer of them are tolerated: 8 for a single pair, 2 for 12 pairs.
    const int allowance = pairs <= 1 ? 8 : pairs <= 3 ? 6 : pairs <= 6 ? 4 : pairs <= 12 ? 2 : 0;
    for (int round = 0; round < kMaxRelaxRounds; ++round) {
        const int barsOutside = CountOutside(currentBar, line, 0);
        const int spacesOutside = CountOutside(currentSpace, line, 1);
        if (barsOutside + spacesOutside <= allowance)
            return;
        // The side with more misfits is widened; on a tie both tests hold and both sides widen.
        if (barsOutside >= spacesOutside)
            Widen(currentBar);
        if (spacesOutside >= barsOutside)
            Widen(currentSpace);
    }
}

Barcodes* Decoder1D::ClassifyTwoWidth(const ScanlineWidths& line, int from)
{
    return Classify(line, from, true);
}

Barcodes* Decoder1D::ClassifyMultiWidth(const ScanlineWidths& line, int from)
{
    return Classify(line, from, false);
}

// Entries of moduleCounts before from are the caller's decisions and stay fixed; the rest are
// filled from the current models. If the codecs reject the string, the walk back from the end
// changes one doubtful element at a time and recurses on what follows it.
Barcodes* Decoder1D::Classify(const ScanlineWidths& line, int from, bool twoWidth)
{
    if ((twoWidth ? twoWidthCount : multiWidthCount) == 0 || listTriesLeft_ <= 0)
        return nullptr;
    const int count = line.count;
    for (int i = from; i < count; ++i) {
        const DecoderBarWidths& model = i % 2 == 0 ? currentBar : currentSpace;
        const int k = ClassOf(model, line.widths[i]);
        // A width above every class is taken as the widest one.
        moduleCounts[i] = model.moduleCount[k >= 0 ? k : model.classCount - 1];
    }
    // One unit pays for one pass through a codec list. At zero, the check at the top ends further
    // recursion.
    --listTriesLeft_;
    const std::string widths = ModuleCountsToString(moduleCounts, count);
    if (Barcodes* codec = twoWidth ? DecodeTwoWidth(widths) : DecodeMultiWidth(widths))
        return codec;

    // Back-tracking: an element narrower than its class may belong to the class below.
    for (int i = count - 1; i >= from; --i) {
        const DecoderBarWidths& model = i % 2 == 0 ? currentBar : currentSpace;
        // The class is found again from the stored module count, which works because the counts
        // within a model differ.
        int g = model.classCount - 1;
        for (int k = 0; k < model.classCount; ++k) {
            if (model.moduleCount[k] == moduleCounts[i]) {
                g = k;
                break;
            }
        }
        // If class 0 ends at 1.5 and class 1 starts at 1.8, a width of 1.6 was put in class 1 but
        // lies below its lower bound, so class 0 is tried next.
        if (g < 0 || !(line.widths[i] < model.lower[g]))
            continue;
        if (g > 0) {
            // The old count need not be restored after a failure: the loop moves to smaller
            // indices, and a recursion from there classifies everything after it again.
            moduleCounts[i] = model.moduleCount[g - 1];
            if (Barcodes* codec = Classify(line, i + 1, twoWidth))
                return codec;
        } else if (i % 2 == 1 && i + 1 < count) {
            // A too-narrow space between two bars may be a false gap inside one bar.
            const float sum = line.widths[i - 1] + line.widths[i] + line.widths[i + 1];
            const int last = currentBar.classCount - 1;
            if (last >= 0 && sum <= currentBar.upper[last]) {
                int t = ClassOf(currentBar, sum);
                if (t < 0)
                    t = last;
                // The merged bar gets the module count its class stands for in this model.
                moduleCounts[i] = -currentBar.moduleCount[t];
                if (Barcodes* codec = Classify(line, i + 1, twoWidth))
                    return codec;
                --i;  // the bar before the gap is taken with it
            }
        }
    }
    return nullptr;
}

// Each folded gap makes the string two characters shorter than the count array, so positions in it
// no longer match line elements after a fold.
std::string Decoder1D::ModuleCountsToString(const int32_t* counts, int n)
{
    std::string s;
    s.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const int32_t v = counts[i];
        if (v >= 1 && v <= 4) {
            s.push_back(static_cast<char>('0' + v));
        } else if (v >= -4 && v <= -1) {
            // A fold needs a bar before it to overwrite. Without one, a '0' is written, as for
            // counts outside 1 to 4.
            if (s.empty()) {
                s.push_back('0');
                continue;
            }
            // The digit of the bar before the gap is replaced by the merged count, and the extra
            // step of i skips the bar after it.
            s.back() = static_cast<char>('0' - v);
            ++i;
        } else {
            s.push_back('0');
        }
    }
    return s;
}
