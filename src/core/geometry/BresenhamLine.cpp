// Integer line rasterising and ink-line following.
#include "core/geometry/BresenhamLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

int SignOrPlus(int64_t v)
{
    return v < 0 ? -1 : 1;
}

void ReservePoints(int64_t n, std::vector<tagPOINT>* out)
{
    if (n > kMaxLinePoints)
        throw std::length_error("vector::reserve");
    out->clear();
    out->reserve(static_cast<size_t>(n));
}

// Error-term stepping shared by the rasteriser and the ink follower: the major coordinate moves
// every step, the minor one when twice the accumulated error reaches the major length.
struct LineStepper {
    LineStepper(int64_t dx, int64_t dy)
        : sx(SignOrPlus(dx)), sy(SignOrPlus(dy)), ax(std::llabs(dx)), ay(std::llabs(dy)),
          shallow(ay < ax)
    {
    }
    void Step(int64_t* x, int64_t* y)
    {
        if (shallow) {
            *x += sx;
            error += ay;
            if (2 * error >= ax) {
                *y += sy;
                error -= ax;
            }
        } else {
            *y += sy;
            error += ax;
            if (2 * error >= ay) {
                *x += sx;
                error -= ay;
            }
        }
    }
    int sx, sy;
    int64_t ax, ay;
    bool shallow;
    int64_t error = 0;
};

