// Wild start points, directions, spans and rectangles over small random bitmaps held in exactly
// sized buffers: no line, run, walker or histogram helper may read outside the rows, and the
// walkers that report success leave their point where they promise.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "TestBitmap.h"
#include "core/geometry/BresenhamLine.h"
#include "core/geometry/Histogram.h"
#include "core/geometry/LineWalkers.h"
#include "core/geometry/PixelRun.h"
#include "core/image/IntRect.h"

namespace {

// Mostly points around the bitmap, now and then one at the ends of the int range.
int WildCoordinate(std::mt19937& rng, int size)
{
    // Each of the four special values comes up once in 16 draws on average, leaving twelve in 16
    // for the default: -10 .. size + 9, so -10 .. 49 for a size of 40. The remainder is cast to
    // int before 10 is taken off, because the unsigned subtraction would wrap instead of going
    // negative.
    switch (rng() % 16) {
    case 0: return INT_MIN;
    case 1: return INT_MAX;
    case 2: return -1;
    case 3: return size;
    default: return static_cast<int>(rng() % static_cast<unsigned>(size + 20)) - 10;
    }
}

// Coordinates near the bitmap only, for the helpers that size their output by the span.
int NearCoordinate(std::mt19937& rng, int size)
{
    // Gives -20 .. size + 19. Two such draws for a size of 40 differ by at most 79, which bounds
    // the bins a profile between them needs.
    return static_cast<int>(rng() % static_cast<unsigned>(size + 40)) - 20;
}

Direction WildDirection(std::mt19937& rng)
{
    // About one direction in ten has components up to 1000 either way, far longer than the bitmap;
    // the others stay within 5. Both branches can yield (0, 0), so callers must cope with a
    // direction that goes nowhere.
    if (rng() % 10 == 0)
        return Direction(static_cast<int>(rng() % 2001) - 1000, static_cast<int>(rng() % 2001) - 1000);
    return Direction(static_cast<int>(rng() % 11) - 5, static_cast<int>(rng() % 11) - 5);
}

// The seek margin is the first row and column: coordinates 1 .. size - 1 are searched.
bool InsideMargin(const Bitmap& b, const tagPOINT& p)
{
    // A bitmap one pixel wide or high has no point that passes, so a seek reporting success there
    // fails the test.
    return p.x >= 1 && p.y >= 1 && p.x < b.width && p.y < b.height;
}

TEST(GeometryFuzz, WalkersStayInsideTheRows)
{
    // The fixed seed repeats the same cases on every run; adding or removing a draw changes all
    // the cases after it.
    std::mt19937 rng(2718);
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 40), height = 1 + static_cast<int>(rng() % 30);
        // Odd trials flip the ink polarity. The final 0 asks for rows without spare bytes, so a
        // read past the last row leaves the buffer.
        TestBitmap t(width, height, (trial & 1) ? kBitmapInkIsZero : 0, 0);
        t.Randomise(rng, 20 + static_cast<int>(rng() % 60));
        const Bitmap* b = &t.bitmap;
        for (int k = 0; k < 40; ++k) {
            const tagPOINT start{WildCoordinate(rng, width), WildCoordinate(rng, height)};
            const Direction d = WildDirection(rng);
            const int count = 1 + static_cast<int>(rng() % 5);
            const int forward = static_cast<int>(rng() % 2);
            SCOPED_TRACE(testing::Message() << width << "x" << height << " from " << start << " d ("
                                            << d.dx << ", " << d.dy << ")");
            // The walkers receive pointers to the point and direction, so both are copied afresh
            // before each call to give every walker the same start.
            tagPOINT p = start;
            Direction dir = d;
            WalkUntilBackground(b, &p, &dir, forward, count);
            p = start, dir = d;
            WalkUntilInk(b, &p, &dir, forward, count);
            p = start, dir = d;
            WalkInkWithSideSteps(b, &p, &dir, forward, count);
            p = start;
            SkipRunAlong(b, &p, &d, forward);
            tagPOINT out{};
            StepAsideOntoInk(b, &out, d, start.x, start.y, WildCoordinate(rng, width),
                             WildCoordinate(rng, height));
            // The point is checked only when a seek reports success; after a failure its position
            // is not tested.
            for (int reverse = 0; reverse < 2; ++reverse) {
                p = start, dir = d;
                if (SeekBackgroundRun(b, &p, &dir, reverse)) {
                    EXPECT_TRUE(InsideMargin(*b, p)) << p;
                }
                p = start, dir = d;
                if (SeekInkRun(b, &p, &dir, reverse)) {
                    EXPECT_TRUE(InsideMargin(*b, p)) << p;
                }
            }
            const int n = 1 + static_cast<int>(rng() % 80);
            // The buffer holds exactly n samples, so a sanitizer build also catches a write beyond
            // the count asked for.
            std::vector<uint8_t> samples(static_cast<size_t>(n));
            const int written = SampleAlongLine(b, &start, &d, n, samples.data());
            EXPECT_GE(written, 0);
            EXPECT_LE(written, n);
            // The edge traces visit every row of their line, so their lines stay near the bitmap.
            const tagPOINT near{NearCoordinate(rng, width), NearCoordinate(rng, height)};
            TraceLeftEdgeDown(b, near.x, near.y, NearCoordinate(rng, width), NearCoordinate(rng, height));
            TraceRightEdgeDown(b, near.x, near.y, NearCoordinate(rng, width), NearCoordinate(rng, height));
            FollowInkLine(&out, near, d, b, static_cast<int>(rng() % 4));
            FollowInkLineDense(&out, near, d, b, static_cast<int>(rng() % 4),
                               static_cast<int>(rng() % 10));
        }
    }
}

