// Bitmap line walkers with real-valued stepping.
#include "core/geometry/LineWalkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

int Sign(int64_t v)
{
    return (v > 0) - (v < 0);
}

bool Inside(const Bitmap* b, int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < b->width && y < b->height;
}

int Ink(const Bitmap* b, int64_t x, int64_t y)
{
    return Inside(b, x, y) ? BitmapInkAt(b, static_cast<int32_t>(x), static_cast<int32_t>(y)) : 0;
}

bool SteepForWalkers(const Direction& d)
{
    return std::llabs(int64_t{d.dx}) < std::llabs(int64_t{d.dy});
}

// Real-valued stepping: the major coordinate is an integer moved by its sign, the minor one a
// double moved by minor / |major| and read truncated toward zero.
struct RealWalk {
    RealWalk(const Direction& d, tagPOINT start, bool steepWalk, double minorOffset)
        : steep(steepWalk), sign(steep ? Sign(d.dy) : Sign(d.dx)),
          increment(steep ? double(d.dx) / std::fabs(double(d.dy)) : double(d.dy) / std::fabs(double(d.dx)))
    {
        MoveTo(start, minorOffset);
    }
    void MoveTo(tagPOINT p, double minorOffset)
    {
        major = steep ? p.y : p.x;
        minor = (steep ? p.x : p.y) + minorOffset;
    }
    int64_t MinorPixel() const { return static_cast<int64_t>(minor); }
    int64_t X() const { return steep ? MinorPixel() : major; }
    int64_t Y() const { return steep ? major : MinorPixel(); }
    tagPOINT Point() const { return tagPOINT{static_cast<int32_t>(X()), static_cast<int32_t>(Y())}; }
    void Forward()
    {
        major += sign;
        minor += increment;
    }
    void Backward()
    {
        major -= sign;
        minor -= increment;
    }
    bool steep;
    int sign;
    double increment;
    int64_t major = 0;
    double minor = 0.0;
};

bool InsideMargin(const Bitmap* b, int64_t x, int64_t y)
{
    return x >= 1 && y >= 1 && x < b->width && y < b->height;
}

// The set-up shared by the walks that take a sense: nothing is done for a missing argument or
// a zero direction; otherwise a backward walk reverses *d in place (the caller sees it
// reversed), and the walk goes ahead only from a start inside the bitmap.
bool StartsWalk(const Bitmap* bitmap, const tagPOINT* p, Direction* d, int forward)
{
    if (!bitmap || !p || !d || !d->IsNonZero())
        return false;
    if (forward == 0)
        d->Reverse();
    return Inside(bitmap, p->x, p->y);
}

// The walk of WalkToRun from a start inside the bitmap. The first pixel read is the start
// itself (its minor coordinate plus 0.5, truncated, is its own), and every later one is tested
// against the bitmap before it is read, so each pixel takes one bounds test (unsigned, as a
// negative coordinate then lies beyond the size) and is read without another. The steep and
// the shallow walk are written out so that the loop carries no case test.
template <bool kSteep>
void WalkToRunFrom(const Bitmap* bitmap, tagPOINT* p, RealWalk walk, int forward, int count,
                   int inkSought)
{
    // Both sizes are positive, as the start lies inside.
    const uint64_t width = uint64_t(bitmap->width), height = uint64_t(bitmap->height);
    tagPOINT previous = *p;
    int run = 0;
    for (;;) {
        const int64_t x = kSteep ? walk.MinorPixel() : walk.major;
        const int64_t y = kSteep ? walk.major : walk.MinorPixel();
        if (uint64_t(x) >= width || uint64_t(y) >= height)
            return;
        const tagPOINT current{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        if (BitmapInkInside(bitmap, current.x, current.y) != inkSought) {
            run = 0;
        } else {
            if (++run == 1)
                *p = forward ? current : previous;
            if (run == count)
                return;
        }
        previous = current;
        walk.Forward();
    }
}

void WalkToRun(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count, int inkSought)
{
    if (!StartsWalk(bitmap, p, d, forward))
        return;
    const bool steep = SteepForWalkers(*d);
    const RealWalk walk(*d, *p, steep, 0.5);
    if (steep)
        WalkToRunFrom<true>(bitmap, p, walk, forward, count, inkSought);
    else
        WalkToRunFrom<false>(bitmap, p, walk, forward, count, inkSought);
}

// The walk of SeekRun from a start inside the margin. Every pixel read has passed the margin
// test (the start before the walk, each later one before it is read), so it is read without
// another bounds test; the margin test is one unsigned comparison per coordinate, as both
// sizes are at least 2 when the start lies inside it. The steep and the shallow walk are
// written out so that the loop carries no case test.
template <bool kSteep>
int SeekRunFrom(const Bitmap* bitmap, tagPOINT* p, RealWalk walk, int inkSought)
{
    const tagPOINT start = *p;
    const uint64_t innerWidth = uint64_t(bitmap->width) - 1;
    const uint64_t innerHeight = uint64_t(bitmap->height) - 1;
    int64_t x = start.x, y = start.y;
    int run = 0;
    for (;;) {
        if (BitmapInkInside(bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y)) != inkSought) {
            run = 0;
        } else {
            if (++run == 1)
                *p = tagPOINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
            if (run == 4)
                return 1;
        }
        walk.Forward();
        x = kSteep ? walk.MinorPixel() : walk.major;
        y = kSteep ? walk.major : walk.MinorPixel();
        if (uint64_t(x - 1) >= innerWidth || uint64_t(y - 1) >= innerHeight) {
            // The margin came first. A run cut short by it keeps its first pixel; after ink
            // the point is restored rather than left on the position beyond the margin.
            if (run == 0)
                *p = start;
            return 0;
        }
    }
}

