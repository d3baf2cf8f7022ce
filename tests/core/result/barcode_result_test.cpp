// BarcodeResult: data ownership, copies, angle, bounds, point test, symbology mapping,
// merging of two halves and the ranking predicate.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "ResultFixtures.h"
#include "core/util/StatusCodes.h"
#include "core/result/BarcodeResult.h"

using enginetest::SetRectCorners;

namespace {

// The length is passed explicitly, so a zero byte inside the data does not cut the string short.
// It is called only where the result is expected to hold data.
std::string DataOf(const BarcodeResult& r) {
    return std::string(reinterpret_cast<const char*>(r.GetData()), r.GetDataLength());
}

TEST(BarcodeResultTest, NewResultHasInitialValues) {
    BarcodeResult r;
    EXPECT_EQ(r.GetConfidence(), 0);
    EXPECT_EQ(r.GetType(), 0);
    EXPECT_FALSE(r.IsRecognized());
    EXPECT_EQ(r.GetData(), nullptr);
    EXPECT_EQ(r.GetDataLength(), 0);
    EXPECT_EQ(r.GetChecksumVerified(), 0);
    EXPECT_EQ(r.GetCheckCharacterCount(), 0);
    EXPECT_EQ(r.GetName().Length(), 0);
    EXPECT_TRUE(r.GetModeTransitions().empty());
    EXPECT_EQ(r.GetCorner3()->x, 0);
    EXPECT_EQ(r.GetCorner3()->y, 0);
}

TEST(BarcodeResultTest, SetDataKeepsBytesAndATerminatingZero) {
    BarcodeResult r;
    // The zero in the middle makes sure that SetData goes by the given length and does not stop at
    // the first zero byte as a string copy would.
    const char bytes[] = {'a', 0, 'c', 'd'};
    r.SetData(bytes, 3);
    ASSERT_NE(r.GetData(), nullptr);
    EXPECT_EQ(r.GetDataLength(), 3);
    EXPECT_EQ(0, std::memcmp(r.GetData(), bytes, 3));
    EXPECT_EQ(r.GetData()[3], 0);  // not the source's 'd'
}

TEST(BarcodeResultTest, SetDataFromItsOwnBytes) {
    BarcodeResult r;
    r.SetData("ABCDEF", 6);
    // The source pointer lies inside the buffer that is being replaced, so SetData has to take the
    // new bytes before it gives up the old ones. Offset 2 and length 3 of "ABCDEF" give "CDE".
    r.SetData(r.GetData() + 2, 3);  // a part of the data it replaces
    EXPECT_EQ(DataOf(r), "CDE");
    EXPECT_EQ(r.GetData()[3], 0);
}

TEST(BarcodeResultTest, SetDataWithoutBytesClearsTheData) {
    struct Case {
        const char* source;
        int32_t length;
    };
    const Case cases[] = {{"xyz", 0}, {"xyz", -4}, {nullptr, 3}};
    for (const Case& c : cases) {
        BarcodeResult r;
        // Data is stored first, so the checks can tell a call that clears the data from one that
        // just ignores the bad arguments and leaves "old" in place.
        r.SetData("old", 3);
        r.SetData(c.source, c.length);
        EXPECT_EQ(r.GetData(), nullptr) << c.length;
        EXPECT_EQ(r.GetDataLength(), 0) << c.length;
    }
}

// Gives the fields compared below values that differ from those of a new result, so that a copy or
// assignment that misses one is noticed. The result is returned by value, and the copy constructor
// does not carry over mode transitions, so the count of 2 in the self-assignment test relies on
// the return not going through it.
BarcodeResult MakeFilledResult() {
    BarcodeResult r;
    SetRectCorners(r, 1, 2, 30, 40);
    r.SetConfidence(77);
    r.SetAngle(45);
    r.SetName(TextString("Code 128"));
    r.SetType(0x800);
    r.SetChecksumVerified(1);
    r.SetCheckCharacterCount(2);
    r.SetData("HELLO", 5);
    r.SetModeTransitions({{0, 2}, {3, 0}});
    return r;
}

// The literals 45, 1, 2 and "HELLO" repeat what MakeFilledResult sets, so the two functions must
// be changed together. Mode transitions are left to the callers, because construction and
// assignment treat them differently.
void ExpectSameExceptTransitions(BarcodeResult& copy, const BarcodeResult& source) {
    EXPECT_EQ(copy.GetCorner1()->x, source.GetCorner1()->x);
    EXPECT_EQ(copy.GetCorner3()->y, source.GetCorner3()->y);
    EXPECT_EQ(copy.GetConfidence(), source.GetConfidence());
    EXPECT_EQ(copy.GetAngle(), 45);
    EXPECT_TRUE(copy.GetName() == source.GetName());
    EXPECT_EQ(copy.GetType(), source.GetType());
    EXPECT_EQ(copy.GetChecksumVerified(), 1);
    EXPECT_EQ(copy.GetCheckCharacterCount(), 2);
    EXPECT_EQ(DataOf(copy), "HELLO");
    EXPECT_NE(copy.GetData(), source.GetData());  // a private copy
    // Index 5 is one past the five bytes of "HELLO": the terminating zero has to be present in the
    // copy too, although the data length does not count it.
    EXPECT_EQ(copy.GetData()[5], 0);
}

TEST(BarcodeResultTest, CopyConstructorCopiesDataButNotTransitions) {
    const BarcodeResult source = MakeFilledResult();
    BarcodeResult copy(source);
    ExpectSameExceptTransitions(copy, source);
    EXPECT_TRUE(copy.GetModeTransitions().empty());
}

TEST(BarcodeResultTest, AssignmentKeepsTheTargetsOwnTransitions) {
    const BarcodeResult source = MakeFilledResult();
    BarcodeResult target;
    target.SetData("old data", 8);
    // One entry with mode 7 can be told apart both from the source's two entries and from an empty
    // list, so the checks below show that assignment neither copies nor clears the target's list.
    target.SetModeTransitions({{7, 7}});
    target = source;
    ExpectSameExceptTransitions(target, source);
    ASSERT_EQ(target.GetModeTransitions().size(), 1u);
    EXPECT_EQ(target.GetModeTransitions()[0].mode, 7);
}

TEST(BarcodeResultTest, AssignmentFromAResultWithoutDataClearsTheData) {
    BarcodeResult target;
    target.SetData("old", 3);
    // The temporary has null data and length 0. Assignment has to take over that state as well,
    // not skip the data step and leave "old" behind.
    target = BarcodeResult();
    EXPECT_EQ(target.GetData(), nullptr);
    EXPECT_EQ(target.GetDataLength(), 0);
}

TEST(BarcodeResultTest, SelfAssignmentKeepsTheData) {
    BarcodeResult r = MakeFilledResult();
    // The reference makes source and target the same object. An assignment that released its own
    // data before copying would have nothing left to copy, and "HELLO" would be lost.
    BarcodeResult& alias = r;
    r = alias;
    EXPECT_EQ(DataOf(r), "HELLO");
    EXPECT_EQ(r.GetConfidence(), 77);
    EXPECT_EQ(r.GetModeTransitions().size(), 2u);
}

TEST(BarcodeResultTest, AngleIsComputedFromTheFirstTwoCorners) {
    struct Case {
        tagPOINT c1, c2;
        int32_t angle;
    };
    // Image y grows downward, so going from y 20 to y 10 counts as up and gives 90. The hair of
    // excess does no harm to positive angles: 45, 90 and 180 land just above the whole number and
    // truncate to it. For {0, 0} to {10, 10} the raw value is just below -45, adding 360 gives
    // just under 315, and truncation leaves 314.
    const Case cases[] = {
        {{10, 10}, {10, 10}, 0},    // coincident corners
        {{0, 0}, {10, 0}, 0},       // left to right
        {{10, 20}, {10, 10}, 90},   // reading upward
        {{20, 10}, {10, 10}, 180},  // right to left
        // The degree constant is a hair above 180 / pi, so angles reached by adding 360 to
        // a negative value truncate to one degree less.
        {{10, 10}, {10, 20}, 269},  // reading downward
        {{0, 0}, {10, 10}, 314},
        {{0, 10}, {10, 0}, 45},
    };
    for (const Case& c : cases) {
        BarcodeResult r;
        r.SetCorner1(c.c1);
        r.SetCorner2(c.c2);
        EXPECT_EQ(r.GetAngle(), c.angle)
            << c.c1.x << "," << c.c1.y << " " << c.c2.x << "," << c.c2.y;
    }
}

TEST(BarcodeResultTest, AngleIsCachedOnceComputed) {
    BarcodeResult r;
    r.SetCorner1XY(0, 0);
    r.SetCorner2XY(10, 0);
    EXPECT_EQ(r.GetAngle(), 0);
    // The new direction is straight up and would give 90 if computed afresh. The single-corner
    // setter leaves the cached angle alone, so 0 is still reported; ClearAngle is what forces a
    // new computation.
    r.SetCorner2XY(0, -10);
    EXPECT_EQ(r.GetAngle(), 0);
}

TEST(BarcodeResultTest, SetAngleNormalisesIntoZeroTo360) {
    // The stored range includes both 0 and 360. Positive values are reduced only while they exceed
    // 360, so 720 ends at 360 and 725 at 5, while negative values rise to the first one that is
    // not below zero, so -360 ends at 0 and -390 at 330. INT_MIN is 128 below a multiple of 360,
    // which gives 360 - 128 = 232.
    const int32_t cases[][2] = {{-30, 330}, {360, 360},  {720, 360}, {725, 5},      {0, 0},
                                {-360, 0},  {-390, 330}, {359, 359}, {INT_MIN, 232}};
    for (const auto& c : cases) {
        BarcodeResult r;
        r.SetAngle(c[0]);
        EXPECT_EQ(r.GetAngle(), c[1]) << c[0];
    }
}

TEST(BarcodeResultTest, ChecksumFlagStoresTheLowByte) {
    BarcodeResult r;
    // 0x101 has a low byte of 1 and one higher bit set; if the value were kept whole, it would
    // read back as 257.
    r.SetChecksumVerified(0x101);
    EXPECT_EQ(r.GetChecksumVerified(), 1);
}

TEST(BarcodeResultTest, BoundsFollowTheCorners) {
    BarcodeResult r;
    r.SetCorners({1, 2}, {5, 2}, {5, 9}, {1, 9});
    int32_t x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(r.GetBoundsXYWH(&x, &y, &w, &h), StatusOk);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // Width and height are plain differences, 5 - 1 = 4 and 9 - 2 = 7; the end pixel is not added.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 7);
    // Moving a corner makes the cached bounds stale.
    r.SetCorner3XY(20, 30);
    // Unlike the cached angle, the bounds must be recomputed after a single corner moves. Right
    // and bottom now come from corner 3 alone, while left still comes from corners 1 and 4.
    const IntRect& b = r.GetBounds();
    EXPECT_EQ(b.right, 20);
    EXPECT_EQ(b.bottom, 30);
    EXPECT_EQ(b.left, 1);
}

TEST(BarcodeResultTest, NullOutPointersAreRejected) {
    BarcodeResult r;
    r.SetCorners({1, 2}, {5, 2}, {5, 9}, {1, 9});
    // The value -7 marks the outputs as untouched. The same variable is passed for each non-null
    // output, so a function that wrote even one of them before checking all pointers would be
    // caught.
    tagPOINT p{-7, -7};
    int32_t v = -7;
    EXPECT_EQ(r.GetCorners(&p, &p, &p, nullptr), ErrorInvalidArgument);
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(r.GetBoundsXYWH(&v, &v, nullptr, &v), ErrorInvalidArgument);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(r.MergeWith(nullptr), ErrorInvalidArgument);
    // The refused merge must leave the corners as they were.
    EXPECT_EQ(r.GetCorner2()->x, 5);

    tagPOINT a, b, c, d;
    ASSERT_EQ(r.GetCorners(&a, &b, &c, &d), StatusOk);
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 9);
    EXPECT_EQ(d.x, 1);
}

