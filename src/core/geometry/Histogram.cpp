// Histograms of ink over lines and rectangles, smoothing, rebinning and peak finding.
#include "core/geometry/Histogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

#include "core/util/StatusCodes.h"

namespace {

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

bool FitsInt(int64_t v)
{
    return v >= kIntMin && v <= kIntMax;
}

int Sign(int64_t v)
{
    return (v > 0) - (v < 0);
}

int64_t FloorDiv8(int64_t v)
{
    return v >= 0 ? v / 8 : -((-v + 7) / 8);
}

int64_t CeilDiv8(int64_t v)
{
    return -FloorDiv8(-v);
}

bool HasPixels(const Bitmap* bitmap)
{
    return bitmap != nullptr && BitmapRows(bitmap) != nullptr;
}

// A byte's eight pixels spread into the eight byte lanes of a word: lane i holds the bit of
// pixel i (bit 7 - i).
constexpr std::array<uint64_t, 256> MakeLaneSpread()
{
    std::array<uint64_t, 256> spread{};
    for (int value = 0; value < 256; ++value)
        for (int i = 0; i < 8; ++i)
            spread[value] |= static_cast<uint64_t>((value >> (7 - i)) & 1) << (8 * i);
    return spread;
}
constexpr std::array<uint64_t, 256> kLaneSpread = MakeLaneSpread();

// Ink of pixels known to lie inside the bitmap; AddColumns also clips its columns to it.
class InkInside {
public:
    explicit InkInside(const Bitmap* bitmap)
        : bitmap_(bitmap), rows_(BitmapRows(bitmap)), stride_(BitmapStride(bitmap)), flip_((bitmap->flags >> 1) & 1)
    {
    }
    int operator()(int64_t x, int64_t y) const
    {
        return ((rows_[y * stride_ + (x >> 3)] >> (7 - (x & 7))) & 1) ^ flip_;
    }
    const uint8_t* Rows() const { return rows_; }
    int64_t Stride() const { return stride_; }
    int Flip() const { return flip_; }
    // Ink of the pixels xFrom .. xTo (xFrom <= xTo) of row y, all inside the bitmap: the row's
    // set bits there, without the clipping and call of BitmapRowInkCount, which cost as much
    // as the count on short runs.
    int RowRun(int64_t xFrom, int64_t xTo, int64_t y) const
    {
        const int bits = BitmapRowSetBits(rows_ + y * stride_, xFrom, xTo);
        return flip_ ? static_cast<int>(xTo - xFrom + 1) - bits : bits;
    }
    // Ink of the pixels yFrom .. yTo of column x, all inside the bitmap.
    int Column(int64_t x, int64_t yFrom, int64_t yTo) const
    {
        return BitmapColumnInkCount(bitmap_, static_cast<int32_t>(x), static_cast<int32_t>(yFrom),
                                    static_cast<int32_t>(yTo));
    }
    // Adds to bins[k] the ink of column x + k * step over the rows yFrom .. yTo for k < n;
    // pixels outside the bitmap count nothing.
    void AddColumns(int32_t* bins, int64_t n, int64_t x, int step, int64_t yFrom, int64_t yTo) const
    {
        const int64_t xEnd = x + step * (n - 1);
        const int64_t xFrom = std::max<int64_t>(std::min(x, xEnd), 0);
        const int64_t xTo = std::min<int64_t>(std::max(x, xEnd), BitmapWidth(bitmap_) - 1);
        yFrom = std::max<int64_t>(yFrom, 0);
        yTo = std::min<int64_t>(yTo, BitmapHeight(bitmap_) - 1);
        if (xFrom > xTo || yFrom > yTo)
            return;
        // Column xFrom is bin (xFrom - x) * step; the bins of the next columns follow by step.
        ColumnsInside(bins + (xFrom - x) * step, step, xFrom, xTo, yFrom, yTo);
    }

private:
    // Column counts a byte of each row at a time: the byte's eight pixels are spread into the
    // eight byte lanes of a 64-bit word and added, so one addition counts eight columns. A
    // lane holds 255 rows before it is emptied into the totals. Column c's count is added to
    // out[(c - xFrom) * step], for the columns and rows given, all inside the bitmap.
    void ColumnsInside(int32_t* out, int step, int64_t xFrom, int64_t xTo, int64_t yFrom, int64_t yTo) const
    {
        constexpr int64_t kChunkBytes = 32;
        constexpr int64_t kRowsPerLane = 255;
        const uint8_t flipByte = flip_ ? 0xFF : 0x00;
        const int64_t lastByte = xTo >> 3;
        for (int64_t firstByte = xFrom >> 3; firstByte <= lastByte; firstByte += kChunkBytes) {
            const int64_t bytes = std::min(kChunkBytes, lastByte - firstByte + 1);
            int32_t totals[kChunkBytes * 8];
            std::fill(totals, totals + bytes * 8, 0);
            for (int64_t y = yFrom; y <= yTo; y += kRowsPerLane) {
                uint64_t lanes[kChunkBytes] = {};
                const int64_t yEnd = std::min(yTo, y + kRowsPerLane - 1);
                for (int64_t row = y; row <= yEnd; ++row) {
                    const uint8_t* p = rows_ + row * stride_ + firstByte;
                    for (int64_t b = 0; b < bytes; ++b)
                        lanes[b] += kLaneSpread[p[b] ^ flipByte];
                }
                for (int64_t b = 0; b < bytes; ++b)
                    for (int i = 0; i < 8; ++i)
                        totals[b * 8 + i] += static_cast<int32_t>((lanes[b] >> (8 * i)) & 0xFF);
            }
            const int64_t from = std::max(xFrom, firstByte * 8);
            const int64_t to = std::min(xTo, (firstByte + bytes) * 8 - 1);
            for (int64_t c = from; c <= to; ++c)
                out[(c - xFrom) * step] += totals[c - firstByte * 8];
        }
    }

    const Bitmap* bitmap_;
    const uint8_t* rows_;
    int64_t stride_;
    int flip_;
};

// Ink pixels of row y over the columns xFrom .. xTo inclusive; pixels outside count nothing.
int InkInRow(const Bitmap* bitmap, int64_t xFrom, int64_t xTo, int64_t y)
{
    if (y < 0 || y >= BitmapHeight(bitmap))
        return 0;
    xFrom = std::max<int64_t>(xFrom, 0);
    xTo = std::min<int64_t>(xTo, BitmapWidth(bitmap) - 1);
    if (xTo < xFrom)
        return 0;
    return BitmapRowInkCount(bitmap, static_cast<int32_t>(xFrom), static_cast<int32_t>(xTo),
                             static_cast<int32_t>(y));
}

// Ink pixels of one byte of the rows; bytes beyond the pixels of a row and rows outside the
// bitmap count nothing.
int InkInByte(const Bitmap* bitmap, int64_t byteColumn, int64_t row)
{
    const int64_t bytesWithPixels = (static_cast<int64_t>(BitmapWidth(bitmap)) + 7) / 8;
    if (byteColumn < 0 || byteColumn >= bytesWithPixels || byteColumn >= BitmapStride(bitmap) ||
        row < 0 || row >= BitmapHeight(bitmap))
        return 0;
    return BitmapInkCountInByte(bitmap, static_cast<int>(byteColumn), static_cast<int>(row));
}

// The 8 rows of a row group in one byte column.
int InkInByteGroup(const Bitmap* bitmap, int64_t byteColumn, int64_t group)
{
    int count = 0;
    for (int r = 0; r < 8; ++r)
        count += InkInByte(bitmap, byteColumn, group * 8 + r);
    return count;
}

// The profile walk: major steps along the line, and at each step a cross walk of width
// positions turned by 90 degrees whose stepping takes its phase from the line's error term,
// so that neighbouring cross walks stay in step. (Across a sloped band a few pixels are still
// walked twice or not at all; bar profiles do not suffer from it.) Units outside [0, limitX) x
// [0, limitY) count nothing; countInside(x, y) counts a unit that lies inside.
//
// Each cross walk moves monotonically and by at most one unit per step in either coordinate,
// so its positions lie in the box from its start to start + (cx, cy) * (width - 1). A box
// that misses the bitmap gives an empty bin without a walk; a box inside it walks without
// checks; any other walk tests each position and counts the ones inside.

// The box from a cross walk's start to start + (cx, cy) * (width - 1), which holds its positions.
struct CrossWalkBox {
    CrossWalkBox(int64_t x, int64_t y, int cx, int cy, int64_t width)
    {
        const int64_t xEnd = x + cx * (width - 1), yEnd = y + cy * (width - 1);
        xLow = std::min(x, xEnd);
        xHigh = std::max(x, xEnd);
        yLow = std::min(y, yEnd);
        yHigh = std::max(y, yEnd);
    }
    bool Misses(int64_t limitX, int64_t limitY) const
    {
        return xHigh < 0 || yHigh < 0 || xLow >= limitX || yLow >= limitY;
    }
    bool Inside(int64_t limitX, int64_t limitY) const
    {
        return xLow >= 0 && yLow >= 0 && xHigh < limitX && yHigh < limitY;
    }

    int64_t xLow, xHigh, yLow, yHigh;
};

// The error terms of a cross walk at its step in b, taken once e has reached major (before
// is e as it was ahead of the step): the line's phase w loses minor, and when it runs out it
// gains major and the walk's step in a is taken back (true), e becoming before - major;
// otherwise e loses major.
inline bool StepErrorsAcross(int64_t& e, int64_t& w, int64_t before, int64_t major, int64_t minor)
{
    w -= minor;
    if (w < 0) {
        e = before - major;
        w += major;
        return true;
    }
    e -= major;
    return false;
}

// A cross walk's position and error terms. A steep line's cross walk steps in x at every
// position and in y now and then; a shallow line's the other way round. `a` is the coordinate
// stepped at every position, `b` the other.
template <bool Steep>
struct CrossWalker {
    CrossWalker(int64_t x, int64_t y, int cx, int cy, int64_t major, int64_t phase, int64_t limitX,
                int64_t limitY)
        : a(Steep ? x : y), b(Steep ? y : x), ca(Steep ? cx : cy), cb(Steep ? cy : cx),
          limitA(Steep ? limitX : limitY), limitB(Steep ? limitY : limitX), e(major / 2), w(phase)
    {
    }
    // The step in b, taken once e has reached major (before is e as it was ahead of the
    // step): when the line's phase w runs out, the step in a is taken back.
    void StepAcross(int64_t before, int64_t major, int64_t minor)
    {
        b += cb;
        if (StepErrorsAcross(e, w, before, major, minor))
            a -= ca;
    }

