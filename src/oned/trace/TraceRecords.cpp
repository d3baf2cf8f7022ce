// Trace-core records and their shared helpers.
#include "oned/trace/TraceRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/util/StatusCodes.h"

namespace {

// Process-wide creation counter of trace records (unguarded, as requests never overlap).
int32_t gTraceRecordSerial = 0;

// Reduces a coordinate difference to -1, 0 or 1. PointInQuadrilateral multiplies by it so that an
// edge's test keeps the same sign whichever way the edge runs.
int32_t Sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

} // namespace

// Indexed by symbol value. The digits are module widths that alternate bar and space, starting
// with a bar. Entries 0 to 105 have six digits adding up to 11 modules. Entries 103 to 105 are the
// three start symbols, and 106 is the stop pattern with its seventh, closing bar.
const std::array<const char*, 107> kCode128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

TraceParams::TraceParams()
    : roi{0, 0, 0, 0},
      widthTolerance(2),
      rasterStep(5),
      minMatchingLines(4),
      parallelLines(10),
      stackedScans(30),
      maxResults(50),
      widthCapacity(1000),
      longRunElements(12),
      polarity(2),
      offsetLine(-15),
      lineSpacing(5) {}

int32_t TraceParams::SetRasterStep(int32_t value)
{
    // The value is narrowed to 16 bits before the limits apply, so -1 becomes 65535 and ends as
    // 10, while 65536 becomes 0 and ends as 1.
    uint16_t step = static_cast<uint16_t>(value);
    if (step == 0)
        step = 1;
    if (step > 10)
        step = 10;
    rasterStep = step;
    // The line spacing follows the raster step, so this call overwrites any spacing set earlier.
    lineSpacing = step;
    return 0;
}

int32_t TraceParams::GetRasterStep(int32_t* out) const
{
    if (!out)
        return ErrorInvalidArgument;
    *out = rasterStep;
    return 0;
}

// Leaves a border of one pixel on each side, so the neighbours of a pixel in the area still lie on
// the bitmap. The work is done on a copy, so out and in may be the same rectangle.
void ClampTraceArea(IntRect* out, const Bitmap* bitmap, const IntRect* in)
{
    const int32_t w = bitmap->width;
    const int32_t h = bitmap->height;
    IntRect r = *in;
    if (r.left <= 0)
        r.left = 1;
    else if (r.left >= w - 1)
        r.left = w - 2;
    // A right edge of zero or less means the far side, unlike a left edge of zero, which means the
    // near one. The default area {0, 0, 0, 0} on a bitmap 100 pixels wide therefore becomes left
    // 1, right 98.
    if (r.right <= 0 || r.right >= w - 1)
        r.right = w - 2;
    if (r.top <= 0)
        r.top = 1;
    else if (r.top >= h - 1)
        r.top = h - 2;
    if (r.bottom <= 0 || r.bottom >= h - 1)
        r.bottom = h - 2;
    *out = r;
}

// ---------------------------------------------------------------------------------------
// WidthSequence

int32_t WidthSequence::Reset(const TraceParams* params)
{
    ResetKeepingWidths(params);
    std::fill(widths.begin(), widths.end(), uint16_t(0));
    return 0;
}

// The maxima size the histograms, so they must be current: after widths change, UpdateMinMax has
// to run first. Widths 2, 1, 3, 1 with maxBar 3 and maxSpace 1 give barHist {0, 0, 1, 1} and
// spaceHist {0, 2}.
int32_t WidthSequence::BuildHistograms()
{
    barHist.assign(static_cast<size_t>(maxBar) + 1, 0);
    spaceHist.assign(static_cast<size_t>(maxSpace) + 1, 0);
    // count may be larger than the stored widths, so the loop is bounded by both.
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(widths.size()));
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t w = widths[static_cast<size_t>(i)];
        // Position 0 is taken as a bar whatever startsOnBar holds.
        std::vector<uint16_t>& hist = (i % 2 == 0) ? barHist : spaceHist;
        // A width above the recorded maximum (stale extremes) is not counted rather than
        // written past the histogram.
        if (w < hist.size())
            ++hist[w];
    }
    return 0;
}

void WidthSequence::UpdateMinMax()
{
    // Starting values that the first width replaces. A sequence without elements keeps minima of
    // 0xFFFF and maxima of 0, and one with a single bar keeps them for its spaces.
    minBar = minSpace = 0xFFFF;
    maxBar = maxSpace = 0;
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(widths.size()));
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t w = widths[static_cast<size_t>(i)];
        if (i % 2 == 0) {
            minBar = std::min(minBar, w);
            maxBar = std::max(maxBar, w);
        } else {
            minSpace = std::min(minSpace, w);
            maxSpace = std::max(maxSpace, w);
        }
    }
}

