// Start and stop pattern search: run-length encoding of scan lines and rays in eight
// directions, and the classification of windows of eight runs.
#include "pdf417/PDF417PatternSearch.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/util/LineRunStarts.h"
#include "pdf417/ReaderPDF417.h"

namespace {

struct StepVec {
    int dx;
    int dy;
};

bool StepFor(int direction, StepVec* s)
{
    switch (direction) {
    case 0: *s = {1, 0}; return true;
    case 45: *s = {1, 1}; return true;
    case 90: *s = {0, 1}; return true;
    case 135: *s = {-1, 1}; return true;
    case 180: *s = {-1, 0}; return true;
    case 225: *s = {-1, -1}; return true;
    case 270: *s = {0, -1}; return true;
    case 315: *s = {1, -1}; return true;
    default: return false;
    }
}

// Steps the cursor may make before it meets the bound.
int64_t DistanceToBound(const RunCursor& c, StepVec s, const IntRect& b)
{
    int64_t d = INT64_MAX;
    if (s.dx > 0)
        d = std::min<int64_t>(d, int64_t(b.right) - c.x);
    if (s.dx < 0)
        d = std::min<int64_t>(d, int64_t(c.x) - b.left);
    if (s.dy > 0)
        d = std::min<int64_t>(d, int64_t(b.bottom) - c.y);
    if (s.dy < 0)
        d = std::min<int64_t>(d, int64_t(c.y) - b.top);
    return d;
}

// Notes in change[1 ..] the steps 1 .. steps - 1 at which the stored bit differs from the one
// before, on the line from pixel x of row that moves DX pixels along its row and rowStep bytes
// to the next row at each step; returns one more than the number noted. The stored bits are
// compared rather than the ink, which changes wherever they do. Eight steps at a time take
// their bits from one byte column at shifts fixed for the block: a column's byte and bit stay
// put from row to row, and a line that moves along its rows meets the bits of one byte column
// in turn at eight steps running, from the byte's first bit on.
// Once the count exceeds maxCount no further step is started, but a block runs to its end: up
// to eight more changes may be noted after the ones asked for, so change needs room for
// maxCount + 8 entries (or steps, where that is less). A noted change is never rewritten.
template <int DX>
int StoredBitChanges(const uint8_t* row, intptr_t rowStep, int x, int32_t steps, int maxCount, int32_t* change)
{
    int previous = (row[x >> 3] >> (7 - (x & 7))) & 1;
    int count = 1;
    int px = x;
    int32_t i = 1;
    auto take = [&](int bit) {
        change[count] = i;
        count += bit ^ previous;
        previous = bit;
    };
    auto single = [&]() {
        px += DX;
        row += rowStep;
        take((row[px >> 3] >> (7 - (px & 7))) & 1);
    };
    if (DX != 0) {
        // The first bit of a byte in the line's direction: bit 7 going right, bit 0 going left.
        constexpr int kByteStart = DX > 0 ? 0 : 7;
        for (; i < steps && count <= maxCount && ((px + DX) & 7) != kByteStart; ++i)
            single();
    }
    const int columnShift = 7 - (x & 7);
    while (steps - i >= 8 && count <= maxCount) {
        // The block's eight bits gathered into one byte, step k at bit 7 - k; the steps whose
        // bit differs from the one before are then noted from the set bits of one byte.
        const uint8_t* byte = row + ((px + DX) >> 3);
        uint32_t bits = 0;
        if (DX == 0) {
            // The bytes side by side in a word, row k in byte k, the column's bit moved to each
            // byte's lowest bit and the eight gathered into the top byte by one product, row k
            // at bit 63 - k (each bit of the product comes from one pair of factor bits, so no
            // sum carries).
            uint64_t rows8 = 0;
            for (int k = 0; k < 8; ++k)
                rows8 |= static_cast<uint64_t>(byte[(k + 1) * rowStep]) << (8 * k);
            bits = static_cast<uint32_t>((((rows8 >> columnShift) & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
        } else {
            // Step k reads bit 7 - k (going right) or bit k (going left) of its byte.
            for (int k = 0; k < 8; ++k)
                bits |= DX > 0 ? byte[(k + 1) * rowStep] & (0x80u >> k) : ((byte[(k + 1) * rowStep] >> k) & 1u) << (7 - k);
        }
        const uint32_t changed = (bits ^ (bits >> 1 | static_cast<uint32_t>(previous) << 7)) & 0xFF;
        previous = static_cast<int>(bits & 1);
        count += WriteByteSetBits(change + count, changed, i);
        i += 8;
        px += 8 * DX;
        row += 8 * rowStep;
    }
    for (; i < steps && count <= maxCount; ++i)
        single();
    return count;
}

}  // namespace

void RunCursor::Setup(const Bitmap* bitmap, tagPOINT p)
{
    x = p.x;
    y = p.y;
    byte = bitmap->rows + static_cast<intptr_t>(p.y) * bitmap->stride + (p.x >> 3);
    mask = static_cast<uint8_t>(0x80 >> (p.x & 7));
    stride = bitmap->stride;
    invert = (bitmap->flags & kBitmapInkIsZero) ? 1 : 0;
}

void RunCursor::Step(int dx, int dy)
{
    if (dx > 0) {
        ++x;
        mask = static_cast<uint8_t>(mask >> 1);
        if (!mask) {
            mask = 0x80;
            ++byte;
        }
    } else if (dx < 0) {
        --x;
        mask = static_cast<uint8_t>(mask << 1);
        if (!mask) {
            mask = 0x01;
            --byte;
        }
    }
    if (dy > 0) {
        ++y;
        byte += stride;
    } else if (dy < 0) {
        --y;
        byte -= stride;
    }
}

int RunCursor::Skip(int direction, const IntRect& bounds, int maxLength, bool ink)
{
    StepVec s;
    if (!StepFor(direction, &s))
        return 1;
    const int64_t n = std::min<int64_t>(maxLength, DistanceToBound(*this, s, bounds));
    if (n <= 0)
        return 1;
    int64_t made = 0;
    if (s.dy == 0) {
        // Rows: finish the byte pixel by pixel, then pass whole bytes of the run's colour. The
        // pixel reached after the n-th step is never examined.
        const uint8_t full = (ink != (invert != 0)) ? 0xff : 0x00;
        while (true) {
            const bool aligned = s.dx > 0 ? mask == 0x80 : mask == 0x01;
            if (aligned && n - made > 8 && *byte == full) {
                // the whole byte holds the run's colour: pass its eight pixels at once
                x += 8 * s.dx;
                byte += s.dx;
                made += 8;
            } else {
                Step(s.dx, 0);
                ++made;
            }
            if (made == n)
                return 1;
            if (Ink() != ink)
                return 0;
        }
    }
    while (made < n) {
        Step(s.dx, s.dy);
        ++made;
        if (made == n)
            return 1;
        if (Ink() != ink)
            return 0;
    }
    return 1;
}

int RunCursor::SkipInk(int direction, const IntRect& bounds, int maxLength)
{
    if (!Ink())
        return 0;
    return Skip(direction, bounds, maxLength, true);
}

int RunCursor::SkipBackground(int direction, const IntRect& bounds, int maxLength)
{
    return Skip(direction, bounds, maxLength, false);
}

namespace {

// The classification of a window of eight run lengths w1 .. w8, w1 an ink run. The lengths
// come as values of their own and are added one by one: filled into an array and summed from
// it, they were stored in halves and read back whole, which stalls every window of every scan
// line.
// The bounds that every one of the four pattern tests of ClassifyLengths puts on a window,
// from its first run w1, the sums of its second and third, fifth and sixth, sixth and seventh
// and seventh and eighth runs, and its total m; the window's lengths may be counted in any one
// unit. Each test bounds the second and third runs, in half modules (m / 34), as a pair in
// [3, 5) or one by one in [1, 3): either way their sum lies in [2, 6), which most windows of
// noise miss, so one test rejects them for all four patterns. The same holds for the fifth and
// sixth and for the sixth and seventh runs, and the seventh and eighth lie in [7, 9), [6, 10),
// [5, 7) or [4, 8) by the four tests, so in [4, 10) for any. The bounds are tested at once,
// since on noise each is a coin toss. kWideBarKnown: the caller has found w1 wide enough
// (PDF417WideBarFits with the same total) already.
template <bool kWideBarKnown>
bool WindowMayHoldPattern(int64_t w1, int64_t w23, int64_t w56, int64_t w67, int64_t w78, int64_t m)
{
    const auto within = [m](int64_t x, int lo, int hi) { return (lo * m <= 34 * x) & (34 * x < hi * m); };
    const bool bounds = within(w23, 2, 6) & within(w56, 2, 6) & within(w67, 2, 6) & within(w78, 4, 10);
    return kWideBarKnown ? bounds : PDF417WideBarFits(w1, m) & bounds;
}

// The classification of w1 .. w8 given their total m = w1 + ... + w8, for callers that know
// the total from the runs' end points without adding the lengths.
template <bool kWideBarKnown = false>
inline __attribute__((always_inline)) int ClassifyLengthsWithTotal(int64_t w1, int64_t w2, int64_t w3, int64_t w4,
                                                                   int64_t w5, int64_t w6, int64_t w7, int64_t w8,
                                                                   int64_t m)
{
    if (m == 0)
        return 0;
    if (!WindowMayHoldPattern<kWideBarKnown>(w1, w2 + w3, w5 + w6, w6 + w7, w7 + w8, m))
        return 0;
    auto band = [m](int64_t x, int lo, int hi) { return lo * m <= 34 * x && 34 * x < hi * m; };
    if (band(w1 + w2, 17, 19) && band(w2 + w3, 3, 5) && band(w3 + w4, 3, 5) && band(w4 + w5, 3, 5) &&
        band(w5 + w6, 3, 5) && band(w6 + w7, 3, 5) && band(w7 + w8, 7, 9))
        return PDF417KindStart;
    if (band(w8, 5, 7) && band(w2, 1, 3) && band(w3, 1, 3) && band(w4, 1, 3) && band(w5, 1, 3) &&
        band(w6, 1, 3) && band(w7, 1, 3))
        return PDF417KindStart;
    if (band(w1 + w2, 15, 17) && band(w2 + w3, 3, 5) && band(w3 + w4, 7, 9) && band(w4 + w5, 7, 9) &&
        band(w5 + w6, 3, 5) && band(w6 + w7, 3, 5) && band(w7 + w8, 5, 7))
        return PDF417KindStop;
    if (band(w2, 1, 3) && band(w3, 1, 3) && band(w4, 5, 7) && band(w5, 1, 3) && band(w6, 1, 3) &&
        band(w7, 1, 3) && band(w8, 3, 5))
        return PDF417KindStop;
    return 0;
}

template <bool kWideBarKnown = false>
inline __attribute__((always_inline)) int ClassifyLengths(int64_t w1, int64_t w2, int64_t w3, int64_t w4, int64_t w5,
                                                          int64_t w6, int64_t w7, int64_t w8)
{
    return ClassifyLengthsWithTotal<kWideBarKnown>(w1, w2, w3, w4, w5, w6, w7, w8,
                                                   w1 + w2 + w3 + w4 + w5 + w6 + w7 + w8);
}

}  // namespace

int ClassifyStartStopWindow(const _TRANSITIONS* runs)
{
    return ClassifyLengths(runs[0].length, runs[1].length, runs[2].length, runs[3].length, runs[4].length,
                           runs[5].length, runs[6].length, runs[7].length);
}

int FindStartStopAlongRay(const Bitmap* bitmap, tagPOINT start, int angle, double maxLength,
                          tagPOINT* outA, tagPOINT* outB, int* runCount, double* moduleWidth)
{
    StepVec s;
    if (!StepFor(angle, &s))
        return 0;
    *runCount = 0;
    if (!BitmapContains(bitmap, start))
        return 0;
    const IntRect bounds{0, 0, bitmap->width, bitmap->height};
    int limit = maxLength == 0.0 ? bitmap->width + bitmap->height
                                 : static_cast<int>(std::min(maxLength, double(INT_MAX)));
    RunCursor c;
    c.Setup(bitmap, start);
    const int back = (angle + 180) % 360;
    const int bx = c.x, by = c.y;
    if (c.Ink()) {
        c.SkipInk(back, bounds, INT_MAX);
        if (c.x != bx || c.y != by)
            c.Setup(bitmap, tagPOINT{c.x + s.dx, c.y + s.dy});
    }
    // Runs are kept as their lengths and the steps from the cursor at which they begin and
    // end; only a pattern's first and last run are turned into points.
    struct Run {
        int32_t from;
        int32_t to;
        int length;
    };
    constexpr int kMaxRuns = 24;
    Run runs[kMaxRuns];
    int count = 0;
    // The skips of the plain search, one run at a time, stop on the first pixel of the next
    // colour, which must lie before the bound (the pixel there is never examined), and take a
    // run only when it is shorter than the limit. Here the pixels from the cursor on are read
    // without a branch on their colour, noting the step at which each colour begins (a ray
    // through noise changes colour every pixel or two), until those runs are known: the same
    // runs, taken by the same two rules.
    const int64_t reachable = DistanceToBound(c, s, bounds);  // steps 0 .. reachable - 1 are read
    const int firstInk = c.Ink() ? 1 : 0;
    // A cursor on background gives an empty ink run first.
    if (!firstInk) {
        runs[count++] = Run{0, 0, 0};
    }
    // change[k] is the step at which the k-th run of the colours begins; kMaxRuns + 1 of them
    // bound every run the list can take, and the reading may note up to eight more.
    int32_t change[kMaxRuns + 10];
    change[0] = 0;
    const int wanted = kMaxRuns + 1 - count;
    int changes;
    {
        const intptr_t rowStep = static_cast<intptr_t>(s.dy) * bitmap->stride;
        const uint8_t* row = bitmap->rows + static_cast<intptr_t>(c.y) * bitmap->stride;
        // At most the bitmap's width and height, as reachable is.
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(reachable, int64_t(limit) * wanted + 1));
        changes = s.dx == 0 ? StoredBitChanges<0>(row, rowStep, c.x, last, wanted, change)
                  : s.dx > 0 ? StoredBitChanges<1>(row, rowStep, c.x, last, wanted, change)
                             : StoredBitChanges<-1>(row, rowStep, c.x, last, wanted, change);
    }
    const int unit = std::abs(s.dx) + std::abs(s.dy);
    for (int k = 0; k + 1 < changes && count < kMaxRuns; ++k) {
        const int32_t a = change[k], b = change[k + 1];
        if (b - a >= limit)
            break;  // the run reached the limit: incomplete, not counted
        runs[count++] = Run{a, b, (b - a) * unit};
    }
    *runCount = count;
    for (int i = 0; i + 8 <= count; i += 2) {
        const Run* w = runs + i;
        int64_t sum = 0;
        for (int j = 0; j < 8; ++j)
            sum += w[j].length;
        // Most windows of a ray through noise open with a run too narrow for any pattern,
        // which the classification would find only after all its other bounds.
        if (!PDF417WideBarFits(w[0].length, sum))
            continue;
        const int kind = ClassifyLengths<true>(w[0].length, w[1].length, w[2].length, w[3].length, w[4].length,
                                               w[5].length, w[6].length, w[7].length);
        if (kind) {
            *outA = tagPOINT{c.x + runs[i].from * s.dx, c.y + runs[i].from * s.dy};
            *outB = tagPOINT{c.x + runs[i + 7].to * s.dx, c.y + runs[i + 7].to * s.dy};
            *moduleWidth = double(sum) / 17.0;
            return kind;
        }
    }
    return 0;
}

namespace {

IntRect ClampRegion(IntRect r, const Bitmap* bitmap)
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, bitmap->width);
    r.bottom = std::min(r.bottom, bitmap->height);
    return r;
}

// One scan line cut into alternating runs as the cursor skips would cut it: the first run is
// the ink run at the start point (left out when that pixel is background), each run ends on
// the first pixel of the next one, and the last ends at the limit, `steps` pixels on, whose
// pixel is not examined. Run k covers the steps change[k] .. change[k + 1] - 1 from (x, y),
// each step `unit` long, and its colour alternates from firstInk.
struct LineRuns {
    int x, y;
    StepVec s;
    int unit;
    int firstInk;
    int count;
    const int32_t* change;

