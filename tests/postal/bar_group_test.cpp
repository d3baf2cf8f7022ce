// Bar group geometry and the grouping front end: thickness and centre lines for a direction,
// link distances and scores, merges, direction finding, link bookkeeping, the row filter and
// the deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "InkCanvas.h"
#include "core/util/StatusCodes.h"
#include "postal/BarGrouping.h"
#include "postal/BlobGroup.h"
#include "postal/PostalGroupShare.h"

namespace {

using postaltest::InkCanvas;

std::unique_ptr<BlobGroup> GroupOf(int left, int top, int right, int bottom)
{
    Blob* blob = new Blob();
    blob->left = left;
    blob->top = top;
    blob->right = right;
    blob->bottom = bottom;
    return std::make_unique<BlobGroup>(blob);
}

// A deadline that never passes within a test.
PostalDeadlineTime Far() { return std::chrono::steady_clock::now() + std::chrono::hours(1); }

TEST(BlobGroupGeometry, ThicknessAndCentreLineFollowTheDirection)
{
    struct Case {
        int dx, dy;
        int thickness;
        int x1, y1, x2, y2;
    };
    // A blob 3 wide and 20 high at (10, 40).
    const Case cases[] = {
        {0, 0, 11, 11, 50, 11, 50},  // undirected: a point at the box centre
        {1, 0, 20, 10, 50, 13, 50},  // along x: left to right, thickness = height
        {0, 1, 3, 11, 60, 11, 40},   // along +y: bottom to top, thickness = width
        {0, -1, 3, 11, 40, 11, 60},  // along -y: top to bottom
        {1, 1, 11, 10, 49, 13, 52},  // diagonal through the centre, clipped to the box
    };
    for (const Case& c : cases) {
        auto g = GroupOf(10, 40, 13, 60);
        g->SetDirection(Direction(c.dx, c.dy));
        SCOPED_TRACE(testing::Message() << "direction (" << c.dx << ", " << c.dy << ")");
        EXPECT_EQ(g->thickness, c.thickness);
        EXPECT_EQ(g->x1, c.x1);
        EXPECT_EQ(g->y1, c.y1);
        EXPECT_EQ(g->x2, c.x2);
        EXPECT_EQ(g->y2, c.y2);
        // Every end stays inside the box.
        for (int x : {g->x1, g->x2})
            EXPECT_TRUE(x >= g->left && x <= g->right);
        for (int y : {g->y1, g->y2})
            EXPECT_TRUE(y >= g->top && y <= g->bottom);
    }
}

TEST(BlobGroupGeometry, ShallowCentreLineIsClippedToTheBox)
{
    // A flat 40 x 4 box with a slope of 1/2: the raw ends would leave the box across y.
    auto g = GroupOf(0, 0, 40, 4);
    g->SetCentreLine(20, 2, 2, 1);
    EXPECT_GE(g->y1, 0);
    EXPECT_LE(g->y2, 4);
    EXPECT_LT(g->x1, g->x2);
}

TEST(BlobGroupGeometry, UndirectedDistanceOfTouchingEqualGroupsIsOne)
{
    auto a = GroupOf(0, 0, 4, 20);
    auto b = GroupOf(4, 0, 8, 20);
    EXPECT_EQ(a->UndirectedLinkDistance(*b), 1);
    EXPECT_EQ(b->UndirectedLinkDistance(*a), 1);
}

TEST(BlobGroupGeometry, PointDistanceFromTheBoxGapIsThePlainOne)
{
    struct Box {
        int64_t left, top, right, bottom;
    };
    // Overlapping, touching, one inside the other, apart along one axis or both, of zero
    // extent, and at the ends of the coordinate range.
    const std::pair<Box, Box> pairs[] = {
        {{0, 0, 4, 20}, {2, 5, 6, 9}},          {{0, 0, 4, 20}, {4, 0, 8, 20}},
        {{0, 0, 40, 40}, {10, 10, 12, 12}},     {{0, 0, 4, 20}, {9, 3, 12, 18}},
        {{9, 3, 12, 18}, {0, 0, 4, 20}},        {{0, 0, 4, 4}, {0, 30, 4, 34}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}},           {{0, 0, 0, 0}, {7, 11, 7, 11}},
        {{0, 0, 3, 3}, {-20, -30, -10, -4}},
        {{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
        {{INT32_MIN, 0, INT32_MAX, 0}, {0, INT32_MIN, 0, INT32_MAX}},
    };
    const auto check = [](const Box& a, const Box& b) {
        EXPECT_EQ(PointDistanceOfOrderedBoxes(a, b, BoxGap(a, b)), PointDistance(a, b))
            << a.left << "," << a.top << "," << a.right << "," << a.bottom << " against " << b.left << ","
            << b.top << "," << b.right << "," << b.bottom;
    };
    for (const auto& [a, b] : pairs)
        check(a, b);
    std::mt19937 rng(29);
    const auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    for (int64_t span : {int64_t{40}, int64_t{1} << 20, int64_t{INT32_MAX}})
        for (int pair = 0; pair < 3000; ++pair) {
            Box box[2];
            for (Box& one : box) {
                const int64_t x1 = uniform(-span, span), x2 = uniform(-span, span);
                const int64_t y1 = uniform(-span, span), y2 = uniform(-span, span);
                one = Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            }
            check(box[0], box[1]);
        }
}

TEST(BlobGroupGeometry, GroupsOfVeryDifferentAreaPerBlobNeverLink)
{
    // 4 x 40 = 160 against 2 x 2 = 4: a factor 40.
    auto bar = GroupOf(0, 0, 4, 40);
    auto speck = GroupOf(5, 10, 7, 12);
    EXPECT_EQ(AreaRatio(*bar, *speck), 0);
    EXPECT_EQ(bar->UndirectedLinkDistance(*speck), 0);
    BlobGroupCluster cluster(Far());
    EXPECT_EQ(cluster.LinkScore(*bar, *speck), 0);
    cluster.direction.Set(1, 0);
    bar->SetDirection(cluster.direction);
    speck->SetDirection(cluster.direction);
    EXPECT_EQ(cluster.LinkScore(*bar, *speck), 0);
    // A factor 32 still links.
    auto wide = GroupOf(10, 0, 18, 16);  // 128
    auto small = GroupOf(19, 6, 21, 8);  // 4
    EXPECT_EQ(AreaRatio(*wide, *small), 32);
}

TEST(BlobGroupGeometry, AreaRatioIsTheWholeQuotientOfTheAreasPerBlob)
{
    // Boxes whose areas per blob meet at 1, just below and at 2, and at 32 and 33 times
    // each other, held as groups of one to four blobs.
    struct Box {
        int width, height, blobs;
    };
    const Box boxes[] = {{1, 1, 1}, {2, 2, 1}, {7, 1, 1}, {4, 2, 1}, {3, 5, 1}, {8, 4, 2},
                         {6, 6, 3}, {11, 3, 1}, {8, 16, 4}, {4, 8, 1}, {33, 1, 1}, {5, 20, 1},
                         {40, 40, 4}, {0, 9, 1}, {9, 9, 3}, {16, 8, 1}};
    std::vector<std::unique_ptr<BlobGroup>> groups;
    for (const Box& box : boxes) {
        groups.push_back(GroupOf(0, 0, box.width, box.height));
        for (int k = 1; k < box.blobs; ++k)
            groups.back()->blobs.Append(new Blob());
        const int64_t plain = std::max<int64_t>(1, int64_t{box.width} * box.height / box.blobs);
        EXPECT_EQ(groups.back()->AreaPerBlob(), plain) << box.width << "x" << box.height << "/" << box.blobs;
    }
    int ones = 0, twos = 0, zeros = 0;
    for (const auto& a : groups)
        for (const auto& b : groups) {
            const int64_t pa = a->AreaPerBlob(), pb = b->AreaPerBlob();
            const int64_t larger = std::max(pa, pb), smaller = std::min(pa, pb);
            const int64_t plain = larger > 32 * smaller ? 0 : larger / smaller;
            EXPECT_EQ(AreaRatio(*a, *b), plain) << pa << " against " << pb;
            ones += plain == 1;
            twos += plain == 2;
            zeros += plain == 0;
        }
    EXPECT_GT(ones, 0);
    EXPECT_GT(twos, 0);
    EXPECT_GT(zeros, 0);
}

TEST(BlobGroupGeometry, MergeAlongTheRowSpansBothGroups)
{
    auto a = GroupOf(0, 0, 4, 20);
    auto b = GroupOf(10, 0, 14, 20);
    const Direction along(1, 0);
    a->SetDirection(along);
    b->SetDirection(along);
    a->Merge(*b, along);
    EXPECT_EQ(a->BlobCount(), 2);
    EXPECT_EQ(b->BlobCount(), 0);
    EXPECT_EQ(a->left, 0);
    EXPECT_EQ(a->right, 14);
    EXPECT_EQ(a->thickness, 20);
    EXPECT_EQ(a->y1, 10);
    EXPECT_EQ(a->y2, 10);
    EXPECT_EQ(a->x1, 0);
    EXPECT_EQ(a->x2, 14);
}

TEST(BlobGroupGeometry, LargeDriftRefitsOnlyGroupsOfMoreThanFiveBlobs)
{
    // Bars along a line of slope 1/4; a merge that adds a bar far off that line builds drift.
    for (int blobs : {5, 6}) {
        auto a = GroupOf(0, 0, 3, 20);
        const Direction along(1, 0);
        a->SetDirection(along);
        for (int i = 1; i < blobs - 1; ++i) {
            auto next = GroupOf(8 * i, 2 * i, 8 * i + 3, 20 + 2 * i);
            next->SetDirection(along);
            a->Merge(*next, along);
        }
        a->drift = 1000;
        auto last = GroupOf(8 * (blobs - 1), 2 * (blobs - 1), 8 * (blobs - 1) + 3, 20 + 2 * (blobs - 1));
        last->SetDirection(along);
        a->Merge(*last, along);
        EXPECT_EQ(a->BlobCount(), blobs);
        if (blobs > 5) {
            EXPECT_EQ(a->drift, 0) << "a fit resets the drift";
        } else {
            EXPECT_GT(a->drift, 0) << "five blobs are only re-aimed";
        }
    }
}

TEST(BlobGroupGeometry, FitFollowsTheBlobCentres)
{
    // Five bars whose centres rise by 2 pixels per 8 along x.
    auto a = GroupOf(0, 0, 3, 20);
    for (int i = 1; i < 5; ++i) {
        auto next = GroupOf(8 * i, -2 * i, 8 * i + 3, 20 - 2 * i);
        a->MergeUndirected(*next);
    }
    a->x1 = a->left;
    a->x2 = a->right;
    a->y1 = a->y2 = 5;
    a->FitCentreLine(0, 0);
    EXPECT_EQ(a->x1, a->left);
    EXPECT_EQ(a->x2, a->right);
    EXPECT_NEAR(a->y1 - a->y2, (a->right - a->left) / 4, 1);
    EXPECT_EQ(a->drift, 0);
}

TEST(BlobGroupGeometry, IdsComeFromOneRisingCounter)
{
    const uint32_t before = BlobGroup::NextId();
    auto a = GroupOf(0, 0, 3, 20);
    auto b = GroupOf(0, 0, 3, 20);
    EXPECT_EQ(a->id, before);
    EXPECT_EQ(b->id, before + 1);
    const uint32_t link = NextLinkId();
    EXPECT_EQ(NextLinkId(), link + 1);
}

// Groups whose centre lines all run along one angle; FindDirection takes the peak bin.
TEST(ClusterDirection, PeakBinGivesTheTableDirection)
{
    struct Case {
        int dx, dy;   // line of every group, from (x1, y1) = (100, 100)
        int wantDx, wantDy;
    };
    const Case cases[] = {
        {-40, 0, 1, 0},   // bin 16
        {0, 40, 0, -1},   // ex = 0, ey = -40: bin 0
        {-40, -20, 3, 1}, // 10 * atan2(20, 40) + 16 = 20.6: bin 20, (12, 4) reduced
    };
    for (const Case& c : cases) {
        BlobGroupCluster cluster(Far());
        for (int i = 0; i < 3; ++i) {
            auto g = GroupOf(90, 90 + 30 * i, 150, 110 + 30 * i);
            g->x1 = 100;
            g->y1 = 100;
            g->x2 = 100 + c.dx;
            g->y2 = 100 + c.dy;
            cluster.AddGroup(std::move(g));
        }
        ASSERT_EQ(cluster.FindDirection(), StatusOk);
        EXPECT_EQ(cluster.direction.dx, c.wantDx);
        EXPECT_EQ(cluster.direction.dy, c.wantDy);
        // Every group is re-aimed along the found direction.
        EXPECT_FALSE(cluster.groups.front()->LineIsPoint());
    }
}

// The remembered bins are the computed ones, asked first and asked again, at the edge of
// the remembered vectors and beyond it, for both kinds of vector.
TEST(ClusterDirection, RememberedAngleBinsAreTheComputedOnes)
{
    std::vector<std::pair<int64_t, int64_t>> vectors;
    for (int64_t ex = -70; ex <= 70; ++ex)
        for (int64_t ey = -70; ey <= 70; ++ey)
            vectors.emplace_back(ex, ey);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> wide(-100000, 100000);
    for (int i = 0; i < 2000; ++i)
        vectors.emplace_back(wide(rng), wide(rng));
    for (int pass = 0; pass < 2; ++pass)
        for (const bool between : {false, true})
            for (const auto& [ex, ey] : vectors) {
                ASSERT_EQ(DirectionAngleBin(ex, ey, between), ComputedDirectionAngleBin(ex, ey, between))
                    << ex << ',' << ey << " between " << between << " pass " << pass;
            }
    // The bins of the axes and the diagonals, and of the null vector.
    EXPECT_EQ(ComputedDirectionAngleBin(1, 0, false), 16);
    EXPECT_EQ(ComputedDirectionAngleBin(-1, 0, false), 16);
    EXPECT_EQ(ComputedDirectionAngleBin(0, 0, true), 16);
    EXPECT_EQ(ComputedDirectionAngleBin(0, 1, false), 31);
    EXPECT_EQ(ComputedDirectionAngleBin(1, -1, true), 8);
}

TEST(ClusterDirection, EmptyClusterHasNoDirection)
{
    BlobGroupCluster cluster(Far());
    cluster.direction.Set(1, 0);
    EXPECT_EQ(cluster.FindDirection(), StatusOk);
    EXPECT_FALSE(cluster.direction.IsNonZero());
}

TEST(ClusterDirection, PassedDeadlineStopsTheHistogram)
{
    BlobGroupCluster cluster(std::chrono::steady_clock::now() - std::chrono::nanoseconds(1));
    cluster.AddGroup(GroupOf(0, 0, 3, 20));
    EXPECT_EQ(cluster.FindDirection(), ErrorTimeLimit);
    EXPECT_EQ(cluster.BuildLinks(), ErrorTimeLimit);
}

TEST(ClusterLinks, RedirectMovesLinksOfTheMergedGroup)
{
    auto a = GroupOf(0, 0, 3, 20), b = GroupOf(10, 0, 13, 20);
    auto x = GroupOf(20, 0, 23, 20), y = GroupOf(30, 0, 33, 20), z = GroupOf(40, 0, 43, 20);
    std::vector<BlobGroupLink> links = {
        {a.get(), b.get(), 1, 1}, // the merged pair: dropped
        {b.get(), x.get(), 2, 2}, // becomes a-x
        {x.get(), a.get(), 3, 3}, // duplicate of a-x in the other order: dropped
        {y.get(), b.get(), 4, 4}, // becomes y-a
        {y.get(), z.get(), 5, 5}, // untouched
    };
    LinkQueue queue(links);
    EXPECT_TRUE(links.empty());
    std::vector<BlobGroupLink> touched;
    queue.Redirect(touched, a.get(), b.get());
    ASSERT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.Front().id, 5u);
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(touched.front().first, a.get());
    EXPECT_EQ(touched.front().second, x.get());
    EXPECT_EQ(touched.back().first, y.get());
    EXPECT_EQ(touched.back().second, a.get());
}

// A far end already in `touched` keeps its link there: the queue's links to it are dropped,
// whichever of a and b they join, and the others still come in link order.
TEST(ClusterLinks, RedirectDropsFarEndsAlreadyTouched)
{
    auto a = GroupOf(0, 0, 3, 20), b = GroupOf(10, 0, 13, 20);
    auto x = GroupOf(20, 0, 23, 20), y = GroupOf(30, 0, 33, 20);
    std::vector<BlobGroupLink> links = {
        {b.get(), x.get(), 2, 2}, // x is in touched already: dropped
        {y.get(), b.get(), 3, 3}, // becomes y-a
        {a.get(), x.get(), 4, 4}, // dropped as well
        {a.get(), y.get(), 1, 5}, // the earlier link to y: kept, ahead of y-a
    };
    LinkQueue queue(links);
    std::vector<BlobGroupLink> touched = {{a.get(), x.get(), 7, 99}};
    queue.Redirect(touched, a.get(), b.get());
    EXPECT_TRUE(queue.Empty());
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(touched[0].id, 99u);
    EXPECT_EQ(touched[1].id, 5u);
    EXPECT_EQ(touched[1].second, y.get());
}

// Redirected links leave in link order whatever the sign of their scores: by score, then by id.
TEST(ClusterLinks, RedirectOrdersScoresOfEitherSign)
{
    auto a = GroupOf(0, 0, 3, 20), b = GroupOf(10, 0, 13, 20);
    std::vector<std::unique_ptr<BlobGroup>> far;
    for (int i = 0; i < 7; ++i)
        far.push_back(GroupOf(20 + 10 * i, 0, 23 + 10 * i, 20));
    std::vector<BlobGroupLink> links = {
        {b.get(), far[0].get(), 2, 11},         {a.get(), far[1].get(), -3, 12},
        {far[2].get(), b.get(), INT32_MIN, 13}, {a.get(), far[3].get(), 0, 14},
        {a.get(), far[4].get(), INT32_MAX, 15}, {far[5].get(), a.get(), -3, 10},
        {b.get(), far[6].get(), 2, 16},
    };
    LinkQueue queue(links);
    std::vector<BlobGroupLink> touched;
    queue.Redirect(touched, a.get(), b.get());
    std::vector<uint32_t> ids;
    for (const BlobGroupLink& t : touched)
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{13, 10, 12, 14, 11, 16, 15}));
}