void WidthSequence::CopyFrom(const WidthSequence& other)
{
    // Release below would empty the source as well if both were the same object.
    if (&other == this)
        return;
    Release();
    start = other.start;
    end = other.end;
    endByte = other.endByte;
    endMask = other.endMask;
    maxSteps = other.maxSteps;
    length = other.length;
    bestLength = other.bestLength;
    lineSlot = other.lineSlot;
    startsOnBar = other.startsOnBar;
    count = other.count;
    capacity = other.capacity;
    minSpace = other.minSpace;
    maxSpace = other.maxSpace;
    minBar = other.minBar;
    maxBar = other.maxBar;
    flag = other.flag;
    widths = other.widths;
    // Storage is brought to capacity whatever size the source had: padded with zeros, or cut short
    // if it was longer.
    widths.resize(static_cast<size_t>(std::max(capacity, 0)), 0);
    marks = other.marks;
    // The histograms are rebuilt rather than copied, which needs the widths, count and maxima
    // already in place.
    BuildHistograms();
}

void WidthSequence::Release()
{
    // Swapping with an empty temporary gives the memory back, where clear() would keep it
    // allocated. The count and extremes stay as they were.
    std::vector<uint16_t>().swap(widths);
    std::vector<uint16_t>().swap(barHist);
    std::vector<uint16_t>().swap(spaceHist);
    std::vector<char>().swap(marks);
}

uint16_t WidthSequence::BarHistAt(int32_t width) const
{
    // Widths outside the histogram, negative ones included, read as zero occurrences, so a lookup
    // needs no range check of its own.
    return (width >= 0 && static_cast<size_t>(width) < barHist.size()) ? barHist[width] : 0;
}

uint16_t WidthSequence::SpaceHistAt(int32_t width) const
{
    return (width >= 0 && static_cast<size_t>(width) < spaceHist.size()) ? spaceHist[width] : 0;
}

// ---------------------------------------------------------------------------------------
// ScanSampleList

ScanSampleList::ScanSampleList(int32_t capacity)
    : entries(static_cast<size_t>(std::max(capacity, 0)) + 1) {}

void ScanSampleList::Release()
{
    std::vector<ScanSample>().swap(entries);
    // Reset together with the storage, so that the count never refers to entries that are gone.
    count = 0;
}

// ---------------------------------------------------------------------------------------
// TraceRecord

TraceRecord::TraceRecord() : serial(gTraceRecordSerial++) {}

// Prepares the record for a new run over params->roi, which is used as given and not clamped here.
// The old lines are destroyed, so pointers obtained from Line() before this call dangle.
int32_t TraceRecord::Setup(const Bitmap* bitmap, const TraceParams* params)
{
    const IntRect& roi = params->roi;
    // Points at the byte holding the area's top left pixel. A negative corner gives null instead
    // of an address before the rows.
    if (bitmap->rows && roi.left >= 0 && roi.top >= 0)
        areaOrigin = bitmap->rows + static_cast<intptr_t>(bitmap->stride) * roi.top + roi.left / 8;
    else
        areaOrigin = nullptr;
    // The second remainder keeps the shift within 0 to 7 for a negative left edge: -3 gives 5 and
    // the mask 0x04, as 13 does.
    areaOriginMask = static_cast<uint8_t>(0x80 >> (((roi.left % 8) + 8) % 8));
    chainForward.fill(0);
    chainBackward.fill(0);
    chainUp.fill(0);
    chainDown.fill(0);
    resultText.clear();
    bartypes.clear();
    // Only polarity 1 makes set bits ink; every other value, the default 2 included, makes clear
    // bits ink.
    inkBit = params->polarity == 1 ? 1 : 0;
    resultType = 0;
    message.clear();
    scanStart = TracePoint{};
    scanEnd = TracePoint{};
    searchPos = TracePoint{roi.left, roi.top};
    barThresholds.fill(kThresholdUnset);
    spaceThresholds.fill(kThresholdUnset);
    confidence = 100;
    lineIndex = 0;
    elementCount = 0;
    lines.clear();
    for (int i = 0; i < params->parallelLines; ++i) {
        auto line = std::make_unique<WidthSequence>();
        line->Reset(params);
        lines.push_back(std::move(line));
    }
    return 0;
}

void TraceRecord::Release()
{
    resultText.clear();
    bartypes.clear();
    lines.clear();
}

void TraceRecord::ReverseChainPattern()
{
    // Adding 4 modulo 8 turns a chain code to the opposite direction: 0 (right) becomes 4 (left),
    // 7 (right and up) becomes 3 (left and down). The order of entries is kept, so both patterns
    // walked from one point mirror each other through it.
    for (int i = 0; i < kChainPatternLength; ++i)
        chainBackward[i] = static_cast<char>((chainForward[i] + 4) % 8);
}