TEST(BarcodeResultTest, ContainsPointOfAQuadrilateral) {
    // A slanted quadrilateral: the top edge rises from (0, 10) to (20, 0).
    BarcodeResult r;
    // The slanted edge follows y = 10 - x / 2. At x = 10 it is at y = 5, so {10, 5} lies exactly
    // on it and counts as inside; at x = 2 it is at y = 9, so {2, 2} lies above it, although a
    // test of the bounds alone would accept that point.
    r.SetCorners({0, 10}, {20, 0}, {20, 20}, {0, 20});
    struct Case {
        tagPOINT p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 10}, true},   // inside
        {{0, 10}, true},    // a corner
        {{20, 20}, true},   // a corner
        {{10, 5}, true},    // on the slanted edge
        {{10, 20}, true},   // on the bottom edge
        {{2, 2}, false},    // inside the bounds, outside the slanted edge
        {{21, 10}, false},  // outside the bounds
        {{10, -1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.ContainsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(BarcodeResultTest, ContainsPointDoesNotOverflowOnLargeCoordinates) {
    // 70000 * 40000 does not fit 32 bits; the edge test must still see the point inside.
    BarcodeResult r;
    SetRectCorners(r, 0, 0, 70000, 70000);
    EXPECT_TRUE(r.ContainsPoint({35000, 40000}));
    EXPECT_FALSE(r.ContainsPoint({70001, 40000}));
}

TEST(BarcodeResultTest, SymbologyCodesMapToPublicBits) {
    // Six bits change place: 0x80000 and 0x100000 move up four positions, and 0x200000 to
    // 0x1000000 move down two. The other single bits listed up to 0x10000000 pass through
    // unchanged. Codes with several bits set, such as 3 or 0x1800, the bits 0x20000000 and
    // 0x40000000, and negative values all give 0.
    const int32_t cases[][2] = {
        {0x80000, 0x800000},
        {0x100000, 0x1000000},
        {0x200000, 0x80000},
        {0x400000, 0x100000},
        {0x800000, 0x200000},
        {0x1000000, 0x400000},
        {0, 0},
        {1, 1},
        {0x2, 0x2},
        {0x800, 0x800},
        {0x40000, 0x40000},
        {0x2000000, 0x2000000},
        {0x4000000, 0x4000000},
        {0x10000000, 0x10000000},
        {3, 0},
        {0x20000000, 0},
        {0x40000000, 0},
        {-1, 0},
        {INT_MIN, 0},
        {0x800 | 0x1000, 0},
    };
    for (const auto& c : cases) {
        BarcodeResult r;
        // A type is set beforehand to show that an unsupported code overwrites it with 0 and does
        // not leave the earlier type standing.
        r.SetType(12345);
        r.SetTypeFromSymbology(c[0]);
        EXPECT_EQ(r.GetType(), c[1]) << std::hex << c[0];
    }
}

struct MergeCase {
    const char* what;
    IntRect self, other;  // rectangle corners, clockwise from top-left
    // Corners 1 to 4 in that order. They are compared by index, so the reading direction of the
    // merged symbol is checked and not just the area it covers.
    tagPOINT expected[4];
};

TEST(BarcodeResultTest, MergeJoinsTwoHalvesIntoOneLocatedResult) {
    // The last two cases use the same two rectangles with the roles of self and other exchanged.
    // Both cover x 0 to 30 and y 0 to 5, but the corner lists are half a turn apart, so the
    // caller's choice of which result to merge into affects the direction.
    const MergeCase cases[] = {
        // The other half lies right of this one: the start end comes from this result.
        {"small piece near the far end",
         {0, 0, 10, 5},
         {12, 0, 14, 5},
         {{0, 0}, {14, 0}, {14, 5}, {0, 5}}},
        // This result is the right half: the other's start end becomes the new start.
        {"other half on the left",
         {20, 0, 30, 5},
         {0, 0, 10, 5},
         {{0, 0}, {30, 0}, {30, 5}, {0, 5}}},
        // Equal distances pick the other's far end as the start: the merged symbol reads
        // right to left.
        {"other half on the right",
         {0, 0, 10, 5},
         {20, 0, 30, 5},
         {{30, 5}, {0, 5}, {0, 0}, {30, 0}}},
    };
    for (const MergeCase& c : cases) {
        // Both results start filled, so the resets checked below cannot be mistaken for initial
        // values, and the other result has a confidence of 77 to keep.
        BarcodeResult self = MakeFilledResult();
        SetRectCorners(self, c.self.left, c.self.top, c.self.right, c.self.bottom);
        BarcodeResult other = MakeFilledResult();
        SetRectCorners(other, c.other.left, c.other.top, c.other.right, c.other.bottom);
        (void)self.GetBounds();

        ASSERT_EQ(self.MergeWith(&other), StatusOk) << c.what;
        const tagPOINT* got[] = {self.GetCorner1(), self.GetCorner2(), self.GetCorner3(),
                                 self.GetCorner4()};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i]->x, c.expected[i].x) << c.what << " corner " << i + 1;
            EXPECT_EQ(got[i]->y, c.expected[i].y) << c.what << " corner " << i + 1;
        }
        // Everything the merge invalidates is reset; the bounds follow the new corners.
        EXPECT_FALSE(self.IsRecognized()) << c.what;
        EXPECT_EQ(self.GetConfidence(), 0);
        EXPECT_EQ(self.GetData(), nullptr);
        EXPECT_EQ(self.GetDataLength(), 0);
        EXPECT_EQ(self.GetName().Length(), 0);
        EXPECT_EQ(self.GetChecksumVerified(), 0);
        EXPECT_EQ(self.GetCheckCharacterCount(), 0);
        // The bounds were already computed once before the merge, so an old rectangle would be
        // returned here if MergeWith did not mark them as outdated.
        EXPECT_EQ(self.GetBounds().left, std::min(c.self.left, c.other.left)) << c.what;
        EXPECT_EQ(self.GetBounds().right, std::max(c.self.right, c.other.right)) << c.what;
        // The other result is unchanged.
        EXPECT_EQ(other.GetConfidence(), 77);
        EXPECT_EQ(other.GetCorner1()->x, c.other.left);
    }
}