TEST(ClusterLinks, OrderedByScoreThenId)
{
    std::list<BlobGroupLink> links = {{nullptr, nullptr, 5, 1}, {nullptr, nullptr, 2, 9},
                                      {nullptr, nullptr, 5, 0}, {nullptr, nullptr, 2, 3}};
    links.sort();
    std::vector<uint32_t> ids;
    for (const auto& l : links)
        ids.push_back(l.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 9, 0, 1}));
}

TEST(ClusterSplit, OneClusterPerGroup)
{
    ClusterList clusters;
    auto cluster = std::make_unique<BlobGroupCluster>(Far());
    cluster->direction.Set(1, 0);
    for (int i = 0; i < 3; ++i)
        cluster->AddGroup(GroupOf(10 * i, 0, 10 * i + 3, 20));
    clusters.push_back(std::move(cluster));
    ASSERT_EQ(SplitClustersPerGroup(clusters), StatusOk);
    ASSERT_EQ(clusters.size(), 3u);
    for (const auto& c : clusters) {
        ASSERT_EQ(c->groups.size(), 1u);
        const BlobGroup& g = *c->groups.front();
        EXPECT_EQ(c->left, g.left);
        EXPECT_EQ(c->right, g.right);
        EXPECT_EQ(c->direction.dx, 1);
    }
    DeleteBlobGroupClusters(clusters);
    EXPECT_TRUE(clusters.empty());
}

