// BarcodeResultList: ownership (every result deleted once, nulls never stored), counting,
// ranking, de-duplication and hand-over by splice.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ResultFixtures.h"
#include "core/result/BarcodeResult.h"

using enginetest::CountedResult;
using enginetest::NewResult;

namespace {

// Copies the pointers in list order, so the comparisons below check which objects are held and
// where, not whether their contents are equal.
std::vector<BarcodeResult*> Entries(const BarcodeResultList& list) {
    return std::vector<BarcodeResult*>(list.begin(), list.end());
}

// The live counter is static and shared by all tests, so it is set to zero before each one. Lists
// local to a test body are destroyed before TearDown runs, so by then their results must be gone;
// a count above zero means that some result was never deleted.
class ResultListTest : public ::testing::Test {
protected:
    void SetUp() override { CountedResult::live = 0; }
    void TearDown() override { EXPECT_EQ(CountedResult::live, 0) << "results leaked or lost"; }
};

TEST_F(ResultListTest, ClearDeletesEveryResultOnceEvenWhenHeldTwice) {
    BarcodeResultList list;
    BarcodeResult* a = NewResult(0x800, 50);
    BarcodeResult* b = NewResult(0, 30);
    list.push_back(a);
    list.push_back(b);
    // The list now has three entries but only two objects. Clear has to recognise the repeated
    // pointer, because deleting entry by entry would destroy the first result twice.
    list.push_back(a);
    EXPECT_EQ(CountedResult::live, 2);
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CountedResult::live, 0);
}

TEST_F(ResultListTest, DestructorDeletesTheResults) {
    {
        BarcodeResultList list;
        list.push_back(NewResult(0x800, 50));
        list.push_back(NewResult(0x800, 60));
    }
    EXPECT_EQ(CountedResult::live, 0);
}

TEST_F(ResultListTest, NullIsNeverStored) {
    BarcodeResultList list;
    list.push_back(nullptr);
    list.push_front(nullptr);
    // For null, insert adds nothing and returns the position it was given: end() here, and the
    // existing first entry in the later call.
    auto it = list.insert(list.end(), nullptr);
    EXPECT_TRUE(it == list.end());
    EXPECT_TRUE(list.empty());
    BarcodeResult* a = NewResult(0x800, 50);
    list.push_back(a);
    it = list.insert(list.begin(), nullptr);
    EXPECT_EQ(*it, a);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.CountRecognized(), 1);
}

TEST_F(ResultListTest, CountRecognizedCountsNonZeroTypes) {
    BarcodeResultList list;
    list.push_back(NewResult(0, 100));
    list.push_back(NewResult(0x800, 0));
    // Any non-zero type counts, even 0x40000000, which SetTypeFromSymbology would turn into 0.
    // Confidence plays no part: type 0 with 100 is not counted, 0x800 with 0 is.
    list.push_back(NewResult(0x40000000, 10));
    list.push_back(NewResult(0, 10));
    EXPECT_EQ(list.CountRecognized(), 2);
}

TEST_F(ResultListTest, RankResultsOrdersBestFirst) {
    BarcodeResultList list;
    BarcodeResult* unrecognised = NewResult(0, 100);
    BarcodeResult* weak = NewResult(0x800, 40);
    // These two tie at confidence 90, so position decides: top 5 goes ahead of top 50. The
    // strongest result has a smaller type than the others, but its confidence of 100 is compared
    // first.
    BarcodeResult* lower = NewResult(0x800, 90, 0, 50, 10, 60);
    BarcodeResult* upper = NewResult(0x800, 90, 0, 5, 10, 60);
    BarcodeResult* strong = NewResult(0x100, 100);
    for (BarcodeResult* r : {unrecognised, weak, lower, upper, strong}) {
        list.push_back(r);
    }
    list.RankResults();
    const std::vector<BarcodeResult*> expected = {strong, upper, lower, weak, unrecognised};
    EXPECT_EQ(Entries(list), expected);
}

