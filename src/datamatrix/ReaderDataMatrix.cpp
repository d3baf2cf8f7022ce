// DataMatrix reader driver: region clamping, the time-limited serpentine scan for an edge of
// the finder L, the per-candidate attempts with small corner shifts, and the results.
#include "datamatrix/ReaderDataMatrix.h"

#include <chrono>
#include <cmath>
#include <new>
#include <utility>

#include "core/ecc/DecodeConfidence.h"
#include "core/geometry/LineWalkers.h"
#include "core/util/BitWords.h"
#include "core/util/StatusCodes.h"
#include "core/util/TextString.h"

namespace {

constexpr int32_t kDataMatrixType = 0x400000;

// Corner shifts tried after the first six attempts, nearest first.
constexpr int kCornerOffsets[25][2] = {
    {0, 0},   {-1, 0}, {-1, 1}, {0, 1},  {1, 1},   {1, 0},  {1, -1}, {0, -1}, {-1, -1},
    {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, 2},  {0, 2},  {1, 2},  {2, 2},  {2, 1},
    {2, 0},   {2, -1}, {2, -2}, {1, -2}, {0, -2},  {-1, -2}, {-2, -2}};

// Positions of corner 1 around (x, y) after the centre itself.
constexpr int kRingOffsets[8][2] = {{-1, 0}, {-1, 1}, {0, 1},  {1, 1},
                                    {1, 0},  {1, -1}, {0, -1}, {-1, -1}};

// The most pixels InkBits hands over at once.
constexpr int kBitsAtOnce = 57;

// The ink of pixels from .. end - 1 of row y (0 <= from < end <= width, at most kBitsAtOnce
// of them): pixel from in bit 63, the next in bit 62 and so on, lower bits clear. Only bytes
// of the bitmap are read: eight at once where they lie inside it, else the row's own.
inline uint64_t InkBits(const Bitmap* bitmap, int y, int from, int end)
{
    const intptr_t firstByte = intptr_t(y) * bitmap->stride + (from >> 3);
    const bool eightInside = firstByte + 8 <= intptr_t(bitmap->stride) * bitmap->height;
    uint64_t word = LoadBitWord(bitmap->rows + firstByte,
                                eightInside ? 8 : ((end - 1) >> 3) - (from >> 3) + 1);
    if ((bitmap->flags >> 1) & 1)
        word = ~word;
    return (word << (from & 7)) & (~uint64_t(0) << (64 - (end - from)));
}

inline int LeadingZeros(uint64_t v) // v != 0
{
    return __builtin_clzll(v);
}

inline int TrailingZeros(uint64_t v) // v != 0
{
    return __builtin_ctzll(v);
}

// The first pixel of row y in from .. end - 1 whose ink is `ink`, else end; from itself
// when from >= end.
inline int NextPixel(const Bitmap* bitmap, int y, int from, int end, bool ink)
{
    for (int x = from; x < end; x += kBitsAtOnce) {
        const int stop = end - x < kBitsAtOnce ? end : x + kBitsAtOnce;
        uint64_t bits = InkBits(bitmap, y, x, stop);
        if (!ink)
            bits = ~bits & (~uint64_t(0) << (64 - (stop - x)));
        if (bits != 0)
            return x + LeadingZeros(bits);
    }
    return from < end ? end : from;
}

// The last pixel of row y in first .. from whose ink is `ink`, else first - 1; from itself
// when from < first.
inline int PreviousPixel(const Bitmap* bitmap, int y, int from, int first, bool ink)
{
    for (int x = from; x >= first; x -= kBitsAtOnce) {
        const int start = x - first + 1 < kBitsAtOnce ? first : x - kBitsAtOnce + 1;
        uint64_t bits = InkBits(bitmap, y, start, x + 1);
        if (!ink)
            bits = ~bits & (~uint64_t(0) << (64 - (x + 1 - start)));
        if (bits != 0)
            return start + 63 - TrailingZeros(bits);
    }
    return from >= first ? first - 1 : from;
}

// The ink of pixels lo .. hi of row y (lo <= hi), where the scan looks for the lower end of
// an edge: read at once when they fit one word, pixel by pixel otherwise.
class RowWindow {
public:
    RowWindow(const Bitmap* bitmap, int y, int lo, int hi)
        : bitmap_(bitmap), y_(y), lo_(lo), hi_(hi), inWord_(hi - lo + 1 <= kBitsAtOnce)
    {
        if (inWord_)
            bits_ = InkBits(bitmap, y, lo, hi + 1);
    }
    // Ink at t, lo <= t <= hi.
    bool Ink(int t) const
    {
        return inWord_ ? ((bits_ >> (63 - (t - lo_))) & 1u) != 0 : BitmapInkInside(bitmap_, t, y_) != 0;
    }
    // As NextPixel over from .. hi for ink: the first ink pixel, else hi + 1; from itself
    // when from > hi.
    int Next(int from) const
    {
        if (!inWord_)
            return NextPixel(bitmap_, y_, from, hi_ + 1, true);
        if (from > hi_)
            return from;
        const uint64_t rest = bits_ & (~uint64_t(0) >> (from - lo_));
        return rest != 0 ? lo_ + LeadingZeros(rest) : hi_ + 1;
    }
    // As PreviousPixel over lo .. from for ink: the last ink pixel, else lo - 1; from itself
    // when from < lo.
    int Previous(int from) const
    {
        if (!inWord_)
            return PreviousPixel(bitmap_, y_, from, lo_, true);
        if (from < lo_)
            return from;
        const uint64_t rest = bits_ & (~uint64_t(0) << (63 - (from - lo_)));
        return rest != 0 ? lo_ + 63 - TrailingZeros(rest) : lo_ - 1;
    }

private:
    const Bitmap* bitmap_;
    int y_, lo_, hi_;
    bool inWord_;
    uint64_t bits_ = 0;
};

// The first row of the edge traces from (x, y) down to row y2. The trace's test of that row
// depends on the column where the line crosses it alone (the row above is crossed at x
// itself), and a lower end t of the search window lies at most h + 1 columns from x, h =
// y2 - y rows down, so that column is x - 1, x or x + 1 (for h = 5, the minimum arm's, the
// line moves at most 1.2 columns a row). The three are tested together, once for all the
// lower ends, when the first of them is asked for; one whose first row fails is not traced
// (the trace would fail on that row), and one whose first row passes is traced from the row
// below. Any other column is left to the trace.
class FirstEdgeRow {
public:
    enum Outcome { Fails, Holds, Unknown };
    using RowFailures = unsigned (*)(const Bitmap*, int, int);
    FirstEdgeRow(const Bitmap* bitmap, int x, int y, int y2, RowFailures rowFailures)
        : bitmap_(bitmap), x_(x), y_(y), y2_(y2), rowFailures_(rowFailures)
    {
    }
    // The outcome of the first-row test of the trace from (x, y) to (t, y2).
    Outcome FirstRow(int t)
    {
        const int64_t column = EdgeTraceFirstColumn(x_, y_, t, y2_);
        const int64_t k = column - x_ + 1;
        if (k < 0 || k > 2)
            return Unknown;
        if (!tested_) {
            failures_ = rowFailures_(bitmap_, x_, y_);
            tested_ = true;
        }
        return ((failures_ >> k) & 1u) != 0 ? Fails : Holds;
    }

private:
    const Bitmap* bitmap_;
    int x_, y_, y2_;
    RowFailures rowFailures_;
    bool tested_ = false;
    unsigned failures_ = 0;
};

// The edge trace of a lower end whose first row has the outcome `first`.
template <int (*Trace)(const Bitmap*, int, int, int, int),
          int (*TracePastFirstRow)(const Bitmap*, int, int, int, int)>
bool EdgeHolds(FirstEdgeRow::Outcome first, const Bitmap* bitmap, int x0, int y0, int x1, int y1)
{
    if (first == FirstEdgeRow::Fails)
        return false;
    return (first == FirstEdgeRow::Holds ? TracePastFirstRow(bitmap, x0, y0, x1, y1)
                                         : Trace(bitmap, x0, y0, x1, y1)) != 0;
}

} // namespace