// Records the groups that reach the band step.
class RecordingStep : public BandStep {
public:
    int32_t OnBand(const Bitmap*, BlobGroup& group, const Histogram&, const HistogramPeak&,
                   bool* produced) override
    {
        lengths.push_back(group.LineLength());
        blobs.push_back(group.BlobCount());
        *produced = false;
        return status;
    }
    std::vector<int> lengths;
    std::vector<int> blobs;
    int32_t status = StatusOk;
};

RecognizerOptions Horizontal()
{
    RecognizerOptions options;
    options.region = IntRect{0, 0, 0, 0};
    options.direction = 1;
    return options;
}

// Five bars 3 x 20 with 12-pixel gaps, the last placed so that the row spans `extent` pixels.
void DrawRow(InkCanvas& canvas, int extent)
{
    for (int i = 0; i < 4; ++i)
        canvas.Fill(10 + 15 * i, 20, 13 + 15 * i, 40);
    canvas.Fill(10 + extent - 3, 20, 10 + extent, 40);
}

TEST(CollectBarGroups, RowsShorterThan62AreDropped)
{
    for (int extent : {61, 62}) {
        InkCanvas canvas(120, 60);
        DrawRow(canvas, extent);
        Bitmap bitmap = canvas.View();
        const RecognizerOptions options = Horizontal();
        RecordingStep step;
        ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, false, &step), StatusOk);
        if (extent == 61) {
            EXPECT_TRUE(step.lengths.empty());
        } else {
            ASSERT_FALSE(step.lengths.empty());
            EXPECT_EQ(step.lengths.front(), 62);
            EXPECT_EQ(step.blobs.front(), 5);
        }
    }
}