TEST(BarcodeResultTest, MergeRecomputesTheAngle) {
    BarcodeResult self;
    SetRectCorners(self, 20, 0, 30, 5);
    // This angle counts as already known, so it would survive a mere change of corners. The merged
    // top edge runs from (0, 0) to (30, 0), so 0 is reported only if MergeWith also drops the
    // stored angle.
    self.SetAngle(123);
    BarcodeResult other;
    SetRectCorners(other, 0, 0, 10, 5);
    ASSERT_EQ(self.MergeWith(&other), StatusOk);
    EXPECT_EQ(self.GetAngle(), 0);
}

// Corners at the ends of the int range: angle, bounds and merge compute without signed
// overflow (the sanitizer build traps on it) and give the values of exact arithmetic.
TEST(BarcodeResultTest, ExtremeCornersDoNotOverflow) {
    BarcodeResult r;
    // From corner 1 to corner 2 the x difference is INT_MAX - INT_MIN = 4294967295, which does not
    // fit 32 bits, so the angle has to be computed in a wider type.
    r.SetCorner1XY(INT_MIN, INT_MAX);
    r.SetCorner2XY(INT_MAX, INT_MAX);
    r.SetCorner3XY(INT_MAX, INT_MIN);
    r.SetCorner4XY(INT_MIN, INT_MIN);
    EXPECT_EQ(r.GetAngle(), 0);  // left to right
    // Needed before each new angle check, because the angle computed above would otherwise be
    // returned for the moved corner.
    r.ClearAngle();
    r.SetCorner2XY(INT_MIN, INT_MIN);
    EXPECT_EQ(r.GetAngle(), 90);  // reading upward
    r.SetCorner2XY(INT_MAX, INT_MAX);
    r.ClearAngle();

    int32_t x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(r.GetBoundsXYWH(&x, &y, &width, &height), StatusOk);
    EXPECT_EQ(x, INT_MIN);
    EXPECT_EQ(y, INT_MIN);
    // After clamping, x + width no longer gives the right edge: INT_MIN + INT_MAX is -1. Where the
    // exact edge matters at such sizes, GetBounds still holds it.
    EXPECT_EQ(width, INT_MAX);  // the true span does not fit; clamped
    EXPECT_EQ(height, INT_MAX);

    // Two halves at opposite ends of the range: the merged symbol spans both.
    BarcodeResult left, right;
    SetRectCorners(left, INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 5);
    SetRectCorners(right, INT_MAX - 10, INT_MAX - 5, INT_MAX, INT_MAX);
    ASSERT_EQ(left.MergeWith(&right), StatusOk);
    EXPECT_EQ(left.GetBounds().left, INT_MIN);
    EXPECT_EQ(left.GetBounds().right, INT_MAX);
}