ReaderDataMatrix::ReaderDataMatrix() = default;

ReaderDataMatrix::~ReaderDataMatrix()
{
    results.Clear();
}

int32_t ReaderDataMatrix::Read(const RecognizerOptions* options, const Bitmap* bitmap,
                               BarcodeResultList* engineList)
{
    if (options == nullptr || bitmap == nullptr || engineList == nullptr)
        return ErrorInvalidArgument;
    const RecognizerOptions copy = *options;
    if (bitmap->planes != 1 || bitmap->bitsPerPixel != 1)
        return ErrorInvalidArgument;
    // Sizes are checked once here; the scan reads raw row bytes and trusts them.
    if (bitmap->rows == nullptr || bitmap->width <= 0 || bitmap->height <= 0 ||
        bitmap->stride < (bitmap->width + 7) / 8)
        return ErrorInvalidArgument;
    const IntRect& roi = copy.region;
    region = DataMatrixRegion{};
    if (roi.left == 0 && roi.top == 0 && roi.right == 0 && roi.bottom == 0) {
        region.right = bitmap->width;
        region.bottom = bitmap->height;
    } else {
        region.left = roi.left < 0 ? 0 : roi.left;
        region.top = roi.top < 0 ? 0 : roi.top;
        region.right = roi.right > bitmap->width ? bitmap->width : roi.right;
        region.bottom = roi.bottom > bitmap->height ? bitmap->height : roi.bottom;
        if (region.top >= region.bottom || region.left >= region.right)
            return ErrorInvalidArgument;
    }
    minimumArm = 16;
    results.Clear();
    decodedQuads.clear();
    locatedOnly.clear();
    failedPlaces.clear();
    failedCodewords.Clear();
    unlocatedTraces.clear();
    unlocatedBitmap = nullptr;
    const int32_t status = ScanImage(copy, bitmap);
    if (status != 0)
        return status;
    locatedOnly.clear();
    engineList->splice(engineList->end(), results);
    return StatusOk;
}