int SeekRun(const Bitmap* bitmap, tagPOINT* p, Direction* d, int reverse, int inkSought)
{
    if (!bitmap || !p || !d || !d->IsNonZero())
        return 0;
    if (reverse != 0)
        d->Reverse();
    if (!InsideMargin(bitmap, p->x, p->y))
        return 0;
    const bool steep = SteepForWalkers(*d);
    const RealWalk walk(*d, *p, steep, 0.5);
    return steep ? SeekRunFrom<true>(bitmap, p, walk, inkSought)
                 : SeekRunFrom<false>(bitmap, p, walk, inkSought);
}

// One row of an edge trace: the tests of a left edge, or of a right edge when mirrored,
// written once over the ink of the pixels around (x, r) and the bitmap width.
template <typename InkAt>
constexpr bool LeftEdgeRowFails(InkAt I, int64_t x, int64_t r, int64_t previous, int64_t width)
{
    if (I(x, r))
        return (x >= 2 && I(x - 1, r) && I(x - 2, r)) ||
               (x >= 2 && I(x - 1, r) && previous >= x && I(x - 2, r - 1)) ||
               (x >= 2 && !I(x - 1, r) && previous < x && I(x - 2, r)) ||
               (x < previous && !I(x + 1, r));
    return (x + 1 < width && !I(x + 1, r)) || (x >= 1 && I(x - 1, r)) ||
           (x + 1 < width && !I(x + 1, r - 1));
}

template <typename InkAt>
constexpr bool RightEdgeRowFails(InkAt I, int64_t x, int64_t r, int64_t previous, int64_t width)
{
    if (I(x, r))
        return (x + 2 < width && I(x + 1, r) && I(x + 2, r)) ||
               (x + 2 < width && I(x + 1, r) && previous <= x && I(x + 2, r - 1)) ||
               (x + 2 < width && !I(x + 1, r) && previous > x && I(x + 2, r)) ||
               (previous < x && !I(x - 1, r));
    return (x >= 1 && !I(x - 1, r)) || (x + 1 < width && I(x + 1, r)) ||
           (x >= 1 && !I(x - 1, r - 1));
}

template <bool kLeft, typename InkAt>
constexpr bool EdgeRowFails(InkAt I, int64_t x, int64_t r, int64_t previous, int64_t width)
{
    return kLeft ? LeftEdgeRowFails(I, x, r, previous, width)
                 : RightEdgeRowFails(I, x, r, previous, width);
}

