// Framing of rendered symbols from start and stop hits: size, level and orientation must come out
// as the encoder made them, in all four right-angle orientations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "pdf417/PDF417Codewords.h"
#include "pdf417/ReaderPDF417.h"
#include "pdfloc_fixtures.h"

using namespace pdfloc_test;

namespace {

struct FrameCase {
    const char* text;
    int ecLevel;
    int columns;
    double moduleSize;
    double rotation;
};

class FramingTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramingTest, HitsFrameTheEncodedSize)
{
    const FrameCase& c = GetParam();
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417(c.text, c.ecLevel, c.columns, &s));
    SceneSetup setup;
    setup.moduleSize = c.moduleSize;
    setup.rotation = c.rotation;
    const auto frame = RenderPdf417(s, setup);
    Binarised bin = Binarise(frame);
    ASSERT_TRUE(bin.image);
    int starts = 0, stops = 0, startFramed = 0, stopFramed = 0;
    for (int orientation : {0, 45, 90, 315}) {
        std::vector<_StartStopPattern> hits;
        ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, bin.bitmap.width, bin.bitmap.height},
                                              &bin.bitmap, &hits, 0, 8, orientation);
        for (const auto& h : hits) {
            // Diagonal scans of an upright symbol cross the patterns obliquely; only the scans
            // along the rows are held to an exact frame here.
            if (h.direction % 90 != 0)
                continue;
            PDF417FrameRecord record{};
            int ok = 0;
            if (h.kind == PDF417KindStart) {
                ++starts;
                ok = ReaderPDF417::FrameFromStartPattern(&bin.bitmap, h.ax, h.ay, h.bx, h.by,
                                                         h.direction, h.kind, h.moduleWidth,
                                                         &record, 0);
            } else {
                ++stops;
                ok = ReaderPDF417::FrameFromStopPattern(&bin.bitmap, h.ax, h.ay, h.bx, h.by,
                                                        h.direction, h.moduleWidth, h.kind,
                                                        &record);
            }
            if (!ok)
                continue;
            SCOPED_TRACE(::testing::Message() << "kind " << h.kind << " direction " << h.direction
                                              << " a " << h.ax << "," << h.ay);
            EXPECT_EQ(record.frame.columns, s.columns);
            EXPECT_EQ(record.frame.rows, s.rows);
            EXPECT_EQ(record.frame.ecLevel, c.ecLevel);
            EXPECT_NEAR(record.frame.moduleWidth, c.moduleSize, 0.25 * c.moduleSize);
            // rows run from the start-pattern side: against the rendering's rotation
            // (counterclockwise on the screen) the row direction turns clockwise in image terms
            double angle = std::fmod(record.frame.rowDirection.AngleDegrees() + c.rotation, 360.0);
            if (angle > 180)
                angle -= 360;
            EXPECT_NEAR(angle, 0.0, 3.0);
            (h.kind == PDF417KindStart ? startFramed : stopFramed) += 1;
        }
    }
    EXPECT_GT(starts, 0);
    EXPECT_GT(stops, 0);
    EXPECT_GT(startFramed, 0);
    EXPECT_GT(stopFramed, 0);
}

INSTANTIATE_TEST_SUITE_P(Orientations, FramingTest,
                         ::testing::Values(FrameCase{"PDF417 framing", 2, 3, 3, 0},
                                           FrameCase{"PDF417 framing", 2, 3, 3, 90},
                                           FrameCase{"PDF417 framing", 2, 3, 3, 180},
                                           FrameCase{"PDF417 framing", 2, 3, 3, 270},
                                           FrameCase{"0123456789012345678901234567890123", 4, 5,
                                                     2, 0},
                                           FrameCase{"Module width four", 1, 2, 4, 90}));

}  // namespace

