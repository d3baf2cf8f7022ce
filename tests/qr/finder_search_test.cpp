// The finder search over whole frames: libzint symbols drawn at several scales and angles,
// binarised by the library, give exactly their three locators with the right corners, and the
// triple test orders them; the filters, the region and bad arguments; frames of clutter
// finish with a bounded number of locators.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "finder_frames.h"
#include "core/geometry/PixelRun.h"
#include "qr/QRFinderSearch.h"
#include "qr/QRTestGrid.h"
#include "qr/QRTriangles.h"
#include "qr/ReaderQR.h"

namespace {

using findertest::Binarise;
using findertest::BitmapFromInk;
using findertest::DrawModules;
using findertest::DrawnSymbol;
using findertest::FinderModules;
using findertest::FloatPoint;
using findertest::OwnedBitmap;

RecognizerOptions WholeFrame(const Bitmap& b, int polarity)
{
    RecognizerOptions o{};
    o.region = {0, 0, b.width - 1, b.height - 1};
    o.polarity = polarity;
    return o;
}

double Distance(tagPOINT p, FloatPoint q) { return std::hypot(p.x - q.x, p.y - q.y); }

std::string Text(int version)
{
    std::string text = "FINDER " + std::to_string(version) + " ";
    while (text.size() < static_cast<size_t>(version * version))
        text += "0123456789";
    return text;
}

struct SymbolCase {
    int version;
    double module;
    double degrees;
};

TEST(FinderSearch, SymbolsGiveThreeLocatorsAndAnOrderedTriple)
{
    std::vector<SymbolCase> cases;
    for (int version : {1, 2, 7, 10, 25, 40})
        for (double module : {2.0, 3.0, 5.0, 8.0})
            for (double degrees : {0.0, 90.0, 180.0, 270.0, 12.0, 33.0, 45.0, 301.0}) {
                if (module == 2.0 && std::fmod(degrees, 90.0) != 0.0 && degrees != 12.0)
                    continue; // two-pixel modules cross diagonals in fewer than 1.75 steps each
                if (version >= 25 && module > 3.0 && std::fmod(degrees, 90.0) != 0.0)
                    continue; // keeps the frames small
                cases.push_back({version, module, degrees});
            }

    for (const SymbolCase& c : cases) {
        const qrtest::ModuleGrid grid = qrtest::EncodeQR(Text(c.version), 2, c.version, -1);
        ASSERT_EQ(grid.size, 17 + 4 * c.version);
        const DrawnSymbol drawn = DrawModules(grid.size, grid.size, grid.modules, c.module, 4, c.degrees);
        findertest::BitonalFrame frame = Binarise(drawn.width, drawn.height, drawn.grey);
        ASSERT_TRUE(frame.image);
        const std::string where = "version " + std::to_string(c.version) + " module " + std::to_string(c.module) +
                                  " angle " + std::to_string(c.degrees);

        ReaderQR reader;
        RecognizerOptions options = WholeFrame(frame.bitmap, 1);
        ASSERT_EQ(reader.FindFinderPatterns(&options, &frame.bitmap), 0) << where;
        const auto& accepted = reader.locators.accepted;
        // Data modules may now and then form one more finder-like square; the triple test
        // is there to sort that out.
        EXPECT_GE(accepted.size(), 3u) << where;
        EXPECT_LE(accepted.size(), 4u) << where;

        // Each drawn finder has exactly one locator at its centre.
        const double tolerance = 0.5 * c.module + 1.5;
        const QRPositionLocator* found[3] = {};
        for (int f = 0; f < 3; ++f) {
            int hits = 0;
            for (const QRPositionLocator& l : accepted) {
                if (Distance(l.centre, drawn.finderCentres[f]) <= tolerance) {
                    ++hits;
                    found[f] = &l;
                }
            }
            EXPECT_EQ(hits, 1) << where << " finder " << f;
        }
        if (!found[0] || !found[1] || !found[2])
            continue;

        // Handed over in an order other than A, B, C.
        QRPositionLocator a = *found[2], b = *found[0], cl = *found[1];
        ASSERT_TRUE(ReaderQR::CheckFinderTriple(a, b, cl)) << where;
        // A's corner 0, B's corner 1 and C's corner 3 are the symbol's outer corners.
        EXPECT_LE(Distance(a.corners[0], drawn.finderCorners[0][0]), tolerance) << where;
        EXPECT_LE(Distance(b.corners[1], drawn.finderCorners[1][1]), tolerance) << where;
        EXPECT_LE(Distance(cl.corners[3], drawn.finderCorners[2][3]), tolerance) << where;
        for (int i = 0; i < 4; ++i) {
            EXPECT_LE(Distance(a.corners[i], drawn.finderCorners[0][i]), tolerance) << where << " A " << i;
            EXPECT_LE(Distance(b.corners[i], drawn.finderCorners[1][i]), tolerance) << where << " B " << i;
            EXPECT_LE(Distance(cl.corners[i], drawn.finderCorners[2][i]), tolerance) << where << " C " << i;
        }
    }
}

TEST(FinderSearch, MirroredSymbolKeepsItsCornerPattern)
{
    const qrtest::ModuleGrid grid = qrtest::Transposed(qrtest::EncodeQR("MIRRORED", 2, 2, -1));
    for (double degrees : {0.0, 63.0, 180.0}) {
        const DrawnSymbol drawn = DrawModules(grid.size, grid.size, grid.modules, 4, 4, degrees);
        findertest::BitonalFrame frame = Binarise(drawn.width, drawn.height, drawn.grey);
        ReaderQR reader;
        RecognizerOptions options = WholeFrame(frame.bitmap, 1);
        reader.FindFinderPatterns(&options, &frame.bitmap);
        ASSERT_EQ(reader.locators.accepted.size(), 3u) << degrees;
        QRPositionLocator a = reader.locators.accepted[0], b = reader.locators.accepted[1],
                          c = reader.locators.accepted[2];
        ASSERT_TRUE(ReaderQR::CheckFinderTriple(a, b, c)) << degrees;
        // Transposed, the finders sit where they were: the triple is ordered by geometry alone.
        EXPECT_LE(Distance(a.corners[0], drawn.finderCorners[0][0]), 3.5) << degrees;
        EXPECT_LE(Distance(b.corners[1], drawn.finderCorners[1][1]), 3.5) << degrees;
        EXPECT_LE(Distance(c.corners[3], drawn.finderCorners[2][3]), 3.5) << degrees;
    }
}

TEST(FinderSearch, PolarityRegionAndArguments)
{
    const qrtest::ModuleGrid grid = qrtest::EncodeQR("POLARITY", 2, 1, -1);
    const DrawnSymbol dark = DrawModules(grid.size, grid.size, grid.modules, 4, 4, 0.0, false);
    const DrawnSymbol light = DrawModules(grid.size, grid.size, grid.modules, 4, 4, 0.0, true);
    findertest::BitonalFrame darkFrame = Binarise(dark.width, dark.height, dark.grey);
    findertest::BitonalFrame lightFrame = Binarise(light.width, light.height, light.grey);

    struct Case {
        const char* name;
        bool inverted;
        int polarity;
        int status;
        size_t locators;
    };
    const Case cases[] = {
        {"dark, either", false, 0, 0, 3},   {"dark, dark on light", false, 1, 0, 3},
        {"dark, light on dark", false, 2, 0, 0}, {"light, light on dark", true, 2, 0, 3},
        {"light, dark on light", true, 1, 0, 0}, {"polarity 3", false, 3, 9001, 0},
        {"polarity -1", false, -1, 9001, 0},
    };
    for (const Case& c : cases) {
        findertest::BitonalFrame& frame = c.inverted ? lightFrame : darkFrame;
        ReaderQR reader;
        RecognizerOptions options = WholeFrame(frame.bitmap, c.polarity);
        EXPECT_EQ(reader.FindFinderPatterns(&options, &frame.bitmap), c.status) << c.name;
        EXPECT_EQ(reader.locators.accepted.size(), c.locators) << c.name;
        for (const QRPositionLocator& l : reader.locators.accepted)
            EXPECT_EQ(l.polarity, c.inverted ? 2 : 1) << c.name;
    }

    // A region that ends left of the right-hand finder leaves the two left ones.
    {
        ReaderQR reader;
        RecognizerOptions options = WholeFrame(darkFrame.bitmap, 1);
        options.region.right = static_cast<int>(dark.finderCorners[1][0].x) - 3;
        EXPECT_EQ(reader.FindFinderPatterns(&options, &darkFrame.bitmap), 0);
        EXPECT_EQ(reader.locators.accepted.size(), 2u);
    }
    // Regions outside the bitmap, a missing bitmap and a short stride are refused.
    for (IntRect region : {IntRect{-1, 0, 10, 10}, IntRect{0, 0, darkFrame.bitmap.width, 10},
                           IntRect{0, 0, 10, darkFrame.bitmap.height}, IntRect{20, 0, 10, 10}}) {
        ReaderQR reader;
        RecognizerOptions options = WholeFrame(darkFrame.bitmap, 1);
        options.region = region;
        EXPECT_EQ(reader.FindFinderPatterns(&options, &darkFrame.bitmap), 9001);
    }
    {
        ReaderQR reader;
        RecognizerOptions options = WholeFrame(darkFrame.bitmap, 1);
        EXPECT_EQ(reader.FindFinderPatterns(&options, nullptr), 9001);
        Bitmap narrow = darkFrame.bitmap;
        narrow.stride = (narrow.width + 7) / 8 - 1;
        EXPECT_EQ(reader.FindFinderPatterns(&options, &narrow), 9001);
        // Grey bitmaps give no row runs and so nothing.
        Bitmap grey = darkFrame.bitmap;
        grey.bitsPerPixel = 8;
        EXPECT_EQ(reader.FindFinderPatterns(&options, &grey), 0);
        EXPECT_TRUE(reader.locators.accepted.empty());
    }
}

// Row groups that no column group crosses in their centre runs are never traced: vertical
// stripes 1:1:3:1:1 give a group on every row and none down the columns; a column group
// beside a row group, its centre run level with the row, passes outside the row's centre.
TEST(FinderSearch, RowGroupsWithoutACrossingColumnAreNotTraced)
{
    const auto finderModule = [](int offset, int module) {
        const int m = offset / module;
        return m == 0 || m == 6 || (m >= 2 && m <= 4);
    };
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint8_t> ink;
    };
    std::vector<Case> cases;
    {
        Case c{"stripes", 80, 60, std::vector<uint8_t>(80 * 60, 0)};
        for (int y = 0; y < c.height; ++y)
            for (int x = 20; x < 48; ++x)
                c.ink[y * c.width + x] = finderModule(x - 20, 4) ? 1 : 0;
        cases.push_back(std::move(c));
    }
    {
        Case c{"column group beside the row group", 400, 60, std::vector<uint8_t>(400 * 60, 0)};
        for (int y = 10; y < 50; ++y)  // row groups 3:3:9:3:3 at x 2..22 on every row
            for (int x = 2; x < 23; ++x)
                c.ink[y * c.width + x] = finderModule(x - 2, 3) ? 1 : 0;
        for (int y = 14; y < 35; ++y)  // column groups at x 26..28, centre run on rows 20..28
            for (int x = 26; x < 29; ++x)
                c.ink[y * c.width + x] = finderModule(y - 14, 3) ? 1 : 0;
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        OwnedBitmap b = BitmapFromInk(c.width, c.height, c.ink);
        ReaderQR reader;
        RecognizerOptions options = WholeFrame(b.bitmap, 1);
        EXPECT_EQ(reader.FindFinderPatterns(&options, &b.bitmap), 0) << c.name;
        EXPECT_TRUE(reader.locators.accepted.empty()) << c.name;
        EXPECT_TRUE(reader.locators.rejected.empty()) << c.name;
    }
}

