// IntRect helpers.
#include "core/image/IntRect.h"

#include <gtest/gtest.h>

namespace {

TEST(IntRectTest, SetAndZero)
{
    // The 9s differ from each value written below, so a field that SetIntRect failed to write
    // would show up.
    IntRect r{9, 9, 9, 9};
    EXPECT_EQ(SetIntRect(&r, 1, 2, 3, 4), 1);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(SetIntRect(nullptr, 1, 2, 3, 4), 0);
    EXPECT_TRUE(IntRectIsZero(IntRect{0, 0, 0, 0}));
    EXPECT_FALSE(IntRectIsZero(IntRect{0, 0, 0, 1}));
}

TEST(IntRectTest, ContainsIsInclusiveInEitherCornerOrder)
{
    // Left 10 exceeds right 2, so no x can satisfy left <= x <= right and the ordered check is
    // false in each case. IntRectContains still accepts x from 2 to 10, both ends included, and
    // rejects 1 and 11.
    const IntRect swapped{10, 0, 2, 5};
    const struct {
        int x, y;
        bool any, ordered;
    } cases[] = {{2, 0, true, false}, {5, 3, true, false}, {10, 5, true, false},
                 {1, 3, false, false}, {11, 3, false, false}, {5, 6, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IntRectContains(swapped, c.x, c.y), c.any) << c.x << "," << c.y;
        EXPECT_EQ(IntRectContainsOrdered(swapped, c.x, c.y), c.ordered) << c.x << "," << c.y;
    }
    const IntRect ordered{2, 0, 10, 5};
    EXPECT_TRUE(IntRectContainsOrdered(ordered, 2, 0));
    EXPECT_TRUE(IntRectContainsOrdered(ordered, 10, 5));
    EXPECT_FALSE(IntRectContainsOrdered(ordered, 10, 6));
}

} // namespace