namespace {

// A white scratch across the start pattern's wide bar near its top cuts the bar seen from the
// scan lines below it; the stop pattern then disagrees in height, and the second framing must
// measure the bar across the scratch, bounded by the right edge it already found. A symbol
// taller than wide must not have its bar refused for being longer than the symbol is wide.
// Turned a few degrees, each retry must start again from the guard traced along the start
// pattern, not from the one an earlier attempt refined.
TEST(FramingRetry, ScratchedWideBarIsMeasuredAcrossTheGap)
{
    struct Case {
        const char* name;
        std::string text;
        int columns;
    } cases[] = {
        {"wide", "scratched wide bar", 4},
        {"tall", std::string(60, 'T') + " tall and narrow", 1},
    };
    for (const double rotation : {0.0, 2.0, -2.0, 4.0, -4.0, 7.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " turned " << rotation);
            Pdf417Symbol s;
            ASSERT_TRUE(EncodePdf417(c.text, 2, c.columns, &s));
            // At least a fifth of the height, so that the stop pattern disagrees.
            const int scratchTop = 2, scratchRows = std::max(4, s.moduleRows / 5);
            for (int r = scratchTop; r < scratchTop + scratchRows; ++r)
                for (int m = 0; m < 8; ++m)
                    s.modules[size_t(r) * s.moduleColumns + m] = 0;
            SceneSetup setup;
            setup.rotation = rotation;
            const auto frame = RenderPdf417(s, setup);
            Binarised bin = Binarise(frame);
            ASSERT_TRUE(bin.image);
            std::vector<_StartStopPattern> hits;
            ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, bin.bitmap.width, bin.bitmap.height},
                                                  &bin.bitmap, &hits, 0, 8, 0);
            // The scene centres the symbol; only scan lines below the scratch see the cut bar.
            const double width = s.moduleColumns * setup.moduleSize, height = s.moduleRows * setup.moduleSize;
            const double side = std::sqrt(width * width + height * height) + 16 * setup.moduleSize;
            const double below = side / 2 - height / 2 + (scratchTop + scratchRows) * setup.moduleSize;
            int tried = 0, framed = 0;
            for (const auto& h : hits) {
                if (h.kind != PDF417KindStart || h.ay < below)
                    continue;
                ++tried;
                PDF417FrameRecord record{};
                if (!ReaderPDF417::FrameFromStartPattern(&bin.bitmap, h.ax, h.ay, h.bx, h.by, h.direction,
                                                         h.kind, h.moduleWidth, &record, 1))
                    continue;
                SCOPED_TRACE(::testing::Message() << "hit at " << h.ax << "," << h.ay);
                EXPECT_EQ(record.frame.rows, s.rows);
                EXPECT_EQ(record.frame.columns, s.columns);
                ++framed;
            }
            ASSERT_GT(tried, 0);
            EXPECT_EQ(framed, tried);
        }
    }
}

}  // namespace