int32_t ReaderDataMatrix::ScanImage(const RecognizerOptions& options, const Bitmap* bitmap)
{
    DataMatrixScanState scan;
    scan.x = region.left;
    scan.y = region.top;
    scan.leftToRight = 1;
    // Monotonic and in 64 bits: a wall clock can jump, and whole seconds made the budget
    // anything between 3 and 4 seconds.
    auto now = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    deadline = now() + int64_t(timeBudget) * 1000000000;
    tagPOINT first{0, 0};
    tagPOINT second{0, 0};
    while (true) {
        if (now() > deadline)
            break;
        if (FindNextCandidate(bitmap, &scan, &first, &second) == 0)
            break;
        DecodeCandidate(options, bitmap, first, second);
    }
    return 0;
}

int32_t ReaderDataMatrix::FindNextCandidate(const Bitmap* bitmap, DataMatrixScanState* scan,
                                            tagPOINT* first, tagPOINT* second) const
{
    const int c = static_cast<int>(minimumArm / 1.4142);
    const int h = c / 2;
    if (h < 1)
        return 0;
    const int left = region.left;
    const int right = region.right;
    // The found symbols do not change within one call, and until the first is found no
    // position can lie inside one: the test of each position is then left out.
    const bool anyFound = !decodedQuads.empty();
    auto insideFound = [&](int x, int y) { return anyFound && IsInsideFoundSymbol(x, y); };
    while (scan->y <= region.bottom - c) {
        const int y = scan->y;
        const int y2 = y + h;
        if (y2 >= bitmap->height)
            return 0;
        if (scan->leftToRight) {
            const int last = right - c;
            // The positions tested are the ink pixels x with ink at x + 1 that begin a run of
            // ink, or the scan: a lone ink pixel is passed over with the background after it,
            // and a tested position with the rest of its run. They are picked out of the
            // row's ink a word at a time, in order; x + 1 lies inside the bitmap, as last is
            // at most its width less 2 (c is at least 2).
            int from = scan->x;
            bool inkBefore = false; // the scan's first pixel begins a run whatever lies before
            while (from <= last) {
                // Positions from .. end - 1, with the ink of pixel end for the last of them.
                const int end = last + 1 - from < kBitsAtOnce ? last + 1 : from + kBitsAtOnce - 1;
                const uint64_t ink = InkBits(bitmap, y, from, end + 1);
                uint64_t starts = ink & (ink << 1) &
                                  ~((ink >> 1) | (uint64_t(inkBefore) << 63)) &
                                  (~uint64_t(0) << (64 - (end - from)));
                inkBefore = ((ink >> (64 - (end - from))) & 1u) != 0;
                for (; starts != 0; starts &= ~(uint64_t(1) << 63 >> LeadingZeros(starts))) {
                    const int x = from + LeadingZeros(starts);
                    if (!insideFound(x, y)) {
                        // The lower end may lie on either side of x, as in the right-to-left
                        // pass: a window ending at x never sees a left edge that leans right,
                        // which hid the outer edge of the L over a whole range of rotations.
                        const int lo = x - h - 1 > 0 ? x - h - 1 : 0;
                        const int hi = x + h + 1 < last ? x + h + 1 : last;
                        // Background positions are passed over at once, as the one-pixel
                        // steps past them would; an ink position is tested and the walk goes
                        // on two pixels further. The window holds t + 1 of the last t too.
                        const RowWindow window(bitmap, y2, lo, hi + 1);
                        FirstEdgeRow firstRow(bitmap, x, y, y2, TraceLeftEdgeFirstRowFailures);
                        for (int t = window.Next(lo); t <= hi; t = window.Next(t + 2)) {
                            if (window.Ink(t + 1) &&
                                EdgeHolds<TraceLeftEdgeDown, TraceLeftEdgeDownPastFirstRow>(
                                    firstRow.FirstRow(t), bitmap, x, y, t, y2)) {
                                *first = tagPOINT{x, y};
                                *second = tagPOINT{t, y2};
                                scan->x = x + 2;
                                return 1;
                            }
                        }
                    }
                }
                from = end;
            }
            scan->leftToRight = 0;
            scan->x = right - 1;
        }
        const int firstX = left + c - 1;
        // As in the left-to-right pass, mirrored: the ink pixels x with ink at x - 1 that end
        // a run of ink, or begin the scan, from the right; x - 1 lies inside the bitmap, as
        // firstX is at least 1.
        int from = scan->x;
        bool inkAfter = false;
        while (from >= firstX) {
            // Positions end .. from, with the ink of pixel end - 1 for the first of them.
            const int end = from - firstX + 2 < kBitsAtOnce ? firstX : from - kBitsAtOnce + 2;
            const uint64_t ink = InkBits(bitmap, y, end - 1, from + 1);
            const int lowest = 63 - (from - end + 1); // the bit of pixel from
            uint64_t starts = ink & (ink >> 1) & ~((ink << 1) | (uint64_t(inkAfter) << lowest)) &
                              (~uint64_t(0) >> 1) & (~uint64_t(0) << lowest);
            inkAfter = ((ink >> 62) & 1u) != 0;
            for (; starts != 0; starts &= starts - 1) {
                const int x = end - 1 + 63 - TrailingZeros(starts);
                if (!insideFound(x, y)) {
                    const int hi = x + h + 1 < right - 1 ? x + h + 1 : right - 1;
                    const int lo = x - h - 1 > left + c ? x - h - 1 : left + c;
                    // The window holds t - 1 of the first t too.
                    const RowWindow window(bitmap, y2, lo - 1, hi);
                    FirstEdgeRow firstRow(bitmap, x, y, y2, TraceRightEdgeFirstRowFailures);
                    for (int t = window.Previous(hi); t >= lo; t = window.Previous(t - 2)) {
                        if (window.Ink(t - 1) &&
                            EdgeHolds<TraceRightEdgeDown, TraceRightEdgeDownPastFirstRow>(
                                firstRow.FirstRow(t), bitmap, x, y, t, y2)) {
                            *first = tagPOINT{t, y2};
                            *second = tagPOINT{x, y};
                            scan->x = x - 2;
                            return 1;
                        }
                    }
                }
            }
            from = end - 1;
        }
        scan->leftToRight = 1;
        scan->x = left;
        scan->y = y + h;
    }
    return 0;
}