    int64_t a, b;
    const int ca, cb;
    const int64_t limitA, limitB;
    int64_t e, w;
};

template <bool Checked, bool Steep, typename CountUnit>
int CrossWalk(int64_t x, int64_t y, int cx, int cy, int64_t major, int64_t minor, int64_t width,
              int64_t phase, int64_t limitX, int64_t limitY, CountUnit count)
{
    CrossWalker<Steep> s(x, y, cx, cy, major, phase, limitX, limitY);
    int total = 0;
    bool entered = false;
    for (int64_t j = 0; j < width; ++j) {
        if (!Checked) {
            total += Steep ? count(s.a, s.b) : count(s.b, s.a);
        } else if (static_cast<uint64_t>(s.a) < static_cast<uint64_t>(s.limitA) &&
                   static_cast<uint64_t>(s.b) < static_cast<uint64_t>(s.limitB)) {
            total += Steep ? count(s.a, s.b) : count(s.b, s.a);
            entered = true;
        } else if (entered || (s.ca > 0 && s.a >= s.limitA) || (s.ca < 0 && s.a < 0) ||
                   (s.cb > 0 && s.b >= s.limitB) || (s.cb < 0 && s.b < 0)) {
            // Both coordinates move monotonically, so the positions inside the bitmap are one
            // run: a walk that has left it, or has passed it in either coordinate's direction
            // of travel, meets no more.
            break;
        }
        const int64_t before = s.e;
        s.e += minor;
        s.a += s.ca;
        if (s.e >= major)
            s.StepAcross(before, major, minor);
    }
    return total;
}

// A cross walk counted run by run: from one step in its other coordinate to the next the
// walk covers consecutive pixels of one row (a steep line's walk, stepping in x at every
// position) or of one column (a shallow line's), and the number of them follows from the
// error term (the steps until it reaches major), so a long run is counted at once: a row a
// byte at a time, a column without the walk's stepping. The positions are the ones CrossWalk
// walks; those outside [0, limitX) x [0, limitY) count nothing. Kept out of line: inlined, it
// made the per-pixel walks of the other lines slower.
template <bool Steep>
[[gnu::noinline]] int CrossWalkByRuns(const InkInside& ink, int64_t x, int64_t y, int cx, int cy,
                                      int64_t major, int64_t minor, int64_t width, int64_t phase,
                                      int64_t limitX, int64_t limitY)
{
    // Column runs shorter than this are counted pixel by pixel, where a run count costs more;
    // a row's run of any length is counted a byte at a time.
    constexpr int64_t kShortRun = 12;
    CrossWalker<Steep> s(x, y, cx, cy, major, phase, limitX, limitY);
    int total = 0;
    for (int64_t j = 0; j < width;) {
        // Positions j .. j + n - 1 share b; the step after the last of them reaches major.
        const int64_t n = std::min(minor > 0 ? (major - s.e + minor - 1) / minor : width, width - j);
        const int64_t last = s.a + s.ca * (n - 1);
        if (s.b >= 0 && s.b < s.limitB) {
            const int64_t from = std::max<int64_t>(std::min(s.a, last), 0);
            const int64_t to = std::min<int64_t>(std::max(s.a, last), s.limitA - 1);
            if constexpr (Steep) {
                if (from <= to)
                    total += ink.RowRun(from, to, s.b);
            } else if (to - from + 1 >= kShortRun) {
                total += ink.Column(s.b, from, to);
            } else {
                for (int64_t k = from; k <= to; ++k)
                    total += ink(s.b, k);
            }
        }
        j += n;
        if (j >= width)
            break;
        // The step after position `last`, as CrossWalk takes it.
        const int64_t before = s.e + (n - 1) * minor;
        s.e = before + minor;
        s.a = last + s.ca;
        s.StepAcross(before, major, minor);
    }
    return total;
}

// A stretch of a cross walk that lies inside the bitmap. Its error terms e and w take the
// steps of CrossWalker (StepErrorsAcross), position for position, so it walks the positions
// that CrossWalk walks; only the pixel is kept as a row offset and a column instead of being
// addressed afresh: a step in y moves the offset by one stride. A shallow line's walk (a = y
// at every position, b = x across) keeps its column's byte and bit until it steps across, so
// most positions cost a load and a shift, not a multiplication and a byte split. TrackY also
// keeps the row number, for a walk that goes on from where a stretch ended.
template <bool Steep, bool TrackY>
struct InsideWalk {
    InsideWalk(const InkInside& ink, int64_t x0, int64_t y0, int cxIn, int cyIn, int64_t e0, int64_t w0)
        : rows(ink.Rows()), rowStep(cyIn * ink.Stride()), cx(cxIn), cy(cyIn), x(x0),
          y(y0), row(y0 * ink.Stride()), e(e0), w(w0)
    {
    }
    // The set bits at the next n positions, all inside the bitmap; the walk then stands at the
    // position after them.
    int Count(int64_t n, int64_t major, int64_t minor)
    {
        int bits = 0;
        if constexpr (Steep) {
            // a = x, stepped by cx at every position; b = y, stepped by cy across.
            for (int64_t j = 0; j < n; ++j) {
                bits += (rows[row + (x >> 3)] >> (7 - (x & 7))) & 1;
                const int64_t before = e;
                e += minor;
                x += cx;
                if (e >= major) {
                    row += rowStep;
                    if constexpr (TrackY)
                        y += cy;
                    if (StepErrorsAcross(e, w, before, major, minor))
                        x -= cx;
                }
            }
        } else {
            // a = y, stepped by cy at every position; b = x, stepped by cx across, so the byte
            // and the bit of the column change only then.
            int64_t byte = x >> 3;
            int shift = 7 - static_cast<int>(x & 7);
            for (int64_t j = 0; j < n; ++j) {
                bits += (rows[row + byte] >> shift) & 1;
                const int64_t before = e;
                e += minor;
                row += rowStep;
                if constexpr (TrackY)
                    y += cy;
                if (e >= major) {
                    x += cx;
                    byte = x >> 3;
                    shift = 7 - static_cast<int>(x & 7);
                    if (StepErrorsAcross(e, w, before, major, minor)) {
                        row -= rowStep;
                        if constexpr (TrackY)
                            y -= cy;
                    }
                }
            }
        }
        return bits;
    }

