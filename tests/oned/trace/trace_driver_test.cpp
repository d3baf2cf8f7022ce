// Trace core driver and parallel-line merge on bitonal canvases: scan-direction modes, the
// stop at maxResults, erasing of finished candidates, the corner order of located but
// unread symbols at a tilt, and the majority rule of the merge.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TraceFixtures.h"
#include "core/result/SymbologyMask.h"
#include "oned/trace/Reader1D.h"
#include "support/ZintSymbol.h"

namespace {

using tracetest::Canvas;

std::string Code39Widths(const std::string& text) {
    auto symbol = testsupport::ZintSymbol::Encode(BARCODE_CODE39, text);
    return symbol ? symbol->RowWidthString(0) : std::string();
}

RecognizerOptions Options(int32_t direction = 0, int32_t maxResults = 1) {
    RecognizerOptions o;
    o.maxResults = maxResults;
    o.scanStep = 10;
    o.symbologies = 0x187ffff;
    o.direction = direction;
    return o;
}

struct Located {
    int recognised = 0;
    int located = 0;
    std::string text;
    std::vector<BarcodeResult*> all;
};

Located Locate(Canvas& canvas, const RecognizerOptions& options, Reader1D& reader) {
    Bitmap view = canvas.View();
    reader.imageWidth = view.width;
    reader.imageHeight = view.height;
    reader.orientationMode = options.direction;
    EXPECT_EQ(reader.LocateAndDecode(&options, &view), 0);
    Located run;
    for (BarcodeResult* r : reader.results) {
        run.all.push_back(r);
        if (r->IsRecognized()) {
            ++run.recognised;
            if (run.text.empty() && r->GetData())
                run.text.assign(reinterpret_cast<const char*>(r->GetData()), size_t(r->GetDataLength() - 1));
        } else {
            ++run.located;
        }
    }
    return run;
}

TEST(TraceDriverTest, DirectionModesChooseTheScanDirections) {
    const std::string widths = Code39Widths("MODE1");
    struct Case { double degrees; int32_t mode; bool read; };
    const Case cases[] = {
        {0, 0, true}, {0, 1, true}, {0, 2, false}, {0, 3, true},
        {90, 0, true}, {90, 1, false}, {90, 2, true}, {90, 3, true},
    };
    for (const Case& c : cases) {
        Canvas canvas(520, 520);
        canvas.DrawPattern(widths, 3, 60, 200, 110, c.degrees);
        Reader1D reader;
        const Located run = Locate(canvas, Options(c.mode), reader);
        EXPECT_EQ(run.recognised == 1, c.read) << c.degrees << " mode " << c.mode;
        if (c.read) {
            EXPECT_EQ(run.text, "MODE1");
        }
    }
}

TEST(TraceDriverTest, StopsAtMaxResultsAndErasesFinishedCandidates) {
    const std::string widths = Code39Widths("AB");
    Canvas canvas(420, 400);
    canvas.DrawPattern(widths, 3, 40, 30, 100);
    canvas.DrawPattern(widths, 3, 40, 250, 100);
    {
        Reader1D reader;
        const Located run = Locate(canvas, Options(0, 5), reader);
        EXPECT_EQ(run.recognised, 2);
        // Both symbols are erased from the working image.
        Bitmap view = canvas.View();
        int ink = 0;
        for (int y = 0; y < view.height; ++y)
            ink += BitmapRowInkCount(&view, 0, view.width - 1, y);
        EXPECT_LT(ink, 200);
    }
    Canvas again(420, 400);
    again.DrawPattern(widths, 3, 40, 30, 100);
    again.DrawPattern(widths, 3, 40, 250, 100);
    {
        Reader1D reader;
        EXPECT_EQ(Locate(again, Options(0, 1), reader).recognised, 1);
    }
    {
        // A recognised result already in the list: the call returns at once.
        Reader1D reader;
        auto* earlier = new BarcodeResult();
        earlier->SetType(SymbologyCode39);
        reader.results.push_back(earlier);
        EXPECT_EQ(Locate(again, Options(0, 1), reader).recognised, 1);
    }
}

// Corner 1 -> corner 2 of a located symbol runs across the bars, whatever the tilt.
TEST(TraceDriverTest, UnreadSymbolKeepsReadingCornerOrderWhenTilted) {
    // Bars of a plausible width pattern that no codec reads.
    std::string widths;
    const char* cycle = "1213121112311321";
    for (int k = 0; k < 5; ++k)
        widths += cycle;
    widths += "1";
    for (double degrees : {0.0, 10.0, 30.0, -30.0, 90.0, 120.0}) {
        Canvas canvas(560, 560);
        canvas.DrawPattern(widths, 3, 140, 220, 120, degrees);
        Reader1D reader;
        const Located run = Locate(canvas, Options(0, 1), reader);
        ASSERT_EQ(run.recognised, 0) << degrees;
        ASSERT_GE(run.located, 1) << degrees;
        BarcodeResult* r = run.all.front();
        EXPECT_EQ(r->GetConfidence(), 30);
        const tagPOINT* c1 = r->GetCorner1();
        const tagPOINT* c2 = r->GetCorner2();
        // Screen angle of corner 1 -> corner 2 against the bars' normal, modulo 180.
        double a = std::atan2(-(c2->y - c1->y), c2->x - c1->x) * 180 / 3.14159265358979;
        double d = std::fmod(std::fabs(a - degrees), 180.0);
        d = std::min(d, 180.0 - d);
        EXPECT_LT(d, 10.0) << degrees << ": corner 1 -> 2 at " << a;
    }
}

TEST(TraceDriverTest, DecodedTiltedSymbolHasReadingCornerOrder) {
    const std::string widths = Code39Widths("TILT30");
    for (double degrees : {30.0, -30.0, 150.0}) {
        Canvas canvas(600, 600);
        canvas.DrawPattern(widths, 3, 110, 240, 120, degrees);
        Reader1D reader;
        const Located run = Locate(canvas, Options(), reader);
        ASSERT_EQ(run.recognised, 1) << degrees;
        EXPECT_EQ(run.text, "TILT30");
        BarcodeResult* r = run.all.front();
        const tagPOINT* c1 = r->GetCorner1();
        const tagPOINT* c2 = r->GetCorner2();
        double a = std::atan2(-(c2->y - c1->y), c2->x - c1->x) * 180 / 3.14159265358979;
        double d = std::fmod(std::fabs(a - degrees), 360.0);
        d = std::min(d, 360.0 - d);
        EXPECT_LT(d, 10.0) << degrees << ": corner 1 -> 2 at " << a;
    }
}

// The merge follows the majority of the lines; a tie goes to the space.
TEST(ParallelLinesTest, MergeFollowsTheMajority) {
    const std::string widths = Code39Widths("M");
    const int module = 3;
    for (int wideLines : {0, 10, 11}) {
        Canvas canvas(360, 200);
        const int x0 = 60, y0 = 40, height = 100;
        canvas.DrawPattern(widths, module, x0, y0, height);
        // In the lowest wideLines of the 20 lines, the first bar grows by 2 pixels into the
        // space after it.
        const int firstBar = (widths[0] - '0') * module;
        // Line i starts at y0 + trunc(i * (height - 1) / 20).
        const int rowsFrom = y0 + static_cast<int>((20 - wideLines) * (height - 1) / 20.0);
        if (wideLines > 0)
            canvas.FillRect(x0 + firstBar, rowsFrom, x0 + firstBar + 2, y0 + height);
        Bitmap view = canvas.View();
        TraceParams params;
        params.SetRasterStep(5);
        IntRect zero{0, 0, 0, 0};
        ClampTraceArea(&params.roi, &view, &zero);
        Reader1D reader;
        reader.imageWidth = view.width;
        reader.imageHeight = view.height;
        reader.symbologies = 0x187ffff;
        TraceRecord record;
        record.Setup(&view, &params);
        // A candidate scanned left to right along the rows, corners at the symbol's edges.
        record.direction = 0;
        record.quadrant = 1;
        record.skew = 0;
        char octant;
        int32_t diagonals = 0;
        MakeChainCodePattern(0, record.chainForward.data(), &octant, &diagonals);
        record.ReverseChainPattern();
        int length = 0;
        for (char c : widths)
            length += (c - '0') * module;
        record.corners = {{{x0, y0}, {x0 + length - 1, y0}, {x0 + length - 1, y0 + height - 1},
                           {x0, y0 + height - 1}}};
        record.probeBarLimit = 40;
        record.probeSpaceLimit = 40;
        WidthSequence work;
        work.Reset(&params);
        work.start = {x0, y0 + height / 2};
        reader.MergeParallelLines(&view, &record, &params, &work, 20);
        ASSERT_GE(work.count, 3) << wideLines;
        const int expectedBar = firstBar + (wideLines > 10 ? 2 : 0);
        EXPECT_EQ(work.widths[0], expectedBar) << wideLines;
        EXPECT_EQ(work.widths[1], (widths[1] - '0') * module - (wideLines > 10 ? 2 : 0)) << wideLines;
        // The call leaves the candidate's geometry as it found it.
        EXPECT_EQ(record.corners[0].x, x0);
        EXPECT_EQ(record.probeBarLimit, 40);
        EXPECT_EQ(work.start.x, x0);
    }
}

} // namespace