// With an odd number of elements, bars stay at even positions after the reversal.
void TraceRecord::ReverseBartypeString() { std::reverse(bartypes.begin(), bartypes.end()); }

// Slots count from 1, so slot 0 and slots past the last line give null. The record keeps
// ownership, and the pointer lasts until the next Setup or Release.
WidthSequence* TraceRecord::Line(int32_t slot)
{
    if (slot < 1 || static_cast<size_t>(slot) > lines.size())
        return nullptr;
    return lines[static_cast<size_t>(slot) - 1].get();
}

const WidthSequence* TraceRecord::Line(int32_t slot) const
{
    // Casting const away shares the range check; the other overload changes nothing in the record.
    return const_cast<TraceRecord*>(this)->Line(slot);
}

namespace {

// a lies above b: smaller y, or equal y and smaller x.
bool Above(const TracePoint& a, const TracePoint& b)
{
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

} // namespace

// Rotates the corners by at most one place, so their cyclic order is kept. The two conditions
// cover different quadrants, so they cannot both apply.
void TraceRecord::OrderCorners()
{
    std::array<TracePoint, 4> c = ActiveCorners();
    if (Above(c[3], c[0]) && (quadrant == 0 || quadrant == 2))
        c = {c[3], c[0], c[1], c[2]};
    if (Above(c[1], c[0]) && (quadrant == 1 || quadrant == 3))
        c = {c[1], c[2], c[3], c[0]};
    corners = c;
    altCorners = c;
}

// ---------------------------------------------------------------------------------------
// Chain codes and strings

int32_t MakeChainCodePattern(double angle, char pattern[kChainPatternLength], char* octant,
                             int32_t* diagonalCount)
{
    // Indexed by octant: the step along the main axis, and the diagonal step that drifts towards
    // the line. Image y grows downwards, so octant 0, just above the x axis, mixes code 0 (right)
    // with 7 (right and up).
    static constexpr char kMainStep[8] = {0, 6, 6, 4, 4, 2, 2, 0};
    static constexpr char kDiagonalStep[8] = {7, 7, 5, 5, 3, 3, 1, 1};
    int32_t o = static_cast<int32_t>(std::floor(angle * 4.0 / kTracePi)) % 8;
    if (o < 0)
        o += 8;
    *octant = static_cast<char>(o);
    const double s = std::fabs(std::sin(angle));
    const double c = std::fabs(std::cos(angle));
    const double larger = std::max(s, c);
    // The slope within the octant in 200ths, from 0 along an axis to 200 on a diagonal.
    const int32_t f =
        larger > 0 ? static_cast<int32_t>(std::floor(200.0 * std::min(s, c) / larger + 0.5)) : 0;
    // Bresenham's error term, kept in integers: a diagonal step is due when it is not negative.
    // With f = 100 it starts at 0, falls to -200 after a diagonal and returns to 0 after a main
    // step, so the two alternate. With f = 0 it stays at -200 and every step is a main one.
    int32_t e = 2 * f - 200;
    int32_t diagonals = 0;
    for (int i = 0; i < kChainPatternLength; ++i) {
        if (e >= 0) {
            pattern[i] = kDiagonalStep[o];
            ++diagonals;
            e += 2 * f - 400;
        } else {
            pattern[i] = kMainStep[o];
            e += 2 * f;
        }
    }
    *diagonalCount += diagonals;
    // The diagonals were added to the caller's count rather than assigned, so the caller has to
    // initialise it.
    return 0;
}

namespace {

// Thresholds are inclusive upper bounds and are expected in ascending order: with {3, 5, 7}, width
// 3 gives '1', 4 gives '2' and 8 gives '4'.
char ClassDigit(uint16_t width, const std::array<uint16_t, 3>& t)
{
    if (width <= t[0])
        return '1';
    if (width <= t[1])
        return '2';
    if (width <= t[2])
        return '3';
    return '4';
}

} // namespace

void BuildBartypeString(TraceRecord* record, const uint16_t* widths, int32_t count)
{
    // Cleared first, so a bartypeCount above 4 or null widths leaves an empty string, not the
    // previous one.
    record->bartypes.clear();
    if (record->bartypeCount > 4 || !widths)
        return;
    record->bartypes.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t w = widths[i];
        const bool bar = i % 2 == 0;
        char digit;
        // Below 3 types only the first threshold counts, and a width equal to it is narrow for
        // bars and spaces alike. Counts of 3 and 4 both use all three thresholds.
        if (record->bartypeCount < 3) {
            if (bar)
                digit = w <= record->barThresholds[0] ? '1' : '2';
            else
                digit = w > record->spaceThresholds[0] ? '2' : '1';
        } else {
            digit = ClassDigit(w, bar ? record->barThresholds : record->spaceThresholds);
        }
        record->bartypes.push_back(digit);
    }
}