    bool Ink(int k) const { return (firstInk ^ (k & 1)) != 0; }
    tagPOINT Start(int k) const { return tagPOINT{x + change[k] * s.dx, y + change[k] * s.dy}; }
    tagPOINT End(int k) const { return tagPOINT{x + change[k + 1] * s.dx, y + change[k + 1] * s.dy}; }
};

// The pixels are read without a branch on their colour: a line through noise changes colour
// every pixel or two, and a skip per run would mispredict at each change. A row left to right
// is taken 64 pixels at a time from the bits that differ from their left neighbour.
LineRuns RunsAlongLine(const Bitmap* bitmap, int x, int y, StepVec s, int64_t steps, RunStartList* changes)
{
    LineRuns line{x, y, s, std::abs(s.dx) + std::abs(s.dy), 0, 0, nullptr};
    if (steps <= 0)
        return line;
    const int invert = (bitmap->flags & kBitmapInkIsZero) ? 1 : 0;
    const uint8_t* row = bitmap->rows + static_cast<intptr_t>(y) * bitmap->stride;
    if (s.dx == 1 && s.dy == 0) {
        // The run starts come as pixel positions x .. x + steps - 1, the first x itself, so the
        // line is counted from pixel 0 of the row: run k begins change[k] steps from (0, y).
        changes->clear();
        const int firstBit = AppendLineRunStarts(row, x, static_cast<int>(x + steps - 1), changes);
        line.count = static_cast<int>(changes->size());
        changes->push_back(static_cast<int32_t>(x + steps));
        line.x = 0;
        line.firstInk = firstBit ^ invert;
        line.change = changes->data();
        return line;
    }
    const intptr_t rowStep = static_cast<intptr_t>(s.dy) * bitmap->stride;
    // changes[k] is the step at which run k begins; a run begins where the colour differs from
    // the pixel before.
    changes->resize(static_cast<size_t>(steps) + 1);
    int32_t* change = changes->data();
    const int first = ((row[x >> 3] >> (7 - (x & 7))) & 1) ^ invert;
    change[0] = 0;
    // steps is at most INT32_MAX (see ScanLine).
    const int32_t n = static_cast<int32_t>(steps);
    const int count = s.dx == 0 ? StoredBitChanges<0>(row, rowStep, x, n, INT_MAX, change)
                      : s.dx > 0 ? StoredBitChanges<1>(row, rowStep, x, n, INT_MAX, change)
                                 : StoredBitChanges<-1>(row, rowStep, x, n, INT_MAX, change);
    change[count] = static_cast<int32_t>(steps);
    line.firstInk = first;
    line.count = count;
    line.change = change;
    return line;
}

}  // namespace

