// Blob labelling: boxes of 8-connected ink regions, checked against a flood fill, clipping,
// close order, ids and list ownership.
#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/geometry/TestBitmap.h"
#include "oned/trace/BlobCalculator.h"

namespace {

using Box = std::tuple<int, int, int, int>; // left, top, right, bottom

std::vector<Box> Boxes(const BlobList& list)
{
    std::vector<Box> boxes;
    for (const Blob* b : list)
        boxes.emplace_back(b->left, b->top, b->right, b->bottom);
    return boxes;
}

// Reference: 8-connected flood fill of the ink inside the clip rectangle.
std::vector<Box> FloodFillBoxes(const TestBitmap& bm, int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, bm.bitmap.width);
    bottom = std::min(bottom, bm.bitmap.height);
    std::vector<Box> boxes;
    if (left >= right || top >= bottom)
        return boxes;
    std::vector<char> seen(size_t(bm.bitmap.width) * bm.bitmap.height, 0);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!bm.Ink(x, y) || seen[size_t(y) * bm.bitmap.width + x])
                continue;
            Box box{x, y, x + 1, y + 1};
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[size_t(y) * bm.bitmap.width + x] = 1;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                std::get<0>(box) = std::min(std::get<0>(box), px);
                std::get<1>(box) = std::min(std::get<1>(box), py);
                std::get<2>(box) = std::max(std::get<2>(box), px + 1);
                std::get<3>(box) = std::max(std::get<3>(box), py + 1);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < left || nx >= right || ny < top || ny >= bottom)
                            continue;
                        char& s = seen[size_t(ny) * bm.bitmap.width + nx];
                        if (!s && bm.Ink(nx, ny)) {
                            s = 1;
                            stack.emplace_back(nx, ny);
                        }
                    }
            }
            boxes.push_back(box);
        }
    return boxes;
}

std::vector<Box> Sorted(std::vector<Box> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(BlobLabelling, MatchesFloodFillOnRandomBitmaps)
{
    std::mt19937 rng(1234);
    const int flagsList[] = {0, kBitmapInkIsZero};
    for (int round = 0; round < 300; ++round) {
        const int width = 1 + int(rng() % 70);
        const int height = 1 + int(rng() % 40);
        TestBitmap bm(width, height, flagsList[round % 2]);
        bm.Randomise(rng, 10 + int(rng() % 60));
        int left = 0, top = 0, right = width, bottom = height;
        if (round % 3 == 1) { // a clip rectangle that may stick out of the image
            left = int(rng() % (width + 4)) - 3;
            top = int(rng() % (height + 4)) - 3;
            right = left + int(rng() % (width + 6));
            bottom = top + int(rng() % (height + 6));
        }
        BlobCalculator calculator;
        BlobList list;
        if (round % 3 == 0)
            calculator.FindBlobs(&bm.bitmap, &list);
        else
            calculator.FindBlobsInRect(&bm.bitmap, left, top, right, bottom, &list);
        ASSERT_EQ(Sorted(Boxes(list)), Sorted(FloodFillBoxes(bm, left, top, right, bottom)))
            << "round " << round << " size " << width << "x" << height;
        // Regions are appended as they close, so bottoms never decrease along the list.
        for (size_t i = 1; i < list.Count(); ++i)
            ASSERT_LE(list.At(i - 1)->bottom, list.At(i)->bottom) << "round " << round;
    }
}

// A calculator with a hook of its own: it labels part by part through the active list, the
// path the plain calculator's array labelling must agree with blob for blob.
struct PartByPartCalculator : BlobCalculator {
    void OnContinue(BlobCalcTrans*, int32_t) override {}
};

// Wide rows (several 64-pixel words, clips starting and ending inside words and bytes), ink
// around half of the pixels as in a binarised noisy frame, and junk in the padding bits after
// each row's width, which must count as background.
TEST(BlobLabelling, PlainLabellingMatchesPartByPartAndFloodFill)
{
    std::mt19937 rng(4321);
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + int(rng() % 300);
        const int height = 1 + int(rng() % 50);
        TestBitmap bm(width, height, round % 2 ? kBitmapInkIsZero : 0, 1 + int(rng() % 3));
        bm.Randomise(rng, 30 + int(rng() % 40));
        for (int y = 0; y < height; ++y)
            for (int x = width; x < bm.stride * 8; ++x)
                if (rng() % 2) {
                    const uint8_t mask = uint8_t(0x80 >> (x % 8));
                    bm.bytes[size_t(y) * bm.stride + x / 8] ^= mask;
                }
        int left = 0, top = 0, right = width, bottom = height;
        if (round % 4 != 0) {
            left = int(rng() % (width + 2)) - 1;
            top = int(rng() % (height + 2)) - 1;
            right = left + 1 + int(rng() % (width + 2));
            bottom = top + 1 + int(rng() % (height + 2));
        }
        BlobCalculator plain;
        PartByPartCalculator partByPart;
        BlobList plainList, partList;
        const uint32_t firstId = Blob::NextId();
        plain.FindBlobsInRect(&bm.bitmap, left, top, right, bottom, &plainList);
        partByPart.FindBlobsInRect(&bm.bitmap, left, top, right, bottom, &partList);
        ASSERT_EQ(Boxes(plainList), Boxes(partList)) << "round " << round;
        ASSERT_EQ(Sorted(Boxes(plainList)), Sorted(FloodFillBoxes(bm, left, top, right, bottom)))
            << "round " << round << " size " << width << "x" << height;
        for (size_t i = 0; i < plainList.Count(); ++i)
            ASSERT_EQ(plainList.At(i)->id, firstId + i) << "round " << round;
    }
}