namespace {

// The 17 modules of a codeword (1 = bar), from the module table.
std::vector<int> CodewordModules(int cluster, int value)
{
    const int word = PDF417MakeWord(cluster, value);
    for (int i = 0; i < PDF417PatternCount; ++i) {
        if (int(CodewordsByModules[i] & 0xfff) == word) {
            const int key = int(CodewordsByModules[i] >> 12);
            std::vector<int> bars;
            for (int m = 16; m >= 0; --m)
                bars.push_back((key >> m) & 1 ? 0 : 1);
            return bars;
        }
    }
    return {};
}

// Left row indicators that vote for error-correction level 9 describe no symbol: the reading
// fails instead of handing the framing a level it must refuse. A row height below ten pixels
// still samples a pixel apart.
TEST(RowIndicators, LevelNineAndTinyRowsAreRefusedOrBounded)
{
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417("row indicators", 2, 2, &s));
    Pdf417Symbol nine = s;
    const int rowsMinusOne = s.rows - 1;
    for (int r = 1; r < s.rows; r += 3) {
        // cluster 3 of the left indicator: level * 3 + (rows - 1) mod 3, after the row number
        const auto bars = CodewordModules(1, 30 * (r / 3) + 9 * 3 + rowsMinusOne % 3);
        ASSERT_EQ(bars.size(), 17u);
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 17; ++m)
                nine.modules[size_t(3 * r + k) * nine.moduleColumns + 17 + m] = uint8_t(bars[m]);
    }
    struct Case {
        const Pdf417Symbol* symbol;
        double unit;
        int result;
    } cases[] = {{&s, 9.0, 1}, {&nine, 9.0, 0}, {&s, 1e-9, 1}};
    for (const Case& c : cases) {
        SceneSetup setup;
        Binarised bin = Binarise(RenderPdf417(*c.symbol, setup));
        ASSERT_TRUE(bin.image);
        const double width = c.symbol->moduleColumns * 3.0, height = c.symbol->moduleRows * 3.0;
        const double side = std::sqrt(width * width + height * height) + 16 * 3.0;
        const int x = int(side / 2 - width / 2), y = int(side / 2 - height / 2);
        int32_t rows = 0, columns = 0, level = 0, confidence = 0;
        uint8_t ascending = 0;
        EXPECT_EQ(ReaderPDF417::ReadLeftRowIndicators(&bin.bitmap, x, y, Direction(0, 1), Direction(1, 0), 54,
                                                      height, c.unit, &rows, &columns, &level,
                                                      &confidence, &ascending),
                  c.result)
            << c.unit;
        if (c.result) {
            EXPECT_EQ(rows, s.rows);
            EXPECT_EQ(columns, s.columns);
            EXPECT_EQ(level, 2);
        }
    }
}

}  // namespace

namespace {

// A symbol turned by 45 degrees is met by the diagonal scans along its rows; the stop framing's
// module width must come out in pixels, not in the two units a pixel step that diagonal run
// lengths count.
TEST(FramingStop, DiagonalHitsGiveThePixelWidth)
{
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417("diagonal stop hits", 2, 3, &s));
    SceneSetup setup;
    setup.rotation = 45;
    Binarised bin = Binarise(RenderPdf417(s, setup));
    ASSERT_TRUE(bin.image);
    int framed = 0;
    for (int orientation : {45, 315}) {
        std::vector<_StartStopPattern> hits;
        ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, bin.bitmap.width, bin.bitmap.height},
                                              &bin.bitmap, &hits, 0, 8, orientation);
        for (const auto& h : hits) {
            if (h.kind != PDF417KindStop)
                continue;
            PDF417FrameRecord record{};
            if (!ReaderPDF417::FrameFromStopPattern(&bin.bitmap, h.ax, h.ay, h.bx, h.by, h.direction,
                                                    h.moduleWidth, h.kind, &record))
                continue;
            SCOPED_TRACE(::testing::Message() << "hit at " << h.ax << "," << h.ay);
            EXPECT_NEAR(record.frame.moduleWidth, setup.moduleSize, 0.15 * setup.moduleSize);
            ++framed;
        }
    }
    EXPECT_GT(framed, 0);
}

}  // namespace

