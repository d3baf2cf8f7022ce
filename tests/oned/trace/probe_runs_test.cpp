// Probe walks of the bar-pattern search: the walk over the runs of the searched image's rows
// and columns, and the stretch-wise walk used elsewhere, against a plain pixel-by-pixel walk
// on random images, probes and limits; and the runs following the erasure of a candidate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "TraceFixtures.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TracePixels.h"

namespace {

using tracetest::Canvas;
using trace1d::InkAt;
using trace1d::kScanDx;
using trace1d::kScanDy;

struct Walked {
    int32_t status = 0;
    WidthSequence probe;
    TracePoint rasterPos;
};

bool AtEdge(int32_t direction, const IntRect& roi, int32_t x, int32_t y)
{
    switch (direction) {
    case 0: return x + 1 >= roi.right;
    case 1: return y + 1 >= roi.bottom;
    case 2: return x + 1 >= roi.right || y - 1 <= roi.top;
    default: return x + 1 >= roi.right || y + 1 >= roi.bottom;
    }
}

// The probe walk one pixel at a time, each pixel widening the open run or closing it and
// each tested against the step limit and the area's edge. A first probe along a diagonal
// that reaches the area's edge is left out (the search's next diagonal is not followed here).
int32_t PixelWalk(const Bitmap* image, WidthSequence* probe, TraceRecord* record, const TraceParams& params,
                  bool patchOnly)
{
    probe->length = probe->count = 0;
    probe->maxBar = probe->maxSpace = 0;
    probe->minBar = probe->minSpace = 0xFFFF;
    const int32_t capacity = std::min<int32_t>(probe->capacity, static_cast<int32_t>(probe->widths.size()));
    if (capacity < 2)
        return TraceNoRun;
    const IntRect& roi = params.roi;
    const int32_t direction = static_cast<int32_t>(record->direction & 3);
    const bool firstProbe = probe->lineSlot == 1;
    uint16_t* w = probe->widths.data();
    w[0] = 0;
    int32_t x = probe->start.x, y = probe->start.y;
    const bool startInk = InkAt(image, record, x, y);
    probe->startsOnBar = startInk ? 1 : 0;
    bool colour = startInk;
    int32_t i = 0;
    auto resumeAt = [&](int32_t cx, int32_t cy) {
        if (patchOnly && i >= 1) {
            const int32_t skip = w[0] + w[1];
            record->rasterPos = {probe->start.x + kScanDx[direction] * skip, probe->start.y + kScanDy[direction] * skip};
        } else {
            record->rasterPos = {cx, cy};
        }
    };
    auto widest = [&](bool bar) { return bar ? probe->maxBar : probe->maxSpace; };
    auto endBefore = [&](bool bar) {
        probe->count = static_cast<uint16_t>(std::max(bar ? i - 1 : i, 0));
        probe->end = {x, y};
        return int32_t(TraceOk);
    };
    for (;;) {
        const bool ink = InkAt(image, record, x, y);
        ++probe->length;
        if (ink == colour) {
            ++w[i];
        } else {
            const uint16_t width = w[i];
            const bool bar = colour;
            if (i >= capacity - 1) {
                probe->count = static_cast<uint16_t>(i + 1);
                probe->end = {x, y};
                if (firstProbe && (probe->maxSpace * 5 < probe->maxBar || probe->maxBar * 5 < probe->maxSpace)) {
                    record->rasterPos = {x, y};
                    return TraceNoRun;
                }
                return TraceOk;
            }
            if (i > 11 && width > 2 * widest(bar))
                return endBefore(bar);
            uint16_t& least = bar ? probe->minBar : probe->minSpace;
            uint16_t& most = bar ? probe->maxBar : probe->maxSpace;
            least = std::min(least, width);
            most = std::max(most, width);
            w[++i] = 1;
            colour = ink;
            if (firstProbe && ((probe->minSpace != 0xFFFF && probe->maxSpace > 10 * int32_t(probe->minSpace)) ||
                               (probe->minBar != 0xFFFF && probe->maxBar > 10 * int32_t(probe->minBar)))) {
                resumeAt(x, y);
                return TraceNoRun;
            }
        }
        if (probe->length > probe->maxSteps) {
            // Elements 0 .. i - 1 are complete; the second probe keeps them up to the last bar.
            const bool lastCompleteIsBar = i >= 1 && ((i - 1) % 2 == 0) == startInk;
            const int32_t kept = probe->lineSlot != 2 ? i + 1 : i == 0 ? 0 : lastCompleteIsBar ? i : i - 1;
            probe->count = static_cast<uint16_t>(kept);
            probe->end = {x, y};
            if (kept <= 9) {
                resumeAt(x, y);
                return TraceTooFewRuns;
            }
            return TraceOk;
        }
        if (AtEdge(direction, roi, x, y)) {
            if (i > 11 && w[i] > 2 * widest(colour))
                return endBefore(colour);
            probe->count = static_cast<uint16_t>(i + 1);
            probe->end = {x, y};
            if (firstProbe && direction <= 1) {
                // The search goes on at the start of the next raster line.
                const TracePoint next = direction == 0 ? TracePoint{roi.left, probe->start.y + params.rasterStep}
                                                       : TracePoint{probe->start.x + params.rasterStep, roi.top};
                if (direction == 0 ? next.y > roi.bottom : next.x > roi.right)
                    return TraceOutOfArea;
                record->rasterPos = next;
            }
            return TraceAtAreaEdge;
        }
        x += kScanDx[direction];
        y += kScanDy[direction];
    }
}

// Random ink of a given density and run scale: single noisy pixels, short bars, long runs.
Canvas RandomCanvas(std::mt19937& rng, int width, int height)
{
    Canvas canvas(width, height);
    std::uniform_int_distribution<int> scale(1, 12);
    for (int y = 0; y < height; ++y) {
        const int runScale = scale(rng);
        bool ink = rng() % 2 == 0;
        for (int x = 0; x < width;) {
            const int run = 1 + static_cast<int>(rng() % (2 * runScale));
            if (ink)
                canvas.FillRect(x, y, std::min(x + run, width), y + 1);
            x += run;
            ink = !ink;
        }
    }
    // Columns get their own texture from vertical strokes.
    for (int k = 0; k < width / 3; ++k) {
        const int x = static_cast<int>(rng() % width), y = static_cast<int>(rng() % height);
        canvas.FillRect(x, y, x + 1, std::min(height, y + 1 + static_cast<int>(rng() % 20)));
    }
    return canvas;
}

struct ProbeCase {
    uint32_t direction;
    TracePoint start;
    uint16_t lineSlot;
    int32_t capacity;
    uint16_t maxSteps;
};

void ExpectSameWalk(const Walked& a, const Walked& b, const std::string& where)
{
    EXPECT_EQ(a.status, b.status) << where;
    EXPECT_EQ(a.probe.count, b.probe.count) << where;
    EXPECT_EQ(a.probe.length, b.probe.length) << where;
    EXPECT_EQ(a.probe.end.x, b.probe.end.x) << where;
    EXPECT_EQ(a.probe.end.y, b.probe.end.y) << where;
    EXPECT_EQ(a.probe.startsOnBar, b.probe.startsOnBar) << where;
    EXPECT_EQ(a.probe.minBar, b.probe.minBar) << where;
    EXPECT_EQ(a.probe.maxBar, b.probe.maxBar) << where;
    EXPECT_EQ(a.probe.minSpace, b.probe.minSpace) << where;
    EXPECT_EQ(a.probe.maxSpace, b.probe.maxSpace) << where;
    EXPECT_EQ(a.probe.widths, b.probe.widths) << where;
    EXPECT_EQ(a.rasterPos.x, b.rasterPos.x) << where;
    EXPECT_EQ(a.rasterPos.y, b.rasterPos.y) << where;
}

class ProbeWalkTest : public ::testing::Test {
protected:
    void SetUpImage(Canvas& canvas, const IntRect& area)
    {
        view = canvas.View();
        params.SetRasterStep(5);
        params.roi = area;
        record.Setup(&view, &params);
        reader.imageWidth = view.width;
        reader.imageHeight = view.height;
    }
    // The reader's walk (with or without the runs of the image) and the pixel walk.
    Walked Walk(const ProbeCase& c, bool reference, bool patchOnly)
    {
        reader.symbologies = patchOnly ? kPatchCodeOnlyMask : 0x187ffff;
        Walked out;
        out.probe.Reset(&params);
        out.probe.start = c.start;
        out.probe.lineSlot = c.lineSlot;
        out.probe.capacity = c.capacity;
        out.probe.maxSteps = c.maxSteps;
        record.direction = c.direction;
        record.rasterPos = {-1, -1};
        out.status = reference ? PixelWalk(&view, &out.probe, &record, params, patchOnly)
                               : reader.ProbeRuns(&view, &out.probe, &record, &params);
        out.rasterPos = record.rasterPos;
        return out;
    }