// Frames of clutter: the search ends with few locators where there are no finder patterns,
// and the triangle list stays within its cap even for a hundred true patterns.
TEST(FinderSearch, ClutterFramesStayBounded)
{
    const int width = 640, height = 480;
    struct Frame {
        const char* name;
        std::vector<uint8_t> ink;
        size_t finders; // true finder patterns drawn
    };
    std::vector<Frame> frames;
    std::mt19937 rng(7);

    {
        Frame f{"small squares", std::vector<uint8_t>(width * height, 0), 0};
        for (int i = 0; i < 4000; ++i) {
            const int s = 2 + static_cast<int>(rng() % 6);
            const int x0 = static_cast<int>(rng() % (width - s)), y0 = static_cast<int>(rng() % (height - s));
            for (int y = y0; y < y0 + s; ++y)
                for (int x = x0; x < x0 + s; ++x)
                    f.ink[y * width + x] = 1;
        }
        frames.push_back(std::move(f));
    }
    {
        // Lines of letter-like blobs: strokes of 2 px in 8 x 12 cells.
        Frame f{"text", std::vector<uint8_t>(width * height, 0), 0};
        for (int line = 0; line < 30; ++line)
            for (int cell = 0; cell < 70; ++cell) {
                const int x0 = 8 + cell * 9, y0 = 8 + line * 15;
                const unsigned shape = rng();
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const bool stroke = ((shape & 1) && x < 2) || ((shape & 2) && x >= 6) ||
                                            ((shape & 4) && y < 2) || ((shape & 8) && y >= 10) ||
                                            ((shape & 16) && y >= 5 && y < 7) || ((shape & 32) && x >= 3 && x < 5);
                        if (stroke)
                            f.ink[(y0 + y) * width + x0 + x] = 1;
                    }
            }
        frames.push_back(std::move(f));
    }
    for (int cell : {1, 2, 3, 5, 8}) {
        Frame f{"checkerboard", std::vector<uint8_t>(width * height, 0), 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f.ink[y * width + x] = ((x / cell + y / cell) % 2) ? 1 : 0;
        frames.push_back(std::move(f));
    }
    {
        Frame f{"random pixels", std::vector<uint8_t>(width * height, 0), 0};
        for (uint8_t& v : f.ink)
            v = (rng() % 2) ? 1 : 0;
        frames.push_back(std::move(f));
    }
    {
        // Stripes in the finder proportion with mixed module sizes, both ways, XOR-ed: every
        // row and column is full of finder groups that cross each other.
        Frame f{"plaid", std::vector<uint8_t>(width * height, 0), 0};
        std::vector<uint8_t> stripes(width);
        for (size_t p = 0; p < stripes.size();) {
            const int m = 2 + static_cast<int>(rng() % 4);
            const int widths[6] = {m, m, 3 * m, m, m, m};
            for (int s = 0; s < 6; ++s)
                for (int i = 0; i < widths[s] && p < stripes.size(); ++i)
                    stripes[p++] = s % 2 == 0 ? 1 : 0;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f.ink[y * width + x] = stripes[x] ^ stripes[y];
        frames.push_back(std::move(f));
    }
    {
        // A hundred finder-like squares of 3-pixel modules, 10 x 10.
        Frame f{"100 finders", std::vector<uint8_t>(width * height, 0), 100};
        const std::vector<uint8_t> m = FinderModules();
        for (int gy = 0; gy < 10; ++gy)
            for (int gx = 0; gx < 10; ++gx)
                for (int y = 0; y < 21; ++y)
                    for (int x = 0; x < 21; ++x)
                        f.ink[(12 + gy * 46 + y) * width + 12 + gx * 62 + x] = m[(y / 3) * 7 + x / 3];
        frames.push_back(std::move(f));
    }

    for (const Frame& f : frames) {
        OwnedBitmap b = BitmapFromInk(width, height, f.ink);
        for (int polarity : {0, 1, 2}) {
            ReaderQR reader;
            RecognizerOptions options = WholeFrame(b.bitmap, polarity);
            EXPECT_EQ(reader.FindFinderPatterns(&options, &b.bitmap), 0) << f.name;
            // Text and random squares can hold the odd finder-like square, never many.
            if (f.finders == 0)
                EXPECT_LE(reader.locators.accepted.size(), 5u) << f.name << " polarity " << polarity;
            else
                EXPECT_EQ(reader.locators.accepted.size(), polarity == 2 ? 0u : f.finders) << f.name;

            std::vector<tagPOINT> centres;
            for (const QRPositionLocator& l : reader.locators.accepted)
                centres.push_back(l.centre);
            SortedTriangleList triangles(centres);
            const size_t n = centres.size();
            size_t handed = 0;
            int i, j, k;
            while (triangles.NextTriangle(i, j, k))
                ++handed;
            const size_t all = n < 3 ? 0 : n * (n - 1) * (n - 2) / 6;
            if (all <= SortedTriangleList::kMaxTriangles)
                EXPECT_EQ(handed, all) << f.name;
            else
                EXPECT_TRUE(handed > 0 && handed <= SortedTriangleList::kMaxTriangles) << f.name;
        }
    }
}

// The column groups built from byte differences between rows agree with a plain column scan,
// for regions that start and end inside a byte.
TEST(FinderSearch, ColumnGroupsMatchAColumnScan)
{
    std::mt19937 rng(9);
    const int width = 83, height = 70;
    std::vector<uint8_t> ink(width * height, 0);
    // Horizontal bands in finder proportion with random module sizes, broken up per column.
    for (int x = 0; x < width; ++x) {
        int y = static_cast<int>(rng() % 5);
        while (y < height) {
            const int m = 2 + static_cast<int>(rng() % 3);
            const int widths[6] = {m, m, 3 * m + static_cast<int>(rng() % 2), m, m, 1 + static_cast<int>(rng() % 6)};
            for (int s = 0; s < 6; ++s)
                for (int i = 0; i < widths[s] && y < height; ++i, ++y)
                    ink[y * width + x] = s % 2 == 0 ? 1 : 0;
        }
    }
    OwnedBitmap b = BitmapFromInk(width, height, ink);
    struct Region {
        int left, top, right, bottom;
    };
    for (const Region& r : {Region{0, 0, width - 1, height - 1}, Region{3, 5, 77, 61}, Region{9, 0, 14, 69},
                            Region{8, 2, 15, 40}, Region{80, 0, 82, 69}}) {
        for (int filter : {0, 1, 2}) {
            std::vector<tagQRCandidateRun> got;
            CollectFinderColumnGroups(&b.bitmap, r.left, r.top, r.right, r.bottom, filter, &got);
            std::vector<tagQRCandidateRun> expected;
            PixelRunList runs(64);
            for (int x = r.left; x <= r.right; ++x) {
                ASSERT_EQ(runs.ScanColumn(&b.bitmap, x, r.top, r.bottom - r.top + 1), 0);
                const FinderRunSequence sequence(&runs, filter);
                const FinderRunIterator end = FinderRunSequence::End(sequence);
                for (FinderRunIterator it = FinderRunSequence::Begin(sequence); it != end; FinderRunIterator::Next(it))
                    expected.push_back(FinderRunIterator::Get(it));
            }
            ASSERT_EQ(got.size(), expected.size()) << r.left << " " << r.right << " filter " << filter;
            EXPECT_FALSE(expected.empty());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].colour, expected[i].colour);
                EXPECT_EQ(got[i].firstStart.x, expected[i].firstStart.x);
                EXPECT_EQ(got[i].firstStart.y, expected[i].firstStart.y);
                EXPECT_EQ(got[i].lastEnd.y, expected[i].lastEnd.y);
                EXPECT_EQ(got[i].total, expected[i].total);
                for (int k = 0; k < 5; ++k)
                    EXPECT_EQ(got[i].runLengths[k], expected[i].runLengths[k]);
            }
        }
    }
}