TEST(CollectBarGroups, PostNetRowsMustBeEightThicknessesLong)
{
    // 62 long with 20-pixel bars: long enough for the 4-state rule, not for PostNet's 160.
    InkCanvas canvas(120, 60);
    DrawRow(canvas, 62);
    Bitmap bitmap = canvas.View();
    const RecognizerOptions options = Horizontal();
    RecordingStep fourState, postNet;
    ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, false, &fourState), StatusOk);
    ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, true, &postNet), StatusOk);
    EXPECT_FALSE(fourState.lengths.empty());
    EXPECT_TRUE(postNet.lengths.empty());
}

TEST(CollectBarGroups, SpecksAndLoneBarsGiveNoRows)
{
    InkCanvas specks(200, 60);
    for (int i = 0; i < 20; ++i)
        specks.Fill(5 + 9 * i, 20, 8 + 9 * i, 27); // 3 x 7: width + height 10
    InkCanvas lone(200, 60);
    lone.Fill(20, 5, 24, 55);
    for (InkCanvas* canvas : {&specks, &lone}) {
        Bitmap bitmap = canvas->View();
        const RecognizerOptions options = Horizontal();
        RecordingStep step;
        ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, false, &step), StatusOk);
        EXPECT_TRUE(step.lengths.empty());
    }
}

TEST(CollectBarGroups, PassedDeadlineEndsQuietly)
{
    InkCanvas canvas(120, 60);
    DrawRow(canvas, 66);
    Bitmap bitmap = canvas.View();
    const RecognizerOptions options = Horizontal();
    RecordingStep step;
    EXPECT_EQ(CollectBarGroups(std::chrono::steady_clock::now() - std::chrono::nanoseconds(1), &options, &bitmap, false, &step), StatusOk);
    EXPECT_TRUE(step.lengths.empty());
}

TEST(CollectBarGroups, BandStepStatusEndsTheRun)
{
    InkCanvas canvas(120, 60);
    DrawRow(canvas, 66);
    Bitmap bitmap = canvas.View();
    const RecognizerOptions options = Horizontal();
    RecordingStep step;
    step.status = ErrorOutOfMemory;
    EXPECT_EQ(CollectBarGroups(Far(), &options, &bitmap, false, &step), ErrorOutOfMemory);
    EXPECT_EQ(step.lengths.size(), 1u);
}

TEST(CollectBarGroups, RegionLimitsTheBlobs)
{
    InkCanvas canvas(200, 60);
    DrawRow(canvas, 66);
    Bitmap bitmap = canvas.View();
    RecognizerOptions options = Horizontal();
    options.region = IntRect{100, 0, 200, 60}; // right of the row
    RecordingStep step;
    ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, false, &step), StatusOk);
    EXPECT_TRUE(step.lengths.empty());
}

// Records every band as the step sees it: the row's line after its fit, the cross profile
// and the peak.
class BandRecordingStep : public BandStep {
public:
    int32_t OnBand(const Bitmap*, BlobGroup& group, const Histogram& profile, const HistogramPeak& peak,
                   bool* produced) override
    {
        std::vector<int> band = {group.x1, group.y1, group.x2, group.y2, group.drift, group.thickness,
                                 peak.start, peak.end, peak.peakValue};
        band.insert(band.end(), profile.bins.get(), profile.bins.get() + profile.binCount);
        bands.push_back(band);
        *produced = false;
        return StatusOk;
    }
    std::vector<std::vector<int>> bands;
};

// With a share, the second reader takes the first one's fits and cross profiles of the rows
// both profile and walks the others itself; each sees the bands it sees run alone. The rows:
// level, slanted, a slant the other way, five bars of two lengths (too few for a refit while
// merging, so the reader's fit moves the line), and one of tall bars that is too short for
// the PostNet rule, so only the 4-state run profiles it.
TEST(CollectBarGroups, SharedRowsGiveTheBandsOfARunAlone)
{
    InkCanvas canvas(260, 200);
    for (int i = 0; i < 16; ++i) {
        canvas.Fill(10 + 9 * i, 15, 13 + 9 * i, 27);
        canvas.Fill(10 + 9 * i, 40 + i, 13 + 9 * i, 52 + i);
        canvas.Fill(120 + 8 * i, 110 - 2 * i, 123 + 8 * i, 122 - 2 * i);
    }
    for (int i = 0; i < 5; ++i) {
        canvas.Fill(10 + 16 * i, 120, 14 + 16 * i, 180);
        canvas.Fill(150 + 18 * i, 170, 153 + 18 * i, i % 2 == 0 ? 178 : 184);
    }
    Bitmap bitmap = canvas.View();
    RecognizerOptions options;
    options.region = IntRect{0, 0, 0, 0};
    options.direction = 0;
    for (const bool postNetFirst : {true, false}) {
        SCOPED_TRACE(postNetFirst);
        BandRecordingStep firstAlone, secondAlone, firstShared, secondShared;
        ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, postNetFirst, &firstAlone), StatusOk);
        ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, !postNetFirst, &secondAlone), StatusOk);
        PostalGroupShare share;
        ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, postNetFirst, &firstShared, &share), StatusOk);
        ASSERT_EQ(CollectBarGroups(Far(), &options, &bitmap, !postNetFirst, &secondShared, &share), StatusOk);
        EXPECT_EQ(share.Builds(), 1);
        EXPECT_EQ(firstShared.bands, firstAlone.bands);
        EXPECT_EQ(secondShared.bands, secondAlone.bands);
        // Every row gives bands; the 4-state run has the tall row's besides.
        EXPECT_GE((postNetFirst ? firstAlone : secondAlone).bands.size(), 4u);
        EXPECT_GT((postNetFirst ? secondAlone : firstAlone).bands.size(),
                  (postNetFirst ? firstAlone : secondAlone).bands.size());
    }
}