TEST(GeometryFuzz, RunsAndHistogramsStayInsideTheRows)
{
    std::mt19937 rng(1618);
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 40), height = 1 + static_cast<int>(rng() % 30);
        TestBitmap t(width, height, (trial & 1) ? kBitmapInkIsZero : 0, 0);
        t.Randomise(rng, 50);
        const Bitmap* b = &t.bitmap;
        PixelRunList runs(4);
        // The run list and histogram serve all 40 rounds, so each call meets what earlier ones
        // left behind.
        Histogram histogram;
        for (int k = 0; k < 40; ++k) {
            const int x = WildCoordinate(rng, width), y = WildCoordinate(rng, height);
            // The length is wild too: it may be negative, zero or at either end of the int range.
            const int length = WildCoordinate(rng, width + height);
            SCOPED_TRACE(testing::Message() << width << "x" << height << " at (" << x << ", " << y
                                            << ") length " << length);
            runs.ScanRow(b, x, y, length);
            runs.ScanRowFast(b, x, y, length);
            runs.ScanColumn(b, x, y, length);
            const tagPOINT a{NearCoordinate(rng, width), NearCoordinate(rng, height)};
            const tagPOINT c{NearCoordinate(rng, width), NearCoordinate(rng, height)};
            runs.ScanSegment(b, a, c);
            const int band = 1 + static_cast<int>(rng() % 12);
            histogram.ProfileLine(b, a.x, a.y, c.x, c.y, band);
            histogram.ProfileLineBytes(b, a.x, a.y, c.x, c.y, band);
            // A (0, 0) direction is rejected with an error status, which is ignored here because
            // only the memory accesses matter.
            histogram.ProfileAlong(b, a.x, a.y, WildDirection(rng), 1 + static_cast<int>(rng() % 60), band);
            // The four sides are drawn independently, so the rectangle may be empty or inverted as
            // well as partly outside.
            IntRect r{NearCoordinate(rng, width), NearCoordinate(rng, height), NearCoordinate(rng, width),
                      NearCoordinate(rng, height)};
            const int reverse = static_cast<int>(rng() % 2);
            // No binCount is set before these four counts, so they start from whatever the
            // preceding calls left, unrelated to the rectangle's size.
            histogram.CountRowInk(b, &r, reverse);
            histogram.CountColumnInk(b, &r, reverse);
            histogram.CountRowInkBytes(b, &r, reverse);
            histogram.CountColumnInkBytes(b, &r, reverse);
        }
    }
}

} // namespace