void BuildBartypeString(TraceRecord* record, const WidthSequence* sequence)
{
    const int32_t n = std::min<int32_t>(sequence->count, static_cast<int32_t>(sequence->widths.size()));
    BuildBartypeString(record, sequence->widths.data(), n);
}

// Writes the ideal element widths of a symbol from its decoded values instead of measured ones.
// symbolValues holds two values per position, and side picks one of them.
void BuildCode128PatternString(TraceRecord* record, int32_t startSet, int32_t symbolCount,
                               const uint8_t* symbolValues, int32_t side)
{
    record->bartypes.clear();
    if (startSet < 0 || startSet > 2 || side < 0 || side > 1)
        return;
    std::string text = kCode128Patterns[103 + startSet];
    // symbolCount is two more than the values read here. A count of 4 with side 0 reads entries 0
    // and 2 and yields 6 + 12 + 7 = 25 digits.
    for (int32_t k = 0; k + 2 < symbolCount; ++k) {
        const uint8_t value = symbolValues[2 * k + side];
        // Start and stop values cannot occur inside the symbol. The text is still local at this
        // point, so bartypes stays empty.
        if (value > 102)
            return;
        text += kCode128Patterns[value];
    }
    text += kCode128Patterns[106];
    record->bartypes = text;
}

// ---------------------------------------------------------------------------------------
// Comparators

int CompareCountThenIndex(const void* a, const void* b)
{
    const uint16_t* x = static_cast<const uint16_t*>(a);
    const uint16_t* y = static_cast<const uint16_t*>(b);
    // Larger counts come first. Equal counts fall back to the smaller index, which makes the order
    // definite even under a sort that is not stable.
    if (x[0] != y[0])
        return static_cast<int>(y[0]) - static_cast<int>(x[0]);
    return static_cast<int>(x[1]) - static_cast<int>(y[1]);
}

int CompareUint16Ascending(const void* a, const void* b)
{
    // Both values widen to int, so the difference cannot overflow.
    return static_cast<int>(*static_cast<const uint16_t*>(a)) -
           static_cast<int>(*static_cast<const uint16_t*>(b));
}

// Compared rather than subtracted, so extreme values cannot overflow.
int CompareIntDescending(const void* a, const void* b)
{
    const int32_t x = *static_cast<const int32_t*>(a);
    const int32_t y = *static_cast<const int32_t*>(b);
    return (y > x) - (y < x);
}

int CompareIntAscending(const void* a, const void* b)
{
    const int32_t x = *static_cast<const int32_t*>(a);
    const int32_t y = *static_cast<const int32_t*>(b);
    return (x > y) - (x < y);
}

// ---------------------------------------------------------------------------------------
// Point in quadrilateral

namespace trace1d {

// Tests the point against each edge in turn and stops at the first it fails. For an upright shape
// the corners run top left, top right, bottom right, bottom left. Points on an edge count as
// inside, and edges that are not handled by the equal-coordinate branches admit one pixel more: a
// square from (10, 0) to (20, 10) accepts x from 9 to 21.
bool PointInQuadrilateral(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    using I = int64_t;
    // Products of coordinate differences are formed in 64 bits, where 32 could overflow.
    I s;
    // Edge Q4 -> Q1.
    if (y1 == y4)
        s = I(y) - y4;
    else
        s = Sign(I(y1) - y4) * ((I(y1) - y4) * (I(x) - x4 + 1) - (I(x1) - x4) * (I(y) - y4));
    // For the square above, s is 10 * (x - 9) here: 0 at x = 9, which passes, and -10 at x = 8,
    // which fails.
    if (s < 0)
        return false;
    // Edge Q1 -> Q2.
    if (x1 == x2)
        s = I(x) - x2;
    else
        s = Sign(I(x1) - x2) * ((I(x1) - x2) * (I(y) - y1 + 1) - (I(y2) - y1) * (I(x1) - x));
    if (s < 0)
        return false;
    // Edge Q2 -> Q3.
    if (y2 == y3)
        s = I(y) - y3;
    else
        s = Sign(I(y3) - y2) * ((I(x3) - x2) * (I(y2) - y) + (I(y3) - y2) * (I(x) - x2 - 1));
    // The last two edges bound the far sides, so the sign is reversed: a positive value is
    // outside. For the same square s is 10 * (x - 21), so x = 21 passes and 22 fails.
    if (s >= 1)
        return false;
    // Edge Q3 -> Q4.
    if (x3 == x4)
        s = I(x) - x4;
    else
        s = Sign(I(x3) - x4) * ((I(y4) - y3) * (I(x) - x3) + (I(x3) - x4) * (I(y) - 1 - y3));
    if (s >= 1)
        return false;
    return true;
}

} // namespace trace1d