// ---- the indexed searches give what the plain walks over every group and link give -------

// Random blobs of text-like and bar-like sizes, with a few large ones, over a field; every
// coordinate and extent times scale.
std::vector<std::unique_ptr<BlobGroup>> RandomGroups(uint32_t seed, int count, int width = 400, int height = 300,
                                                     int scale = 1)
{
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::unique_ptr<BlobGroup>> groups;
    for (int i = 0; i < count; ++i) {
        const int w = (i % 37 == 0 ? uniform(60, 200) : uniform(2, 9)) * scale;
        const int h = (i % 41 == 0 ? uniform(60, 150) : uniform(4, 20)) * scale;
        const int x = uniform(0, width) * scale, y = uniform(0, height) * scale;
        groups.push_back(GroupOf(x, y, x + w, y + h));
    }
    return groups;
}

// What the clusters hold, in list order: per cluster its groups by box and its links by the
// boxes they join and their scores.
std::vector<std::vector<int64_t>> Describe(const ClusterList& clusters)
{
    std::vector<std::vector<int64_t>> out;
    auto box = [](const BlobGroup* g, std::vector<int64_t>& v) {
        v.insert(v.end(), {g->left, g->top, g->right, g->bottom});
    };
    for (const auto& c : clusters) {
        std::vector<int64_t> v{c->left, c->top, c->right, c->bottom};
        for (const auto& g : c->groups)
            box(g.get(), v);
        v.push_back(-1);
        for (const BlobGroupLink& l : c->links) {
            box(l.first, v);
            box(l.second, v);
            v.push_back(l.score);
        }
        out.push_back(std::move(v));
    }
    return out;
}

// The grid's search pads a box by the groups' half widths across x and by their half heights
// across y. In a field whose groups are all tall and narrow (or all wide and flat), the two
// pads differ by far; a partner whose centre lies beyond the box by nearly its own long half
// extent, along that axis, is still within reach, and must be found.
TEST(GroupingIndex, GridSearchFindsEveryGroupWithinReach)
{
    struct Field {
        const char* name;
        int minWidth, maxWidth, minHeight, maxHeight;
    };
    const Field fields[] = {
        {"tall", 1, 3, 40, 120},
        {"wide", 40, 120, 1, 3},
        {"mixed", 1, 120, 1, 120},
    };
    // The grid over the field, over a part of it (the border cells hold the rest), and over
    // a field large enough for cells wider than 16 pixels.
    const IntRect areas[] = {IntRect{0, 0, 640, 480}, IntRect{200, 150, 400, 300}, IntRect{0, 0, 20000, 15000}};
    for (const Field& field : fields)
        for (const IntRect& area : areas)
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                std::mt19937 rng(seed);
                auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
                std::vector<std::unique_ptr<BlobGroup>> groups;
                GroupGrid grid(area.left, area.top, area.right, area.bottom);
                for (uint32_t k = 0; k < 400; ++k) {
                    const int x = uniform(0, 640), y = uniform(0, 480);
                    groups.push_back(GroupOf(x, y, x + uniform(field.minWidth, field.maxWidth),
                                             y + uniform(field.minHeight, field.maxHeight)));
                    grid.Insert(groups.back().get(), k);
                }
                for (const auto& g : groups)
                    for (int64_t reach : {0, 3, 17, 90}) {
                        std::vector<GroupGrid::Item> found;
                        grid.Near(*g, reach, found);
                        std::vector<std::pair<uint32_t, int64_t>> got, expected;
                        for (const GroupGrid::Item& item : found)
                            got.emplace_back(item.tag, item.gap);
                        for (uint32_t k = 0; k < groups.size(); ++k) {
                            const int64_t gap = BoxGap(*g, *groups[k]);
                            if (gap <= reach)
                                expected.emplace_back(k, gap);
                        }
                        std::sort(got.begin(), got.end());
                        ASSERT_EQ(got, expected) << field.name << " seed " << seed << " reach " << reach
                                                 << " area " << area.left << "," << area.top;
                    }
            }
}

TEST(GroupingIndex, PlacerMatchesTheWalkOverEveryCluster)
{
    // The grid over the whole field, and over a part of it: groups beyond it are found through
    // its border cells. Over a field of more than 512 cells of 16 pixels a side, the cells
    // grow (here to 40 pixels).
    for (const IntRect& area : {IntRect{0, 0, 1600, 1200}, IntRect{500, 400, 900, 700}, IntRect{0, 0, 20000, 15000}})
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        ClusterList walked, indexed;
        GroupPlacer placer(indexed, Far(), area);
        auto a = RandomGroups(seed, 700, 1600, 1200), b = RandomGroups(seed, 700, 1600, 1200);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(AddGroupToClusters(walked, std::move(a[i]), Far()), StatusOk);
            ASSERT_EQ(placer.Place(std::move(b[i])), StatusOk);
        }
        EXPECT_GT(walked.size(), 1u);
        EXPECT_EQ(Describe(walked), Describe(indexed)) << "seed " << seed;
        DeleteBlobGroupClusters(walked);
        DeleteBlobGroupClusters(indexed);
    }
}