// Both readings' windows are listed in one walk over the line: the runs t .. t + 7 are a
// forward window when run t is ink and a backward one when run t + 7 is, and as the colours
// alternate each t is one or the other, so the forward window at t and the backward one at
// t + 1 share the four run starts they read. Each reading has at most count / 2 + 1 windows:
// the forward ones are written from the front of the list, the backward ones from its end
// down, so that each lies in the order it is read in. An entry is written at once and kept by
// moving past it when its window's first run fits, without a branch per window (on noise a
// coin toss).
StartStopWindows ListStartStopWindows(const int32_t* change, int count, bool firstInk, std::vector<int32_t>* listed)
{
    const int n = count;
    if (n <= 7)
        return StartStopWindows{nullptr, 0, nullptr, 0};
    const int room = n / 2 + 1;
    listed->resize(static_cast<size_t>(2 * room));
    int32_t* const forward = listed->data();
    int32_t* const backwardEnd = forward + 2 * room;
    int32_t* nextForward = forward;
    int32_t* nextBackward = backwardEnd - 1;
    const int last = n - 8;  // the first run of the line's last window
    int t = firstInk ? 0 : 1;
    // The backward window of runs t .. t + 7 is the one read backwards from run n - 8 - t.
    if (t == 1) {
        *nextBackward = n - 8;
        nextBackward -= PDF417WideBarFits(change[8] - change[7], change[8] - change[0]) ? 1 : 0;
    }
    // PDF417WideBarFits in the narrowest type that holds it. The run starts rise from change[0] >= 0 to change[n]:
    // when 34 times the last fits in 32 bits, so do both sides of the bound for every window,
    // and the walk is made in 32 bits, which saves a widening per run start read.
    const auto walk = [&](auto zero) {
        using Length = decltype(zero);
        for (; t < last; t += 2) {
            const Length c0 = change[t], c1 = change[t + 1], c8 = change[t + 8], c9 = change[t + 9];
            *nextForward = t;
            nextForward += PDF417WideBarFitsIn<Length>(c1 - c0, c8 - c0) ? 1 : 0;
            *nextBackward = n - 9 - t;
            nextBackward -= PDF417WideBarFitsIn<Length>(c9 - c8, c9 - c1) ? 1 : 0;
        }
    };
    if (change[0] >= 0 && change[n] <= INT32_MAX / 34)
        walk(int32_t{0});
    else
        walk(int64_t{0});
    if (t == last) {
        *nextForward = t;
        nextForward += PDF417WideBarFits(change[t + 1] - change[t], change[t + 8] - change[t]) ? 1 : 0;
    }
    return StartStopWindows{forward, static_cast<int>(nextForward - forward), nextBackward + 1,
                            static_cast<int>(backwardEnd - 1 - nextBackward)};
}