tagPOINT Point(int64_t x, int64_t y)
{
    return tagPOINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

// As MovePointAlong clamps its result.
tagPOINT ClampedPoint(int64_t x, int64_t y)
{
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    return tagPOINT{clamp(x), clamp(y)};
}

int Ink(const Bitmap* bitmap, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return 0;
    return BitmapInkAt(bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// The follower's own stepping: error starts at half the major length and the minor step is
// taken when it reaches the major length.
struct FollowStepper {
    FollowStepper(const Direction& d)
        : sx(SignOrPlus(d.dx)), sy(SignOrPlus(d.dy)),
          shallow(std::llabs(int64_t{d.dy}) < std::llabs(int64_t{d.dx})),
          major(shallow ? std::llabs(int64_t{d.dx}) : std::llabs(int64_t{d.dy})),
          minor(shallow ? std::llabs(int64_t{d.dy}) : std::llabs(int64_t{d.dx})), error(major / 2)
    {
    }
    void Step(int64_t* x, int64_t* y)
    {
        error += minor;
        if (error >= major) {
            error -= major;
            *x += sx;
            *y += sy;
        } else if (shallow) {
            *x += sx;
        } else {
            *y += sy;
        }
    }
    int sx, sy;
    bool shallow;
    int64_t major, minor, error;
};

// One bit of a row, as BitmapInkAt reads it, for a pixel known to lie inside the bitmap.
bool RowInk(const uint8_t* row, int64_t x, int inkFlip)
{
    return (((row[x >> 3] >> (7 - (x & 7))) & 1) ^ inkFlip) != 0;
}

// A side probe's test: `checked` for any point, `inside` for a point whose 3 x 3 neighbourhood
// lies wholly inside the bitmap (no bounds test, the row pointer handed in).
template <typename Checked, typename Inside>
struct SideTest {
    Checked checked;
    Inside inside;
};

template <typename Checked, typename Inside>
SideTest<Checked, Inside> MakeSideTest(Checked checked, Inside inside)
{
    return SideTest<Checked, Inside>{checked, inside};
}

// The walk of FollowInkLine. Every step moves the major coordinate one pixel on, so the
// walk's distance from start along the major axis only grows. A bounded walk gives up once
// that distance reaches maxSteps, as the end then lies at least that far (false, out = where
// it stood); true when the walk ended short of maxSteps, out its end. An unbounded walk
// always gives true.
template <bool kBounded = false, typename SideCounts>
bool Follow(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap, int tolerance,
            SideCounts sideCounts, int64_t maxSteps = 0)
{
    if (!out || !bitmap)
        return true;
    FollowStepper stepper(d);
    Direction probe;
    probe.SetRotated90(d);
    // MovePointAlong(g, probe, k) is g plus an offset that depends on k alone; the offsets of
    // the side probes are worked out once, at the first gap, not at every gap pixel. With
    // them comes the box that holds every offset, so that a gap pixel whose probes all lie
    // at least one pixel inside the bitmap reads them without bounds tests.
    constexpr int kCachedProbes = 128;
    tagPOINT offsets[2 * kCachedProbes];
    intptr_t rowOffsets[2 * kCachedProbes];
    const int cached = tolerance < kCachedProbes ? (tolerance > 0 ? tolerance : 0) : kCachedProbes;
    bool prepared = false;
    int64_t boxLeft = 0, boxRight = 0, boxTop = 0, boxBottom = 0;
    const int64_t width = bitmap->width, height = bitmap->height;
    const uint8_t* rows = bitmap->rows;
    const intptr_t stride = bitmap->stride;
    const int inkFlip = (bitmap->flags >> 1) & 1;
    // A move by -k is the move by k reversed: MovePointAlong's truncating divisions and its
    // lost-step correction are odd in the distance, and offsets of at most 128 pixels from
    // the origin are never clamped. So each k takes one move, its reverse the negated offset.
    auto prepare = [&] {
        prepared = true;
        for (int k = 1; k <= cached; ++k) {
            const tagPOINT forward = MovePointAlong(tagPOINT{0, 0}, probe, k);
            for (int side = 0; side < 2; ++side) {
                const tagPOINT o = side ? forward : tagPOINT{-forward.x, -forward.y};
                offsets[2 * (k - 1) + side] = o;
                rowOffsets[2 * (k - 1) + side] = intptr_t(o.y) * stride;
                boxLeft = std::min<int64_t>(boxLeft, o.x);
                boxRight = std::max<int64_t>(boxRight, o.x);
                boxTop = std::min<int64_t>(boxTop, o.y);
                boxBottom = std::max<int64_t>(boxBottom, o.y);
            }
        }
    };
    auto probed = [&](tagPOINT g, int k, int side) {
        if (k > cached)
            return MovePointAlong(g, probe, side * k);
        const tagPOINT o = offsets[2 * (k - 1) + (side > 0 ? 1 : 0)];
        return ClampedPoint(int64_t{g.x} + o.x, int64_t{g.y} + o.y);
    };
    // Whether any side probe of gap pixel g counts. Only the answer matters, not which probe
    // gave it, so the probes inside the bitmap may be read in any order; they keep the plain
    // order (-1, +1, -2, +2, ...) and stop at the first that counts.
    auto anySide = [&](tagPOINT g) {
        const int64_t gx = g.x, gy = g.y;
        if (tolerance <= cached) {
            if (gx + boxLeft >= 1 && gy + boxTop >= 1 && gx + boxRight < width - 1 &&
                gy + boxBottom < height - 1) {
                const uint8_t* row = rows + intptr_t(g.y) * stride;
                for (int i = 0; i < 2 * tolerance; ++i)
                    if (sideCounts.inside(row + rowOffsets[i], gx + offsets[i].x))
                        return true;
                return false;
            }
            // Near the border, and beyond it once a walk has left the bitmap: a box wholly
            // outside holds no ink. Otherwise each probe is placed by its offset (g and the
            // offsets are int32 and at most 128, so the sums need no clamping: a probe the
            // clamp would move lies outside either way) and read as in the box test when its
            // neighbourhood lies inside, by the checked test when it lies inside at all.
            if (gx + boxRight < 0 || gy + boxBottom < 0 || gx + boxLeft >= width ||
                gy + boxTop >= height)
                return false;
            for (int i = 0; i < 2 * tolerance; ++i) {
                const int64_t px = gx + offsets[i].x, py = gy + offsets[i].y;
                if (px >= 1 && py >= 1 && px < width - 1 && py < height - 1) {
                    if (sideCounts.inside(rows + py * stride, px))
                        return true;
                } else if (px >= 0 && py >= 0 && px < width && py < height) {
                    if (sideCounts.checked(Point(px, py)))
                        return true;
                }
            }
            return false;
        }
        for (int k = 1; k <= tolerance; ++k)
            if (sideCounts.checked(probed(g, k, -1)) || sideCounts.checked(probed(g, k, 1)))
                return true;
        return false;
    };
    // The line's own pixels are read from the row bytes, as BitmapInkAt reads them. As
    // unsigned values a negative coordinate lies beyond any size, so one comparison per axis
    // tells whether the pixel lies inside (a negative size counts as none).
    const uint64_t insideWidth = width > 0 ? uint64_t(width) : 0;
    const uint64_t insideHeight = height > 0 ? uint64_t(height) : 0;
    auto lineInk = [&](int64_t px, int64_t py) {
        if (uint64_t(px) >= insideWidth || uint64_t(py) >= insideHeight)
            return false;
        return RowInk(rows + py * stride, px, inkFlip);
    };
    int64_t x = start.x, y = start.y;
    // Line pixels past the walk's position already read as background: `clear` of them,
    // the last at (fx, fy) with the stepper `front` as it stands there. A walk that crosses
    // gap after gap by side probes thus reads each line pixel once.
    int clear = 0;
    FollowStepper front = stepper;
    int64_t fx = x, fy = y;
    const int64_t startMajor = stepper.shallow ? x : y;
    auto reached = [&] {
        return kBounded && std::llabs((stepper.shallow ? x : y) - startMajor) >= maxSteps;
    };
    for (;;) {
        if (reached()) {
            *out = Point(x, y);
            return false;
        }
        // No line pixel ahead is known here: a gap is left with none (or the walk ends).
        if (lineInk(x, y)) {
            stepper.Step(&x, &y);
            continue;
        }
        if (tolerance <= 0)
            break;
        if (!prepared)
            prepare();
        // Gap: walk on (sharing the error term) until the line or a side pixel shows ink,
        // giving up after more than `tolerance` steps; the walk goes on one step past the
        // pixel that crossed. Whichever pixel crosses, the walk visits the same line pixels
        // in the same order, and a gap that meets line ink within `tolerance` steps is
        // crossed in any case (a side crossing before it only starts a shorter gap that
        // still reaches that ink). So the line pixels, one read each, are looked at first,
        // and the side probes only when the line shows no ink on the whole stretch. A side
        // crossing that leaves the walk on a line pixel already read as background goes
        // straight on to the next gap, that pixel not read again.
        bool ended = false;
        for (;;) {
            if (clear == 0) {
                front = stepper;
                fx = x;
                fy = y;
            }
            bool lineCrossed = false;
            while (clear < tolerance) {
                front.Step(&fx, &fy);
                ++clear;
                if (lineInk(fx, fy)) {
                    lineCrossed = true;
                    break;
                }
            }
            if (lineCrossed) {
                // The walk goes on one step past that ink pixel, with the stepper as it
                // stands there.
                x = fx;
                y = fy;
                stepper = front;
                stepper.Step(&x, &y);
                clear = 0;
                break;
            }
            // Every line pixel of the stretch is background: the first side probe that
            // shows ink decides where the walk goes on.
            int64_t gx = x, gy = y;
            bool crossed = false;
            int steps = 0;
            for (;;) {
                if (anySide(Point(gx, gy))) {
                    crossed = true;
                    break;
                }
                stepper.Step(&gx, &gy);
                if (++steps > tolerance)
                    break;
            }
            if (!crossed) {
                ended = true;
                break;
            }
            x = gx;
            y = gy;
            stepper.Step(&x, &y);
            // The walk moved steps + 1 pixels on. While that leaves it on a line pixel read
            // in the stretch, it stands in a gap again, the pixels read beyond it still
            // known; past the stretch its own pixel is read first.
            if (clear < steps + 1) {
                clear = 0;
                break;
            }
            clear -= steps + 1;
            if (reached())
                break;
        }
        if (ended)
            break;
    }
    *out = Point(x, y);
    return !reached();
}

} // namespace

int BresenhamLine::LinePoints(tagPOINT a, tagPOINT b, std::vector<tagPOINT>* out)
{
    if (!out)
        return 0;
    const int64_t dx = int64_t{b.x} - a.x;
    const int64_t dy = int64_t{b.y} - a.y;
    ReservePoints(std::max(std::llabs(dx), std::llabs(dy)) + 1, out);
    int64_t x = a.x, y = a.y;
    out->push_back(a);
    if (dy == 0) {
        const int sx = SignOrPlus(dx);
        while (x != b.x) {
            x += sx;
            out->push_back(Point(x, y));
        }
    } else if (dx == 0) {
        const int sy = SignOrPlus(dy);
        while (y != b.y) {
            y += sy;
            out->push_back(Point(x, y));
        }
    } else {
        LineStepper stepper(dx, dy);
        while (stepper.shallow ? x != b.x : y != b.y) {
            stepper.Step(&x, &y);
            out->push_back(Point(x, y));
        }
    }
    return 1;
}

int BresenhamLine::StepPoints(tagPOINT start, Direction d, unsigned n, std::vector<tagPOINT>* out)
{
    if (!out)
        return 0;
    ReservePoints(n, out);
    int64_t x = start.x, y = start.y;
    out->push_back(start);
    LineStepper stepper(d.dx, d.dy);
    for (unsigned i = 1; i < n; ++i) {
        if (d.dy == 0)
            x += SignOrPlus(d.dx);
        else if (d.dx == 0)
            y += SignOrPlus(d.dy);
        else
            stepper.Step(&x, &y);
        out->push_back(Point(x, y));
    }
    return 1;
}

int BresenhamLine::PointAtDistance(tagPOINT p, Direction d, int distance, tagPOINT* out)
{
    if (!out)
        return 0;
    int64_t t = distance;
    int64_t dx = d.dx, dy = d.dy;
    if (t < 0) {
        t = -t;
        dx = -dx;
        dy = -dy;
    }
    const int sx = SignOrPlus(dx), sy = SignOrPlus(dy);
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (dy == 0)
        *out = Point(p.x + t * sx, p.y);
    else if (dx == 0)
        *out = Point(p.x, p.y + t * sy);
    else if (ay < ax)
        *out = Point(p.x + t * sx, p.y + sy * (t * ay / ax));
    else
        *out = Point(p.x + sx * (t * ax / ay), p.y + t * sy);
    return 1;
}

int BresenhamLine::SubPixelLine(FPixel start, FPixel end, std::vector<FPixel>* out, int density)
{
    if (!out)
        return 0;
    const double length = std::sqrt((end.x - start.x) * (end.x - start.x) +
                                    (end.y - start.y) * (end.y - start.y));
    const double count = density * (length + 1.0) + 0.5;
    out->clear();
    if (!(count >= 1.0)) // below one point, or not a number
        return 1;
    if (count > kMaxLinePoints)
        throw std::length_error("vector::reserve");
    const int n = static_cast<int>(count);
    out->reserve(static_cast<size_t>(n));
    FPixel step{1.0, 1.0};
    if (n >= 2) {
        step.x = (end.x - start.x) / (n - 1);
        step.y = (end.y - start.y) / (n - 1);
    }
    FPixel p = start;
    out->push_back(p);
    for (int i = 1; i < n; ++i) {
        p.x += step.x;
        p.y += step.y;
        out->push_back(p);
    }
    return 1;
}

namespace {

template <bool kBounded>
bool FollowPlain(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap, int tolerance,
                 int64_t maxSteps)
{
    const int flip = (bitmap != nullptr ? bitmap->flags >> 1 : 0) & 1;
    return Follow<kBounded>(out, start, d, bitmap, tolerance,
                  MakeSideTest([bitmap](tagPOINT p) { return Ink(bitmap, p.x, p.y) != 0; },
                               [flip](const uint8_t* row, int64_t x) { return RowInk(row, x, flip); }),
                  maxSteps);
}

} // namespace

void FollowInkLine(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap, int tolerance)
{
    FollowPlain<false>(out, start, d, bitmap, tolerance, 0);
}

int FollowInkLineWithin(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap,
                        int tolerance, int maxSteps)
{
    return FollowPlain<true>(out, start, d, bitmap, tolerance, maxSteps) ? 1 : 0;
}

void FollowInkLineDense(tagPOINT* out, tagPOINT start, Direction d, const Bitmap* bitmap,
                        int tolerance, int minInk)
{
    const int flip = (bitmap != nullptr ? bitmap->flags >> 1 : 0) & 1;
    const intptr_t stride = bitmap != nullptr ? bitmap->stride : 0;
    // Away from the border the 3 x 3 neighbourhood is three runs of three bits, one or two
    // bytes per row.
    auto aroundInside = [flip, stride](const uint8_t* row, int64_t x) {
        const int64_t u = x - 1;
        const int64_t first = u >> 3, last = (u + 2) >> 3;
        const int shift = 13 - int(u & 7);
        int around = 0;
        for (const uint8_t* r = row - stride; r <= row + stride; r += stride) {
            const unsigned word = (unsigned(r[first]) << 8) | r[last];
            // Set bits of a 3-bit value, by table: no population-count instruction is
            // assumed of the target.
            constexpr uint32_t kBitsOf3 = 0b11'10'10'01'10'01'01'00;
            const int set = int((kBitsOf3 >> (2 * ((word >> shift) & 7u))) & 3u);
            around += flip ? 3 - set : set;
        }
        return around;
    };
    auto checked = [bitmap, minInk, aroundInside](tagPOINT p) {
        if (!Ink(bitmap, p.x, p.y))
            return false;
        if (p.x >= 1 && p.y >= 1 && p.x < bitmap->width - 1 && p.y < bitmap->height - 1)
            return aroundInside(bitmap->rows + intptr_t(p.y) * bitmap->stride, p.x) >= minInk;
        int around = 0;
        for (int64_t v = int64_t{p.y} - 1; v <= int64_t{p.y} + 1; ++v)
            for (int64_t u = int64_t{p.x} - 1; u <= int64_t{p.x} + 1; ++u)
                around += Ink(bitmap, u, v);
        return around >= minInk;
    };
    auto inside = [flip, minInk, aroundInside](const uint8_t* row, int64_t x) {
        return RowInk(row, x, flip) && aroundInside(row, x) >= minInk;
    };
    Follow(out, start, d, bitmap, tolerance, MakeSideTest(checked, inside));
}
