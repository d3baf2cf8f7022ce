// Reader entry, frame mapping and the guard-edge tools: region and depth checks, one result per
// symbol however many lines cross it, the mapping's corners, dark rays and ink-run snaps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/util/StatusCodes.h"
#include "pdf417/PDF417FramingCommon.h"
#include "pdf417/ReaderPDF417.h"
#include "pdfloc_fixtures.h"

using namespace pdfloc_test;

namespace {

struct BlankBitmap {
    std::vector<uint8_t> pixels;
    Bitmap bitmap{};
    BlankBitmap(int width, int height, int bpp = 1)
    {
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = (width + 7) / 8;
        bitmap.bitsPerPixel = uint16_t(bpp);
        bitmap.planes = 1;
        pixels.assign(size_t(bitmap.stride) * height, 0);
        bitmap.rows = pixels.data();
    }
    void Set(int x, int y) { pixels[size_t(y) * bitmap.stride + x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

struct RegionCase {
    IntRect region;
    int bpp;
    int status;
};

TEST(Pdf417Read, RegionAndDepthChecks)
{
    const RegionCase cases[] = {
        {{0, 0, 0, 0}, 1, StatusOk},            // whole bitmap
        {{-10, -10, 500, 500}, 1, StatusOk},    // clamped
        {{0, 0, 50, 0}, 1, ErrorInvalidArgument},
        {{-40, 0, -5, 30}, 1, ErrorInvalidArgument},  // left of the bitmap
        {{0, -40, 30, -5}, 1, ErrorInvalidArgument},  // above it
        {{0, 0, 0, 0}, 4, ErrorInvalidArgument},
        {{0, 0, 0, 0}, 8, StatusOk},
    };
    for (const RegionCase& c : cases) {
        BlankBitmap b(64, 48, c.bpp);
        RecognizerOptions options{};
        options.region = c.region;
        BarcodeResultList list;
        ReaderPDF417 reader;
        EXPECT_EQ(reader.Read(&options, &b.bitmap, &list), c.status)
            << c.region.left << "," << c.region.top << "," << c.region.right << "," << c.region.bottom;
        EXPECT_TRUE(list.empty());
    }
}

TEST(Pdf417Read, OneResultPerSymbolWithACleanFrame)
{
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417("One result only", 2, 3, &s));
    SceneSetup setup;
    setup.moduleSize = 3;
    Binarised bin = Binarise(RenderPdf417(s, setup));
    ASSERT_TRUE(bin.image);
    BarcodeResultList list;
    ASSERT_EQ(ReadEveryCandidate(bin.bitmap, &list), StatusOk);
    ASSERT_EQ(list.size(), 1u);
    BarcodeResult* r = list.front();
    EXPECT_EQ(r->GetType(), 0x200000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength()),
              "One result only");
    EXPECT_GT(r->GetConfidence(), 30);
    const int angle = r->GetAngle();
    EXPECT_TRUE(angle <= 2 || angle >= 358) << angle;
    list.Clear();
}

// What a result promises: only a corrected and decoded symbol is named, checked and carries its
// ECI designators; a located symbol whose data modules are noise stays unread and unchecked.
TEST(Pdf417Read, ResultsCarryTheirCheckAndEcis)
{
    struct Case {
        const char* name;
        std::string text;
        int eci;
        bool noiseData;
        bool recognised;
        std::vector<ModeTransition> transitions;
    };
    const Case cases[] = {
        {"plain", "no designator", 0, false, true, {}},
        {"eci 7", "\xd0\x96\xd0\x96 cyrillic", 7, false, true, {{0, 4, 7}}},
        {"eci 899", "\xd0\x96", 899, false, true, {{0, 4, 899}}},
        {"noise", "data modules replaced by noise", 0, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ZintOptions zint;
        if (c.eci) {
            zint.eci = c.eci;
            zint.inputMode = c.eci == 899 ? DATA_MODE : UNICODE_MODE;
        }
        Pdf417Symbol s;
        ASSERT_TRUE(EncodePdf417(c.text, 2, 3, &s, zint));
        if (c.noiseData) {
            // Between the left row indicator and the right one.
            std::mt19937 rng(11);
            for (int r = 0; r < s.rows; ++r)
                for (int m = 34; m < s.moduleColumns - 35; ++m) {
                    const uint8_t bit = uint8_t(rng() & 1);
                    for (int k = 0; k < 3; ++k)
                        s.modules[size_t(3 * r + k) * s.moduleColumns + m] = bit;
                }
        }
        Binarised bin = Binarise(RenderPdf417(s, SceneSetup{}));
        ASSERT_TRUE(bin.image);
        BarcodeResultList list;
        ASSERT_EQ(ReadEveryCandidate(bin.bitmap, &list), StatusOk);
        ASSERT_FALSE(list.empty());
        for (const BarcodeResult* r : list) {
            const bool decoded = r->IsRecognized() && r->GetDataLength() > 1;
            EXPECT_EQ(decoded, c.recognised);
            EXPECT_EQ(r->GetChecksumVerified(), c.recognised ? 1 : 0);
            const auto transitions = r->GetModeTransitions();
            ASSERT_EQ(transitions.size(), c.transitions.size());
            for (size_t i = 0; i < transitions.size(); ++i) {
                EXPECT_EQ(transitions[i].position, c.transitions[i].position);
                EXPECT_EQ(transitions[i].mode, c.transitions[i].mode);
                EXPECT_EQ(transitions[i].value, c.transitions[i].value);
            }
        }
        list.Clear();
    }
}

TEST(Pdf417Mapping, CornersAndDegenerateFrames)
{
    PDF417SymbolFrame f{};
    f.columns = 3;
    f.rows = 10;
    f.corner1 = {10, 20};
    f.corner2 = {10 + 17 * 7, 20};  // 3 + 69/17 columns of 17 modules at 1 px: not needed exact
    f.corner3 = {10 + 17 * 7, 80};
    f.corner4 = {10, 80};
    PDF417Mapping m{};
    ASSERT_TRUE(ComputeSymbolMapping(&f, &m));
    EXPECT_DOUBLE_EQ(m.Du, 0.0);  // a parallelogram maps affinely
    EXPECT_DOUBLE_EQ(m.Dv, 0.0);
    const double W = 3 + 69.0 / 17.0;
    const tagPOINT right = PDF417MapPoint(m, W, 9.5);
    EXPECT_NEAR(right.x, 10 + 17 * 7, 1);
    EXPECT_NEAR(right.y, 80, 1);
    EXPECT_EQ(PDF417MapPoint(m, 0, 0).y, 23);  // half a row below corner 1

    PDF417SymbolFrame t = f;
    t.truncated = 1;
    PDF417Mapping mt{};
    ASSERT_TRUE(ComputeSymbolMapping(&t, &mt));
    EXPECT_GT(mt.Xu, m.Xu);  // fewer columns across the same width

    PDF417SymbolFrame line = f;
    line.corner3 = {10 + 17 * 14, 20};  // three corners on one line
    line.corner4 = {10 + 17 * 21, 20};
    PDF417Mapping untouched{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(ComputeSymbolMapping(&line, &untouched));
    EXPECT_EQ(untouched.X0, 1);
}

// Under perspective the rows still run half a row inside the corners: the top edge half a row
// above row 0 and the bottom edge half a row below the last row, at both sides.
TEST(Pdf417Mapping, PerspectiveRowsStayBetweenTheCorners)
{
    PDF417SymbolFrame f{};
    f.columns = 4;
    f.rows = 20;
    f.corner1 = {20, 10};
    f.corner2 = {300, 40};
    f.corner3 = {260, 150};
    f.corner4 = {50, 190};
    PDF417Mapping m{};
    ASSERT_TRUE(ComputeSymbolMapping(&f, &m));
    ASSERT_GT(std::fabs(m.Dv), 0.001);
    const double W = 4 + 69.0 / 17.0, R = 20;
    struct Case {
        double u, v;
        tagPOINT corner;
    } cases[] = {
        {0, -0.5, f.corner1}, {W, -0.5, f.corner2}, {W, R - 0.5, f.corner3}, {0, R - 0.5, f.corner4}};
    for (const Case& c : cases) {
        const tagPOINT p = PDF417MapPoint(m, c.u, c.v);
        EXPECT_NEAR(p.x, c.corner.x, 1) << c.u << "," << c.v;
        EXPECT_NEAR(p.y, c.corner.y, 1) << c.u << "," << c.v;
    }
}

TEST(Pdf417Mapping, GridWithoutRowsStaysZero)
{
    BlankBitmap b(100, 100);
    PDF417SymbolFrame f{};
    f.columns = 2;
    f.rows = 0;
    std::vector<int32_t> grid{5, 5};
    ReaderPDF417::RefineColumnGrid(&b.bitmap, &f, Direction(1, 0), &grid, 0, 17, 0, 0, 0, 3, 0, 0);
    EXPECT_EQ(grid, std::vector<int32_t>(5, 0));
}

TEST(Pdf417GuardTools, PullBackFindsTheFirstDistanceInside)
{
    // The guard trace pulls a point moved out of the bitmap back along its ray one pixel of
    // distance at a time; the bisection must land on the same distance and point, from points
    // on and near the border, along steep, flat and diagonal rays.
    std::mt19937 rng(29);
    int pulled = 0;
    for (int round = 0; round < 20000; ++round) {
        Bitmap bitmap{};
        bitmap.width = 1 + int(rng() % 300);
        bitmap.height = 1 + int(rng() % 200);
        const auto coordinate = [&rng](int size) {
            const int r = int(rng() % 4);
            return r == 0 ? 0 : r == 1 ? size - 1 : int(rng() % uint32_t(size));
        };
        const tagPOINT q{coordinate(bitmap.width), coordinate(bitmap.height)};
        Direction d(int(rng() % 129) - 64, int(rng() % 129) - 64);
        if (!d.IsNonZero())
            continue;
        const double t = (rng() % 1000) * 0.7317 + (rng() % 2 ? 0.0 : 1e-9);
        tagPOINT plain{};
        double expected = t;
        MovePointEuclidean(&plain, q.x, q.y, d, expected);
        int steps = 0;
        while (!BitmapContains(&bitmap, plain) && steps < 5000) {
            expected -= 1.0;
            MovePointEuclidean(&plain, q.x, q.y, d, expected);
            ++steps;
        }
        if (steps == 5000)
            continue;  // the plain walk would run on past the start point
        pulled += steps > 0;
        tagPOINT p{-7, -7};
        const double got = pdf417_framing::PullBackInside(&bitmap, q, d, t, &p);
        ASSERT_EQ(got, expected) << round;
        ASSERT_EQ(p.x, plain.x) << round;
        ASSERT_EQ(p.y, plain.y) << round;
    }
    EXPECT_GT(pulled, 5000);
}

TEST(Pdf417GuardTools, DarkRaysAndSnaps)
{
    BlankBitmap b(64, 4);
    for (int x = 0; x < 64; ++x)
        if (!(x >= 10 && x < 13) && !(x >= 30 && x < 34))
            b.Set(x, 1);
    EXPECT_EQ(ReaderPDF417::IsDarkRay(&b.bitmap, 0, 1, 25, 1), 1);  // a gap of three
    EXPECT_EQ(ReaderPDF417::IsDarkRay(&b.bitmap, 0, 1, 40, 1), 0);  // a gap of four

    BlankBitmap bars(64, 2);
    for (int x = 20; x < 28; ++x)
        bars.Set(x, 0);
    for (int x = 40; x < 44; ++x)
        bars.Set(x, 0);
    struct SnapCase {
        int x;
        Direction d;
        bool ok;
        int expected;
    };
    const SnapCase cases[] = {
        {24, Direction(1, 0), true, 20},   // middle of a bar: its first pixel
        {30, Direction(1, 0), true, 40},   // a space: the next bar
        {24, Direction(-1, 0), true, 27},  // seen from the right
        {50, Direction(1, 0), false, 50},  // no bar ahead
    };
    for (const SnapCase& c : cases) {
        tagPOINT p{c.x, 0};
        EXPECT_EQ(ReaderPDF417::SnapToInkRun(&bars.bitmap, &p, c.d), c.ok) << c.x;
        EXPECT_EQ(p.x, c.expected) << c.x;
    }
    tagPOINT outside{-1, 0};
    EXPECT_FALSE(ReaderPDF417::SnapToInkRun(&bars.bitmap, &outside, Direction(1, 0)));
}

// A start pattern scanned downwards whose bars are so short that one probe beside the scan line
// finds it again: the guard edge runs across the scan, not along the image's y axis.
TEST(Pdf417GuardTools, OneAcceptedPatternStillGivesTheEdge)
{
    const int w = 2, x0 = 20, y0 = 10;
    BlankBitmap b(60, 60);
    const int widths[8] = {8, 1, 1, 1, 1, 1, 1, 3};
    int y = y0;
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < widths[i] * w; ++k, ++y)
            if (i % 2 == 0)
                for (int x = x0; x < x0 + 10; ++x)
                    b.Set(x, y);
    }
    const int end = y;
    // The first bar of the row indicator closes the pattern's last space.
    for (int k = 0; k < 2 * w; ++k)
        for (int x = x0; x < x0 + 10; ++x)
            b.Set(x, y + k);
    double meanWidth = 0;
    Direction guard(7, 7);
    ASSERT_EQ(ReaderPDF417::TraceGuardEdge(&b.bitmap, tagPOINT{x0 + 2, y0}, tagPOINT{x0 + 2, end}, 90,
                                           PDF417KindStart, w, &meanWidth, &guard),
              1);
    EXPECT_NEAR(meanWidth, w, 0.5);
    EXPECT_EQ(guard.dy, 0) << guard.dx;
    EXPECT_NE(guard.dx, 0);
}

TEST(Pdf417GuardTools, TemplateLinesAndSpans)
{
    BlankBitmap b(64, 16);
    const uint8_t pattern[4] = {1, 0, 0, 1};
    int score = 5;
    EXPECT_EQ(ScoreTemplateAlongLine(&b.bitmap, tagPOINT{2, 2}, 4, Direction(1, 0), pattern, 4, &score), -1);
    EXPECT_EQ(score, 0);
    tagPOINT A, B;
    EXPECT_EQ(ReaderPDF417::MatchStopTemplate(&b.bitmap, tagPOINT{2, 2}, Direction(1, 0),
                                              Direction(0, 1), 3.0, 2.0, 1.0, &score, &A, &B),
              -1);
}

}  // namespace
