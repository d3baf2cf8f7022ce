// The decoder base: hits joining open edges, edges closing behind the scan, results merged
// by reading, the per-character consensus (and its fallback), and the filtering of weak and
// overlapping results.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "databar/BarCode.h"
#include "databar/CodeAbstract.h"
#include "databar/Edge.h"

using namespace veltro;

namespace {

// A decoder whose results are their consensus text as it is.
class PlainDecoder : public CodeAbstract {
public:
    explicit PlainDecoder(int id = 18, int stripes = 1) : CodeAbstract(stripes), id(id) {}
    bool AllowsBestCandidate() const override { return true; }
    int ScanLine(int, int, int, const int*, int, int, int) override { return 0; }
    int CombineEdges(int, int, Edge*, Edge*, std::vector<Edge*>&, std::map<int, int>&) override { return 0; }
    std::string FormatText(const std::string& value) override { return value; }
    int SymbologyId() const override { return id; }
    int MatchSymbologyId(int v) const override { return v == 27 ? 27 : -1; }
    double EdgeOffsetA() const override { return 0.0; }
    double EdgeOffsetB() const override { return 0.0; }

    // One hit of width `width` at x on row y.
    Edge* Hit(int x, int y, int width, int pattern = 3)
    {
        const int runs[2] = {x, width};
        return AddDetection(0, y, runs, 1, x, 1, 90, pattern, 1, 128, 0);
    }

    int id;
};

// A fitted vertical edge spanning rows 0..4 at x.
Edge* FittedEdge(PlainDecoder& decoder, int x)
{
    Edge* e = nullptr;
    for (int y = 0; y < 5; ++y)
        e = decoder.Hit(x, y, 10, 100 + x);
    EXPECT_TRUE(e->Fit(18));
    return e;
}

}  // namespace

TEST(DataBarBase, HitJoinsAnOpenEdgeOfSimilarWidth)
{
    struct Case {
        int openWidth;
        bool joins;
    };
    // A hit of width 12 joins edges of mean width strictly between 9 and 16.
    const Case cases[] = {{10, true}, {15, true}, {9, false}, {16, false}};
    for (const Case& c : cases) {
        PlainDecoder decoder;
        Edge* open = decoder.Hit(0, 0, c.openWidth);
        Edge* hit = decoder.Hit(0, 1, 12);
        EXPECT_EQ(hit == open, c.joins) << c.openWidth;
        EXPECT_EQ(decoder.OpenEdgesA()[0].size(), c.joins ? 1u : 2u);
    }
}

TEST(DataBarBase, HitJoinsTheMostRecentMatchingEdge)
{
    // Symbology 11 takes the first candidate without the continuation test.
    PlainDecoder decoder(11);
    Edge* first = decoder.Hit(0, 0, 10);
    Edge* second = decoder.Hit(200, 0, 14);  // too wide to join the first
    ASSERT_NE(first, second);
    // Width 12 suits both; the later edge takes it.
    EXPECT_EQ(decoder.Hit(100, 1, 12), second);
    // Another pattern or angle never joins.
    EXPECT_NE(decoder.Hit(100, 2, 10, 4), second);
}

// The gap rule follows the line maps the decoder was last reset with, held single hits or
// not: a hit three rows below one of width 12 joins it under the loose rule (up to half the
// width, 6 rows, away) and not under the tight one (up to a sixth, 2 rows).
TEST(DataBarBase, GapRuleFollowsTheLastReset)
{
    for (const bool hold : {false, true}) {
        PlainDecoder decoder;
        for (const uint8_t tight : {0, 1, 0, 1}) {
            decoder.ResetLineMaps(1, tight);
            decoder.DeferSingleHits(hold);
            decoder.Hit(0, 0, 12);
            decoder.Hit(0, 3, 12);
            EXPECT_EQ(decoder.OpenEdgesA()[0].size(), tight ? 2u : 1u)
                << (hold ? "held, " : "") << "tight " << int(tight);
        }
    }
}