TEST(GroupingIndex, BuildLinksMatchesEveryPairInOrder)
{
    // At scale 600 the lines and thicknesses of some groups exceed the bounds within which the
    // first reject is taken from products, and those of others do not, so pairs of either kind
    // and mixed pairs are judged. The groups take their lines from the cluster direction, as
    // direction finding lays them, except in the last case: there every other line is laid
    // along another direction, so not every line runs along the cluster's axis.
    struct Case {
        Direction cluster, otherLines;
    };
    const Case cases[] = {
        {Direction(1, 0), Direction(1, 0)},
        {Direction(0, 1), Direction(0, 1)},
        {Direction(5, -2), Direction(5, -2)},
        {Direction(0, -1), Direction(0, -1)},
        {Direction(1, 0), Direction(5, -2)},
    };
    for (int scale : {1, 600})
    for (uint32_t seed = 1; seed <= 6; ++seed)
        for (const Case& c : cases) {
            const Direction& d = c.cluster;
            BlobGroupCluster cluster(Far());
            bool other = false;
            for (auto& g : RandomGroups(seed, 500, 400, 300, scale)) {
                g->SetDirection(other ? c.otherLines : d);
                other = !other;
                cluster.AddGroup(std::move(g));
            }
            cluster.direction = d;
            const uint32_t idBefore = NextLinkId();
            ASSERT_EQ(cluster.BuildLinks(), StatusOk);
            // The links take the next ids of the process-wide counter, one by one in list order,
            // and the counter goes on after the last of them.
            ASSERT_FALSE(cluster.links.empty());
            for (size_t k = 0; k < cluster.links.size(); ++k)
                ASSERT_EQ(cluster.links[k].id, idBefore + 1 + static_cast<uint32_t>(k)) << "link " << k;
            EXPECT_EQ(NextLinkId(), cluster.links.back().id + 1);
            std::vector<std::tuple<const BlobGroup*, const BlobGroup*, int32_t>> got, expected;
            for (const BlobGroupLink& l : cluster.links)
                got.emplace_back(l.first, l.second, l.score);
            for (auto p = cluster.groups.begin(); p != cluster.groups.end(); ++p)
                for (auto q = std::next(p); q != cluster.groups.end(); ++q) {
                    const int32_t score = cluster.LinkScore(**p, **q);
                    if (score >= 1)
                        expected.emplace_back(p->get(), q->get(), score);
                }
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(got, expected) << "scale " << scale << " seed " << seed << " direction " << d.dx << "," << d.dy
                                     << " other lines " << c.otherLines.dx << "," << c.otherLines.dy;
            cluster.DeleteGroups();
        }
}