// A row test reads pixels of rows r and r - 1 in the four columns from x - 2 (left edge) or
// x - 1 (right edge) on, and compares the previous column with x only as less, equal or
// greater. Where those four columns lie inside the bitmap every bound the test checks holds,
// so there its answer depends on eight pixels and that comparison alone: an entry of a table
// built from the test itself.
template <bool kLeft>
struct EdgeRowTable {
    static constexpr int64_t kFirstColumn = kLeft ? 2 : 1; // x - first of the four columns
    constexpr EdgeRowTable()
    {
        for (int order = 0; order < 3; ++order)
            for (unsigned row = 0; row < 16; ++row)
                for (unsigned above = 0; above < 16; ++above) {
                    // Columns 0 .. 3 of a bitmap four pixels wide, rows 0 (above) and 1.
                    auto ink = [row, above](int64_t u, int64_t v) {
                        return (((v == 1 ? row : above) >> (3 - u)) & 1u) != 0;
                    };
                    const int64_t x = kFirstColumn;
                    fails[order][row][above] = EdgeRowFails<kLeft>(ink, x, 1, x + order - 1, 4);
                }
        // Six columns of the two rows hold the four of three neighbouring columns: column k
        // (k = 0, 1, 2) reads columns k .. k + 3 of the six, and the row above is crossed at
        // the middle one, to its right, on it or to its left.
        for (unsigned row = 0; row < 64; ++row)
            for (unsigned above = 0; above < 64; ++above) {
                unsigned bits = 0;
                for (unsigned k = 0; k < 3; ++k)
                    if (fails[2 - k][(row >> (2 - k)) & 15u][(above >> (2 - k)) & 15u])
                        bits |= 1u << k;
                threeColumns[row][above] = static_cast<uint8_t>(bits);
            }
    }
    bool fails[3][16][16] = {};
    uint8_t threeColumns[64][64] = {}; // bit k: the failure of column k
};

// The ink of pixels first .. first + 3 of a row, first in bit 3 (all four inside the row).
unsigned FourPixels(const uint8_t* row, int64_t first, unsigned inkFlip)
{
    const unsigned word = (unsigned(row[first >> 3]) << 8) | row[(first + 3) >> 3];
    return ((word >> (12 - (first & 7))) & 15u) ^ inkFlip;
}

// The row test read through the checked ink test, for a row next to the border. Kept out of
// line: the callers' loops then hold only the table look-up and need few registers.
template <bool kLeft>
__attribute__((noinline)) bool EdgeRowFailsNearBorder(const Bitmap* b, int64_t x, int64_t r,
                                                      int64_t previous)
{
    auto I = [b](int64_t u, int64_t v) { return Ink(b, u, v) != 0; };
    return EdgeRowFails<kLeft>(I, x, r, previous, b->width);
}

template <bool kLeft>
bool EdgeRowFailsAt(const EdgeRowTable<kLeft>& table, const Bitmap* b, int64_t x, int64_t r,
                    int64_t previous)
{
    const int64_t first = x - EdgeRowTable<kLeft>::kFirstColumn;
    if (first >= 0 && first + 3 < b->width && r >= 1 && r < b->height) {
        const unsigned inkFlip = ((b->flags >> 1) & 1) != 0 ? 15u : 0u;
        const uint8_t* row = b->rows + intptr_t(r) * b->stride;
        const int order = previous < x ? 0 : (previous == x ? 1 : 2);
        return table.fails[order][FourPixels(row, first, inkFlip)]
                          [FourPixels(row - b->stride, first, inkFlip)];
    }
    return EdgeRowFailsNearBorder<kLeft>(b, x, r, previous);
}

// A row whose pixels lie inside the bitmap is looked up; one next to its border (the
// neighbours two columns aside and the row above may lie outside) is read through the
// checked ink test. The tables are built by the compiler, so no call tests whether they are
// ready.
template <bool kLeft>
constexpr EdgeRowTable<kLeft> kEdgeRows{};

template <bool kLeft>
const EdgeRowTable<kLeft>& EdgeRows()
{
    return kEdgeRows<kLeft>;
}

// The trace of the line (x0, y0) - (x1, y1) row by row; with firstRowHolds, the test of the
// first row is left out (the caller has made it, and it passed).
template <bool kLeft>
int TraceEdge(const Bitmap* bitmap, int x0, int y0, int x1, int y1, bool firstRowHolds)
{
    if (!bitmap || y1 <= y0)
        return 0;
    const EdgeRowTable<kLeft>& table = EdgeRows<kLeft>();
    const double step = EdgeTraceStep(x0, y0, x1, y1);
    double position = x0 + 0.5;
    int64_t previous = x0;
    int64_t r = int64_t{y0} + 1;
    if (firstRowHolds) {
        position += step;
        previous = static_cast<int64_t>(position);
        ++r;
    }
    for (; r <= y1; ++r) {
        position += step;
        const int64_t x = static_cast<int64_t>(position);
        if (EdgeRowFailsAt(table, bitmap, x, r, previous))
            return 0;
        previous = x;
    }
    return 1;
}