namespace {

// The walk to the stop pattern or the quiet zone as plainly stated: one pixel at a time along
// the major axis of the direction, the minor coordinate carried as a real, each run followed
// until it ends, a codeword read once where an ink run reaches s pixels, the quiet zone where a
// background run reaches 2 s.
int PlainStopOrQuietZone(const Bitmap* bitmap, tagPOINT* p, Direction direction, double w, uint8_t* quiet)
{
    const int minWidth = TruncToInt(16 * w - 0.5);
    const int maxWidth = TruncToInt(18 * w + 0.5);
    int s = StepsAlongDirection(direction, 6.5 * w) - 1;
    if (s < 1)
        s = 1;
    if (!(p->x > 0 && p->x < bitmap->width && p->y > 0 && p->y < bitmap->height) || !direction.IsNonZero())
        return 0;
    const bool steep = std::abs(direction.dx) < std::abs(direction.dy);
    const int major = steep ? direction.dy : direction.dx, minor = steep ? direction.dx : direction.dy;
    const int sign = major > 0 ? 1 : -1;
    const double ratio = major != 0 ? double(minor) / std::abs(major) : 0.0;
    const tagPOINT start = *p;
    auto at = [&](long i) {
        return steep ? tagPOINT{int(start.x + 0.5 + i * ratio), int(start.y + i * sign)}
                     : tagPOINT{int(start.x + i * sign), int(start.y + 0.5 + i * ratio)};
    };
    tagPOINT r = *p;
    bool ink = BitmapInkAt(bitmap, p->x, p->y) != 0;
    long run = 1;
    bool runRead = false;
    for (long i = 1;; ++i) {
        const tagPOINT q = at(i);
        if (!(q.x >= 1 && q.x < bitmap->width && q.y >= 1 && q.y < bitmap->height))
            return 0;
        const bool qInk = BitmapInkAt(bitmap, q.x, q.y) != 0;
        if (qInk != ink) {
            ink = qInk;
            r = q;
            run = 1;
            runRead = false;
        } else {
            ++run;
        }
        if (ink && !runRead && run >= s) {
            runRead = true;
            tagPOINT a = r;
            int confidence = 0;
            const int word = ReaderPDF417::ReadCodeword(bitmap, &a, direction, maxWidth, &confidence, minWidth, nullptr);
            if (PDF417WordValue(word) == PDF417ValueStop) {
                MovePointEuclidean(p, a.x, a.y, direction, 0.5 * w);
                *quiet = 0;
                return 1;
            }
        } else if (!ink && run >= 2 * s) {
            MovePointEuclidean(p, r.x, r.y, direction, -0.5 * w);
            *quiet = 1;
            return 1;
        }
    }
}

// From points across rendered symbols, turned and speckled, along directions of every slope
// and with module widths of one to four pixels: the walk that keeps its runs without a branch
// on the colour ends where the plain walk ends, with the same outcome.
TEST(FramingStop, WalkToStopOrQuietZoneMatchesThePlainWalk)
{
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417("stop or quiet zone walk", 2, 3, &s));
    std::mt19937 rng(41);
    int stops = 0, quiets = 0, compared = 0;
    for (double rotation : {0.0, 4.0, 33.0, 90.0, 181.0}) {
        for (double noise : {0.0, 40.0}) {
            SceneSetup setup;
            setup.rotation = rotation;
            setup.noise = noise;
            setup.moduleSize = 2 + (rng() % 3);
            Binarised bin = Binarise(RenderPdf417(s, setup));
            ASSERT_TRUE(bin.image);
            for (int k = 0; k < 400; ++k) {
                const tagPOINT from{1 + int(rng() % uint32_t(bin.bitmap.width - 1)),
                                    1 + int(rng() % uint32_t(bin.bitmap.height - 1))};
                Direction d;
                d.dx = int(rng() % 129) - 64;
                d.dy = int(rng() % 33) - 16;
                if (k % 3 == 0)
                    std::swap(d.dx, d.dy);
                const double w = 1.0 + (rng() % 7) * 0.5;
                tagPOINT p = from, plainP = from;
                uint8_t quiet = 7, plainQuiet = 7;
                const int found = ReaderPDF417::FindStopOrQuietZone(&bin.bitmap, &p, d, w, &quiet);
                const int plain = PlainStopOrQuietZone(&bin.bitmap, &plainP, d, w, &plainQuiet);
                SCOPED_TRACE(::testing::Message() << "from " << from.x << "," << from.y << " d " << d.dx << ","
                                                  << d.dy << " w " << w);
                ASSERT_EQ(found, plain);
                ASSERT_TRUE(p.x == plainP.x && p.y == plainP.y);
                ASSERT_EQ(quiet, plainQuiet);
                stops += found && !quiet ? 1 : 0;
                quiets += found && quiet ? 1 : 0;
                ++compared;
            }
        }
    }
    EXPECT_GT(stops, 10);
    EXPECT_GT(quiets, 100);
    EXPECT_EQ(compared, 4000);
}

}  // namespace