TEST(DataBarBase, EdgesCloseOnceTheScanPassesThem)
{
    PlainDecoder decoder;
    Edge* e = decoder.Hit(0, 0, 10);
    decoder.CloseEdges(5, true, 0);  // 5 rows from a mean width of 10: still open
    EXPECT_EQ(decoder.OpenEdgesA()[0].size(), 1u);
    decoder.CloseEdges(10, true, 0);
    EXPECT_TRUE(decoder.OpenEdgesA()[0].empty());
    ASSERT_EQ(decoder.ClosedEdgesA()[0].size(), 1u);
    EXPECT_EQ(decoder.ClosedEdgesA()[0][0], e);
}

namespace {

// Hits joining open edges and edges closing, walked plainly: every open edge of the list,
// newest first, and every edge closed by ReachesLine on every call.
struct PlainEdgeLists {
    std::vector<std::unique_ptr<Edge>> owned;
    std::vector<Edge*> open[2];
    std::vector<Edge*> closed[2];

    void Hit(int x, int y, int width, int pattern, int orientation)
    {
        const Rectangle r{x, y, width, 1};
        std::vector<Edge*>& list = open[orientation];
        for (size_t k = list.size(); k-- > 0;) {
            Edge* e = list[k];
            const int mean = e->MeanWidth();
            if (e->GetPattern() != pattern || !(mean > width * 3 / 4 && mean < width * 4 / 3))
                continue;
            if (!e->Continues(r, false, 2))
                continue;
            e->AddRectangle(r);
            return;
        }
        owned.push_back(std::make_unique<Edge>(90, pattern, r, static_cast<uint8_t>(orientation), 0.0, 1, 128));
        list.push_back(owned.back().get());
    }
    void Close(int line, int orientation)
    {
        std::vector<Edge*> kept;
        for (Edge* e : open[orientation])
            (e->ReachesLine(line) ? kept : closed[orientation]).push_back(e);
        open[orientation].swap(kept);
    }
};

std::vector<std::vector<int>> Described(const std::vector<Edge*>& closed, const std::vector<Edge*>& open,
                                        size_t leastRectangles)
{
    std::vector<std::vector<int>> out;
    for (const std::vector<Edge*>* list : {&closed, &open})
        for (const Edge* e : *list) {
            // A list slot without an edge holds a single hit, never a grown edge.
            if (e == nullptr && leastRectangles < 2)
                out.push_back({-1});
            if (e == nullptr || static_cast<size_t>(e->RectangleCount()) < leastRectangles)
                continue;
            std::vector<int> d{e->GetPattern(), e->GetOrientation()};
            for (int i = 0; i < e->RectangleCount(); ++i)
                d.insert(d.end(), {e->RectangleAt(i)->x, e->RectangleAt(i)->y, e->RectangleAt(i)->width});
            out.push_back(d);
        }
    return out;
}

}  // namespace

