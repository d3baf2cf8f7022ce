// Bull's-eye search: region extraction with 8-connectivity, the size and shape filter,
// outlines and their four corners, and the border margin of candidate centres.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