// The first-row tests of the traces from (x0, y0) at the columns x0 - 1, x0 and x0 + 1 of row
// y0 + 1, in bits 0, 1 and 2. Where the six columns they read, from x0 - 1 - kFirstColumn on,
// lie inside the bitmap (and so do both rows), the six pixels of each row are read once and
// the three answers looked up together, in the table made of EdgeRowFailsAt's own entries;
// elsewhere each is made by EdgeRowFailsAt itself.
// FirstRowFailures where the six columns or the rows do not all lie inside the bitmap: each
// column by EdgeRowFailsAt. Kept out of line, so that the look-up needs few registers.
template <bool kLeft>
__attribute__((noinline)) unsigned FirstRowFailuresNearBorder(const Bitmap* b, int x0, int y0)
{
    const EdgeRowTable<kLeft>& table = EdgeRows<kLeft>();
    const int64_t r = int64_t{y0} + 1;
    unsigned fails = 0;
    for (int k = 0; k < 3; ++k)
        if (EdgeRowFailsAt(table, b, int64_t{x0} - 1 + k, r, x0))
            fails |= 1u << k;
    return fails;
}

template <bool kLeft>
unsigned FirstRowFailures(const Bitmap* b, int x0, int y0)
{
    const EdgeRowTable<kLeft>& table = EdgeRows<kLeft>();
    const int64_t r = int64_t{y0} + 1;
    const int64_t first = int64_t{x0} - 1 - EdgeRowTable<kLeft>::kFirstColumn;
    if (first >= 0 && first + 5 < b->width && r >= 1 && r < b->height) {
        const unsigned inkFlip = ((b->flags >> 1) & 1) != 0 ? 63u : 0u;
        const uint8_t* row = b->rows + intptr_t(r) * b->stride;
        // Pixels first .. first + 5 of a row, first in bit 5.
        auto sixPixels = [first, inkFlip](const uint8_t* bytes) {
            const unsigned word = (unsigned(bytes[first >> 3]) << 8) | bytes[(first + 5) >> 3];
            return ((word >> (10 - (first & 7))) & 63u) ^ inkFlip;
        };
        // Column x0 - 1 + k reads pixels first + k .. first + k + 3, and the row above is
        // crossed at x0.
        return table.threeColumns[sixPixels(row)][sixPixels(row - b->stride)];
    }
    return FirstRowFailuresNearBorder<kLeft>(b, x0, y0);
}

} // namespace

int BitmapInkAtPoint(const Bitmap* bitmap, const tagPOINT* p)
{
    return bitmap && p ? BitmapInkAt(bitmap, p->x, p->y) : 0;
}

void WalkUntilBackground(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count)
{
    WalkToRun(bitmap, p, d, forward, count, 0);
}

void WalkUntilInk(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count)
{
    WalkToRun(bitmap, p, d, forward, count, 1);
}

int StepAsideOntoInk(const Bitmap* bitmap, tagPOINT* out, Direction d, int originX, int originY,
                     int x, int y)
{
    if (!bitmap || !out)
        return 0;
    const bool steep = SteepForWalkers(d);
    for (int side : {1, -1}) {
        const int64_t sx = steep ? int64_t{x} + side : x;
        const int64_t sy = steep ? y : int64_t{y} - side;
        if (!Ink(bitmap, sx, sy))
            continue;
        tagPOINT moved{};
        MovePointEuclidean(&moved, static_cast<int>(sx), static_cast<int>(sy), d, 1.0);
        if (!Ink(bitmap, moved.x, moved.y))
            continue;
        Direction fromOrigin;
        fromOrigin.SetFromPoints(tagPOINT{originX, originY}, moved);
        if (d.IsParallel(fromOrigin, 5)) {
            *out = moved;
            return side;
        }
    }
    return 0;
}

