// DataBar result record: readings, merge test, score, names, outline and deep copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "databar/BarCode.h"

namespace veltro {
namespace {

TEST(DbscanBarCode, NewResultAndReadings) {
    BarCode r("0123", 15, -1, nullptr, nullptr, 18, 0, 0.0, 2);
    EXPECT_EQ(r.GetText(), "");
    // The length already follows the first reading, "0123", while the text itself is still empty.
    EXPECT_EQ(r.GetTextLength(), 4);
    EXPECT_EQ(r.GetReadCount(), 1);
    EXPECT_EQ(r.GetLinkageMarker(), -1);
    EXPECT_EQ(r.GetConfidence(), 100);
    EXPECT_EQ(r.GetRectangle(), nullptr);
    EXPECT_EQ(r.GetReadings().at("0123"), 1);
    r.AddReading("0123");
    r.AddReading("0124");
    EXPECT_EQ(r.GetReadings().at("0123"), 2);
    EXPECT_EQ(r.GetReadings().at("0124"), 1);
    // The read count is the sum over all readings: two of "0123" and one of "0124" make 3.
    EXPECT_EQ(r.GetReadCount(), 3);
    EXPECT_FALSE(r.MatchesText("012"));
    // Equal length is enough here even though no digit agrees; "012" above fails because it has
    // three characters instead of four.
    EXPECT_TRUE(r.MatchesText("9999"));
}

// The byte 0xff stands for an unread character. Two of four unread still merge, but three of four
// are refused even against the identical text.
TEST(DbscanBarCode, IdenticalTextWithTooManyUnreadCharactersIsNotMerged) {
    const std::string half = std::string("01") + "\xff\xff";
    const std::string most = std::string("0") + "\xff\xff\xff";
    EXPECT_TRUE(BarCode(half, 0, 0, nullptr, nullptr, 18, 0, 0.0, 2).MatchesText(half));
    EXPECT_FALSE(BarCode(most, 0, 0, nullptr, nullptr, 18, 0, 0.0, 2).MatchesText(most));
}

TEST(DbscanBarCode, ScoreByMode) {
    struct Case { int mode; double value; int reads; int score; };
    // In mode 1 a larger value scores lower and the reads stay at 1. Modes 2, 3 and 4 give one, a
    // half and two points per read, so 4, 4 and 5 reads score 4, 2 and 10. An unknown mode scores
    // 0.
    const Case cases[] = {{1, 7.9, 1, 3}, {1, 12.0, 1, 1}, {2, 0, 4, 4}, {3, 0, 4, 2}, {4, 0, 5, 10}, {9, 0, 5, 0}};
    for (const Case& c : cases) {
        BarCode r("1", 0, 0, nullptr, nullptr, 18, 0, c.value, c.mode);
        r.SetReadCount(c.reads);
        EXPECT_EQ(r.Score(), c.score) << "mode " << c.mode;
    }
}

TEST(DbscanBarCode, SymbologyNames) {
    struct Case { int index; const char* name; };
    // Indexes just outside the names, 30 and -1, must give an empty name instead of reading out of
    // range.
    const Case cases[] = {{18, "GS1 DataBar"}, {19, "GS1 DataBar Limited"}, {28, "GS1 DataBar Expanded"},
                          {0, "CODABAR"}, {29, "MICROPDF"}, {30, ""}, {-1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(BarCode("1", 0, 0, nullptr, nullptr, c.index, 0, 0, 2).GetSymbologyName(), c.name) << c.index;
    }
}

TEST(DbscanBarCode, OutlineAndDeepCopyOwningEdgeCopies) {
    Edge left(90, 1, Rectangle(10, 10, 20, 1), 1, 0.0, 5, 100);
    // Three rectangles on different rows are the fewest that Fit accepts.
    left.AddRectangle(Rectangle(10, 20, 20, 1));
    left.AddRectangle(Rectangle(10, 30, 20, 1));
    Edge right(90, 1, Rectangle(80, 10, 20, 1), 0, 0.0, 5, 100);
    right.AddRectangle(Rectangle(80, 20, 20, 1));
    right.AddRectangle(Rectangle(80, 30, 20, 1));
    BarCode r("0123", 15, -1, &left, &right, 18, 0, 0.0, 2);
    r.BuildOutline();
    EXPECT_EQ(r.GetRectangle(), nullptr);  // edges not fitted yet
    ASSERT_TRUE(left.Fit());
    ASSERT_TRUE(right.Fit());
    r.BuildOutline();
    ASSERT_NE(r.GetRectangle(), nullptr);
    // The right side is the last pixel of the right edge, 80 + 20 - 1 = 99, so the width is 99 -
    // 10 = 89; the height is 30 - 10 = 20.
    EXPECT_TRUE(r.GetRectangle()->Equals(Rectangle(10, 10, 89, 20)));
    ASSERT_NE(r.GetOutline(), nullptr);
    EXPECT_EQ(r.GetOutline()->X(1), 99);
    EXPECT_EQ(r.GetOutline()->Y(3), 30);
    {
        // The inner scope destroys the copy before the originals are checked again, which would
        // expose edges shared between the two.
        BarCode copy(r);
        EXPECT_NE(copy.GetLeftEdge(), &left);
        EXPECT_EQ(copy.GetLeftEdge()->RectangleCount(), 3);
        EXPECT_TRUE(copy.GetRectangle()->Equals(*r.GetRectangle()));
        EXPECT_NE(copy.GetRectangle(), r.GetRectangle());
    }
    // The copy's edges were its own: the originals are intact.
    EXPECT_EQ(left.RectangleCount(), 3);
    EXPECT_NE(left.GetSegment(), nullptr);
}

}  // namespace
}  // namespace veltro