TEST_F(ResultListTest, RankResultsKeepsEqualsInOrderAndDuplicatesOnce) {
    BarcodeResultList list;
    BarcodeResult* first = NewResult(0x800, 50);
    BarcodeResult* second = NewResult(0x800, 50);
    BarcodeResult* best = NewResult(0x800, 80);
    list.push_back(first);
    list.push_back(second);
    // The repeated pointer must end up in the list once, at its first place among equals. The two
    // results of confidence 50 tie in each ranking rule, so their insertion order has to survive
    // the sort.
    list.push_back(first);
    list.push_back(best);
    list.RankResults();
    const std::vector<BarcodeResult*> expected = {best, first, second};
    EXPECT_EQ(Entries(list), expected);
}

TEST_F(ResultListTest, SortUniqueOrdersByPointerAndDropsRepeats) {
    BarcodeResult* x = NewResult(0, 0);
    BarcodeResult* y = NewResult(0, 0);
    // Uses std::less because the built-in < gives no guaranteed order for pointers to separate
    // objects, while std::less does.
    BarcodeResult* low = std::min(x, y, std::less<BarcodeResult*>());
    BarcodeResult* high = std::max(x, y, std::less<BarcodeResult*>());
    BarcodeResultList list;
    list.push_back(high);
    list.push_back(low);
    list.push_back(high);
    list.SortUnique();
    // The order is by descending address, so the higher pointer comes first. Only the repeated
    // entry is dropped; both objects stay owned by the list.
    const std::vector<BarcodeResult*> expected = {high, low};
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(CountedResult::live, 2);  // nothing deleted
}

TEST_F(ResultListTest, FreeNodesLeavesTheResultsAlive) {
    BarcodeResult* a = NewResult(0x800, 50);
    BarcodeResultList list;
    list.push_back(a);
    // Empties the list without deleting what it pointed to, so ownership passes back to the
    // caller. Without the delete at the end of this test, TearDown would report one live result.
    list.FreeNodes();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CountedResult::live, 1);
    delete a;
}

TEST_F(ResultListTest, SpliceHandsOverOwnership) {
    BarcodeResultList engine;
    BarcodeResult* existing = NewResult(0x800, 50);
    engine.push_back(existing);
    BarcodeResult* r1 = NewResult(0x200000, 60);
    BarcodeResult* r2 = NewResult(0, 30);
    {
        BarcodeResultList readerOwn;
        readerOwn.push_back(r1);
        readerOwn.push_back(r2);
        // Splicing moves the entries and leaves the source list empty. If r1 and r2 stayed in both
        // lists, the inner list would delete them at the end of its scope and the outer list would
        // be left with dangling pointers.
        engine.splice(engine.end(), readerOwn);
        EXPECT_TRUE(readerOwn.empty());
    }
    EXPECT_EQ(CountedResult::live, 3);  // the reader's list deleted nothing
    const std::vector<BarcodeResult*> expected = {existing, r1, r2};
    EXPECT_EQ(Entries(engine), expected);
}

TEST_F(ResultListTest, ContainsPointAsksEveryResult) {
    BarcodeResultList list;
    list.push_back(NewResult(0x800, 50, 0, 0, 10, 10));
    list.push_back(NewResult(0x800, 50, 100, 100, 110, 110));
    // This point lies on the top edge of the second result and the next one on a corner of the
    // first; both count as inside. {50, 50} lies in the gap between the two, so a test against
    // their combined bounds would wrongly accept it.
    EXPECT_TRUE(list.ContainsPoint({105, 100}));
    EXPECT_TRUE(list.ContainsPoint({0, 0}));
    EXPECT_FALSE(list.ContainsPoint({50, 50}));
    BarcodeResultList empty;
    EXPECT_FALSE(empty.ContainsPoint({0, 0}));
}

}  // namespace