namespace {

// Lines that fill the sequence capacity carry no terminating 0: each merge cursor stops at
// its own line's count.
TEST(ParallelLinesTest, LinesAtCapacityMergeWithinTheirCounts) {
    const std::string widths = Code39Widths("CAPACITY");
    Canvas canvas(640, 200);
    canvas.DrawPattern(widths, 3, 40, 40, 100);
    Bitmap view = canvas.View();
    TraceParams params;
    params.widthCapacity = 20;
    IntRect zero{0, 0, 0, 0};
    ClampTraceArea(&params.roi, &view, &zero);
    Reader1D reader;
    reader.imageWidth = view.width;
    reader.imageHeight = view.height;
    reader.symbologies = 0x187ffff;
    TraceRecord record;
    record.Setup(&view, &params);
    char octant;
    int32_t diagonals = 0;
    MakeChainCodePattern(0, record.chainForward.data(), &octant, &diagonals);
    record.ReverseChainPattern();
    record.quadrant = 1;
    record.corners = {{{40, 40}, {600, 40}, {600, 139}, {40, 139}}};
    WidthSequence work;
    work.Reset(&params);
    work.start = {40, 90};
    EXPECT_EQ(reader.MergeParallelLines(&view, &record, &params, &work, 20), -1);
    EXPECT_LE(work.count, 19);
    for (int k = 0; k < work.count; ++k)
        EXPECT_GT(work.widths[k], 0);
}

} // namespace