// Link building judges two lines along one axis by the shorter one alone; the reject must be
// the one taken from both cross products, la * w and lb * w, for every pair: on a full range
// of small values, where the products meet the limit exactly, and on large ones around the
// bounds of lengths (2^14), thicknesses (2^12), the distance along (2^16) and the excess
// across (2^30).
TEST(GroupingIndex, AxisLinesRejectMatchesTheRejectOfBothLines)
{
    int64_t rejected = 0, kept = 0;
    auto check = [&](int64_t w, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb) {
        const bool expected = PairBeyondLinkLimit(la * w, lb * w, d, la, lb, ta, tb);
        ASSERT_EQ(AxisPairBeyondLinkLimit(w, d, la, lb, ta, tb), expected)
            << "w " << w << " d " << d << " la " << la << " lb " << lb << " ta " << ta << " tb " << tb;
        ++(expected ? rejected : kept);
    };
    for (int64_t la = 1; la <= 9; ++la)
        for (int64_t lb = 1; lb <= la; ++lb)
            for (int64_t ta = -1; ta <= 4; ++ta)
                for (int64_t tb = -1; tb <= 4; ++tb)
                    for (int64_t w = 0; w <= 24; ++w)
                        for (int64_t d = 0; d <= 40; ++d) {
                            check(w, d, la, lb, ta, tb);
                            if (HasFatalFailure())
                                return;
                        }
    std::mt19937_64 rng(7);
    auto around = [&](int64_t bound) {
        return std::max<int64_t>(0, bound + std::uniform_int_distribution<int64_t>(-3, 3)(rng));
    };
    auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    for (int k = 0; k < 200000; ++k) {
        const int64_t la = k % 4 == 0 ? std::max<int64_t>(1, around(int64_t{1} << 14)) : uniform(1, 3000);
        const int64_t lb = k % 8 == 1 ? la : uniform(1, la);
        const int64_t ta = k % 5 == 0 ? around(int64_t{1} << 12) : uniform(0, 200);
        const int64_t tb = k % 7 == 0 ? around(int64_t{1} << 12) : uniform(0, 200);
        const int64_t d = k % 3 == 0 ? around(int64_t{1} << 16) : uniform(0, 5000);
        // An excess across the longer line near 2^30, or a spread of distances across.
        const int64_t w = k % 6 == 0 ? (around(int64_t{1} << 30) + d) / la + uniform(-1, 1) : uniform(0, 400);
        check(std::max<int64_t>(0, w), d, la, lb, ta, tb);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(rejected, 0);
    EXPECT_GT(kept, 0);
}

TEST(GroupingIndex, BuildLinksJudgesADriftedLineAfterItsRefit)
{
    // The grid keeps a copy of every line as it was inserted. A group with drift may be
    // refitted while the links are built, so its copy cannot reject a pair: here the stored
    // line lies 40 pixels beside the group's own blobs, the refit puts it back over them, and
    // the pair below it links as the score of the two groups alone says.
    const Direction down(0, 1);
    auto make = [&](int top) {
        auto g = GroupOf(100, top, 106, top + 12);
        g->SetDirection(down);
        return g;
    };
    auto drifted = [&](BlobGroup& g) {
        g.x1 = g.x2 = 143;
        g.drift = 50;
    };
    for (bool driftedFirst : {true, false}) {
        BlobGroupCluster cluster(Far());
        cluster.direction = down;
        auto p = make(100), q = make(116);
        drifted(driftedFirst ? *p : *q);
        BlobGroup* first = p.get();
        BlobGroup* second = q.get();
        cluster.AddGroup(std::move(p));
        cluster.AddGroup(std::move(q));

        BlobGroupCluster alone(Far());
        alone.direction = down;
        auto pAlone = make(100), qAlone = make(116);
        drifted(driftedFirst ? *pAlone : *qAlone);
        const int32_t expected = alone.LinkScore(*pAlone, *qAlone);
        ASSERT_GE(expected, 1);

        ASSERT_EQ(cluster.BuildLinks(), StatusOk);
        ASSERT_EQ(cluster.links.size(), 1u) << "drifted first " << driftedFirst;
        EXPECT_EQ(cluster.links[0].first, first);
        EXPECT_EQ(cluster.links[0].second, second);
        EXPECT_EQ(cluster.links[0].score, expected);
        cluster.DeleteGroups();
    }
}

// The walk the merge queue stands for: a sorted list, redirected by visiting every link.
void RedirectByWalking(std::list<BlobGroupLink>& remaining, std::list<BlobGroupLink>& touched,
                       const BlobGroup* a, const BlobGroup* b)
{
    auto joins = [](const BlobGroupLink& l, const BlobGroup* p, const BlobGroup* q) {
        return (l.first == p && l.second == q) || (l.first == q && l.second == p);
    };
    for (auto it = remaining.begin(); it != remaining.end();) {
        BlobGroupLink& link = *it;
        if (joins(link, a, b)) {
            it = remaining.erase(it);
            continue;
        }
        if (link.first != a && link.second != a && link.first != b && link.second != b) {
            ++it;
            continue;
        }
        if (link.first == b)
            link.first = const_cast<BlobGroup*>(a);
        if (link.second == b)
            link.second = const_cast<BlobGroup*>(a);
        if (std::any_of(touched.begin(), touched.end(),
                        [&](const BlobGroupLink& t) { return joins(t, link.first, link.second); })) {
            it = remaining.erase(it);
        } else {
            auto next = std::next(it);
            touched.splice(touched.end(), remaining, it);
            it = next;
        }
    }
}

// Scores drawn from one of these sets: small ones that many links share, and ones on both
// sides of the queue's bucket range, up to the largest score a link can have.
struct ScoreSet {
    const char* name;
    std::vector<int32_t> scores;
};

// Group ids as the queue may meet them: numbered in one run, spread too far apart to be
// numbered by id, and two groups to an id (the queue must tell them apart by address).
struct IdLayout {
    const char* name;
    uint32_t (*id)(uint32_t index, uint32_t made);
};

// Rescoring after a merge takes the merged group's area per blob once for the list. Every
// link must score as LinkScore scores it, in list order (a refit of a drifted line changes
// the scores after it): links that touch the merged group at either end, links between its
// partners, partners of one blob and of several, and a list whose first link shares no group
// with the second.
TEST(GroupingIndex, RescoreLinksMatchesTheScoreOfEachLink)
{
    struct Field {
        std::vector<std::unique_ptr<BlobGroup>> groups;
        std::vector<BlobGroupLink> links;
    };
    // The same field each time it is made: groups[0] is the merged group, the others its
    // partners, every third of them a merge of two groups itself; every other line drifted.
    auto make = [](uint32_t seed, const Direction& d, bool leadApart) {
        std::mt19937 rng(seed);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto blobAt = [&](int x, int y) { return GroupOf(x, y, x + uniform(2, 9), y + uniform(4, 30)); };
        Field f;
        for (int k = 0; k < 40; ++k) {
            auto g = blobAt(uniform(100, 300), uniform(100, 180));
            g->SetDirection(d);
            if (k == 0 || k % 3 == 1) {
                auto other = blobAt(g->right + uniform(1, 12), g->top + uniform(-6, 6));
                other->SetDirection(d);
                g->Merge(*other, d);
            }
            if (k % 2 == 1)
                g->drift = uniform(1, 400);
            f.groups.push_back(std::move(g));
        }
        BlobGroup* merged = f.groups[0].get();
        if (leadApart)
            f.links.push_back(BlobGroupLink{f.groups[1].get(), f.groups[2].get(), 1, 0});
        for (size_t k = 1; k < f.groups.size(); ++k) {
            BlobGroup* partner = f.groups[k].get();
            f.links.push_back(k % 2 == 0 ? BlobGroupLink{merged, partner, 1, 0} : BlobGroupLink{partner, merged, 1, 0});
            if (k % 5 == 0)
                f.links.push_back(BlobGroupLink{partner, f.groups[k - 1].get(), 1, 0});
        }
        return f;
    };
    // A link by the places of its groups in the field, with its score.
    auto describe = [](const Field& f, const std::vector<BlobGroupLink>& links) {
        std::vector<std::tuple<size_t, size_t, int32_t>> out;
        auto place = [&](const BlobGroup* g) {
            for (size_t k = 0; k < f.groups.size(); ++k)
                if (f.groups[k].get() == g)
                    return k;
            return f.groups.size();
        };
        for (const BlobGroupLink& l : links)
            out.emplace_back(place(l.first), place(l.second), l.score);
        return out;
    };
    size_t scoring = 0;
    for (const Direction& d : {Direction(1, 0), Direction(0, 1), Direction(5, -2)})
        for (bool leadApart : {false, true})
            for (uint32_t seed = 1; seed <= 8; ++seed) {
                BlobGroupCluster cluster(Far());
                cluster.direction = d;
                Field rescored = make(seed, d, leadApart);
                ASSERT_EQ(cluster.RescoreLinks(rescored.links), StatusOk);

                Field plain = make(seed, d, leadApart);
                std::vector<BlobGroupLink> expected;
                for (BlobGroupLink l : plain.links) {
                    l.score = cluster.LinkScore(*l.first, *l.second);
                    if (l.score >= 1)
                        expected.push_back(l);
                }
                scoring += expected.size();
                EXPECT_EQ(describe(rescored, rescored.links), describe(plain, expected))
                    << "direction " << d.dx << "," << d.dy << " seed " << seed << " lead apart " << leadApart;
            }
    EXPECT_GT(scoring, 0u);
}

TEST(GroupingIndex, LinkQueueMergesInTheOrderOfTheSortedList)
{
    const ScoreSet sets[] = {
        {"small", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"bucket border", {1, 2, 1022, 1023, 1024, 1025, 5000}},
        {"spread", {1, 700, 1023, 1024, 65536, 1000000, INT32_MAX}},
    };
    const IdLayout layouts[] = {
        {"in one run", [](uint32_t, uint32_t made) { return made; }},
        {"sparse", [](uint32_t index, uint32_t) { return 7 + 100000 * index; }},
        {"shared", [](uint32_t index, uint32_t) { return 500 + index / 2; }},
    };
    for (const IdLayout& layout : layouts) {
        for (const ScoreSet& set : sets) {
            SCOPED_TRACE(layout.name);
            std::mt19937 rng(5);
            auto draw = [&](uint32_t v) { return set.scores[v % set.scores.size()]; };
            std::vector<std::unique_ptr<BlobGroup>> groups;
            for (uint32_t i = 0; i < 60; ++i) {
                groups.push_back(GroupOf(static_cast<int>(i), 0, static_cast<int>(i) + 2, 5));
                groups.back()->id = layout.id(i, groups.back()->id);
            }
            std::list<BlobGroupLink> list;
            uint32_t id = 1000;
            for (int i = 0; i < 60; ++i)
                for (int j = i + 1; j < 60; ++j)
                    if (rng() % 5 == 0)
                        list.push_back(BlobGroupLink{groups[i].get(), groups[j].get(), draw(rng()), id++});
            list.sort();
            std::vector<BlobGroupLink> copy(list.begin(), list.end());
            LinkQueue queue(copy);
            // Merge until nothing is left, rescoring the moved links with a score of their own.
            int steps = 0;
            while (!list.empty()) {
                ASSERT_FALSE(queue.Empty()) << set.name;
                const BlobGroupLink expected = list.front(), got = queue.Front();
                ASSERT_EQ(got.id, expected.id) << set.name << " step " << steps;
                list.pop_front();
                queue.PopFront();
                std::list<BlobGroupLink> walkedTouched;
                std::vector<BlobGroupLink> queuedTouched;
                RedirectByWalking(list, walkedTouched, expected.first, expected.second);
                queue.Redirect(queuedTouched, got.first, got.second);
                ASSERT_EQ(walkedTouched.size(), queuedTouched.size()) << set.name;
                auto q = queuedTouched.begin();
                for (auto w = walkedTouched.begin(); w != walkedTouched.end(); ++w, ++q) {
                    ASSERT_EQ(w->id, q->id);
                    ASSERT_EQ(w->first, q->first);
                    ASSERT_EQ(w->second, q->second);
                    w->score = q->score = draw(w->id * 7 + steps);
                }
                walkedTouched.sort();
                list.merge(walkedTouched);
                for (const BlobGroupLink& t : queuedTouched)
                    queue.Insert(t);
                ASSERT_EQ(queue.Size(), list.size());
                ++steps;
            }
            EXPECT_TRUE(queue.Empty()) << set.name;
            EXPECT_GT(steps, 20) << set.name;
        }
    }
}

// The directed link score as the quotients give it, for groups that need no refit.
int32_t PlainDirectedScore(const Direction& d, const BlobGroup& a, const BlobGroup& b)
{
    auto abs64 = [](int64_t v) { return v < 0 ? -v : v; };
    const int64_t dx = d.dx, dy = d.dy;
    const int64_t la = a.LineLength(), lb = b.LineLength();
    if (la <= 0 || lb <= 0)
        return 0;
    const int64_t u = int64_t{a.x1} + a.x2 - b.x1 - b.x2;
    const int64_t v = int64_t{a.y1} + a.y2 - b.y1 - b.y2;
    const int64_t dist = (abs64(dx * u) + abs64(dy * v)) / (abs64(dx) + abs64(dy));
    const int64_t ea = std::max<int64_t>(0, abs64((int64_t{a.x2} - a.x1) * v - (int64_t{a.y2} - a.y1) * u) - dist);
    const int64_t eb = std::max<int64_t>(0, abs64((int64_t{b.x2} - b.x1) * v - (int64_t{b.y2} - b.y1) * u) - dist);
    const int64_t pa = ea / la, pb = eb / lb;
    const int64_t t = (3 * (la * a.thickness + lb * b.thickness)) / (2 * (la + lb));
    const int64_t k = t + ((t * dist) / (la + lb)) / 2;
    const int64_t q = (ea + eb) / (la + lb);
    if (!(pa < k && pb < k)) {
        if (pa >= k && pb >= k)
            return 0;
        if (!((ea + eb) / (la + lb + 4 * (int64_t{a.thickness} + b.thickness)) < k))
            return 0;
    }
    const int64_t g = BoxGap(a, b);
    if (g > 8 * std::max(la, lb))
        return 0;
    const int64_t ratio = AreaRatio(a, b);
    if (ratio == 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(g + (g * (ratio - 1)) / 8 + q + 1, INT32_MAX));
}

TEST(GroupingIndex, DirectedScoreMatchesThePlainQuotients)
{
    // Bar-sized groups close together, where every branch of the score is taken, and groups
    // of large coordinates and extents, where the products of the fast test would not fit.
    struct Field {
        const char* name;
        int span;     // coordinates in 0..span
        int largest;  // box sides in 1..largest
    };
    const Field fields[] = {{"bars", 120, 12}, {"rows", 400, 160}, {"large", 1 << 27, 1 << 24}, {"huge", 1 << 29, 1 << 28}};
    const Direction directions[] = {Direction(1, 0), Direction(0, 1), Direction(16, -5), Direction(3, 14)};
    std::mt19937 rng(17);
    for (const Field& field : fields)
        for (const Direction& d : directions) {
            BlobGroupCluster cluster(Far());
            cluster.direction = d;
            auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            int scored = 0, unscored = 0;
            for (int pair = 0; pair < 4000; ++pair) {
                std::unique_ptr<BlobGroup> g[2];
                for (auto& one : g) {
                    const int x = uniform(0, field.span), y = uniform(0, field.span);
                    one = GroupOf(x, y, x + uniform(1, field.largest), y + uniform(1, field.largest));
                    one->SetDirection(d);
                }
                const int32_t expected = PlainDirectedScore(d, *g[0], *g[1]);
                ASSERT_EQ(cluster.LinkScore(*g[0], *g[1]), expected) << field.name << " pair " << pair;
                (expected > 0 ? scored : unscored) += 1;
            }
            EXPECT_GT(scored, 0) << field.name;
            EXPECT_GT(unscored, 0) << field.name;
        }
}

TEST(GroupingIndex, UndirectedScoreIsTheProductOfBothDistances)
{
    // Point lines (as every group has before a direction is found), and some groups with a
    // line, on a field where thicknesses, area ratios and gaps decide either way.
    std::mt19937 rng(23);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    BlobGroupCluster cluster(Far());
    int scored = 0, unscored = 0;
    for (int pair = 0; pair < 20000; ++pair) {
        std::unique_ptr<BlobGroup> g[2];
        for (auto& one : g) {
            const int x = uniform(0, 80), y = uniform(0, 80);
            one = GroupOf(x, y, x + uniform(1, pair % 7 == 0 ? 60 : 12), y + uniform(1, 12));
            if (uniform(0, 5) == 0)
                one->SetCentreLine(x, y, uniform(-5, 5), uniform(1, 5));
        }
        const int64_t s = g[0]->UndirectedLinkDistance(*g[1]);
        const int64_t t = s > 0 ? g[1]->UndirectedLinkDistance(*g[0]) : 0;
        const int32_t expected = s > 0 && t > 0 ? static_cast<int32_t>(std::min<int64_t>(s * t, INT32_MAX)) : 0;
        ASSERT_EQ(cluster.LinkScore(*g[0], *g[1]), expected) << "pair " << pair;
        (expected > 0 ? scored : unscored) += 1;
    }
    EXPECT_GT(scored, 100);
    EXPECT_GT(unscored, 100);
}

TEST(GroupingDeadline, FifteenSecondsOnTheMonotonicClockIn64Bits)
{
    static_assert(sizeof(PostalDeadlineTime::rep) >= 8, "a 32-bit tick count wraps within a run");
    const auto before = std::chrono::steady_clock::now();
    const PostalDeadlineTime deadline = PostalDeadline();
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(deadline - before, std::chrono::seconds(15));
    EXPECT_LE(deadline - after, std::chrono::seconds(15));
    EXPECT_FALSE(DeadlinePassed(deadline));
}

}  // namespace