namespace {

bool InsideQuad(int x, int y, const tagPOINT* a, const tagPOINT* b, const tagPOINT* c,
                const tagPOINT* d)
{
    return PointInQuadrilateral(x, y, a->x, a->y, b->x, b->y, c->x, c->y, d->x, d->y) != 0;
}

tagPOINT ResultCentre(const BarcodeResult* r)
{
    return tagPOINT{(r->GetCorner1()->x + r->GetCorner2()->x + r->GetCorner3()->x + r->GetCorner4()->x) / 4,
                    (r->GetCorner1()->y + r->GetCorner2()->y + r->GetCorner3()->y + r->GetCorner4()->y) / 4};
}

} // namespace

int32_t ReaderDataMatrix::IsInsideFoundSymbol(int32_t x, int32_t y) const
{
    for (const auto& q : decodedQuads) {
        if (InsideQuad(x, y, &q[0], &q[1], &q[2], &q[3]))
            return 1;
    }
    return 0;
}

bool ReaderDataMatrix::IsFailedPlace(const FailedPlace& place) const
{
    for (const FailedPlace& failed : failedPlaces) {
        bool same = failed.rowPitch == place.rowPitch && failed.columnPitch == place.columnPitch &&
                    failed.gapTolerance == place.gapTolerance &&
                    failed.timingInfos == place.timingInfos;
        for (int i = 0; i < 4 && same; ++i)
            same = failed.corners[i].x == place.corners[i].x &&
                   failed.corners[i].y == place.corners[i].y;
        if (same)
            return true;
    }
    return false;
}