// Over many lines of tracks that drift and change width among scattered hits of a few kinds
// (so that closing edges leave gaps among open ones of their kind), the edges the decoder
// keeps open and closes, and their order, are those of the plain walk; and so are the grown
// edges when single hits are held. Now and then the edges are closed against a line behind
// the scan as well.
TEST(DataBarBase, OpenAndClosedEdgesFollowThePlainWalk)
{
    for (int trial = 0; trial < 12; ++trial) {
        for (const bool hold : {false, true}) {
            std::mt19937 replay(static_cast<uint32_t>(100 + trial));
            PlainDecoder decoder;
            decoder.DeferSingleHits(hold);
            PlainEdgeLists plain;
            struct Track {
                int x, width, pattern;
            };
            std::vector<Track> tracks;
            for (int y = 0; y < 300; y += 1 + std::uniform_int_distribution<int>(0, 2)(replay)) {
                auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(replay); };
                if (draw(0, 3) == 0)
                    tracks.push_back({draw(0, 400), draw(6, 40), draw(1, 3)});
                if (!tracks.empty() && draw(0, 4) == 0)
                    tracks.erase(tracks.begin() + draw(0, static_cast<int>(tracks.size()) - 1));
                std::vector<Track> hits;
                for (Track& t : tracks) {
                    t.x += draw(-1, 1);
                    t.width = std::max(5, t.width + draw(-2, 2));
                    if (draw(0, 5) != 0)
                        hits.push_back(t);
                }
                for (int k = draw(0, 8); k > 0; --k)
                    hits.push_back({draw(0, 400), draw(5, 40), draw(1, 3)});
                for (const Track& h : hits)
                    for (int orientation : {1, 0}) {
                        if (draw(0, 3) == 0)
                            continue;
                        const int runs[2] = {h.x, h.width};
                        decoder.AddDetection(0, y, runs, 1, h.x, 1, 90, h.pattern, static_cast<uint8_t>(orientation),
                                             128, 0);
                        plain.Hit(h.x, y, h.width, h.pattern, orientation);
                    }
                const int line = draw(0, 20) == 0 ? y - draw(1, 30) : y;
                for (int orientation : {1, 0}) {
                    decoder.CloseEdges(line, orientation == 1, 0);
                    plain.Close(line, orientation);
                }
            }
            const size_t least = hold ? 2 : 1;
            EXPECT_EQ(Described(decoder.ClosedEdgesA()[0], decoder.OpenEdgesA()[0], least),
                      Described(plain.closed[1], plain.open[1], least))
                << "trial " << trial << (hold ? " held" : "");
            EXPECT_EQ(Described(decoder.ClosedEdgesB()[0], decoder.OpenEdgesB()[0], least),
                      Described(plain.closed[0], plain.open[0], least))
                << "trial " << trial << (hold ? " held" : "");
            EXPECT_GT(plain.closed[1].size(), 100u);
        }
    }
}

// Hits and closings of several stripes in turn: each stripe's edges grow, close and stay in
// its own lists.
TEST(DataBarBase, HitsKeepToTheirStripe)
{
    PlainDecoder decoder(18, 3);
    auto hit = [&](int stripe, int x, int y) {
        const int runs[2] = {x, 10};
        return decoder.AddDetection(0, y, runs, 1, x, 1, 90, 7, 1, 128, stripe);
    };
    Edge* edges[3] = {};
    for (int y = 0; y < 4; ++y)
        for (int stripe : {0, 2, 1}) {
            Edge* e = hit(stripe, 40 * stripe, 10 * stripe + y);
            if (y == 0)
                edges[stripe] = e;
            EXPECT_EQ(e, edges[stripe]) << "stripe " << stripe << " row " << y;
            decoder.CloseEdges(10 * stripe + y, true, stripe);
        }
    decoder.CloseEdges(30, true, 1);  // far past stripe 1's edge
    for (int stripe = 0; stripe < 3; ++stripe) {
        ASSERT_EQ(edges[stripe]->RectangleCount(), 4) << stripe;
        const bool closed = stripe == 1;
        ASSERT_EQ(decoder.OpenEdgesA()[stripe].size(), closed ? 0u : 1u) << stripe;
        ASSERT_EQ(decoder.ClosedEdgesA()[stripe].size(), closed ? 1u : 0u) << stripe;
        EXPECT_EQ(closed ? decoder.ClosedEdgesA()[stripe][0] : decoder.OpenEdgesA()[stripe][0], edges[stripe]);
    }
}

TEST(DataBarBase, StripeMaps)
{
    struct Case {
        int stripes;
        size_t entries;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {4, 4}, {-2, 0}};
    for (const Case& c : cases) {
        PlainDecoder decoder(18, c.stripes);
        EXPECT_EQ(decoder.OpenEdgesA().size(), c.entries) << c.stripes;
        EXPECT_EQ(decoder.ClosedEdgesB().size(), c.entries) << c.stripes;
    }
}