// One pair of results, with the expected answer of a.RanksBelow(&b). The bounds are turned into
// corners, so the position rules are tested through the computed bounds.
struct RankCase {
    const char* what;
    int32_t typeA, confA;
    IntRect boundsA;
    int32_t typeB, confB;
    IntRect boundsB;
    bool aBelowB;
};

TEST(BarcodeResultTest, RanksBelowAppliesTheRulesInOrder) {
    const IntRect box{10, 10, 50, 50};
    // A result ranks below another for type 0, lower confidence, larger top, larger left, smaller
    // right, smaller bottom or smaller type. The first row shows recognition beating confidence,
    // as 100 without a type loses to 0 with one; the fifth shows confidence 60 winning despite a
    // top of 90 against 10. INT_MIN ranks below 1 only when types are compared as signed numbers.
    // Equal results give false, which a sort predicate must do for equal items.
    const RankCase cases[] = {
        {"unrecognised below recognised", 0, 100, box, 0x800, 0, box, true},
        {"recognised above unrecognised", 0x800, 0, box, 0, 100, box, false},
        {"lower confidence", 0x800, 50, box, 0x800, 60, box, true},
        {"higher confidence", 0x800, 60, box, 0x800, 50, box, false},
        {"confidence before position", 0x800, 60, {10, 90, 50, 95}, 0x800, 50, box, false},
        {"lower top", 0x800, 50, {10, 11, 50, 50}, 0x800, 50, box, true},
        {"larger left", 0x800, 50, {11, 10, 50, 50}, 0x800, 50, box, true},
        {"smaller right", 0x800, 50, {10, 10, 49, 50}, 0x800, 50, box, true},
        {"smaller bottom", 0x800, 50, {10, 10, 50, 49}, 0x800, 50, box, true},
        {"larger bottom", 0x800, 50, {10, 10, 50, 51}, 0x800, 50, box, false},
        {"smaller type", 0x100, 50, box, 0x800, 50, box, true},
        {"signed type comparison", INT_MIN, 50, box, 0x1, 50, box, true},
        {"equal in every rule", 0x800, 50, box, 0x800, 50, box, false},
    };
    for (const RankCase& c : cases) {
        BarcodeResult a, b;
        a.SetType(c.typeA);
        a.SetConfidence(c.confA);
        SetRectCorners(a, c.boundsA.left, c.boundsA.top, c.boundsA.right, c.boundsA.bottom);
        b.SetType(c.typeB);
        b.SetConfidence(c.confB);
        SetRectCorners(b, c.boundsB.left, c.boundsB.top, c.boundsB.right, c.boundsB.bottom);
        EXPECT_EQ(a.RanksBelow(&b), c.aBelowB) << c.what;
    }
}

}  // namespace