// The crossing test through the cells of the search rectangle confirms exactly the row groups
// that some column group sharing a cell with them crosses, on random groups packed densely
// enough that most cells hold many of both, with crossings at the edges of centre runs.
TEST(FinderSearch, CrossingThroughCellsMatchesEveryPair)
{
    std::mt19937 rng(51);
    const auto group = [&rng](bool vertical, int along, int fixed) {
        int32_t lengths[5];
        const int module = 2 + static_cast<int>(rng() % 3);
        for (int i = 0; i < 5; ++i)
            lengths[i] = (i == 2 ? 3 * module : module) + static_cast<int>(rng() % 3) - 1;
        const int total = lengths[0] + lengths[1] + lengths[2] + lengths[3] + lengths[4];
        const auto at = [&](int position) {
            return vertical ? tagPOINT{fixed, position} : tagPOINT{position, fixed};
        };
        return MakeCandidateRun(1 + static_cast<int32_t>(rng() % 2), lengths, at(along), at(along + lengths[0] - 1),
                                at(along + total - lengths[4]), at(along + total - 1));
    };
    // Every group lies inside the rectangle: the longest is 33 pixels.
    const int left = 3, top = 5, right = 122, bottom = 104;
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<tagQRCandidateRun> rows, columns;
        for (int i = 0; i < 600; ++i)
            rows.push_back(group(false, left + static_cast<int>(rng() % 80), top + static_cast<int>(rng() % 100)));
        for (int i = 0; i < 600; ++i)
            columns.push_back(group(true, top + static_cast<int>(rng() % 60), left + static_cast<int>(rng() % 120)));
        const std::vector<uint8_t> confirmed = ConfirmCrossedRowGroups(rows, columns, left, top, right, bottom);
        ASSERT_EQ(confirmed.size(), rows.size());
        const int W = right - left + 1, H = bottom - top + 1;
        int count = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const tagQRCandidateRun& r = rows[i];
            const int rowBucket = (r.firstStart.y - top) * 10 / H;
            bool expected = false;
            for (const tagQRCandidateRun& c : columns) {
                const int columnBucket = (c.firstStart.x - left) * 10 / W;
                const bool shareCell = rowBucket >= (c.firstStart.y - top) * 10 / H &&
                                       rowBucket <= (c.lastEnd.y - top) * 10 / H &&
                                       columnBucket >= (r.firstStart.x - left) * 10 / W &&
                                       columnBucket <= (r.lastEnd.x - left) * 10 / W;
                expected = expected || (shareCell && FinderGroupsCross(r, c));
            }
            EXPECT_EQ(confirmed[i] != 0, expected) << "trial " << trial << " row group " << i;
            count += expected ? 1 : 0;
        }
        EXPECT_GT(count, 0);
    }
}