namespace {

// The windows of one reading that ListStartStopWindows listed, classified in the order they
// are read in, with the runs read forwards or, when kReversed, backwards from the last. The
// pattern tests compare lengths with their total only, so they are made on the runs' step
// counts; the first run of each passed the wide-bar bound when it was listed. A window's nine
// run starts are read once, from the first as read on, and its total is the distance between
// its outer two.
template <bool kReversed>
void ClassifyWindows(const LineRuns& line, int direction, const int32_t* window, int count,
                     std::vector<_StartStopPattern>* hits)
{
    const int n = line.count;
    const int32_t* change = line.change;
    // Run i of the line as read is run at(i) of the line; steps(i, j) counts the steps of runs
    // i .. j - 1 as read.
    const auto at = [n](int i) { return kReversed ? n - 1 - i : i; };
    const auto steps = [change, n](int i, int j) -> int64_t {
        return kReversed ? change[n - i] - change[n - j] : change[j] - change[i];
    };
    for (int k = 0; k < count; ++k) {
        const int s = window[k];
        // b[i] is the start of run s + i as read (the end of run s + i - 1): read backwards,
        // run i begins at change[n - i].
        const int32_t* first = change + (kReversed ? n - s : s);
        int64_t b[9];
        for (int i = 0; i < 9; ++i)
            b[i] = kReversed ? first[-i] : first[i];
        const auto width = [&b](int i) -> int64_t { return kReversed ? b[i] - b[i + 1] : b[i + 1] - b[i]; };
        const int kind = ClassifyLengthsWithTotal<true>(width(0), width(1), width(2), width(3), width(4), width(5),
                                                        width(6), width(7), kReversed ? b[0] - b[8] : b[8] - b[0]);
        if (!kind)
            continue;
        const tagPOINT firstStart = line.Start(at(s)), firstEnd = line.End(at(s));
        const tagPOINT lastStart = line.Start(at(s + 7)), lastEnd = line.End(at(s + 7));
        _StartStopPattern hit;
        if (!kReversed) {
            hit.ax = firstStart.x;
            hit.ay = firstStart.y;
            hit.bx = lastEnd.x;
            hit.by = lastEnd.y;
        } else {
            // Measured forwards, a run's end is the first pixel after it and its start its first
            // pixel; seen backwards both lie one step further on, so that a is the pattern's
            // first ink pixel and b the first pixel after it, as in the forward pass.
            const int stepX = firstEnd.x > firstStart.x ? -1 : firstEnd.x < firstStart.x ? 1 : 0;
            const int stepY = firstEnd.y > firstStart.y ? -1 : firstEnd.y < firstStart.y ? 1 : 0;
            hit.ax = firstEnd.x + stepX;
            hit.ay = firstEnd.y + stepY;
            hit.bx = lastStart.x + stepX;
            hit.by = lastStart.y + stepY;
        }
        hit.moduleWidth = static_cast<int>(steps(s, s + 8) * line.unit) / 17.0;
        hit.kind = kind;
        hit.direction = direction;
        hits->push_back(hit);
    }
}

void ScanLine(int x, int y, IntRect region, const Bitmap* bitmap, int direction,
              std::vector<_StartStopPattern>* hits)
{
    const IntRect bounds = ClampRegion(region, bitmap);
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
        return;
    StepVec s;
    if (!StepFor(direction, &s))
        return;
    RunCursor c;
    c.Setup(bitmap, tagPOINT{x, y});
    // Kept from line to line: a frame's scan lines would otherwise grow fresh vectors each.
    thread_local RunStartList changes;
    thread_local std::vector<int32_t> listed;
    const LineRuns line =
        RunsAlongLine(bitmap, x, y, s, std::min<int64_t>(0x7fffffff, DistanceToBound(c, s, bounds)), &changes);
    const StartStopWindows windows = ListStartStopWindows(line.change, line.count, line.Ink(0), &listed);
    ClassifyWindows<false>(line, direction, windows.forward, windows.forwardCount, hits);
    ClassifyWindows<true>(line, (direction + 180) % 360, windows.backward, windows.backwardCount, hits);
}

}  // namespace