int32_t ReaderDataMatrix::DecodeCandidate(const RecognizerOptions& options, const Bitmap* bitmap,
                                          tagPOINT first, tagPOINT second)
{
    DataMatrixSymbol symbol;
    // The two thickness variants trace the same arms first; the trace is kept for this
    // candidate only.
    armTraces = ArmTraces{};
    armTraces.active = true;
    const bool found = LocateSymbol(bitmap, first, second, &symbol, 0) ||
                       LocateSymbol(bitmap, first, second, &symbol, 1);
    armTraces = ArmTraces{};
    if (!found)
        return -1;
    const tagPOINT* k = symbol.corners;
    const int cx = (k[0].x + k[1].x + k[2].x + k[3].x) / 4;
    const int cy = (k[0].y + k[1].y + k[2].y + k[3].y) / 4;
    if (IsInsideFoundSymbol(cx, cy))
        return -1;
    tagPOINT located[4];
    for (int i = 0; i < 4; ++i)
        located[i] = symbol.corners[i];
    FailedPlace place{{located[0], located[1], located[2], located[3]}, symbol.rowPitch,
                      symbol.columnPitch, gapTolerance, timingInfos};
    if (IsFailedPlace(place))
        return -1;
    const tagPOINT P = located[1];
    Direction a;
    a.SetFromPoints(located[0], located[1]);
    Direction b;
    b.SetFromPoints(located[2], located[1]);

    if (SampleAndDecode(bitmap, &symbol) == 0)
        return 0;
    const tagPOINT shifted[4] = {MovePointAlong(P, b, 1), MovePointAlong(P, b, -1),
                                 MovePointAlong(P, a, 1), MovePointAlong(P, a, -1)};
    for (const tagPOINT& s : shifted) {
        symbol.corners[1] = s;
        if (SampleAndDecode(bitmap, &symbol) == 0)
            return 0;
    }
    symbol.corners[1] = P;
    {
        tagPOINT refined[4];
        for (int v = 0; v < 4; ++v) {
            const DataMatrixSymbol geometry(symbol);
            refined[v] = RefineCorner(geometry, bitmap, v);
        }
        for (int v = 0; v < 4; ++v)
            symbol.corners[v] = refined[v];
        if (SampleAndDecode(bitmap, &symbol) == 0)
            return 0;
    }
    // An attempt depends on its four corners alone (the size candidates stay as located),
    // so one whose corners repeat those of a failed attempt fails again. The offset (0, 0)
    // puts corners 0, 2 and 3 back where the first five attempts had them, and its corner 1
    // positions include theirs (P and its four one-step shifts, all neighbours of P).
    const tagPOINT firstFive[5] = {P, shifted[0], shifted[1], shifted[2], shifted[3]};
    auto repeatsFirstFive = [&](const tagPOINT* k) {
        for (int i : {0, 2, 3})
            if (k[i].x != located[i].x || k[i].y != located[i].y)
                return false;
        for (const tagPOINT& t : firstFive)
            if (t.x == k[1].x && t.y == k[1].y)
                return true;
        return false;
    };
    auto attempt = [&]() {
        return !repeatsFirstFive(symbol.corners) && SampleAndDecode(bitmap, &symbol) == 0;
    };
    for (const auto& offset : kCornerOffsets) {
        const int dx = offset[0], dy = offset[1];
        symbol.corners[0] = tagPOINT{located[0].x + dx, located[0].y + dy};
        symbol.corners[2] = tagPOINT{located[2].x + dx, located[2].y + dy};
        symbol.corners[3] = tagPOINT{located[3].x + dx, located[3].y + dy};
        const tagPOINT centre{P.x + dx, P.y + dy};
        symbol.corners[1] = centre;
        if (attempt())
            return 0;
        for (const auto& ring : kRingOffsets) {
            symbol.corners[1] = tagPOINT{centre.x + ring[0], centre.y + ring[1]};
            if (attempt())
                return 0;
        }
    }
    for (int i = 0; i < 4; ++i)
        symbol.corners[i] = located[i];
    failedPlaces.push_back(std::move(place));
    const int32_t status = AddLocatedResult(options, symbol);
    symbol.ReleaseModuleMap();
    return status;
}