// A smallest blob size leaves out exactly the regions whose width + height is below it, and
// every other blob comes as it would without it, in the same order, on both labelling paths.
TEST(BlobLabelling, SmallestBlobLeavesOutOnlyTheSpecks)
{
    std::mt19937 rng(977);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + int(rng() % 200);
        const int height = 1 + int(rng() % 40);
        TestBitmap bm(width, height, round % 2 ? kBitmapInkIsZero : 0);
        bm.Randomise(rng, 20 + int(rng() % 50));
        for (int smallest : {0, 1, 2, 5, 11, 30}) {
            BlobCalculator all, plain;
            PartByPartCalculator partByPart;
            plain.SetSmallestBlob(smallest);
            partByPart.SetSmallestBlob(smallest);
            BlobList allList, plainList, partList;
            all.FindBlobs(&bm.bitmap, &allList);
            plain.FindBlobs(&bm.bitmap, &plainList);
            partByPart.FindBlobs(&bm.bitmap, &partList);
            std::vector<Box> expected;
            for (const Box& box : Boxes(allList)) {
                const auto [left, top, right, bottom] = box;
                if ((bottom - top) + (right - left) >= smallest)
                    expected.push_back(box);
            }
            ASSERT_EQ(Boxes(plainList), expected) << "round " << round << " smallest " << smallest;
            ASSERT_EQ(Boxes(partList), expected) << "round " << round << " smallest " << smallest;
        }
    }
}

struct ShapeCase {
    const char* name;
    std::vector<const char*> rows; // '#' ink
    std::vector<Box> expected;     // in list order
};