void ReaderPDF417::ScanRowForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                      std::vector<_StartStopPattern>* hits)
{
    ScanLine(x, y, region, bitmap, 0, hits);
}

void ReaderPDF417::ScanColumnForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                         std::vector<_StartStopPattern>* hits)
{
    ScanLine(x, y, region, bitmap, 90, hits);
}

void ReaderPDF417::ScanDiagonal45ForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                             std::vector<_StartStopPattern>* hits)
{
    ScanLine(x, y, region, bitmap, 45, hits);
}

void ReaderPDF417::ScanDiagonal315ForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                              std::vector<_StartStopPattern>* hits)
{
    ScanLine(x, y, region, bitmap, 315, hits);
}

void ReaderPDF417::SearchStartStopPatterns(IntRect region, const Bitmap* bitmap,
                                           std::vector<_StartStopPattern>* hits, int lineOffset,
                                           int lineStep, int orientation)
{
    const IntRect r = ClampRegion(region, bitmap);
    if (lineStep <= 0)
        lineStep = 1;  // a zero step would never leave the first line
    auto rows = [&](void (*scan)(int, int, IntRect, const Bitmap*,
                                 std::vector<_StartStopPattern>*)) {
        for (int64_t y = int64_t(r.top) + lineOffset; y < r.bottom; y += lineStep)
            scan(r.left, int(y), region, bitmap, hits);
    };
    auto columns = [&](void (*scan)(int, int, IntRect, const Bitmap*,
                                    std::vector<_StartStopPattern>*),
                       int y) {
        for (int64_t x = int64_t(r.left) + lineOffset; x < r.right; x += lineStep)
            scan(int(x), y, region, bitmap, hits);
    };
    switch (orientation) {
    case 0: rows(&ReaderPDF417::ScanRowForPatterns); break;
    case 90: columns(&ReaderPDF417::ScanColumnForPatterns, r.top); break;
    case 45:
        rows(&ReaderPDF417::ScanDiagonal45ForPatterns);
        columns(&ReaderPDF417::ScanDiagonal45ForPatterns, r.top);
        break;
    case 315:
        rows(&ReaderPDF417::ScanDiagonal315ForPatterns);
        columns(&ReaderPDF417::ScanDiagonal315ForPatterns, r.bottom - 1);
        break;
    default: break;
    }
}