int32_t ReaderDataMatrix::AddResult(const DataMatrixDecodeResult& decodeResult)
{
    BarcodeResult* result = new (std::nothrow) BarcodeResult();
    if (result == nullptr)
        return ErrorOutOfMemory;
    SetResultGeometry(result, decodeResult, 1);
    result->SetName(TextString("DataMatrix"));
    result->SetType(kDataMatrixType);
    result->SetData(decodeResult.text.get(), decodeResult.textLength);
    DecodeConfidence confidence(correctedErrors, erasures, checkWords);
    result->SetConfidence(confidence.GetConfidence());
    results.push_back(result);
    decodedQuads.push_back({*result->GetCorner1(), *result->GetCorner2(), *result->GetCorner3(),
                            *result->GetCorner4()});
    // Earlier located-only results of this symbol are superseded by the read.
    for (auto it = locatedOnly.begin(); it != locatedOnly.end();) {
        const tagPOINT centre = ResultCentre(*it);
        if (InsideQuad(centre.x, centre.y, result->GetCorner1(), result->GetCorner2(),
                       result->GetCorner3(), result->GetCorner4())) {
            BarcodeResult* stale = *it;
            results.remove(stale);
            delete stale;
            it = locatedOnly.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

int32_t ReaderDataMatrix::AddLocatedResult(const RecognizerOptions& options,
                                           const DataMatrixSymbol& symbol)
{
    // One located-only result per place: a candidate whose symbol centre lies in one
    // already reported adds nothing.
    const tagPOINT* k = symbol.corners;
    const int cx = (k[0].x + k[1].x + k[2].x + k[3].x) / 4;
    const int cy = (k[0].y + k[1].y + k[2].y + k[3].y) / 4;
    for (const BarcodeResult* r : locatedOnly) {
        if (InsideQuad(cx, cy, r->GetCorner1(), r->GetCorner2(), r->GetCorner3(), r->GetCorner4()))
            return 0;
    }
    BarcodeResult* result = new (std::nothrow) BarcodeResult();
    if (result == nullptr)
        return ErrorOutOfMemory;
    DataMatrixDecodeResult decodeResult;
    ExpandCorners(symbol, &decodeResult);
    SetResultGeometry(result, decodeResult, 0);
    if (options.keepUnrecognized) {
        result->SetName(TextString("DataMatrix"));
        result->SetType(kDataMatrixType);
    } else {
        result->SetName(TextString(""));
        result->SetType(0);
    }
    result->SetData(nullptr, 0);
    result->SetConfidence(30);
    results.push_back(result);
    locatedOnly.push_back(result);
    return 0;
}

void SetResultGeometry(BarcodeResult* result, const DataMatrixDecodeResult& d,
                       int32_t checksumVerified)
{
    result->SetCorners(d.points[0], d.points[1], d.points[2], d.points[3]);
    const double angle =
        std::atan2(double(d.points[2].y - d.points[3].y), double(d.points[2].x - d.points[3].x)) *
        180.0 / 3.14159265358979323846;
    result->SetAngle(static_cast<int32_t>(angle));
    result->SetChecksumVerified(checksumVerified);
}

void ExpandCorners(const DataMatrixSymbol& symbol, DataMatrixDecodeResult* out)
{
    const tagPOINT* k = symbol.corners;
    Direction d;
    d.SetFromPoints(k[3], k[0]);
    // Diagonal directions are kept unreduced.
    Direction e;
    e.dx = d.dx + d.dy;
    e.dy = d.dy - d.dx;
    Direction f;
    f.dx = d.dx - d.dy;
    f.dy = d.dx + d.dy;
    MovePointEuclidean(&out->points[0], k[0].x, k[0].y, e, 3.0);
    MovePointEuclidean(&out->points[2], k[2].x, k[2].y, e, -3.0);
    MovePointEuclidean(&out->points[1], k[1].x, k[1].y, f, 3.0);
    MovePointEuclidean(&out->points[3], k[3].x, k[3].y, f, -3.0);
}