TEST(BlobLabelling, Shapes)
{
    const ShapeCase cases[] = {
        {"empty", {"....", "...."}, {}},
        {"single pixel", {".....", "...#.", "....."}, {{3, 1, 4, 2}}},
        {"corner touch joins", {"#..", ".#.", "..."}, {{0, 0, 2, 2}}},
        {"one column apart stays apart", {"#.#", "#.#"}, {{0, 0, 1, 2}, {2, 0, 3, 2}}},
        {"U shape", {"#...#", "#...#", "#...#", "#####", "....."}, {{0, 0, 5, 4}}},
        {"inverted U, longer right bar",
         {"#####", "#...#", "#...#", "....#", "....#", "....."},
         {{0, 0, 5, 5}}},
        {"W shape merges three parts", {"#.#.#", "#.#.#", "#####"}, {{0, 0, 5, 3}}},
        {"branching Y", {".#.", ".#.", "#.#", "#.#"}, {{0, 0, 3, 4}}},
        {"spiral-like hole", {"#####", "#...#", "#.#.#", "#...#", "#####"},
         {{2, 2, 3, 3}, {0, 0, 5, 5}}},
        // Regions close by the row after their last run, left to right within a row.
        {"close order", {"#..#.", "#....", "..#.."}, {{3, 0, 4, 1}, {0, 0, 1, 2}, {2, 2, 3, 3}}},
    };
    for (const auto& c : cases) {
        const int height = int(c.rows.size());
        const int width = height ? int(std::string(c.rows[0]).size()) : 0;
        for (int flags : {0, kBitmapInkIsZero}) {
            TestBitmap bm(width, height, flags);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    bm.SetInk(x, y, c.rows[y][x] == '#');
            BlobCalculator calculator;
            BlobList list;
            calculator.FindBlobs(&bm.bitmap, &list);
            EXPECT_EQ(Boxes(list), c.expected) << c.name << " flags " << flags;
        }
    }
}

TEST(BlobLabelling, Clipping)
{
    TestBitmap bm(20, 10, kBitmapInkIsZero);
    bm.FillRect(2, 2, 18, 10); // reaches the image bottom
    struct Case {
        int left, top, right, bottom;
        std::vector<Box> expected;
    } cases[] = {
        {0, 0, 20, 10, {{2, 2, 18, 10}}},
        {-5, -5, 100, 100, {{2, 2, 18, 10}}}, // right and bottom cut to the image
        {5, 3, 9, 6, {{5, 3, 9, 6}}},         // region reaching the clip bottom
        {0, 5, 20, 5, {}},                    // top >= bottom
        {10, 0, 4, 10, {}},                   // left >= right
    };
    for (const auto& c : cases) {
        BlobCalculator calculator;
        BlobList list;
        calculator.FindBlobsInRect(&bm.bitmap, c.left, c.top, c.right, c.bottom, &list);
        EXPECT_EQ(Boxes(list), c.expected) << c.left << "," << c.top << "," << c.right << ","
                                           << c.bottom;
    }
}

TEST(BlobLabelling, IdsIncreaseAcrossCalls)
{
    TestBitmap bm(10, 3, 0);
    bm.SetInk(1, 1, true);
    bm.SetInk(5, 1, true);
    BlobCalculator calculator;
    BlobList first, second;
    calculator.FindBlobs(&bm.bitmap, &first);
    calculator.FindBlobs(&bm.bitmap, &second);
    ASSERT_EQ(first.Count(), 2u);
    ASSERT_EQ(second.Count(), 2u);
    EXPECT_LT(first.At(0)->id, first.At(1)->id);
    EXPECT_LT(first.At(1)->id, second.At(0)->id);
    EXPECT_LE(second.At(1)->id + 1, Blob::NextId());
}

// A blob that counts its deletions, to see who owns what.
struct CountingBlob : Blob {
    explicit CountingBlob(int* deleted) : deleted_(deleted) {}
    ~CountingBlob() override { ++*deleted_; }
    int* deleted_;
};

TEST(BlobList, OwnershipAndRelease)
{
    int deleted = 0;
    std::vector<Blob*> released;
    {
        BlobList list;
        list.Append(new CountingBlob(&deleted));
        list.Append(new CountingBlob(&deleted));
        released.assign(list.begin(), list.end());
        list.ReleaseNodes();
        EXPECT_TRUE(list.Empty());
    }
    EXPECT_EQ(deleted, 0); // the list no longer owned them
    for (Blob* b : released)
        delete b;          // deleted through Blob*: the derived destructor runs
    EXPECT_EQ(deleted, 2);

    {
        BlobList list;
        list.Append(new CountingBlob(&deleted));
        list.Clear();
        EXPECT_EQ(deleted, 3);
        EXPECT_TRUE(list.Empty());
        list.Append(new CountingBlob(&deleted));
    }
    EXPECT_EQ(deleted, 4);
}

} // namespace