void WalkInkWithSideSteps(const Bitmap* bitmap, tagPOINT* p, Direction* d, int forward, int count)
{
    if (!StartsWalk(bitmap, p, d, forward))
        return;
    const tagPOINT origin = *p;
    RealWalk walk(*d, origin, SteepForWalkers(*d), 0.5);
    tagPOINT previous = origin;
    int run = 0;
    for (;;) {
        tagPOINT current = walk.Point();
        if (Ink(bitmap, current.x, current.y)) {
            run = 0;
        } else {
            if (++run == 1)
                *p = forward ? current : previous;
            if (run == count) {
                tagPOINT aside{};
                if (StepAsideOntoInk(bitmap, &aside, *d, origin.x, origin.y, previous.x, previous.y) == 0)
                    return;
                walk.MoveTo(aside, 0.5);
                current = aside;
                run = 0;
            }
        }
        previous = current;
        walk.Forward();
        if (!Inside(bitmap, walk.X(), walk.Y()))
            return;
    }
}

int SkipRunAlong(const Bitmap* bitmap, tagPOINT* p, const Direction* d, int wantBackground)
{
    if (!bitmap || !p || !d || !d->IsNonZero() || !Inside(bitmap, p->x, p->y))
        return 0;
    const int wantInk = wantBackground != 0 ? 0 : 1;
    RealWalk walk(*d, *p, SteepForWalkers(*d), 0.5);
    while (Ink(bitmap, walk.X(), walk.Y()) != wantInk) {
        walk.Backward();
        if (!Inside(bitmap, walk.X(), walk.Y()))
            return 0;
    }
    for (;;) {
        walk.Forward();
        if (!Inside(bitmap, walk.X(), walk.Y()))
            return 0;
        if (Ink(bitmap, walk.X(), walk.Y()) != wantInk) {
            *p = walk.Point();
            return 1;
        }
    }
}

bool TraceLeftEdgeRowFails(const Bitmap* bitmap, int64_t x, int64_t r, int64_t previous)
{
    return EdgeRowFailsAt(EdgeRows<true>(), bitmap, x, r, previous);
}

bool TraceRightEdgeRowFails(const Bitmap* bitmap, int64_t x, int64_t r, int64_t previous)
{
    return EdgeRowFailsAt(EdgeRows<false>(), bitmap, x, r, previous);
}

unsigned TraceLeftEdgeFirstRowFailures(const Bitmap* bitmap, int x0, int y0)
{
    return FirstRowFailures<true>(bitmap, x0, y0);
}

unsigned TraceRightEdgeFirstRowFailures(const Bitmap* bitmap, int x0, int y0)
{
    return FirstRowFailures<false>(bitmap, x0, y0);
}

int TraceLeftEdgeDown(const Bitmap* bitmap, int x0, int y0, int x1, int y1)
{
    return TraceEdge<true>(bitmap, x0, y0, x1, y1, false);
}

int TraceRightEdgeDown(const Bitmap* bitmap, int x0, int y0, int x1, int y1)
{
    return TraceEdge<false>(bitmap, x0, y0, x1, y1, false);
}

int TraceLeftEdgeDownPastFirstRow(const Bitmap* bitmap, int x0, int y0, int x1, int y1)
{
    return TraceEdge<true>(bitmap, x0, y0, x1, y1, true);
}

int TraceRightEdgeDownPastFirstRow(const Bitmap* bitmap, int x0, int y0, int x1, int y1)
{
    return TraceEdge<false>(bitmap, x0, y0, x1, y1, true);
}

int SeekBackgroundRun(const Bitmap* bitmap, tagPOINT* p, Direction* d, int reverse)
{
    return SeekRun(bitmap, p, d, reverse, 0);
}

int SeekInkRun(const Bitmap* bitmap, tagPOINT* p, Direction* d, int reverse)
{
    return SeekRun(bitmap, p, d, reverse, 1);
}

int SampleAlongLine(const Bitmap* bitmap, const tagPOINT* start, const Direction* d, int n,
                    uint8_t* out)
{
    if (!bitmap || !start || !d || !out || n <= 0 || !d->IsNonZero() ||
        !Inside(bitmap, start->x, start->y))
        return 0;
    // This walk alone treats the exact diagonal as steep, and starts its minor coordinate
    // without the half-pixel offset.
    const bool steep = !(std::llabs(int64_t{d->dy}) < std::llabs(int64_t{d->dx}));
    RealWalk walk(*d, *start, steep, 0.0);
    int i = 0;
    for (;;) {
        out[i++] = Ink(bitmap, walk.X(), walk.Y()) ? 0 : 1;
        if (i == n)
            return i;
        walk.Forward();
        if (!InsideMargin(bitmap, walk.X(), walk.Y()))
            return i;
    }
}