    Bitmap view{};
    TraceParams params;
    TraceRecord record;
    Reader1D reader;
};

TEST_F(ProbeWalkTest, RunAndStretchWalksMatchThePixelWalk)
{
    std::mt19937 rng(20261227);
    for (int image = 0; image < 12; ++image) {
        const int width = 40 + static_cast<int>(rng() % 300), height = 40 + static_cast<int>(rng() % 200);
        Canvas canvas = RandomCanvas(rng, width, height);
        // Areas from the whole image down to a corner of it, clamped as the driver clamps them.
        IntRect requested{static_cast<int32_t>(rng() % 20), static_cast<int32_t>(rng() % 20),
                          image % 3 == 0 ? 0 : width - static_cast<int32_t>(rng() % 30),
                          image % 3 == 0 ? 0 : height - static_cast<int32_t>(rng() % 30)};
        const Bitmap bitmap = canvas.View();
        IntRect area;
        ClampTraceArea(&area, &bitmap, &requested);
        SetUpImage(canvas, area);
        for (int k = 0; k < 400; ++k) {
            ProbeCase c;
            c.direction = static_cast<uint32_t>(rng() % 4);
            c.start = {static_cast<int32_t>(rng() % width), static_cast<int32_t>(rng() % height)};
            const uint16_t slots[] = {1, 2, 3};
            c.lineSlot = slots[rng() % 3];
            const int32_t capacities[] = {2, 5, 10, 11, 100, 1000};
            c.capacity = capacities[rng() % 6];
            const uint16_t steps[] = {0, 1, 7, 40, 150, 0xFFFE, 0xFFFF};
            c.maxSteps = c.lineSlot == 1 ? 0xFFFF : steps[rng() % 7];
            // The pixel walk leaves out a first probe's move to the next diagonal.
            const bool nextDiagonal = c.lineSlot == 1 && c.direction >= 2;
            const bool patchOnly = rng() % 5 == 0;
            const std::string where = "image " + std::to_string(image) + " probe " + std::to_string(k) +
                                      " direction " + std::to_string(c.direction);
            reader.lineRuns.Detach();
            const Walked stretches = Walk(c, false, patchOnly);
            reader.lineRuns.Attach(&view);
            const Walked runs = Walk(c, false, patchOnly);
            ExpectSameWalk(stretches, runs, where + " (runs)");
            const Walked pixels = Walk(c, true, patchOnly);
            if (nextDiagonal && (stretches.status == TraceAtAreaEdge || stretches.status == TraceOutOfArea))
                continue;
            ExpectSameWalk(pixels, stretches, where);
        }
        reader.lineRuns.Detach();
    }
}

TEST_F(ProbeWalkTest, ErasedCandidateLeavesTheRunsOfItsLines)
{
    Canvas canvas(200, 80);
    // Bars in bands five rows high, so rows and columns both have runs.
    for (int y = 0; y < 80; y += 10)
        for (int x = 20; x < 180; x += 4)
            canvas.FillRect(x, y, x + 2, y + 5);
    IntRect zero{0, 0, 0, 0};
    const Bitmap bitmap = canvas.View();
    IntRect area;
    ClampTraceArea(&area, &bitmap, &zero);
    SetUpImage(canvas, area);
    reader.lineRuns.Attach(&view);
    const ProbeCase row{0, {10, 42}, 2, 100, 0xFFFE};
    // A column past the box's right edge but in its last byte, which the erasure fills too.
    const ProbeCase column{1, {125, 5}, 2, 100, 0xFFFE};
    // The runs of both lines are built here.
    const int32_t barsAndSpaces = Walk(row, false, false).probe.count;
    const int32_t bands = Walk(column, false, false).probe.count;
    // The candidate's box covers the bars from x = 50 to 120 on every row.
    TraceRecord erased;
    erased.Setup(&view, &params);
    erased.corners = {TracePoint{50, 0}, TracePoint{120, 0}, TracePoint{120, 79}, TracePoint{50, 79}};
    reader.EraseSymbol(&view, &erased);
    for (const ProbeCase& c : {row, column}) {
        const Walked runs = Walk(c, false, false);
        const Walked pixels = Walk(c, true, false);
        ExpectSameWalk(pixels, runs, "direction " + std::to_string(c.direction));
    }
    EXPECT_LT(Walk(row, false, false).probe.count, barsAndSpaces);
    EXPECT_LT(Walk(column, false, false).probe.count, bands);
    reader.lineRuns.Detach();
}

} // namespace