TEST(DataBarBase, SmallHelpers)
{
    PlainDecoder decoder;
    const int values[3] = {4, 9, 9};
    EXPECT_EQ(decoder.IndexOfMax(values, 3), 1);
    EXPECT_EQ(decoder.IndexOfMax(values, 0), -1);
    EXPECT_EQ(decoder.ValuesToString({65, 300, 66}), "AB");
    EXPECT_EQ(decoder.GapDivisor(), 2);
}

// The entries due on a line, listed one entry at a time.
std::vector<size_t> DueOneByOne(const std::vector<int>& closeAt, int line, bool every)
{
    std::vector<size_t> due;
    for (size_t k = 0; k < closeAt.size(); ++k)
        if (every || closeAt[k] <= line)
            due.push_back(k);
    return due;
}

TEST(DataBarBase, DueEntriesAreThoseWhoseBoundTheLineReached)
{
    auto listed = [](const std::vector<int>& closeAt, int line, bool every) {
        std::vector<size_t> due(closeAt.size(), 999);
        due.resize(ListDueEntries(closeAt.data(), closeAt.size(), line, every, due.data()));
        return due;
    };
    struct Case {
        std::vector<int> closeAt;
        int line;
    };
    const Case cases[] = {
        {{}, 0},
        {{5}, 5},
        {{6}, 5},
        {{1, 9, 3, 9, 9, 2, 9}, 3},               // a group of four and a tail
        {{9, 9, 9, 9, 9, 9, 9, 9, 4}, 4},         // due only in the tail
        {{1, 9, 9, 9, 9, 9, 9, 2, 3, 9, 9, 9, 0}, 3}, // a group of eight, one of four, a tail
        {{INT_MAX, INT_MIN, 0, -1, INT_MAX}, -1}, // the extremes of a bound
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX},
        {{INT_MIN, 3, 3, 3}, INT_MIN},
        {{3, 9, 9, 9, 9, 9, 9, 9}, 3},            // due only in the first four of a group of eight
        {{9, 9, 9, 9, 9, 9, 9, 3}, 3},            // due only in the last four
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MAX}, INT_MIN},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX - 1},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX},
    };
    for (const Case& c : cases)
        for (bool every : {false, true})
            EXPECT_EQ(listed(c.closeAt, c.line, every), DueOneByOne(c.closeAt, c.line, every))
                << c.closeAt.size() << " " << c.line << " " << every;
    std::mt19937 random(21);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<int> closeAt(random() % 70);
        const int line = static_cast<int>(random() % 40);
        for (int& bound : closeAt)
            bound = random() % 8 == 0 ? INT_MAX : static_cast<int>(random() % 60) - 5;
        EXPECT_EQ(listed(closeAt, line, false), DueOneByOne(closeAt, line, false)) << trial;
    }
}

TEST(DataBarBase, ReadingsOfOnePairMerge)
{
    PlainDecoder decoder;
    Edge* a = FittedEdge(decoder, 0);
    Edge* b = FittedEdge(decoder, 100);
    Edge* c = FittedEdge(decoder, 200);
    BarCode* r = decoder.AddResult({'A', 'B', 'C'}, 15, -1, a, b, 0.0, 2);
    EXPECT_EQ(decoder.AddResult({'A', 'X', 'C'}, 15, -1, a, b, 0.0, 2), r);
    EXPECT_EQ(r->GetReadCount(), 2);
    // Another pair, another length or score mode 1 make a new result.
    EXPECT_NE(decoder.AddResult({'A', 'B', 'C'}, 15, -1, a, c, 0.0, 2), r);
    EXPECT_NE(decoder.AddResult({'A', 'B'}, 15, -1, a, b, 0.0, 2), r);
    EXPECT_NE(decoder.AddResult({'A', 'B', 'C'}, 15, -1, a, b, 0.0, 1), r);
    EXPECT_EQ(decoder.GetResults()->size(), 4u);
    decoder.DeleteResults();
}