TEST(FinderSearch, ThinningRemovesTheMostFrequentModules)
{
    const auto make = [](int module) {
        tagQRCandidateRun c{};
        c.module = module;
        c.total = module * 7;
        return c;
    };
    // 12,000 row and 500 column candidates; module 2 is the most frequent (4,000 together).
    std::vector<tagQRCandidateRun> rows, columns;
    for (int i = 0; i < 12000; ++i)
        rows.push_back(make(i < 3800 ? 2 : (i < 7000 ? 3 : 4 + i % 5)));
    for (int i = 0; i < 500; ++i)
        columns.push_back(make(i < 200 ? 2 : 5));
    // Module 3 has 3,200, every other value below 2,000: one pass leaves 8,200 rows.
    ThinFinderCandidates(&rows, &columns);
    EXPECT_EQ(rows.size(), 8200u);
    EXPECT_EQ(columns.size(), 300u);
    for (const auto* list : {&rows, &columns})
        for (const tagQRCandidateRun& c : *list)
            EXPECT_NE(c.module, 2);

    // Still too many after the first value: the next most frequent goes too, ties to the
    // smaller value.
    rows.clear();
    columns.clear();
    for (int i = 0; i < 12000; ++i)
        rows.push_back(make(i < 2500 ? 6 : (i < 5000 ? 4 : (i < 7000 ? 3 : 9))));
    ThinFinderCandidates(&rows, &columns);
    // 9 (5,000) goes first, leaving 7,000: done.
    EXPECT_EQ(rows.size(), 7000u);
    rows.clear();
    for (int i = 0; i < 12000; ++i)
        rows.push_back(make(i < 1500 ? 6 : (i < 3000 ? 4 : 7 + i % 2)));
    // 7 and 8 hold 4,500 each: 7 goes first, leaving 7,500.
    ThinFinderCandidates(&rows, &columns);
    EXPECT_EQ(rows.size(), 7500u);
    for (const tagQRCandidateRun& c : rows)
        EXPECT_NE(c.module, 7);
    // Lists that fit are left alone.
    std::vector<tagQRCandidateRun> small(9999, make(2));
    ThinFinderCandidates(&small, &columns);
    EXPECT_EQ(small.size(), 9999u);
}

} // namespace