int CollectTransitionDistances(const Bitmap* bitmap, int x, int y, Direction* d,
                               const TransitionWalk& walk)
{
    const int kept = CollectTransitionPixels(bitmap, x, y, d, walk);
    if (kept > 0)
        TransitionDistances(x, y, walk.out);
    return kept;
}

void TransitionDistances(int x, int y, std::vector<double>* pairs)
{
    const size_t kept = pairs->size() / 2;
    for (size_t i = 0; i < kept; ++i)
        (*pairs)[i] = std::hypot(double(x) - (*pairs)[2 * i], double(y) - (*pairs)[2 * i + 1]);
    pairs->resize(kept);
}

int CollectTransitionPixels(const Bitmap* bitmap, int x, int y, Direction* d,
                            const TransitionWalk& walk)
{
    std::vector<double>* out = walk.out;
    if (!out)
        return 0;
    out->clear();
    if (!bitmap || !d || !d->IsNonZero() || bitmap->width <= 0 || bitmap->height <= 0)
        return 0;
    const int minRun = std::max(2, TruncToInt(walk.moduleSize * 0.25)) - 1;

    tagPOINT start{x, y};
    if (walk.forward == 0) {
        d->Reverse();
        MovePointEuclidean(&start, x, y, *d, 1.0);
    }
    auto clamp = [bitmap](tagPOINT* p) {
        p->x = std::clamp(p->x, 0, bitmap->width - 1);
        p->y = std::clamp(p->y, 0, bitmap->height - 1);
    };
    clamp(&start);
    tagPOINT end{};
    MovePointEuclidean(&end, start.x, start.y, *d, walk.length);
    clamp(&end);

    const bool steep = SteepForWalkers(*d);
    RealWalk stepper(*d, start, steep, 0.5);
    const int s = stepper.sign;
    const double increment = stepper.increment;
    const double m0 = stepper.minor;
    const double minorSize = steep ? bitmap->width : bitmap->height;
    // Shorten the walk so that its minor coordinate stays inside the bitmap.
    int64_t t = steep ? int64_t{end.y} - start.y : int64_t{end.x} - start.x;
    if (increment != 0.0) {
        const double reach = double(std::llabs(t)) * increment + m0;
        if (reach < 0)
            t = -static_cast<int64_t>(s * (m0 / increment - 0.5));
        else if (reach >= minorSize)
            t = static_cast<int64_t>(s * ((minorSize - 2 - m0) / increment + 0.5));
    }
    if (t == 0 || Sign(t) != s)
        return 0;
    const int64_t endMajor = stepper.major + t;

    // The transitions are kept as pixel pairs (x then y) while the walk may still drop them;
    // their distances are worked out at the end for those that stay. The start and each of
    // the |t| - 1 steps keep at most one pair, so the pairs are written into a buffer of
    // room for |t| pairs (one per thread, kept from walk to walk) and handed over at the end.
    thread_local std::vector<double> buffer;
    const size_t room = 2 * size_t(t < 0 ? -t : t);
    if (buffer.size() < room)
        buffer.resize(room);
    double* const kept = buffer.data();
    double* next = kept;
    auto keep = [&next](int64_t px, int64_t py) {
        next[0] = double(px);
        next[1] = double(py);
        next += 2;
    };
    auto dropLast = [&next, kept]() {
        if (next != kept)
            next -= 2;
    };
    keep(start.x, start.y);
    bool inkPhase = true;
    int inkCount = 0, backgroundCount = 0;
    // The walk's own stepping (major by its sign, minor by the increment, read truncated),
    // written out for the steep and the shallow case so that the inner loop carries no
    // case test. The pixel one step ahead is the next step's own pixel (the same additions
    // on the same values), so each pixel is read once and handed on.
    const int64_t width = bitmap->width, height = bitmap->height;
    const uint8_t* rows = bitmap->rows;
    const intptr_t stride = bitmap->stride;
    const int inkFlip = (bitmap->flags >> 1) & 1;
    auto walkAll = [&](auto steepCase, auto checkedCase) {
        constexpr bool kSteep = decltype(steepCase)::value;
        constexpr bool kChecked = decltype(checkedCase)::value;
        int64_t major = stepper.major;
        double minor = stepper.minor;
        auto inkAt = [&](int64_t px, int64_t py) {
            if (kChecked && (px < 0 || py < 0 || px >= width || py >= height))
                return false;
            return (((rows[py * stride + (px >> 3)] >> (7 - (px & 7))) & 1) ^ inkFlip) != 0;
        };
        auto pixelX = [&] { return kSteep ? static_cast<int64_t>(minor) : major; };
        auto pixelY = [&] { return kSteep ? major : static_cast<int64_t>(minor); };
        // The pixel of the step ahead, handed on with its ink as the next step's own.
        int64_t aheadX = 0, aheadY = 0;
        auto stepAhead = [&] {
            major += s;
            minor += increment;
            aheadX = pixelX();
            aheadY = pixelY();
        };
        stepAhead();
        bool ink = major != endMajor && inkAt(aheadX, aheadY);
        // One loop per phase, so that a step of a run tests no phase: a step that ends the
        // phase leaves its loop for the other's.
        while (major != endMajor) {
            if (inkPhase) {
                do {
                    ++inkCount;
                    const int64_t px = aheadX, py = aheadY;
                    stepAhead();
                    const bool aheadInk = inkAt(aheadX, aheadY);
                    if (!ink) {
                        if (inkCount > minRun || (!aheadInk && backgroundCount == 0)) {
                            keep(px, py);
                            backgroundCount = 0;
                            inkPhase = false;
                        } else if (!aheadInk) {
                            // A short ink run inside background: only the transition that
                            // began it goes, so the background run goes on from its own
                            // start. (Dropping the entry before it as well would lose the
                            // real change into that background.)
                            dropLast();
                            inkPhase = false;
                        }
                    }
                    ink = aheadInk;
                } while (inkPhase && major != endMajor);
            } else {
                do {
                    ++backgroundCount;
                    const int64_t px = aheadX, py = aheadY;
                    stepAhead();
                    const bool aheadInk = inkAt(aheadX, aheadY);
                    if (ink) {
                        if (backgroundCount > minRun) {
                            keep(px, py);
                            inkCount = 0;
                            inkPhase = true;
                        } else if (aheadInk) {
                            dropLast();
                            inkPhase = true;
                        }
                    }
                    ink = aheadInk;
                } while (!inkPhase && major != endMajor);
            }
        }
    };
    // The walk reads the pixels of steps 1 .. n, n = |endMajor - start major|; their major
    // coordinates lie between those of steps 1 and n. Each step adds the same increment to
    // the minor coordinate, and rounding is monotonic, so the minor coordinates only grow (or
    // only fall): they and their truncations lie between those of steps 1 and n too. Step 1's
    // is m0 + increment exactly as the walk forms it; step n's differs from m0 + n increment
    // by the roundings of n additions to values below 2^22 (|increment| <= 1, n and the sizes
    // up to 2^20), each at most 2^-31, so by at most 2^-11. When both ends, widened by 1/64,
    // lie inside the bitmap, every pixel of the walk does, and it is read without a test.
    bool inside = false;
    {
        const int64_t steps = t < 0 ? -t : t;
        const int64_t majorSize = steep ? height : width;
        const int64_t firstMajor = stepper.major + s;
        constexpr int64_t kLimit = int64_t{1} << 20;
        if (steps <= kLimit && majorSize <= kLimit && minorSize <= double(kLimit)) {
            const double first = m0 + increment;
            const double last = m0 + double(steps) * increment;
            const double lo = std::min(first, last) - 1.0 / 64;
            const double hi = std::max(first, last) + 1.0 / 64;
            inside = std::min(firstMajor, endMajor) >= 0 &&
                     std::max(firstMajor, endMajor) < majorSize && lo >= 0.0 && hi < minorSize;
        }
    }
    if (steep) {
        if (inside)
            walkAll(std::true_type{}, std::false_type{});
        else
            walkAll(std::true_type{}, std::true_type{});
    } else {
        if (inside)
            walkAll(std::false_type{}, std::false_type{});
        else
            walkAll(std::false_type{}, std::true_type{});
    }
    if (inkPhase)
        dropLast();
    out->assign(kept, next);
    return static_cast<int>(out->size() / 2);
}