TEST(DataBarBase, ConsensusVotesPerCharacter)
{
    PlainDecoder decoder;
    Edge* a = FittedEdge(decoder, 0);
    Edge* b = FittedEdge(decoder, 100);
    BarCode* r = decoder.AddResult({'A', 'B', 'C'}, 15, -1, a, b, 0.0, 2);
    for (int i = 0; i < 3; ++i)
        r->AddReading("ABC");
    for (int i = 0; i < 5; ++i)
        r->AddReading("AXC");
    EXPECT_TRUE(decoder.Consensus(r));
    EXPECT_EQ(r->GetText(), "AXC");
    EXPECT_EQ(r->GetReadCount(), 5);
    EXPECT_TRUE(r->GetReadings().empty());
    decoder.DeleteResults();
}

TEST(DataBarBase, AnUnreadPositionIsNoConsensus)
{
    PlainDecoder decoder;
    Edge* a = FittedEdge(decoder, 0);
    Edge* b = FittedEdge(decoder, 100);
    // Position 1 is unread in every reading: the text must not close up to "AC".
    const std::string unread = std::string("A") + '\xFF' + "C";
    BarCode* r = decoder.AddResult({'A', 255, 'C'}, 15, -1, a, b, 0.0, 2);
    r->AddReading(unread);
    EXPECT_FALSE(decoder.Consensus(r));
    EXPECT_EQ(r->GetText(), "");

    // The fallback takes a complete reading seen more than 10 times.
    BarCode* s = decoder.AddResult({'A', 255, 'C'}, 15, -1, a, b, 0.0, 1);
    for (int i = 0; i < 11; ++i)
        s->AddReading("ABC");
    EXPECT_TRUE(decoder.Consensus(s));
    EXPECT_EQ(s->GetText(), "ABC");
    EXPECT_EQ(s->GetReadCount(), 11);
    decoder.DeleteResults();
}

TEST(DataBarBase, ValidateKeepsConfirmedResults)
{
    PlainDecoder decoder;
    Edge* a = FittedEdge(decoder, 0);
    Edge* b = FittedEdge(decoder, 100);
    decoder.AddResult({'1', '2'}, 15, -1, a, b, 0.0, 2);
    decoder.AddResult({255, 255}, 15, -1, a, b, 0.0, 1);
    decoder.ValidateResults();
    ASSERT_EQ(decoder.GetResults()->size(), 1u);
    EXPECT_EQ(decoder.GetResults()->front()->GetText(), "12");
    decoder.DeleteResults();
}

TEST(DataBarBase, FilterDropsWeakAndOverlappingResults)
{
    struct Case {
        int scoreMode;
        int firstCount, secondCount;
        bool firstKept, secondKept;
    };
    const Case cases[] = {
        {2, 3, 3, false, true},   // equal scores: the later one stays
        {2, 4, 3, true, false},   // the higher score stays
        {4, 4, 9, false, true},   // score 8 is too weak for mode 4
        {4, 5, 1, true, false},   // score 10 stays; score 2 is too weak
    };
    for (const Case& c : cases) {
        PlainDecoder decoder;
        Edge* a = FittedEdge(decoder, 0);
        Edge* b = FittedEdge(decoder, 100);
        BarCode* first = decoder.AddResult({'1'}, 15, -1, a, b, 0.0, c.scoreMode);
        first->SetReadCount(c.firstCount);
        // The same edges again (a new result through another text length).
        BarCode* second = decoder.AddResult({'1', '2'}, 15, -1, a, b, 0.0, c.scoreMode);
        second->SetReadCount(c.secondCount);
        first->BuildOutline();
        second->BuildOutline();
        ASSERT_NE(first->GetOutline(), nullptr);
        decoder.FilterResults();
        const auto& results = *decoder.GetResults();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0] != nullptr, c.firstKept) << c.scoreMode << " " << c.firstCount;
        EXPECT_EQ(results[1] != nullptr, c.secondKept) << c.scoreMode << " " << c.secondCount;
        decoder.DeleteResults();
    }
}