    const uint8_t* const rows;
    const int64_t rowStep;
    const int cx, cy;
    int64_t x, y, row, e, w;
};

// A cross walk wholly inside the bitmap. Every position lies inside, so each counts its bit,
// and on a bitmap whose ink is 0 the ink is the positions less the bits set.
template <bool Steep>
[[gnu::noinline]] int CrossWalkInside(const InkInside& ink, int64_t x, int64_t y, int cx, int cy,
                                      int64_t major, int64_t minor, int64_t width, int64_t phase)
{
    InsideWalk<Steep, false> walk(ink, x, y, cx, cy, major / 2, phase);
    const int bits = walk.Count(width, major, minor);
    return ink.Flip() ? static_cast<int>(width - bits) : bits;
}

// A cross walk that lies partly outside the bitmap, on a line off the axes (both cx and cy
// nonzero). Its positions inside the bitmap are one run (both coordinates move monotonically);
// up to it the walk steps as CrossWalk does without counting, and inside it counts in
// stretches as CrossWalkInside does. Each position moves either coordinate by at most one
// unit, so from a position inside, as many more positions as the smaller distance to the
// edges it moves towards stay inside and need no test.
template <bool Steep>
[[gnu::noinline]] int CrossWalkClipped(const InkInside& ink, int64_t x, int64_t y, int cx, int cy,
                                       int64_t major, int64_t minor, int64_t width, int64_t phase,
                                       int64_t limitX, int64_t limitY)
{
    CrossWalker<Steep> s(x, y, cx, cy, major, phase, limitX, limitY);
    int total = 0;
    bool entered = false;
    for (int64_t j = 0; j < width;) {
        if (static_cast<uint64_t>(s.a) < static_cast<uint64_t>(s.limitA) &&
            static_cast<uint64_t>(s.b) < static_cast<uint64_t>(s.limitB)) {
            const int64_t roomA = s.ca > 0 ? s.limitA - 1 - s.a : s.a;
            const int64_t roomB = s.cb > 0 ? s.limitB - 1 - s.b : s.b;
            const int64_t n = std::min(std::min(roomA, roomB) + 1, width - j);
            InsideWalk<Steep, true> walk(ink, Steep ? s.a : s.b, Steep ? s.b : s.a, cx, cy, s.e, s.w);
            const int bits = walk.Count(n, major, minor);
            total += ink.Flip() ? static_cast<int>(n - bits) : bits;
            s.a = Steep ? walk.x : walk.y;
            s.b = Steep ? walk.y : walk.x;
            s.e = walk.e;
            s.w = walk.w;
            j += n;
            entered = true;
            continue;
        }
        if (entered || (s.ca > 0 && s.a >= s.limitA) || (s.ca < 0 && s.a < 0) ||
            (s.cb > 0 && s.b >= s.limitB) || (s.cb < 0 && s.b < 0))
            break; // left the bitmap, or passed it: no more positions inside
        const int64_t before = s.e;
        s.e += minor;
        s.a += s.ca;
        if (s.e >= major)
            s.StepAcross(before, major, minor);
        ++j;
    }
    return total;
}

// Bytes spread into byte lanes with the bit order reversed: lane i holds bit i, for counting
// pixels that run leftward from the one at bit 0.
constexpr std::array<uint64_t, 256> MakeLaneSpreadLowFirst()
{
    std::array<uint64_t, 256> spread{};
    for (int value = 0; value < 256; ++value)
        for (int i = 0; i < 8; ++i)
            spread[value] |= static_cast<uint64_t>((value >> i) & 1) << (8 * i);
    return spread;
}
constexpr std::array<uint64_t, 256> kLaneSpreadLowFirst = MakeLaneSpreadLowFirst();

// The cross walks of len bins (at most 8) from one step of a line far from an axis to its
// next step in both coordinates, counted together level by level, where the walks' boxes lie
// inside the bitmap in b and their a-levels levelFrom .. levelEnd - 1 lie inside it in a (all
// of them unless Windowed). The bins of a stretch differ in b only, so at a-level n every pixel
// of every bin, clean or inserted (see below), has the a-coordinate a + ca * n: a level lies
// wholly inside or wholly outside the bitmap, and with every b inside, a walk's positions
// inside it are exactly those at the window's levels. Those before the window are stepped
// without reading, the walks stop at its end, and each position counts in its own bin as
// CrossWalk counts it, the ones outside counting nothing. False, with nothing written, when
// bin 0's walk ends before the window (the bins are then walked one by one).
//
// Why each bin gets what CrossWalk counts: take one walk, with a the coordinate it steps at
// every position and b the other. Without step-backs it is the "clean" walk: at a-level n (a
// moved n times) its error term is (major / 2 + n * minor) mod major and its b-level (steps
// across taken) T(n) = (major / 2 + n * minor) / major, the same for every bin. A step back
// (StepErrorsAcross) at the step across from a-level n cancels the move in a and leaves
// e = before - major, minor less than the clean term at n + 1; so the next position moves a
// again, takes no step across (e + minor < minor <= major) and stands at a-level n + 1 with
// the clean error term and b-level. The walk is thus the clean one with one more position,
// (n, T(n + 1)), after (n, T(n)) at each step back, and only the walk's phase w says where:
// it loses minor at each step across and, when it runs out, gains major and the walk steps
// back. With ins the steps back a bin has taken, its clean level n is its position n + ins and
// a position it inserts after level n is n + 1 + ins; the walk counts those below width.
//
// The bins start one major step apart, so at one a-level their clean positions share the
// b-level: on a shallow line (a = y) one row and neighbouring columns, on a steep line (a = x)
// one column and neighbouring rows; the inserted ones share the next b-level the same way.
// One pass over the levels keeps the clean error term for all bins, and counts a level's
// pixels of every bin at once, bin i's in byte lane i of a word: a shallow line's from a byte
// or two of the row spread into lanes (eight pixels, one per bin), a steep line's from one bit
// of the column in each bin's row. Where the walks end, each bin counts while it has room.
//
// ClipB (Windowed too) lets the walks' boxes reach out of the bitmap in b as well, below 0 or
// at limitB and beyond. The walks keep their positions; a position counts only where its b
// lies inside, which at one b-level holds for a run of neighbouring bins, the same run until
// the next step across. At a b-level where every bin lies inside, a level is read as without
// the cut; where only some do, their pixels are read one by one (a run cut by an edge cannot
// be read a byte at a time without reading past the row); the others count nothing.
template <bool Steep, bool Rightward, bool Windowed, bool ClipB = false>
[[gnu::noinline]] bool CrossWalksOfStretch(const InkInside& ink, int32_t* out, int len, int64_t x, int64_t y,
                                           int sx, int sy, int64_t major, int64_t minor, int64_t width,
                                           int64_t phase, int64_t levelFrom, int64_t levelEnd, int64_t limitB = 0)
{
    static_assert(Windowed || !ClipB, "walks cut in b read ink, as walks cut by the window do");
    // A lane gains at most two a level (the clean pixel and an inserted one) over a chunk of
    // levels, and at most 8 more in the last levels: 2 * 123 + 8 < 256.
    constexpr int64_t kLaneLevels = 123;
    constexpr uint64_t kLaneOnes = 0x0101010101010101ULL;
    const uint8_t* const rows = ink.Rows();
    const int64_t stride = ink.Stride();
    const uint64_t bins = len == 8 ? kLaneOnes : kLaneOnes & ((uint64_t{1} << (8 * len)) - 1);
    // Bin i's phase before its t-th step across is the line's phase at bin i - t + 1 (each bin
    // has minor more than the one before it, modulo major), and the bin steps back when that
    // is below minor. So the bins that step back (`stepping`, 0x01 in their lanes) move up
    // one lane per step across, and bin 0 joins them when `virtualPhase`, the line's phase at
    // bin 1 - t, is below minor; within the stretch no bin but the first has a phase below
    // minor. Bin i takes bin 0's steps back i steps across later: it has taken as many less
    // as `stepping` has bits below lane i, and never more than bin 0.
    uint64_t stepping = 0;
    int64_t virtualPhase = phase;
    int64_t firstInserted = 0; // bin 0's steps back so far
    int bits[8] = {};
    // A steep line's level is one column c, its bins the rows from `row` on, sy rows apart. A
    // shallow line's level is one row, its bins neighbouring columns from c in the direction
    // sx: read from the byte holding c (near) and the byte beside it when the bins reach into
    // it (far; else the same byte again, whose other bits land in lanes past the stretch).
    // Walks wholly inside count the set bits, and on a bitmap whose ink is 0 their ink is the
    // positions less those; walks cut by the window read ink (the bits flipped), since their
    // positions outside it count nothing either way.
    int64_t c = x;
    const uint8_t* row = Steep && !ClipB ? rows + y * stride : nullptr;
    // ClipB: bin 0's b at the current b-level (a steep line's row; a shallow line's is c), the
    // current level's row (a shallow line's a; a steep line's column is c), and the bins
    // whose b lies inside, in their lanes.
    int64_t bAt = y;
    int64_t levelY = y;
    uint64_t inside = 0;
    const auto lanesInside = [&](int64_t b) -> uint64_t {
        const int64_t sb = Steep ? sy : sx; // the step in b from one bin to the next
        const int64_t lo = std::max<int64_t>(0, sb > 0 ? -b : b - (limitB - 1));
        const int64_t hi = std::min<int64_t>(len - 1, sb > 0 ? limitB - 1 - b : b);
        if (lo > hi)
            return 0;
        const uint64_t upTo = hi == 7 ? ~uint64_t{0} : (uint64_t{1} << (8 * hi + 8)) - 1;
        return kLaneOnes & upTo & ~((uint64_t{1} << (8 * lo)) - 1);
    };
    // The ink of the pixels of the bins of `lanes`, at level coordinate a with bin 0 at b.
    const auto clippedHits = [&](int64_t a, int64_t b, uint64_t lanes) {
        uint64_t hits = 0;
        if (lanes == 0)
            return hits;
        for (int i = 0; i < len; ++i)
            if ((lanes >> (8 * i)) & 1) {
                const int64_t bi = b + int64_t{i} * (Steep ? sy : sx);
                hits |= static_cast<uint64_t>(Steep ? ink(a, bi) : ink(bi, a)) << (8 * i);
            }
        return hits;
    };
    const unsigned flipByte = Windowed && ink.Flip() ? 0xFF : 0;
    const uint64_t flipWord = Windowed && ink.Flip() ? ~uint64_t{0} : 0;
    const int64_t binStep = int64_t{sy} * stride;
    const int64_t rowStep = -sx * stride; // a shallow line's next level
    const uint8_t* near = nullptr;
    const uint8_t* far = nullptr;
    int shift = 0;
    const auto placeColumn = [&](const uint8_t* levelRow) {
        const int s = static_cast<int>(c & 7);
        near = levelRow + (c >> 3);
        far = near + (Rightward ? (s + len - 1) >> 3 : -((7 - s + len - 1) >> 3));
        shift = Rightward ? 8 - s : 7 - s;
    };
    const auto rowHits = [&]() {
        const unsigned pair = Rightward ? (unsigned{*near} << 8) | *far : (unsigned{*far} << 8) | *near;
        return (Rightward ? kLaneSpread : kLaneSpreadLowFirst)[((pair >> shift) & 0xFF) ^ flipByte];
    };
    const auto columnHits = [&](const uint8_t* levelRow, int64_t column) {
        const uint8_t* p = levelRow + (column >> 3);
        uint64_t word = 0;
        for (int i = 0; i < len; ++i)
            word |= uint64_t{p[i * binStep]} << (8 * i);
        return (word ^ flipWord) >> (7 - (column & 7));
    };
    // Level n's pixels of every bin, in their lanes; all lie inside their walks' boxes while
    // n < width (a walk's b-level never passes its a-level). Then the step to level n + 1.
    const auto levelHits = [&]() {
        uint64_t hits;
        if constexpr (ClipB) {
            // With every bin inside, the level is read as it is without the cut.
            if constexpr (Steep) {
                hits = inside == bins ? columnHits(rows + bAt * stride, c) & bins : clippedHits(c, bAt, inside);
                c += sy;
            } else {
                if (inside == bins) {
                    placeColumn(rows + levelY * stride);
                    hits = rowHits() & bins;
                } else {
                    hits = clippedHits(levelY, c, inside);
                }
                levelY -= sx;
            }
        } else if constexpr (Steep) {
            hits = columnHits(row, c);
            c += sy;
        } else {
            hits = rowHits();
            near += rowStep;
            far += rowStep;
        }
        return hits;
    };
    int64_t e = major / 2, n = 0;
    // The step across after level n: the bins stepping back insert a pixel at level n and the
    // new b-level, counted for the bins of `counted` (whose walks have room for it: then
    // n + 1 < width, and the pixels lie inside the boxes too).
    const auto stepAcross = [&](uint64_t counted) {
        e -= major;
        uint64_t hits = 0;
        if constexpr (ClipB) {
            if constexpr (Steep) {
                bAt -= sx;
                inside = lanesInside(bAt);
                if (counted)
                    hits = inside == bins ? columnHits(rows + bAt * stride, c - sy) & counted
                                          : clippedHits(c - sy, bAt, inside & counted);
            } else {
                c += sy;
                inside = lanesInside(c);
                if (counted) {
                    if (inside == bins) {
                        placeColumn(rows + (levelY + sx) * stride);
                        hits = rowHits() & counted;
                    } else {
                        hits = clippedHits(levelY + sx, c, inside & counted);
                    }
                }
            }
        } else if constexpr (Steep) {
            row -= sx * stride;
            if (counted)
                hits = columnHits(row, c - sy) & counted;
        } else {
            const uint8_t* levelRow = near - rowStep - (c >> 3);
            c += sy;
            placeColumn(levelRow);
            if (counted)
                hits = rowHits() & counted;
            near += rowStep;
            far += rowStep;
        }
        return hits;
    };
    const auto nextStepping = [&]() {
        stepping = ((stepping << 8) | (virtualPhase < minor ? 1 : 0)) & bins;
        virtualPhase -= minor;
        if (virtualPhase < 0)
            virtualPhase += major;
    };
    const auto emptyLanes = [&](uint64_t lanes) {
        for (int i = 0; i < len; ++i)
            bits[i] += static_cast<int>((lanes >> (8 * i)) & 0xFF);
    };
    // A steep line's level pixels come with the other bits of their bytes; a shallow line's
    // lanes hold one pixel each, and the lanes past the stretch are never read.
    const uint64_t levelMask = Steep ? bins : ~uint64_t{0};
    // The levels before the window: the steps of the loop below without reading or counting.
    if constexpr (Windowed)
        for (; n < levelFrom; ++n) {
            if (n + 1 + firstInserted >= width)
                return false;
            if constexpr (Steep)
                c += sy;
            e += minor;
            if (e < major)
                continue;
            e -= major;
            nextStepping();
            if constexpr (Steep && ClipB)
                bAt -= sx;
            else if constexpr (Steep)
                row -= sx * stride;
            else
                c += sy;
            if (stepping & 1)
                ++firstInserted;
        }
    if constexpr (ClipB) {
        levelY = y - sx * n;
        inside = lanesInside(Steep ? bAt : c);
    } else if constexpr (!Steep) {
        placeColumn(rows + (y - sx * n) * stride);
    }
    // While n + 1 + firstInserted < width, every bin counts its pixel at level n and the
    // one it inserts after it (bin 0 has taken the most steps back). The last chunk's lanes
    // go on into the last levels below.
    uint64_t lanes = 0;
    for (;;) {
        int64_t limit = std::min(std::min(width - 1 - firstInserted, n + kLaneLevels), levelEnd);
        for (; n < limit; ++n) {
            lanes += levelHits() & levelMask;
            e += minor;
            if (e < major)
                continue;
            nextStepping();
            lanes += stepAcross(stepping);
            if (stepping & 1) {
                ++firstInserted;
                limit = std::min(limit, width - 1 - firstInserted);
            }
        }
        if (n + 1 + firstInserted >= width || n >= levelEnd)
            break;
        emptyLanes(lanes);
        lanes = 0;
    }
    // The last levels, where the walks end: each bin counts while it has room. `room` holds
    // in lane i the positions bin i has left, width - n - (its steps back). Bin 0 has taken
    // firstInserted steps back and stands at position n + firstInserted, which the loops above
    // leave at width - 1 or width (a step back is counted only below width), so it has 0 or
    // 1 left (unless they stopped at the window's end, after which nothing counts); bin i has taken as many steps back less as `stepping` has bits below lane
    // i, an exclusive prefix sum that one multiplication gives for every lane. A room is
    // thus at most 8, a lane gains no more than its room here, and adding 127 to a room
    // sets the lane's top bit exactly when it is not 0, with no carry into the next lane.
    const auto hasRoom = [](uint64_t r) { return ((r + 0x7F7F7F7F7F7F7F7FULL) >> 7) & kLaneOnes; };
    uint64_t room = (static_cast<uint64_t>(width - n - firstInserted) * kLaneOnes + (stepping << 8) * kLaneOnes) &
                    (bins * 0xFF);
    for (; n < levelEnd; ++n) {
        const uint64_t walking = hasRoom(room);
        if (!walking)
            break;
        lanes += levelHits() & walking;
        room -= walking;
        e += minor;
        if (e >= major) {
            nextStepping();
            // A bin without room has ended its walk; it takes no more positions.
            const uint64_t counted = stepping & hasRoom(room);
            room -= counted;
            lanes += stepAcross(counted);
        }
    }
    emptyLanes(lanes);
    for (int i = 0; i < len; ++i)
        out[i] = !Windowed && ink.Flip() ? static_cast<int>(width - bits[i]) : bits[i];
    return true;
}

template <bool Steep, typename CountInside>
int CrossWalkAt(int64_t x, int64_t y, int cx, int cy, int64_t major, int64_t minor, int64_t width,
                int64_t phase, int64_t limitX, int64_t limitY, CountInside countInside)
{
    const CrossWalkBox box(x, y, cx, cy, width);
    if (box.Misses(limitX, limitY))
        return 0;
    // Lines near an axis have long runs; on the others a run costs more than its few pixels.
    if constexpr (std::is_same_v<CountInside, InkInside>)
        if (minor * 8 <= major)
            return CrossWalkByRuns<Steep>(countInside, x, y, cx, cy, major, minor, width, phase, limitX,
                                          limitY);
    if (box.Inside(limitX, limitY)) {
        if constexpr (std::is_same_v<CountInside, InkInside>)
            return CrossWalkInside<Steep>(countInside, x, y, cx, cy, major, minor, width, phase);
        return CrossWalk<false, Steep>(x, y, cx, cy, major, minor, width, phase, limitX, limitY,
                                       countInside);
    }
    if constexpr (std::is_same_v<CountInside, InkInside>)
        return CrossWalkClipped<Steep>(countInside, x, y, cx, cy, major, minor, width, phase, limitX, limitY);
    return CrossWalk<true, Steep>(x, y, cx, cy, major, minor, width, phase, limitX, limitY, countInside);
}

// The line's step past a bin: along its major axis or, when its phase runs out, in both.
inline void StepLine(int64_t& x, int64_t& y, int64_t& phase, int sx, int sy, int64_t major, int64_t minor, bool steep)
{
    phase += minor;
    if (phase >= major) {
        phase -= major;
        x += sx;
        y += sy;
    } else if (steep) {
        y += sy;
    } else {
        x += sx;
    }
}

// The line stepped past n bins at once: its phase gains n * minor, and each time it passes
// major (at most once a bin, as minor <= major) the line steps in the minor axis too.
inline void StepLineBy(int64_t n, int64_t& x, int64_t& y, int64_t& phase, int sx, int sy, int64_t major,
                       int64_t minor, bool steep)
{
    const int64_t gained = phase + n * minor;
    const int64_t minorSteps = gained / major;
    phase = gained % major;
    if (steep) {
        y += sy * n;
        x += sx * minorSteps;
    } else {
        x += sx * n;
        y += sy * minorSteps;
    }
}

// Bins [k, end) of a profile, each by its own cross walk, the line stepped past each.
template <typename CountInside>
inline void WalkBinsOneByOne(int32_t* bins, int k, int end, int64_t& x, int64_t& y, int64_t& phase, int sx,
                             int sy, int64_t major, int64_t minor, bool steep, int64_t width, int64_t limitX,
                             int64_t limitY, const CountInside& countInside)
{
    const int cx = sy;
    const int cy = -sx;
    for (; k < end; ++k) {
        bins[k] = steep ? CrossWalkAt<true>(x, y, cx, cy, major, minor, width, phase, limitX, limitY, countInside)
                        : CrossWalkAt<false>(x, y, cx, cy, major, minor, width, phase, limitX, limitY, countInside);
        StepLine(x, y, phase, sx, sy, major, minor, steep);
    }
}

// CrossWalksOfStretch for the line's sense.
template <bool Windowed>
inline bool CountStretch(const InkInside& ink, int32_t* out, int len, int64_t x, int64_t y, int sx, int sy,
                         int64_t major, int64_t minor, bool steep, int64_t width, int64_t phase, int64_t levelFrom,
                         int64_t levelEnd)
{
    if (steep)
        return CrossWalksOfStretch<true, true, Windowed>(ink, out, len, x, y, sx, sy, major, minor, width, phase,
                                                         levelFrom, levelEnd);
    if (sx > 0)
        return CrossWalksOfStretch<false, true, Windowed>(ink, out, len, x, y, sx, sy, major, minor, width, phase,
                                                          levelFrom, levelEnd);
    return CrossWalksOfStretch<false, false, Windowed>(ink, out, len, x, y, sx, sy, major, minor, width, phase,
                                                       levelFrom, levelEnd);
}

// The profile walk of a line far from an axis (minor * 8 > major): the bins up to the line's
// next step in both coordinates (at most 8) are counted together when their walks lie inside
// the bitmap (their starts lie on a segment, so the first and the last walk's boxes hold all
// the others), or are cut by its edges, in a, in b or in both, where some level of them lies
// inside it in a; the others are walked one by one. The first bin starts at (x, y) with the
// line's phase `phase`.
[[gnu::noinline]] void ProfileFarFromAxis(int32_t* bins, int binCount, int64_t x, int64_t y, int64_t phase, int sx,
                                          int sy, int64_t major, int64_t minor, bool steep, int64_t width,
                                          int64_t limitX, int64_t limitY, const InkInside& ink)
{
    const int cx = sy;
    const int cy = -sx;
    for (int k = 0; k < binCount;) {
        const int len = static_cast<int>(std::min<int64_t>(binCount - k, (major - 1 - phase) / minor + 1));
        if (len >= 2) {
            const int64_t lastB = steep ? y + sy * (len - 1) : x + sx * (len - 1);
            const CrossWalkBox first(x, y, cx, cy, width);
            const CrossWalkBox last(steep ? x : lastB, steep ? lastB : y, cx, cy, width);
            bool counted = false;
            if (first.Inside(limitX, limitY) && last.Inside(limitX, limitY)) {
                counted = CountStretch<false>(ink, bins + k, len, x, y, sx, sy, major, minor, steep, width, phase, 0,
                                              width);
            } else {
                // The boxes across the stretch (the first and the last hold the others): when
                // they miss the bitmap, so does every walk, and the bins keep their 0. Else, in
                // a, the levels n whose coordinate a + ca * n lies inside are counted, and boxes
                // that reach out of it in b count only the bins inside at each b-level.
                const int64_t xLow = std::min(first.xLow, last.xLow), xHigh = std::max(first.xHigh, last.xHigh);
                const int64_t yLow = std::min(first.yLow, last.yLow), yHigh = std::max(first.yHigh, last.yHigh);
                const int64_t a = steep ? x : y, ca = steep ? cx : cy, limitA = steep ? limitX : limitY;
                const int64_t levelFrom = std::max<int64_t>(0, ca > 0 ? -a : a - (limitA - 1));
                const int64_t levelEnd = ca > 0 ? limitA - a : a + 1;
                if (xHigh < 0 || yHigh < 0 || xLow >= limitX || yLow >= limitY) {
                    counted = true;
                } else if (levelFrom < std::min(levelEnd, width)) {
                    if (steep ? yLow >= 0 && yHigh < limitY : xLow >= 0 && xHigh < limitX)
                        counted = CountStretch<true>(ink, bins + k, len, x, y, sx, sy, major, minor, steep, width,
                                                     phase, levelFrom, levelEnd);
                    else if (steep)
                        counted = CrossWalksOfStretch<true, true, true, true>(
                            ink, bins + k, len, x, y, sx, sy, major, minor, width, phase, levelFrom, levelEnd, limitY);
                    else if (sx > 0)
                        counted = CrossWalksOfStretch<false, true, true, true>(
                            ink, bins + k, len, x, y, sx, sy, major, minor, width, phase, levelFrom, levelEnd, limitX);
                    else
                        counted = CrossWalksOfStretch<false, false, true, true>(
                            ink, bins + k, len, x, y, sx, sy, major, minor, width, phase, levelFrom, levelEnd, limitX);
                }
            }
            if (counted) {
                // The line stepped past the stretch at once: len steps along its major axis,
                // and one in the other where the stretch runs to its next step in both (only
                // the last step can pass major, since (len - 1) * minor <= major - 1 - phase).
                k += len;
                phase += len * minor;
                const int64_t across = phase >= major ? 1 : 0;
                phase -= across * major;
                if (steep) {
                    y += sy * len;
                    x += sx * across;
                } else {
                    x += sx * len;
                    y += sy * across;
                }
                continue;
            }
        }
        WalkBinsOneByOne(bins, k, k + len, x, y, phase, sx, sy, major, minor, steep, width, limitX, limitY, ink);
        k += len;
    }
}

// A run of bins [from, to).
struct LevelSpan {
    int64_t from, to;
};

// Floor and ceiling of n / d, for d > 0.
int64_t FloorDiv(int64_t n, int64_t d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

int64_t CeilDiv(int64_t n, int64_t d)
{
    return -FloorDiv(-n, d);
}

// The bins of a line off the axes (minor > 0) whose cross walks can meet the bitmap, as
// whole levels: a level is the run of bins between two steps of the line in its minor axis,
// the unit the walks below count together. Bin k starts at m + sm * k on the major axis and
// at n + sn * q(k) on the minor one, q(k) = (major / 2 + k * minor) / major being the minor
// steps taken before it; its walk's box reaches the same offsets from there for every bin.
// Both coordinates move monotonically with k, so the bins whose box overlaps the bitmap on
// one axis are one run, and those that overlap it on both (the ones whose box does not miss
// it) are the overlap of the two runs. Every other bin's walk meets no pixel and keeps its 0.
// False when no bin meets the bitmap; else [from, to) covers the levels of the first and the
// last bin that can, and x, y and phase are moved to bin `from`.
bool LevelsMeetingBitmap(int binCount, int64_t& x, int64_t& y, int64_t& phase, int sx, int sy, int64_t major,
                         int64_t minor, bool steep, int64_t width, int64_t limitX, int64_t limitY, LevelSpan* span)
{
    const int64_t phase0 = phase;
    const int64_t crossX = int64_t{sy} * (width - 1), crossY = int64_t{-sx} * (width - 1);
    // The run of values t of c + s * t for which [c + s * t + low, c + s * t + high] overlaps
    // [0, limit).
    const auto overlapping = [](int64_t c, int s, int64_t cross, int64_t limit, int64_t* tLow, int64_t* tHigh) {
        const int64_t low = std::min<int64_t>(0, cross), high = std::max<int64_t>(0, cross);
        const int64_t first = -high - c, last = limit - 1 - low - c; // of s * t
        *tLow = s > 0 ? first : -last;
        *tHigh = s > 0 ? last : -first;
    };
    int64_t kLow = 0, kHigh = int64_t{binCount} - 1;
    int64_t tLow, tHigh;
    // The major axis: t = k.
    overlapping(steep ? y : x, steep ? sy : sx, steep ? crossY : crossX, steep ? limitY : limitX, &tLow, &tHigh);
    kLow = std::max(kLow, tLow);
    kHigh = std::min(kHigh, tHigh);
    // The minor axis: t = q(k), which runs over 0 .. q(binCount - 1) for the bins, so values
    // past that range stand for it; q(k) >= t from k = ceil((t * major - phase0) / minor) on,
    // and q(k) <= t up to k = floor(((t + 1) * major - 1 - phase0) / minor).
    overlapping(steep ? x : y, steep ? sx : sy, steep ? crossX : crossY, steep ? limitX : limitY, &tLow, &tHigh);
    const int64_t lastLevel = (phase0 + (int64_t{binCount} - 1) * minor) / major;
    tLow = std::clamp<int64_t>(tLow, -1, lastLevel + 1);
    tHigh = std::clamp<int64_t>(tHigh, -1, lastLevel + 1);
    kLow = std::max(kLow, CeilDiv(tLow * major - phase0, minor));
    kHigh = std::min(kHigh, FloorDiv((tHigh + 1) * major - 1 - phase0, minor));
    if (kLow > kHigh)
        return false;
    // Widened to the first bin of kLow's level and past the last of kHigh's.
    const int64_t qLow = (phase0 + kLow * minor) / major, qHigh = (phase0 + kHigh * minor) / major;
    span->from = std::max<int64_t>(0, CeilDiv(qLow * major - phase0, minor));
    span->to = std::min<int64_t>(binCount, FloorDiv((qHigh + 1) * major - 1 - phase0, minor) + 1);
    StepLineBy(span->from, x, y, phase, sx, sy, major, minor, steep);
    return true;
}

// The bins come zeroed, as Create makes them: the walks add column counts into them, and bins
// whose walks miss the bitmap are left as they are.
template <typename CountInside>
void ProfileWalk(int32_t* bins, int binCount, int64_t x, int64_t y, int sx, int sy, int64_t major,
                 int64_t minor, bool steep, int64_t width, int64_t limitX, int64_t limitY,
                 CountInside countInside)
{
    const int cx = sy;
    const int cy = -sx;
    int64_t phase = major / 2;
    if constexpr (std::is_same_v<CountInside, InkInside>) {
        // A shallow line's cross walk steps down its column (y) at every position and across
        // (x) when its error term, starting at major / 2 and growing by minor, reaches major;
        // so its s-th step across comes after position J(s) - 1 whatever the bin, with
        // J(s) = ceil((s * major - major / 2) / minor), and crossSteps of them fall inside the
        // walk. Only the line's phase w, less minor at every step across, takes a step back
        // down when it runs out: a walk whose phase is at least crossSteps * minor takes none
        // and is crossSteps + 1 column segments, the same for every such bin. Between two
        // steps of the line in y the bins are neighbouring columns, and the phase grows by
        // minor from one to the next: the walks that step back are the stretch's first few,
        // walked, and each segment of the others is one batch of neighbouring columns over
        // the same rows. Near-axis lines have long stretches and few steps; on steeper ones
        // only single-segment walks have stretches worth it.
        constexpr int64_t kMostCrossSteps = 64;
        const int64_t crossSteps = (major / 2 + (width - 1) * minor) / major;
        const bool columnSegments =
            !steep && (crossSteps == 0 || (minor * 8 <= major && crossSteps <= kMostCrossSteps));
        // Both walks below go level by level; the levels whose walks all miss the bitmap are
        // skipped.
        LevelSpan span{};
        if ((columnSegments || minor * 8 > major) &&
            !LevelsMeetingBitmap(binCount, x, y, phase, sx, sy, major, minor, steep, width, limitX, limitY, &span))
            return;
        if (columnSegments) {
            const auto segmentStart = [major, minor, width, crossSteps](int64_t s) {
                return s == 0 ? 0 : s > crossSteps ? width : (s * major - major / 2 + minor - 1) / minor;
            };
            const int end = static_cast<int>(span.to);
            // The ink of a position, nothing outside the bitmap.
            const auto inkAt = [&countInside, limitX, limitY](int64_t px, int64_t py) {
                return px >= 0 && px < limitX && py >= 0 && py < limitY ? countInside(px, py) : 0;
            };
            for (int k = static_cast<int>(span.from); k < end;) {
                const int first = k;
                const int64_t stretchX = x, stretchY = y, stretchPhase = phase;
                int clean = -1; // the stretch's first bin whose walk takes no step back
                bool stepped = false;
                while (k < end && !stepped) {
                    if (clean < 0 && phase >= crossSteps * minor)
                        clean = k;
                    ++k;
                    x += sx;
                    phase += minor;
                    if (phase >= major) {
                        phase -= major;
                        y += sy;
                        stepped = true;
                    }
                }
                // Every bin of the stretch first gets the clean walk's segments.
                for (int64_t s = 0; s <= crossSteps; ++s) {
                    const int64_t from = segmentStart(s), to = segmentStart(s + 1) - 1;
                    const int64_t rowFrom = cy > 0 ? stretchY + from : stretchY - to;
                    const int64_t rowTo = cy > 0 ? stretchY + to : stretchY - from;
                    countInside.AddColumns(bins + first, k - first, stretchX + cx * s, sx, rowFrom, rowTo);
                }
                // A walk that steps back is the clean one with one more position at each step
                // back it takes before its end, at the s-th step across the row J(s) - 1 in
                // column s, and so without the clean walk's last levels, one per position
                // added: its bin gains the ink of those and loses the ink of these.
                const int stepping = clean < 0 ? k : clean;
                for (int i = first; i < stepping; ++i) {
                    const int64_t bx = stretchX + int64_t{i - first} * sx;
                    int64_t w = stretchPhase + int64_t{i - first} * minor;
                    int64_t added = 0;
                    int delta = 0;
                    for (int64_t s = 1; s <= crossSteps; ++s) {
                        w -= minor;
                        if (w >= 0)
                            continue;
                        w += major;
                        const int64_t level = segmentStart(s) - 1;
                        if (level + 1 + added >= width)
                            break;
                        delta += inkAt(bx + cx * s, stretchY + cy * level);
                        ++added;
                    }
                    for (int64_t level = width - added; level < width; ++level)
                        delta -= inkAt(bx + cx * ((major / 2 + level * minor) / major), stretchY + cy * level);
                    bins[i] += delta;
                }
            }
            return;
        }
        if (minor * 8 > major) {
            ProfileFarFromAxis(bins + span.from, static_cast<int>(span.to - span.from), x, y, phase, sx, sy, major,
                               minor, steep, width, limitX, limitY, countInside);
            return;
        }
    }
    // Along the major axis bin k starts at m + sm * k exactly (the line moves in it at every
    // bin), and its walk's box spans the same offsets lowOffset .. highOffset from there for
    // every bin. A bin whose span lies wholly below 0 or at or past the limit has a box that
    // misses the bitmap, which CrossWalkAt counts as 0 without a walk; such bins are the ones
    // before a first bin and after a last one, so they keep the 0 they came with, the line is
    // not stepped past them, and it goes to the first bin at once.
    const int64_t m = steep ? y : x, sm = steep ? sy : sx, limitM = steep ? limitY : limitX;
    const int64_t crossM = (steep ? cy : cx) * (width - 1);
    const int64_t lowOffset = std::min<int64_t>(0, crossM), highOffset = std::max<int64_t>(0, crossM);
    // The starts whose spans reach [0, limitM): -highOffset .. limitM - 1 - lowOffset.
    const int64_t firstStart = sm > 0 ? -highOffset : limitM - 1 - lowOffset;
    const int64_t lastStart = sm > 0 ? limitM - 1 - lowOffset : -highOffset;
    const int64_t from = std::clamp<int64_t>(sm * (firstStart - m), 0, binCount);
    const int64_t to = std::clamp<int64_t>(sm * (lastStart - m) + 1, from, binCount);
    if (from == to)
        return;
    StepLineBy(from, x, y, phase, sx, sy, major, minor, steep);
    WalkBinsOneByOne(bins, static_cast<int>(from), static_cast<int>(to), x, y, phase, sx, sy, major, minor, steep,
                     width, limitX, limitY, countInside);
}

} // namespace

int Histogram::Create(int n)
{
    bins.reset();
    binCount = 0;
    if (n < 1)
        return ErrorInvalidArgument;
    bins.reset(new (std::nothrow) int32_t[n]());
    if (!bins)
        return ErrorOutOfMemory;
    binCount = n;
    return StatusOk;
}

int Histogram::ProfileLine(const Bitmap* bitmap, int x0, int y0, int x1, int y1, int width)
{
    if (!HasPixels(bitmap) || width <= 0 || (x1 == x0 && y1 == y0))
        return ErrorInvalidArgument;
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int64_t major = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t minor = std::min(std::llabs(dx), std::llabs(dy));
    if (major > kIntMax)
        return ErrorInvalidArgument;
    const int status = Create(static_cast<int>(major));
    if (status != StatusOk)
        return status;

    if (dy == 0) {
        if (dx > 0)
            InkInside(bitmap).AddColumns(bins.get(), binCount, x0, 1, int64_t{y0} - width + 1, y0);
        else
            InkInside(bitmap).AddColumns(bins.get(), binCount, x0, -1, int64_t{y0} + 1, int64_t{y0} + width);
        return StatusOk;
    }
    if (dx == 0) {
        for (int k = 0; k < binCount; ++k)
            bins[k] = dy > 0 ? InkInRow(bitmap, x0, int64_t{x0} + width - 1, y0 + int64_t{k})
                             : InkInRow(bitmap, int64_t{x0} - width, int64_t{x0} - 1, y0 - int64_t{k});
        return StatusOk;
    }
    ProfileWalk(bins.get(), binCount, x0, y0, Sign(dx), Sign(dy), major, minor,
                std::llabs(dy) >= std::llabs(dx), width, BitmapWidth(bitmap), BitmapHeight(bitmap),
                InkInside(bitmap));
    return StatusOk;
}

int Histogram::ProfileAlong(const Bitmap* bitmap, int x, int y, Direction d, int n, int width)
{
    if (!HasPixels(bitmap) || width <= 0 || n <= 0 || (d.dx == 0 && d.dy == 0))
        return ErrorInvalidArgument;
    const int status = Create(n);
    if (status != StatusOk)
        return status;
    const int64_t ax = std::llabs(static_cast<int64_t>(d.dx));
    const int64_t ay = std::llabs(static_cast<int64_t>(d.dy));
    // Along an axis the walk has no minor steps: each cross walk is one row or column segment
    // from the bin's start, counted as ProfileLine counts its axis-parallel lines (a row a
    // byte at a time) rather than pixel by pixel.
    if (ax == 0) {
        for (int k = 0; k < binCount; ++k)
            bins[k] = d.dy > 0 ? InkInRow(bitmap, x, int64_t{x} + width - 1, y + int64_t{k})
                               : InkInRow(bitmap, int64_t{x} - width + 1, x, y - int64_t{k});
        return StatusOk;
    }
    if (ay == 0) {
        if (d.dx > 0)
            InkInside(bitmap).AddColumns(bins.get(), binCount, x, 1, int64_t{y} - width + 1, y);
        else
            InkInside(bitmap).AddColumns(bins.get(), binCount, x, -1, y, int64_t{y} + width - 1);
        return StatusOk;
    }
    ProfileWalk(bins.get(), binCount, x, y, Sign(d.dx), Sign(d.dy), std::max(ax, ay),
                std::min(ax, ay), ay >= ax, width, BitmapWidth(bitmap), BitmapHeight(bitmap),
                InkInside(bitmap));
    return StatusOk;
}

int Histogram::ProfileLineBytes(const Bitmap* bitmap, int x0, int y0, int x1, int y1, int width)
{
    if (!HasPixels(bitmap) || width <= 0 || (x1 == x0 && y1 == y0))
        return ErrorInvalidArgument;
    const int64_t w = width;
    if (y1 == y0 || x1 == x0) {
        int64_t left, top, right, bottom;
        int reverse;
        if (y1 == y0) {
            reverse = x1 < x0;
            left = reverse ? x1 : x0;
            right = reverse ? x0 : x1;
            top = reverse ? y0 : y0 - w;
            bottom = reverse ? y0 + w : y0;
        } else {
            reverse = y1 < y0;
            top = reverse ? y1 : y0;
            bottom = reverse ? y0 : y1;
            left = reverse ? x0 - w : x0;
            right = reverse ? x0 : x0 + w;
        }
        if (!FitsInt(left) || !FitsInt(top) || !FitsInt(right) || !FitsInt(bottom))
            return ErrorInvalidArgument;
        const IntRect r{static_cast<int32_t>(left), static_cast<int32_t>(top),
                        static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
        return y1 == y0 ? CountColumnInkBytes(bitmap, &r, reverse)
                        : CountRowInkBytes(bitmap, &r, reverse);
    }
    // Other lines: the profile walk over the grid of byte columns and 8-row groups.
    const int64_t ux0 = FloorDiv8(x0), uy0 = FloorDiv8(y0);
    const int64_t dx = FloorDiv8(x1) - ux0, dy = FloorDiv8(y1) - uy0;
    if (dx == 0 && dy == 0)
        return ErrorInvalidArgument;
    const int64_t major = std::max(std::llabs(dx), std::llabs(dy));
    const int status = Create(static_cast<int>(major));
    if (status != StatusOk)
        return status;
    const auto groupInk = [bitmap](int64_t column, int64_t group) { return InkInByteGroup(bitmap, column, group); };
    ProfileWalk(bins.get(), binCount, ux0, uy0, Sign(dx), Sign(dy), major,
                std::min(std::llabs(dx), std::llabs(dy)), std::llabs(dy) >= std::llabs(dx),
                (w + 7) / 8, CeilDiv8(BitmapWidth(bitmap)), CeilDiv8(BitmapHeight(bitmap)), groupInk);
    return StatusOk;
}

void Histogram::AddRange(int from, int to, int value)
{
    if (!bins)
        return;
    const int last = std::min(to, binCount);
    for (int i = std::max(from, 0); i < last; ++i)
        bins[i] += value;
}

void Histogram::Add(int i, int value)
{
    if (bins && i >= 0 && i < binCount)
        bins[i] += value;
}

void Histogram::AddInterpolated(float x, int weight)
{
    // Positions left of -1 or at or beyond the last bin touch no bin; excluding them first
    // also keeps NaN and huge values away from the conversion to int.
    if (!bins || !(x >= -1.0f && x < static_cast<float>(binCount)))
        return;
    // Floor, not truncation: -0.25 lies between bins -1 and 0, and its weight must not be
    // split with a negative share.
    const int b = static_cast<int>(std::floor(x));
    const double f = static_cast<double>(x) - b;
    const int c = static_cast<int>((1.0 - f) * weight);
    Add(b, c);
    Add(b + 1, weight - c);
}

int Histogram::Get(int i) const
{
    return bins && i >= 0 && i < binCount ? bins[i] : 0;
}

int Histogram::GetSize() const
{
    return binCount;
}

int Histogram::GetSum() const
{
    if (!bins)
        return 0;
    int64_t sum = 0;
    for (int i = 0; i < binCount; ++i)
        sum += bins[i];
    return static_cast<int>(sum);
}

int Histogram::GetMax() const
{
    if (!bins)
        return 0;
    int m = 0;
    for (int i = 0; i < binCount; ++i)
        m = std::max(m, static_cast<int>(bins[i]));
    return m;
}

void Histogram::Invert()
{
    const int m = GetMax();
    for (int i = 0; bins && i < binCount; ++i)
        bins[i] = m - bins[i];
}

int Histogram::Convolve(int k, const int* kernel)
{
    if (binCount <= 0 || !bins || !kernel || k <= 0)
        return ErrorInvalidArgument;
    int64_t kernelSum = 0;
    for (int t = 0; t < k; ++t)
        kernelSum += kernel[t];
    if (kernelSum <= 0)
        return ErrorInvalidArgument;
    std::unique_ptr<int32_t[]> smoothed(new (std::nothrow) int32_t[binCount]);
    if (!smoothed)
        return ErrorOutOfMemory;
    const int half = k / 2;
    for (int j = 0; j < binCount; ++j) {
        int64_t acc = 0;
        for (int t = 0; t < k; ++t) {
            const int64_t i = int64_t{j} - half + t;
            if (i >= 0 && i < binCount)
                acc += int64_t{kernel[t]} * bins[i];
        }
        // The full kernel sum divides at the edges too, as callers expect.
        smoothed[j] = static_cast<int32_t>(acc / kernelSum);
    }
    bins = std::move(smoothed);
    return StatusOk;
}

int Histogram::Rebin(int factor)
{
    if (binCount < 1 || !bins)
        return ErrorInvalidArgument;
    if (factor < 2)
        return StatusOk;
    scale = static_cast<int32_t>(std::min<int64_t>(int64_t{scale} * factor, kIntMax));
    const int full = binCount / factor;
    const int newCount = full + (binCount % factor != 0 ? 1 : 0);
    std::unique_ptr<int32_t[]> merged(new (std::nothrow) int32_t[newCount]());
    if (!merged)
        return ErrorOutOfMemory;
    for (int i = 0; i < binCount; ++i)
        merged[i / factor] += bins[i];
    bins = std::move(merged);
    binCount = newCount;
    return StatusOk;
}

int Histogram::GetPeakCount() const
{
    return peakCount;
}

HistogramPeak* Histogram::GetPeak(int i)
{
    return peaks && i >= 0 && i < peakCount ? &peaks[i] : nullptr;
}

namespace {
int64_t Prominence(const HistogramPeak& peak)
{
    return int64_t{peak.peakValue} - std::max(peak.leftValley, peak.rightValley);
}
} // namespace

// The finders change only their last peak while they scan (its top while it climbs, its right
// valley while the bins after it fall); a peak behind it keeps its prominence until a removal
// next to it lowers its left valley, which only raises it. So the prominence of every peak but
// the last is kept in a table, computed once. And since those only rise, the few least
// prominent of them, found by one pass over the table, stay the least prominent while they
// last: every other peak behind the last stays after the smallest left out (the bound) in the
// order of prominence and then of place, which a removal's shift of places keeps.
struct Histogram::PeakRanking {
    // A table for `size` peaks: on the stack for the usual small limits.
    bool Reserve(int64_t size)
    {
        if (size <= kInline) {
            prominence = inlineTable;
        } else {
            heapTable.reset(new (std::nothrow) int64_t[static_cast<size_t>(size)]);
            prominence = heapTable.get();
        }
        return prominence != nullptr;
    }

    static constexpr int kInline = 128;
    static constexpr int kCandidates = 8;
    int64_t inlineTable[kInline];
    std::unique_ptr<int64_t[]> heapTable;
    int64_t* prominence = nullptr;
    int known = 0; // peaks [0, known) have their prominence in the table
    // The peaks behind the last that come before the bound, every one of them (when ranked).
    int candidates[kCandidates];
    int candidateCount = 0;
    int64_t boundProminence = 0;
    int boundPlace = 0;
    bool ranked = false;

    bool BeforeBound(int64_t value, int place) const
    {
        return value < boundProminence || (value == boundProminence && place < boundPlace);
    }
};

// The peak array, and the ranking's table when the finder keeps no more than `capacity` peaks
// (ranking not null); either failing leaves no peak array.
int Histogram::AllocatePeaks(int capacity, PeakRanking* ranking)
{
    peaks.reset();
    peakCount = 0;
    peakCapacity_ = 0;
    peaks.reset(new (std::nothrow) HistogramPeak[static_cast<size_t>(capacity) + 1]());
    if (peaks && ranking != nullptr && !ranking->Reserve(int64_t{capacity} + 1))
        peaks.reset();
    if (!peaks)
        return ErrorOutOfMemory;
    peakCapacity_ = capacity;
    return StatusOk;
}

int Histogram::GrowPeaks()
{
    const int64_t grown = std::min<int64_t>(int64_t{peakCapacity_} * 2, kIntMax - 1);
    std::unique_ptr<HistogramPeak[]> larger(new (std::nothrow) HistogramPeak[grown + 1]());
    if (!larger) {
        peaks.reset();
        peakCount = 0;
        peakCapacity_ = 0;
        return ErrorOutOfMemory;
    }
    std::copy(peaks.get(), peaks.get() + peakCount, larger.get());
    peaks = std::move(larger);
    peakCapacity_ = static_cast<int32_t>(grown);
    return StatusOk;
}

void Histogram::ErasePeak(int i)
{
    std::copy(peaks.get() + i + 1, peaks.get() + peakCount, peaks.get() + i);
    --peakCount;
}

// With the peak array full under a limit on the count, the least prominent peak (the first
// on ties) gives way to a new one that rises more than its prominence; otherwise the new
// peak is dropped (false) and the threshold becomes that prominence + 1.
bool Histogram::MakeRoomForPeak(int64_t rise, int* threshold, PeakRanking* ranking)
{
    int64_t* prominence = ranking->prominence;
    for (int p = ranking->known; p < peakCount; ++p)
        prominence[p] = Prominence(peaks[p]);
    // The last peak's right valley can still fall while no peak follows it.
    ranking->known = std::max(0, peakCount - 1);
    if (peakCount < 1) {
        *threshold = static_cast<int>(kIntMax);
        return false;
    }
    const int last = peakCount - 1;
    int weakest = -1;
    if (ranking->ranked && ranking->candidateCount == 0 && !ranking->BeforeBound(prominence[last], last))
        ranking->ranked = false;
    if (!ranking->ranked) {
        // The kCandidates least prominent peaks behind the last, the first ones on ties, in
        // ascending order of prominence and then of place.
        int order[PeakRanking::kCandidates];
        int found = 0;
        for (int p = 0; p < last; ++p) {
            const int64_t v = prominence[p];
            if (found == PeakRanking::kCandidates && v >= prominence[order[found - 1]])
                continue;
            int k = found < PeakRanking::kCandidates ? found++ : found - 1;
            for (; k > 0 && prominence[order[k - 1]] > v; --k)
                order[k] = order[k - 1];
            order[k] = p;
        }
        // The last of them is the bound, which every peak left out comes after; with none
        // left out, all of them are candidates.
        const bool full = found == PeakRanking::kCandidates;
        ranking->boundProminence = full ? prominence[order[found - 1]] : std::numeric_limits<int64_t>::max();
        ranking->boundPlace = full ? order[found - 1] : std::numeric_limits<int>::max();
        ranking->candidateCount = full ? found - 1 : found;
        std::copy(order, order + ranking->candidateCount, ranking->candidates);
        ranking->ranked = true;
        if (found > 0)
            weakest = order[0];
    } else {
        for (int k = 0; k < ranking->candidateCount; ++k) {
            const int p = ranking->candidates[k];
            if (weakest < 0 || prominence[p] < prominence[weakest] ||
                (prominence[p] == prominence[weakest] && p < weakest))
                weakest = p;
        }
    }
    // The last peak comes after every other: it is the weakest only when strictly below.
    if (weakest < 0 || prominence[last] < prominence[weakest])
        weakest = last;
    const int64_t weakestProminence = prominence[weakest];
    if (weakestProminence >= rise) {
        *threshold = static_cast<int>(std::min<int64_t>(weakestProminence, kIntMax - 1) + 1);
        return false;
    }
    if (weakest + 1 < peakCount) {
        HistogramPeak& next = peaks[weakest + 1];
        next.leftValley = std::min(next.leftValley, peaks[weakest].leftValley);
        prominence[weakest + 1] = Prominence(next);
    }
    std::copy(prominence + weakest + 1, prominence + peakCount, prominence + weakest);
    ErasePeak(weakest);
    if (ranking->ranked && weakest != last) {
        // The candidates lose the weakest and any neighbour risen to the bound; those after it
        // move down one place, and the last peak, now behind the one the finder appends next,
        // joins them when below the bound.
        if (ranking->boundPlace > weakest && ranking->boundPlace != std::numeric_limits<int>::max())
            --ranking->boundPlace;
        int kept = 0;
        for (int k = 0; k < ranking->candidateCount; ++k) {
            int p = ranking->candidates[k];
            if (p == weakest)
                continue;
            if (p > weakest)
                --p;
            if (!ranking->BeforeBound(prominence[p], p))
                continue;
            ranking->candidates[kept++] = p;
        }
        ranking->candidateCount = kept;
        const int formerLast = peakCount - 1;
        if (ranking->BeforeBound(prominence[formerLast], formerLast)) {
            if (kept == PeakRanking::kCandidates)
                ranking->ranked = false;
            else
                ranking->candidates[ranking->candidateCount++] = formerLast;
        }
    }
    ranking->known = std::max(0, peakCount - 1);
    return true;
}

void Histogram::AppendPeak(int i, int value, int valley)
{
    HistogramPeak& peak = peaks[peakCount++];
    peak = HistogramPeak{};
    peak.firstMaxIndex = peak.maxIndex = peak.plateauEnd = i;
    peak.peakValue = value;
    peak.leftValley = valley;
}

int Histogram::FindPeaks(int maxPeaks, int minRise)
{
    if (binCount < 1 || !bins || maxPeaks < 0)
        return ErrorInvalidArgument;
    // No more peaks than bins can ever be found, so a larger limit changes nothing.
    PeakRanking ranking;
    int status = AllocatePeaks(maxPeaks == 0 ? binCount : std::min(maxPeaks, binCount),
                               maxPeaks == 0 ? nullptr : &ranking);
    if (status != StatusOk)
        return status;
    minRise = std::max(minRise, 1);
    int valley = 0;
    int i = 0;
    while (i < binCount) {
        int h = bins[i];
        if (h < valley) {
            valley = h;
            if (peakCount > 0)
                peaks[peakCount - 1].rightValley = h;
            ++i;
            continue;
        }
        if (int64_t{h} - valley < minRise) {
            ++i;
            continue;
        }
        if (peakCount == peakCapacity_) {
            if (maxPeaks == 0 && GrowPeaks() != StatusOk)
                return ErrorOutOfMemory;
            if (maxPeaks != 0 && !MakeRoomForPeak(int64_t{h} - valley, &minRise, &ranking)) {
                ++i;
                continue;
            }
        }
        AppendPeak(i, h, valley);
        ++i;
        while (i < binCount) {
            HistogramPeak& peak = peaks[peakCount - 1];
            h = bins[i];
            if (h > peak.peakValue) {
                peak.firstMaxIndex = peak.maxIndex = peak.plateauEnd = i;
                peak.peakValue = h;
                ++i;
            } else if (h == peak.peakValue) {
                peak.plateauEnd = i;
                ++i;
            } else if (int64_t{peak.peakValue} - h >= minRise) {
                peak.rightValley = h;
                valley = h;
                ++i;
                break;
            } else {
                ++i; // a dip smaller than minRise stays inside the peak
            }
        }
    }
    if (peakCount > 0)
        peaks[peakCount - 1].rightValley = 0;
    for (int p = 0; p < peakCount; ++p)
        ComputePeakExtent(&peaks[p]);
    return StatusOk;
}

int Histogram::FindPeaksAbove(int maxPeaks, int minHeight)
{
    if (binCount < 1 || !bins || maxPeaks < 0)
        return ErrorInvalidArgument;
    PeakRanking ranking;
    int status = AllocatePeaks(maxPeaks == 0 ? binCount : std::min(maxPeaks, binCount),
                               maxPeaks == 0 ? nullptr : &ranking);
    if (status != StatusOk)
        return status;
    int threshold = std::max(minHeight, 1);
    int valley = 0;
    int i = 0;
    while (i < binCount) {
        int h = bins[i];
        if (h < valley) {
            valley = h;
            if (peakCount > 0)
                peaks[peakCount - 1].rightValley = h;
            ++i;
            continue;
        }
        if (h < threshold) {
            ++i;
            continue;
        }
        if (peakCount == peakCapacity_) {
            if (maxPeaks == 0 && GrowPeaks() != StatusOk)
                return ErrorOutOfMemory;
            if (maxPeaks != 0 && !MakeRoomForPeak(int64_t{h} - valley, &threshold, &ranking)) {
                ++i;
                continue;
            }
        }
        AppendPeak(i, h, valley);
        peaks[peakCount - 1].start = i;
        ++i;
        bool closed = false;
        while (i < binCount) {
            HistogramPeak& peak = peaks[peakCount - 1];
            h = bins[i];
            if (h > peak.peakValue) {
                peak.firstMaxIndex = peak.maxIndex = peak.plateauEnd = i;
                peak.peakValue = h;
            } else if (h == peak.peakValue) {
                peak.plateauEnd = i;
            } else if (h < threshold) {
                peak.rightValley = h;
                peak.end = i;
                valley = h;
                ++i;
                closed = true;
                break;
            }
            ++i;
        }
        // A peak still above the threshold at the last bin extends to that bin.
        if (!closed)
            peaks[peakCount - 1].end = binCount - 1;
    }
    return StatusOk;
}

void Histogram::ComputePeakExtent(HistogramPeak* p)
{
    if (!p || !bins)
        return;
    const int64_t leftMid = (int64_t{p->peakValue} + p->leftValley) / 2;
    const int64_t rightMid = (int64_t{p->peakValue} + p->rightValley) / 2;
    int start = p->firstMaxIndex;
    while (start - 1 >= 0 && start - 1 < binCount && bins[start - 1] > leftMid)
        --start;
    int end = p->plateauEnd;
    while (end + 1 >= 0 && end + 1 < binCount && bins[end + 1] > rightMid)
        ++end;
    p->start = start;
    p->end = end;
}

void Histogram::MergePeakWithNext(int i)
{
    if (!peaks || i < 0 || i >= peakCount - 1)
        return;
    HistogramPeak& peak = peaks[i];
    const HistogramPeak& next = peaks[i + 1];
    peak.rightValley = next.rightValley;
    peak.plateauEnd = next.plateauEnd;
    if (next.peakValue > peak.peakValue) {
        peak.peakValue = next.peakValue;
        peak.maxIndex = next.maxIndex;
    }
    ComputePeakExtent(&peak);
    ErasePeak(i + 1);
}

void Histogram::RemovePeak(int i)
{
    if (!peaks || i < 0 || i >= peakCount)
        return;
    const HistogramPeak& gone = peaks[i];
    if (i >= 1 && gone.rightValley < peaks[i - 1].rightValley) {
        peaks[i - 1].rightValley = gone.rightValley;
        ComputePeakExtent(&peaks[i - 1]);
    }
    if (i < peakCount - 1 && gone.leftValley < peaks[i + 1].leftValley) {
        peaks[i + 1].leftValley = gone.leftValley;
        ComputePeakExtent(&peaks[i + 1]);
    }
    ErasePeak(i);
}

float Histogram::PeakCentroid(const HistogramPeak* p) const
{
    if (!p || !bins || p->end < p->start)
        return 0.0f;
    double weighted = 0.0;
    int64_t sum = 0;
    for (int64_t i = std::max(p->start, 0); i <= p->end && i < binCount; ++i) {
        weighted += static_cast<double>(i) * bins[i];
        sum += bins[i];
    }
    return sum == 0 ? 0.0f : static_cast<float>(weighted / static_cast<double>(sum));
}

int Histogram::GetScale() const
{
    return scale;
}

int Histogram::CountRowInk(const Bitmap* bitmap, const IntRect* r, int reverse)
{
    if (!HasPixels(bitmap) || !r)
        return ErrorInvalidArgument;
    const int status = Create(binCount);
    if (status != StatusOk)
        return status;
    if (r->right <= r->left)
        return StatusOk;
    for (int k = 0; k < binCount; ++k) {
        const int64_t row = reverse ? int64_t{r->bottom} - k : int64_t{r->top} + k;
        bins[k] = InkInRow(bitmap, r->left, int64_t{r->right} - 1, row);
    }
    return StatusOk;
}

int Histogram::CountColumnInk(const Bitmap* bitmap, const IntRect* r, int reverse)
{
    if (!HasPixels(bitmap) || !r)
        return ErrorInvalidArgument;
    const int status = Create(binCount);
    if (status != StatusOk)
        return status;
    if (r->bottom <= r->top)
        return StatusOk;
    InkInside(bitmap).AddColumns(bins.get(), binCount, reverse ? r->right : r->left, reverse ? -1 : 1,
                              int64_t{r->top} + 1, r->bottom);
    return StatusOk;
}

int Histogram::CountRowInkBytes(const Bitmap* bitmap, const IntRect* r, int reverse)
{
    if (!HasPixels(bitmap) || !r)
        return ErrorInvalidArgument;
    const int64_t firstGroup = FloorDiv8(r->top);
    const int64_t endGroup = CeilDiv8(r->bottom); // one past the last group
    const int64_t groups = endGroup - firstGroup;
    if (groups <= 0)
        return ErrorInvalidArgument;
    const int status = Create(static_cast<int>(groups));
    if (status != StatusOk)
        return status;
    const int64_t firstColumn = FloorDiv8(r->left);
    const int64_t endColumn = CeilDiv8(r->right);
    for (int k = 0; k < binCount; ++k) {
        int total = 0;
        for (int j = 0; j < 8; ++j) {
            // Reversed, the groups are walked from the rounded-up bottom row upward.
            const int64_t row = reverse ? endGroup * 8 - int64_t{k} * 8 - j : (firstGroup + k) * 8 + j;
            for (int64_t c = firstColumn; c < endColumn; ++c)
                total += InkInByte(bitmap, c, row);
        }
        bins[k] = total;
    }
    return StatusOk;
}

int Histogram::CountColumnInkBytes(const Bitmap* bitmap, const IntRect* r, int reverse)
{
    if (!HasPixels(bitmap) || !r)
        return ErrorInvalidArgument;
    const int64_t firstColumn = FloorDiv8(r->left);
    const int64_t endColumn = CeilDiv8(r->right);
    const int64_t columns = endColumn - firstColumn;
    if (columns <= 0)
        return ErrorInvalidArgument;
    const int status = Create(static_cast<int>(columns));
    if (status != StatusOk)
        return status;
    const int64_t firstRow = FloorDiv8(r->top) * 8;
    const int64_t endRow = CeilDiv8(r->bottom) * 8;
    for (int k = 0; k < binCount; ++k) {
        const int64_t column = reverse ? endColumn - k : firstColumn + k;
        int total = 0;
        for (int64_t row = firstRow; row < endRow; ++row)
            total += InkInByte(bitmap, column, row);
        bins[k] = total;
    }
    return StatusOk;
}

int VertHistogram::ProjectRect(const Bitmap* bitmap, const IntRect* r)
{
    if (!r)
        return ErrorInvalidArgument;
    const int64_t rows = int64_t{r->bottom} - r->top;
    if (rows <= 0 || rows > kIntMax)
        return ErrorInvalidArgument;
    binCount = static_cast<int32_t>(rows);
    return CountRowInk(bitmap, r, 0);
}

int VertHistogram::ProjectRectBytes(const Bitmap* bitmap, const IntRect* r)
{
    return CountRowInkBytes(bitmap, r, 0);
}

int HorzHistogram::ProjectRect(const Bitmap* bitmap, const IntRect* r)
{
    if (!r)
        return ErrorInvalidArgument;
    const int64_t columns = int64_t{r->right} - r->left;
    if (columns <= 0 || columns > kIntMax)
        return ErrorInvalidArgument;
    binCount = static_cast<int32_t>(columns);
    return CountColumnInk(bitmap, r, 0);
}

int HorzHistogram::ProjectRectBytes(const Bitmap* bitmap, const IntRect* r)
{
    return CountColumnInkBytes(bitmap, r, 0);
}
