// Bull's-eye search: region extraction with 8-connectivity, the size and shape filter,
// outlines and their four corners, and the border margin of candidate centres. The
// extraction is checked against a plain model of the search: every run walks the whole open
// list, which fixes which region survives a merge and in which order regions close.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "AztecTestSupport.h"
#include "aztec/AztecRegions.h"

namespace {

// A bitmap from text rows ('#' ink), ink stored as 0 bits.
struct TextBitmap {
    explicit TextBitmap(const std::vector<std::string>& lines)
    {
        height = static_cast<int>(lines.size());
        width = static_cast<int>(lines[0].size());
        stride = (width + 7) / 8;
        bytes.assign(static_cast<size_t>(stride * height), 0xff);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (lines[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
                    bytes[static_cast<size_t>(y * stride + x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        bitmap = Bitmap{2, width, height, stride, 1, 1, bytes.data()};
    }
    int width, height, stride;
    std::vector<uint8_t> bytes;
    Bitmap bitmap;
};

std::vector<std::string> Blank(int w, int h) { return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.')); }

void Box(std::vector<std::string>& img, int x0, int y0, int w, int h, bool hollow = false)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (!hollow || y == y0 || y == y0 + h - 1 || x == x0 || x == x0 + w - 1)
                img[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
}

size_t CountRegions(const std::vector<std::string>& img, RunRegionFilter filter = nullptr)
{
    TextBitmap b(img);
    RunRegionList list;
    list.Extract(&b.bitmap, 0, 0, b.width, b.height, 1, filter);
    return list.finished.size();
}

TEST(AztecRegions, DiagonalNeighboursJoinAndUShapesMerge)
{
    auto diagonal = Blank(10, 6);
    diagonal[1][2] = '#';
    diagonal[2][3] = '#';
    diagonal[3][2] = '#';
    EXPECT_EQ(CountRegions(diagonal), 1u);

    auto apart = Blank(10, 6);
    apart[1][2] = '#';
    apart[3][2] = '#';
    EXPECT_EQ(CountRegions(apart), 2u);

    auto u = Blank(12, 8);
    Box(u, 1, 1, 2, 5);
    Box(u, 8, 1, 2, 5);
    Box(u, 1, 6, 9, 1);
    TextBitmap b(u);
    RunRegionList list;
    list.Extract(&b.bitmap, 0, 0, b.width, b.height, 1, nullptr);
    ASSERT_EQ(list.finished.size(), 1u);
    EXPECT_EQ(list.finished[0]->pixels, 2 * 10 + 9);
    EXPECT_EQ(list.finished[0]->left, 1);
    EXPECT_EQ(list.finished[0]->right, 9);
    EXPECT_EQ(list.finished[0]->top, 1);
    EXPECT_EQ(list.finished[0]->bottom, 6);
}

// The model: open regions in list order; a run touches a region through the spans of the
// region's row as of the previous image row; the first touching region takes the run and
// absorbs the others; a new region goes before the first region whose previous row starts
// right of the run; at a row's end regions the row did not continue close in list order.
struct ModelRow {
    int y;
    std::vector<std::pair<int, int>> spans;  // start x, length; in x order
};
struct ModelRegion {
    std::vector<ModelRow> rows;
    int cursor = -1;
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0, pixels = 0;
};

std::vector<ModelRegion> ModelExtract(const std::vector<std::string>& img)
{
    std::vector<ModelRegion> open, done;
    auto addSpan = [](ModelRegion& r, int x, int y, int n) {
        if (r.rows.empty() || r.rows.back().y != y)
            r.rows.push_back(ModelRow{y, {}});
        auto& spans = r.rows.back().spans;
        spans.insert(std::upper_bound(spans.begin(), spans.end(), std::make_pair(x, n)), {x, n});
        r.pixels += n;
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + n - 1);
        r.bottom = y;
    };
    auto merge = [](ModelRegion& into, ModelRegion& from) {
        const int cursorY = into.rows[static_cast<size_t>(into.cursor)].y;
        for (ModelRow& row : from.rows) {
            auto it = std::find_if(into.rows.begin(), into.rows.end(), [&](const ModelRow& r) { return r.y >= row.y; });
            if (it != into.rows.end() && it->y == row.y) {
                it->spans.insert(it->spans.end(), row.spans.begin(), row.spans.end());
                std::sort(it->spans.begin(), it->spans.end());
            } else {
                into.rows.insert(it, row);
            }
        }
        into.cursor = static_cast<int>(cursorY - into.rows.front().y);
        into.pixels += from.pixels;
        into.left = std::min(into.left, from.left);
        into.top = std::min(into.top, from.top);
        into.right = std::max(into.right, from.right);
        into.bottom = std::max(into.bottom, from.bottom);
    };
    for (int y = 0; y < static_cast<int>(img.size()); ++y) {
        const std::string& line = img[static_cast<size_t>(y)];
        for (int x = 0; x < static_cast<int>(line.size());) {
            if (line[static_cast<size_t>(x)] != '#') {
                ++x;
                continue;
            }
            int n = 0;
            while (x + n < static_cast<int>(line.size()) && line[static_cast<size_t>(x + n)] == '#')
                ++n;
            int first = -1;
            for (size_t i = 0; i < open.size();) {
                bool touches = false;
                if (open[i].cursor >= 0)
                    for (auto [f, l] : open[i].rows[static_cast<size_t>(open[i].cursor)].spans)
                        touches = touches || (f <= x + n && x <= f + l);
                if (!touches) {
                    ++i;
                } else if (first < 0) {
                    addSpan(open[i], x, y, n);
                    first = static_cast<int>(i++);
                } else {
                    merge(open[static_cast<size_t>(first)], open[i]);
                    open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (first < 0) {
                ModelRegion r;
                addSpan(r, x, y, n);
                auto it = std::find_if(open.begin(), open.end(), [&](const ModelRegion& o) {
                    return o.cursor >= 0 && o.rows[static_cast<size_t>(o.cursor)].spans.front().first > x;
                });
                open.insert(it, r);
            }
            x += n;
        }
        for (size_t i = 0; i < open.size();) {
            open[i].cursor = static_cast<int>(open[i].rows.size()) - 1;
            if (open[i].bottom < y) {
                done.push_back(open[i]);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

void ExpectSameRegions(const std::vector<std::string>& img, const std::string& label)
{
    const std::vector<ModelRegion> expected = ModelExtract(img);
    TextBitmap b(img);
    RunRegionList list;
    list.Extract(&b.bitmap, 0, 0, b.width, b.height, 1, nullptr);
    ASSERT_EQ(list.finished.size(), expected.size()) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        const RunRegion& got = *list.finished[i];
        const ModelRegion& want = expected[i];
        ASSERT_EQ(got.rows.size(), want.rows.size()) << label << " region " << i;
        EXPECT_EQ(got.cursor, want.cursor) << label << " region " << i;
        EXPECT_EQ(std::make_tuple(got.left, got.top, got.right, got.bottom, got.pixels),
                  std::make_tuple(want.left, want.top, want.right, want.bottom, want.pixels))
            << label << " region " << i;
        for (size_t k = 0; k < want.rows.size(); ++k) {
            const RunRegionRow& row = got.rows[k];
            std::vector<std::pair<int, int>> spans;
            int pixels = 0;
            for (const RunRegionSpan& s : row.spans) {
                spans.emplace_back(s.startX, s.length);
                pixels += s.length;
                EXPECT_EQ(s.y, row.y);
            }
            EXPECT_EQ(row.y, want.rows[k].y) << label << " region " << i << " row " << k;
            EXPECT_EQ(spans, want.rows[k].spans) << label << " region " << i << " row " << k;
            EXPECT_EQ(row.pixels, pixels) << label << " region " << i << " row " << k;
            if (!spans.empty()) {
                EXPECT_EQ(std::make_pair(row.firstX, row.lastX),
                          std::make_pair(spans.front().first, spans.back().first + spans.back().second - 1))
                    << label << " region " << i << " row " << k;
            }
        }
    }
}

TEST(AztecRegions, ExtractionMatchesTheOpenListModel)
{
    // Shapes whose merges and insertions depend on the list order: a U whose heavier right arm
    // starts lower, an inverted V, a comb joined at the bottom, a region whose previous row is
    // split so that a later run lands between its arms, and nested rings.
    const std::vector<std::vector<std::string>> shapes = {
        {"..#......###..", "..#......###..", "..#...#..###..", "..#...#..###..", "..##########..", "..............", "##..........##"},
        {"......#.......", ".....#.#......", "....#...#.....", "...#.....#....", "..#.......#...", ".#.........#.."},
        {"#.#.#.#.#.#.#.", "#.#.#.#.#.#.#.", "#############.", "..............", ".#.#.#.#.#.#.#", ".#############"},
        {"#.....#.......", "#.#...#..#....", "#.#...#..#....", "###...####....", "......#.......", "....####......"},
        {"#########.....", "#.......#.....", "#.#####.#..#..", "#.#...#.#.#.#.", "#.#.#.#.#..#..", "#.#...#.#.....",
         "#.#####.#.....", "#.......#.....", "#########....."},
    };
    for (size_t i = 0; i < shapes.size(); ++i)
        ExpectSameRegions(shapes[i], "shape " + std::to_string(i));
    // Random ink at densities around the point where regions start to percolate; recycled
    // speck records must come back clean and large regions absorb many small ones. The wider
    // rows have runs that go on from one 64-pixel word into the next and runs that reach the
    // end of the row.
    std::mt19937 rng(5);
    for (int width : {61, 150})
        for (int density : {20, 45, 55, 70, 95}) {
            for (int round = 0; round < 4; ++round) {
                auto img = Blank(width, 47);
                for (auto& line : img)
                    for (char& c : line)
                        c = static_cast<int>(rng() % 100) < density ? '#' : '.';
                ExpectSameRegions(img, "width " + std::to_string(width) + " density " + std::to_string(density) +
                                           " round " + std::to_string(round));
            }
        }
}

// A region as comparable values: bounds, pixels, cursor, and each row's y, pixels, extent and
// (unless left out) spans.
using RowValues = std::tuple<int, int, int, int, std::vector<std::tuple<int, int, int, int>>>;
using RegionValues = std::tuple<int, int, int, int, int, int, std::vector<RowValues>>;

RegionValues Values(const RunRegion& r, bool withSpans = true)
{
    std::vector<RowValues> rows;
    for (const RunRegionRow& row : r.rows) {
        std::vector<std::tuple<int, int, int, int>> spans;
        if (withSpans)
            for (const RunRegionSpan& s : row.spans)
                spans.emplace_back(s.y, s.startX, s.length, s.colour);
        rows.emplace_back(row.y, row.pixels, row.firstX, row.lastX, spans);
    }
    return RegionValues{r.left, r.top, r.right, r.bottom, r.pixels, r.cursor, rows};
}

TEST(AztecRegions, UnorderedExtractionFindsTheSameRegions)
{
    // The labelling without the open list must find the regions of the ordered search, each
    // with the same rows and spans, on the order-sensitive shapes and on random ink, with and
    // without the size filter, for both colours and inside a smaller rectangle.
    std::vector<std::vector<std::string>> images = {
        {"..#......###..", "..#......###..", "..#...#..###..", "..#...#..###..", "..##########..", "..............", "##..........##"},
        {"#.#.#.#.#.#.#.", "#.#.#.#.#.#.#.", "#############.", "..............", ".#.#.#.#.#.#.#", ".#############"},
        // Rows without ink at the top, between regions and at the bottom: each region must
        // still be given the rows it lies on.
        {"..............", "..............", "...##...#.....", "..............", "..............",
         "..............", "#............#", "..####..##....", "..............", ".............."},
    };
    std::mt19937 rng(31);
    for (int density : {10, 30, 45, 50, 55, 70, 90})
        for (int round = 0; round < 3; ++round) {
            auto img = Blank(67 + round * 13, 41 + round * 7);
            for (auto& line : img)
                for (char& c : line)
                    c = static_cast<int>(rng() % 100) < density ? '#' : '.';
            images.push_back(img);
        }
    size_t compared = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        TextBitmap b(images[i]);
        for (int colour : {1, 2})
            for (RunRegionFilter filter : {RunRegionFilter{nullptr}, RunRegionFilter{AcceptBullseyeRegion}})
                for (int inset : {0, 3}) {
                    const int w = b.width - 2 * inset, h = b.height - inset;
                    RunRegionList ordered, unordered, extentsOnly;
                    ordered.Extract(&b.bitmap, inset, inset, w, h, colour, filter);
                    unordered.ExtractUnordered(&b.bitmap, inset, inset, w, h, colour, filter);
                    extentsOnly.ExtractUnordered(&b.bitmap, inset, inset, w, h, colour, filter, false);
                    std::vector<RegionValues> want, got, wantExtents, gotExtents;
                    for (const auto& r : ordered.finished) {
                        want.push_back(Values(*r));
                        wantExtents.push_back(Values(*r, false));
                    }
                    for (const auto& r : unordered.finished)
                        got.push_back(Values(*r));
                    // Without its spans a row keeps its y, pixel total and extent.
                    for (const auto& r : extentsOnly.finished) {
                        gotExtents.push_back(Values(*r));
                        for (const RunRegionRow& row : r->rows)
                            EXPECT_TRUE(row.spans.empty());
                    }
                    std::sort(want.begin(), want.end());
                    std::sort(got.begin(), got.end());
                    std::sort(wantExtents.begin(), wantExtents.end());
                    std::sort(gotExtents.begin(), gotExtents.end());
                    EXPECT_EQ(got, want) << "image " << i << " colour " << colour << " inset " << inset;
                    EXPECT_EQ(gotExtents, wantExtents) << "image " << i << " colour " << colour << " inset " << inset;
                    compared += want.size();
                }
    }
    EXPECT_GT(compared, 1000u);
}

// A 1-bit bitmap of zint symbols drawn module by module, ink stored as 0 bits.
struct SymbolBitmap {
    SymbolBitmap(int width, int height) : width(width), height(height), stride((width + 7) / 8)
    {
        bytes.assign(static_cast<size_t>(stride * height), 0xff);
    }
    void Draw(const testsupport::ZintSymbol& s, int x0, int y0, int module)
    {
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.width; ++c)
                if (s.modules[static_cast<size_t>(r * s.width + c)])
                    for (int y = y0 + r * module; y < y0 + (r + 1) * module; ++y)
                        for (int x = x0 + c * module; x < x0 + (c + 1) * module; ++x)
                            bytes[static_cast<size_t>(y * stride + x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    Bitmap View() { return Bitmap{2, width, height, stride, 1, 1, bytes.data()}; }
    int width, height, stride;
    std::vector<uint8_t> bytes;
};

TEST(AztecRegions, CandidatesComeInTheOrderTheSearchClosesTheirRegions)
{
    // The candidate list keeps the order of the ordered search: by the row where a region
    // ends, and for regions that end on one row the order of the open list. Symbols of 3 and 4
    // pixels a module are placed so that their bull's-eye cores end on the same row, the
    // smaller one on the left: its core starts lower, yet the open list puts it first.
    auto symbol = aztectest::Encode("ORDER", -1, 1);
    ASSERT_TRUE(symbol.has_value());
    const int centre = symbol->rows / 2;  // the bull's-eye centre module
    struct Place {
        int x0, module, coreBottom;  // core bottom: the last pixel row of the 5 x 5 ring
    };
    const std::vector<std::vector<Place>> layouts = {
        {{10, 3, 150}, {120, 4, 150}},                 // one row: the open list decides
        {{10, 4, 150}, {120, 3, 150}},                 // the other way round
        {{10, 3, 150}, {120, 4, 180}, {240, 3, 120}},  // three rows: the bottoms decide
        {{10, 4, 150}, {120, 3, 150}, {240, 4, 150}},
    };
    for (size_t i = 0; i < layouts.size(); ++i) {
        SymbolBitmap image(400, 260);
        for (const Place& p : layouts[i])
            image.Draw(*symbol, p.x0, p.coreBottom + 1 - (centre + 3) * p.module, p.module);
        Bitmap bitmap = image.View();
        RecognizerOptions options;
        options.polarity = 1;
        options.region = IntRect{0, 0, image.width - 1, image.height - 1};
        AztecCandidateList located;
        located.Locate(&options, &bitmap);
        // The ordered search and each region's candidate, in the order the regions close.
        AztecCandidateList reference;
        reference.polarity = 1;
        RunRegionList regions;
        regions.Extract(&bitmap, 0, 0, image.width, image.height, 1, AcceptBullseyeRegion);
        std::vector<std::pair<double, double>> want, got;
        for (const auto& r : regions.finished)
            if (auto c = reference.CandidateFromRegion(r.get(), &bitmap, &options))
                want.emplace_back(c->subX, c->subY);
        for (const auto& c : located.candidates)
            got.emplace_back(c->subX, c->subY);
        ASSERT_EQ(want.size(), layouts[i].size()) << "layout " << i;
        EXPECT_EQ(got, want) << "layout " << i;
    }
}

TEST(AztecRegions, FilterBySizeAndAspect)
{
    struct Case {
        int w, h;
        bool hollow;
        size_t kept;
    };
    const Case cases[] = {
        {8, 8, false, 1},   // 64 pixels in an 8 x 8 box
        {7, 7, false, 0},   // 49 pixels
        {7, 12, false, 0},  // 7 wide
        {12, 20, false, 0}, // aspect 3:5
        {12, 16, false, 1}, // aspect 3:4
        {10, 10, true, 0},  // 36 pixels
        {14, 14, true, 1},  // 52 pixels
    };
    for (const Case& c : cases) {
        auto img = Blank(30, 30);
        Box(img, 3, 3, c.w, c.h, c.hollow);
        EXPECT_EQ(CountRegions(img, AcceptBullseyeRegion), c.kept) << c.w << "x" << c.h;
    }
}

TEST(AztecRegions, EmptyRectangleGivesNoRegion)
{
    auto img = Blank(20, 20);
    Box(img, 2, 2, 10, 10);
    TextBitmap b(img);
    RunRegionList list;
    EXPECT_EQ(list.Extract(&b.bitmap, 0, 0, 0, 20, 1, nullptr), 0);
    EXPECT_EQ(list.Extract(&b.bitmap, 0, 0, 20, 0, 1, nullptr), 0);
    EXPECT_TRUE(list.finished.empty());
}

TEST(AztecRegions, OutlineOfASquareHasFourCorners)
{
    auto img = Blank(40, 40);
    Box(img, 5, 6, 24, 24, true);
    TextBitmap b(img);
    RunRegionList list;
    list.Extract(&b.bitmap, 0, 0, b.width, b.height, 1, nullptr);
    ASSERT_EQ(list.finished.size(), 1u);
    std::deque<tagPOINT> outline;
    ASSERT_TRUE(RunRegionOutline(*list.finished[0], &outline));
    EXPECT_EQ(outline.size(), 4u * 23u);
    tagPOINT corners[4];
    ASSERT_EQ(AztecCandidateList::FindCoreCorners(outline, corners), 1);
    std::vector<std::pair<int, int>> got;
    for (const tagPOINT& p : corners)
        got.emplace_back(p.x, p.y);
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<int, int>> expected = {{5, 6}, {5, 29}, {28, 6}, {28, 29}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 2) << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 2) << i;
    }
    const FPixel c = RunRegionCentroid(*list.finished[0]);
    EXPECT_NEAR(c.x, 16.5, 0.6);
    EXPECT_NEAR(c.y, 17.5, 0.6);
}

TEST(AztecRegions, ShortOutlinesAndCrossesHaveNoFourCorners)
{
    std::deque<tagPOINT> tiny;
    for (int i = 0; i < 15; ++i)
        tiny.push_back(tagPOINT{i, 0});
    tagPOINT corners[4];
    EXPECT_EQ(AztecCandidateList::FindCoreCorners(tiny, corners), 0);

    // A plus sign has eight turns.
    auto img = Blank(40, 40);
    Box(img, 14, 4, 10, 32);
    Box(img, 4, 14, 32, 10);
    TextBitmap b(img);
    RunRegionList list;
    list.Extract(&b.bitmap, 0, 0, b.width, b.height, 1, nullptr);
    ASSERT_EQ(list.finished.size(), 1u);
    std::deque<tagPOINT> outline;
    ASSERT_TRUE(RunRegionOutline(*list.finished[0], &outline));
    EXPECT_EQ(AztecCandidateList::FindCoreCorners(outline, corners), 0);
}

// The core corner search as plainly stated: every neighbour of the turn and of its
// smoothing taken modulo the outline's length.
int PlainCoreCorners(const std::deque<tagPOINT>& outline, tagPOINT corners[4])
{
    const int n = static_cast<int>(outline.size());
    int q = (n / 4) / 10;
    q += q % 2 == 0 ? 1 : 0;
    int k = q >= 7 ? q : n <= 13 ? 7 : n / 8 + (n / 8 % 2 == 0 ? 1 : 0);
    if (n < 2 * k + 2)
        return 0;
    const auto at = [n](int i) { return static_cast<size_t>(((i % n) + n) % n); };
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const tagPOINT p = outline[at(i)], a = outline[at(i - k)], b = outline[at(i + k)];
        v[at(i)] = -((a.x - p.x) * (b.x - p.x) + (a.y - p.y) * (b.y - p.y));
    }
    int maxV = 0, minV = 99999;
    for (int i = n - k; i < n; ++i) {
        maxV = std::max(maxV, v[at(i)]);
        minV = std::min(minV, v[at(i)]);
    }
    int threshold = static_cast<int>(maxV * 0.5), countdown = 0, pendingIndex = -1, pendingValue = 999999;
    int rearm = 999999, s = 0;
    bool taken = false;
    std::vector<int> values, indices;
    for (int i = 0; i < n; ++i) {
        s = (v[at(i - 1)] + 2 * v[at(i)] + v[at(i + 1)]) / 4;
        if (s > rearm && pendingIndex < 0) {
            taken = false;
            if (s > maxV) {
                threshold = static_cast<int>(s * 0.5);
                countdown = n >= 80 ? 2 : 1;
                maxV = s;
            }
        } else if (s > rearm) {
            values.push_back(pendingValue);
            indices.push_back(pendingIndex);
            threshold = static_cast<int>(s * 0.5);
            pendingIndex = -1;
            pendingValue = 999999;
            taken = true;
            maxV = s;
        }
        if (s < threshold && !taken && --countdown <= 0 && s < pendingValue && (i >= k || s < minV)) {
            pendingIndex = i;
            pendingValue = s;
            rearm = std::max({std::abs(v[at(i + k)]) / 2, static_cast<int>(std::abs(s) * 1.5), 10});
        }
    }
    if (countdown == 1 && s < pendingValue && indices.size() >= 2 && indices.front() > 7 && (k <= n - 1 || s < minV)) {
        pendingIndex = n - 1;
        pendingValue = s;
    }
    if (values.size() < 4 && pendingIndex >= 0 && (indices.empty() ? 999999 : indices.front()) - pendingIndex + 1 + n > 7) {
        values.push_back(pendingValue);
        indices.push_back(pendingIndex);
    }
    if (indices.size() > 4) {
        std::vector<int> merged;
        for (int idx : indices) {
            if (!merged.empty() && idx - merged.back() < k)
                merged.back() = (merged.back() + idx) / 2;
            else
                merged.push_back(idx);
        }
        indices = merged;
    }
    if (indices.size() != 4)
        return 0;
    for (int j = 0; j < 4; ++j)
        corners[j] = outline[at(indices[static_cast<size_t>(j)])];
    return 1;
}

// The corner search, which reads the wrapped neighbours of the turn only at the first and
// last k points and those of its smoothing only at the first and the last point, agrees with
// the plain one on the outlines of random ink's regions, on squares entered at every offset
// and on random point lists.
TEST(AztecRegions, CoreCornersMatchThePlainSearch)
{
    std::vector<std::deque<tagPOINT>> outlines;
    std::mt19937 rng(73);
    for (int density : {30, 50, 70})
        for (int round = 0; round < 3; ++round) {
            auto img = Blank(90, 70);
            for (auto& line : img)
                for (char& c : line)
                    c = static_cast<int>(rng() % 100) < density ? '#' : '.';
            Box(img, 10 + 20 * round, 10, 12 + 9 * round, 12 + 9 * round);
            TextBitmap b(img);
            RunRegionList list;
            list.ExtractUnordered(&b.bitmap, 0, 0, b.width, b.height, 1, nullptr, false);
            for (const auto& r : list.finished) {
                std::deque<tagPOINT> outline;
                if (RunRegionOutline(*r, &outline))
                    outlines.push_back(outline);
            }
        }
    for (int side : {5, 9, 16, 30, 61}) {
        std::deque<tagPOINT> square;
        for (int x = 0; x < side; ++x)
            square.push_back({x, 0});
        for (int y = 0; y < side; ++y)
            square.push_back({side, y});
        for (int x = side; x > 0; --x)
            square.push_back({x, side});
        for (int y = side; y > 0; --y)
            square.push_back({0, y});
        for (size_t offset = 0; offset < square.size(); ++offset) {
            outlines.push_back(square);
            std::rotate(square.begin(), square.begin() + 1, square.end());
        }
    }
    for (int trial = 0; trial < 300; ++trial) {
        std::deque<tagPOINT> o(static_cast<size_t>(10 + rng() % 200));
        for (tagPOINT& p : o)
            p = {static_cast<int>(rng() % 60), static_cast<int>(rng() % 60)};
        outlines.push_back(o);
    }
    int cornered = 0;
    for (size_t i = 0; i < outlines.size(); ++i) {
        tagPOINT fast[4] = {}, plain[4] = {};
        const int found = AztecCandidateList::FindCoreCorners(outlines[i], fast);
        ASSERT_EQ(found, PlainCoreCorners(outlines[i], plain)) << "outline " << i;
        for (int j = 0; found && j < 4; ++j)
            ASSERT_TRUE(fast[j].x == plain[j].x && fast[j].y == plain[j].y) << "outline " << i << " corner " << j;
        cornered += found;
    }
    EXPECT_GT(cornered, 100);
}

TEST(AztecRegions, CentreNearTheBorderIsNoCandidate)
{
    auto img = Blank(40, 40);
    Box(img, 0, 0, 40, 40);
    TextBitmap b(img);
    AztecCandidateList list;
    struct Case {
        int x, y;
        bool ok;
    };
    for (const Case c : {Case{4, 20, false}, Case{5, 20, true}, Case{35, 20, true}, Case{36, 20, false},
                         Case{20, 4, false}, Case{20, 36, false}, Case{20, 20, true}})
        EXPECT_EQ(list.CentreHasSymbolColour(&b.bitmap, c.x, c.y), c.ok) << c.x << "," << c.y;
}

} // namespace
