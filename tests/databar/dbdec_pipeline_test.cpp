// The decoders driven as the reader drives them, over a synthetic image of a real symbol:
// scan lines into hits and edges, edges fitted into lists A and B, characters voted beside
// every edge, pairs combined, results confirmed by consensus.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "databar/BarCode.h"
#include "databar/BarReader.h"
#include "databar/CodeRSS14.h"
#include "databar/CodeRSSExpanded.h"
#include "databar/CodeRSSLimited.h"
#include "databar/Edge.h"
#include "databar/EdgeDecoding.h"
#include "support/ZintSymbol.h"

using namespace veltro;

namespace {

// Row 0 of a linear symbol repeated over `height` pixel rows, `scale` pixels per module.
struct SymbolImage {
    std::vector<int> profile;  // light run first: quiet zone, symbol runs, quiet zone
    std::vector<bool> dark;
    int height;

    SymbolImage(const std::vector<int>& runs, int scale, int quiet, int rows) : height(rows)
    {
        profile.push_back(quiet);
        for (int r : runs)
            profile.push_back(r * scale);
        profile.push_back(quiet);
        bool isDark = false;
        for (int r : profile) {
            dark.insert(dark.end(), static_cast<size_t>(r), isDark);
            isDark = !isDark;
        }
    }
    int Width() const { return static_cast<int>(dark.size()); }
    int Intensity(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= Width() || y >= height)
            return 255;
        return dark[static_cast<size_t>(x)] ? 0 : 255;
    }
};

// Scans every row left to right, then moves the open edges of both orientations into the
// decoder's lists with fitted lines, as edge assembly does for a single stripe.
void ScanAndAssemble(CodeAbstract& decoder, const SymbolImage& image)
{
    for (int y = 0; y < image.height; ++y) {
        decoder.ScanLine(0, y, static_cast<int>(image.profile.size()), image.profile.data(), 90, 128, 0);
        decoder.CloseEdges(y, true, 0);
        decoder.CloseEdges(y, false, 0);
    }
    for (bool orientation : {true, false}) {
        for (auto* map : {orientation ? &decoder.OpenEdgesA() : &decoder.OpenEdgesB(),
                          orientation ? &decoder.ClosedEdgesA() : &decoder.ClosedEdgesB()}) {
            for (Edge* e : (*map)[0]) {
                if (!e->Fit(decoder.SymbologyId()))
                    continue;
                e->AddReference();
                if (orientation)
                    decoder.AddEdgeA(e, false);
                else
                    decoder.AddEdgeB(e, false);
            }
        }
    }
}

std::string WithoutParentheses(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != '(' && c != ')')
            out += c;
    return out;
}

std::vector<std::string> Texts(CodeAbstract& decoder)
{
    std::vector<std::string> texts;
    for (BarCode* r : *decoder.GetResults())
        if (r != nullptr)
            texts.push_back(r->GetText());
    return texts;
}

}  // namespace

TEST(DataBarPipeline, OmnidirectionalSymbol)
{
    for (const char* input : {"0123456789012", "2001234567890", "0000000000000"}) {
        auto symbol = testsupport::ZintSymbol::Encode(BARCODE_DBAR_OMN, input);
        ASSERT_TRUE(symbol);
        SymbolImage image(symbol->RowRuns(0), 3, 30, 40);
        const Intensity intensity = [&](int x, int y) { return image.Intensity(x, y); };
        CodeRSS14 decoder(1);
        ScanAndAssemble(decoder, image);
        // Data characters may hold finder-like windows too; their edges fail the votes.
        ASSERT_GE(decoder.GetEdgesA()->size(), 1u) << input;
        ASSERT_GE(decoder.GetEdgesB()->size(), 1u) << input;
        DecodeRSS14Edges(decoder, intensity);
        ASSERT_GE(decoder.GetEdgesA()->size(), 1u) << input << ": left characters unread";
        ASSERT_GE(decoder.GetEdgesB()->size(), 1u) << input << ": right characters unread";
        decoder.PairEdges(0);
        std::vector<Edge*> scratch;
        std::map<int, int> scratchMap;
        for (Edge* a : *decoder.GetEdgesA())
            for (Edge* b : a->GetPartners())
                decoder.CombineEdges(0, 0, a, b, scratch, scratchMap);
        decoder.ValidateResults();
        decoder.FilterResults();
        EXPECT_EQ(Texts(decoder), std::vector<std::string>{WithoutParentheses(symbol->text)}) << input;
        decoder.DeleteResults();
    }
}

TEST(DataBarPipeline, LimitedSymbol)
{
    for (const char* input : {"0123456789012", "1500000000000"}) {
        auto symbol = testsupport::ZintSymbol::Encode(BARCODE_DBAR_LTD, input);
        ASSERT_TRUE(symbol);
        SymbolImage image(symbol->RowRuns(0), 3, 30, 40);
        const Intensity intensity = [&](int x, int y) { return image.Intensity(x, y); };
        CodeRSSLimited decoder(1);
        ScanAndAssemble(decoder, image);
        ASSERT_GE(decoder.GetEdgesA()->size(), 1u) << input;
        ASSERT_EQ(decoder.GetEdgesA()->size(), decoder.GetEdgesB()->size()) << input;
        // Each edge is its twin's partner exactly once, however many lines hit them.
        for (Edge* a : *decoder.GetEdgesA())
            ASSERT_EQ(a->GetPartners().size(), 1u);
        DecodeLimitedEdges(decoder, intensity);
        ASSERT_GE(decoder.GetEdgesA()->size(), 1u) << input << ": left character unread";
        ASSERT_GE(decoder.GetEdgesB()->size(), 1u) << input << ": right character unread";
        std::vector<Edge*> scratch;
        std::map<int, int> scratchMap;
        for (Edge* a : *decoder.GetEdgesA())
            for (Edge* b : a->GetPartners())
                decoder.CombineEdges(0, 0, a, b, scratch, scratchMap);
        decoder.ValidateResults();
        decoder.FilterResults();
        EXPECT_EQ(Texts(decoder), std::vector<std::string>{WithoutParentheses(symbol->text)}) << input;
        decoder.DeleteResults();
    }
}

TEST(DataBarPipeline, ExpandedSymbol)
{
    for (const char* input : {"[01]98898765432106", "[01]90012345678908[3103]001750", "[10]12A"}) {
        auto symbol = testsupport::ZintSymbol::Encode(BARCODE_DBAR_EXP, input, {-1, 0, 0, GS1_MODE, 0, 0, 0, {}, {}});
        ASSERT_TRUE(symbol);
        SymbolImage image(symbol->RowRuns(0), 3, 30, 40);
        const Intensity intensity = [&](int x, int y) { return image.Intensity(x, y); };
        CodeRSSExpanded decoder(1);
        ScanAndAssemble(decoder, image);
        ReadExpanded(decoder, 0, intensity);
        decoder.FilterResults();
        std::string expected;
        for (char c : std::string(input))
            if (c != '[' && c != ']')
                expected += c;
        EXPECT_EQ(Texts(decoder), std::vector<std::string>{expected}) << input;
        decoder.DeleteResults();
    }
}

namespace {

// A whole zint symbol as an image: `scale` pixels per module, data rows zint leaves open
// drawn `openRowHeight` modules high, with a quiet border.
struct MatrixImage {
    int width = 0, height = 0;
    std::vector<bool> dark;

    MatrixImage(const testsupport::ZintSymbol& s, int scale, int openRowHeight, int quiet)
    {
        std::vector<int> rowOf;  // symbol row of every pixel row inside the border
        for (int r = 0; r < s.rows; ++r) {
            const float h = s.rowHeights[static_cast<size_t>(r)];
            const int modules = h > 0 ? static_cast<int>(h + 0.5f) : openRowHeight;
            rowOf.insert(rowOf.end(), static_cast<size_t>(modules * scale), r);
        }
        width = s.width * scale + 2 * quiet;
        height = static_cast<int>(rowOf.size()) + 2 * quiet;
        dark.assign(static_cast<size_t>(width) * height, false);
        for (int y = 0; y < static_cast<int>(rowOf.size()); ++y)
            for (int x = 0; x < s.width * scale; ++x)
                dark[static_cast<size_t>(y + quiet) * width + x + quiet] = s.At(rowOf[static_cast<size_t>(y)], x / scale);
    }
    int Intensity(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 255;
        return dark[static_cast<size_t>(y) * width + x] ? 0 : 255;
    }
    // Run lengths of row y, light first.
    std::vector<int> Profile(int y) const
    {
        std::vector<int> runs;
        bool colour = false;
        int length = 0;
        for (int x = 0; x < width; ++x) {
            const bool d = Intensity(x, y) == 0;
            if (d != colour) {
                runs.push_back(length);
                colour = d;
                length = 0;
            }
            ++length;
        }
        runs.push_back(length);
        return runs;
    }
};

}  // namespace

// Stacked symbols: the finder chain continues in the next row, where every second row's
// finders are met mirrored; the layout check must accept the stacked chain.
TEST(DataBarPipeline, StackedExpandedSymbol)
{
    struct Case {
        const char* input;
        int segmentsPerRow;
    };
    const Case cases[] = {
        {"[01]98898765432106[3202]012345[15]991231", 2},
        {"[90]123456789012345678901234567890", 2},
        {"[90]1234567890123456789012", 4},
    };
    for (const Case& c : cases) {
        testsupport::ZintOptions options;
        options.option2 = c.segmentsPerRow;
        options.inputMode = GS1_MODE;
        auto symbol = testsupport::ZintSymbol::Encode(BARCODE_DBAR_EXPSTK, c.input, options);
        ASSERT_TRUE(symbol);
        MatrixImage image(*symbol, 3, 12, 30);
        const Intensity intensity = [&](int x, int y) { return image.Intensity(x, y); };
        CodeRSSExpanded decoder(1);
        for (int y = 0; y < image.height; ++y) {
            const std::vector<int> profile = image.Profile(y);
            decoder.ScanLine(0, y, static_cast<int>(profile.size()), profile.data(), 90, 128, 0);
            decoder.CloseEdges(y, true, 0);
            decoder.CloseEdges(y, false, 0);
        }
        for (bool orientation : {true, false})
            for (auto* map : {orientation ? &decoder.OpenEdgesA() : &decoder.OpenEdgesB(),
                              orientation ? &decoder.ClosedEdgesA() : &decoder.ClosedEdgesB()})
                for (Edge* e : (*map)[0]) {
                    if (!e->Fit(decoder.SymbologyId()))
                        continue;
                    e->AddReference();
                    if (orientation)
                        decoder.AddEdgeA(e, false);
                    else
                        decoder.AddEdgeB(e, false);
                }
        ReadExpanded(decoder, 0, intensity);
        decoder.FilterResults();
        std::string expected;
        for (char ch : std::string(c.input))
            if (ch != '[' && ch != ']')
                expected += ch;
        EXPECT_EQ(Texts(decoder), std::vector<std::string>{expected}) << c.input << " " << c.segmentsPerRow;
        decoder.DeleteResults();
    }
}

// Clutter of look-alike finders: every position of an 11-finder chain has `copies` edges
// in one place, each linking to each of the next, so the chains multiply by `copies` per
// finder. Their characters are cached as 0, a data string no symbol holds, so every
// complete chain is tried and rejected. The chain building must stay linear in the finders.
TEST(DataBarPipeline, ExpandedChainsOfClutterStayBounded)
{
    constexpr int kFinders = 11;  // check character value 18 * 211: 22 characters
    const int copies = 3;
    CodeRSSExpanded decoder(1);
    Edge* start = new Edge(90, 0, Rectangle(100, 10, 20, 1), 1, 5.0, 5, 128);
    start->AddRectangle(Rectangle(100, 11, 20, 1));
    start->SetFirstValue(18 * 211 + 1);
    start->SetSecondValue(1);
    decoder.AddEdgeA(start, true);
    for (int i = 1; i < kFinders; ++i) {
        const int pattern = CodeRSSExpanded::SequenceFinder(kFinders, i);
        for (int c = 0; c < copies; ++c) {
            Edge* e = new Edge(90, pattern, Rectangle(100 + 50 * i, 10, 20, 1), i % 2 == 0 ? 1 : 0, 5.0, 5, 128);
            e->AddRectangle(Rectangle(100 + 50 * i, 11, 20, 1));
            e->SetFirstValue(1);
            e->SetSecondValue(1);
            if (i % 2 == 0)
                decoder.AddEdgeA(e, true);
            else
                decoder.AddEdgeB(e, true);
        }
    }
    const Intensity paper = [](int, int) { return 255; };
    const int built = ReadExpanded(decoder, 0, paper);
    EXPECT_TRUE(decoder.GetResults()->empty());
    // Unbounded, 3 + 9 + .. + 3^10 = 88 572 records.
    EXPECT_GT(built, 0);
    EXPECT_LE(built, (kFinders - 1) * 64 * copies);
}

// Every edge's rectangles, in the order the scan built them.
std::vector<std::vector<int>> EdgeRectangles(CodeAbstract& decoder)
{
    std::vector<std::vector<int>> out;
    for (auto* map : {&decoder.OpenEdgesA(), &decoder.OpenEdgesB(), &decoder.ClosedEdgesA(), &decoder.ClosedEdgesB()})
        for (Edge* e : (*map)[0]) {
            std::vector<int> rects{e->GetPattern(), e->GetOrientation()};
            for (int i = 0; i < e->RectangleCount(); ++i) {
                const Rectangle* r = e->RectangleAt(i);
                rects.insert(rects.end(), {r->x, r->y, r->width, r->height});
            }
            out.push_back(rects);
        }
    return out;
}

// A line that starts dark (its light first run empty) finds the same hits as the line
// without that leading dark run, each one further along by the run's width: the hit's
// place is the sum of the runs before it, whichever run the scan starts from.
TEST(DataBarPipeline, HitsOnALineStartingDarkSitAfterItsFirstRun)
{
    struct Case {
        int type;
        const char* input;
    };
    const Case cases[] = {
        {BARCODE_DBAR_OMN, "0123456789012"},
        {BARCODE_DBAR_LTD, "0123456789012"},
        {BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231"},
    };
    for (const Case& c : cases) {
        auto symbol = testsupport::ZintSymbol::Encode(c.type, c.input);
        ASSERT_TRUE(symbol);
        const SymbolImage image(symbol->RowRuns(0), 3, 30, 4);
        const int lead = 7;
        std::vector<int> darkFirst{0, lead};
        darkFirst.insert(darkFirst.end(), image.profile.begin(), image.profile.end());
        std::vector<std::vector<int>> plain, shifted;
        for (bool startsDark : {false, true}) {
            std::unique_ptr<CodeAbstract> decoder;
            if (c.type == BARCODE_DBAR_OMN)
                decoder = std::make_unique<CodeRSS14>(1);
            else if (c.type == BARCODE_DBAR_LTD)
                decoder = std::make_unique<CodeRSSLimited>(1);
            else
                decoder = std::make_unique<CodeRSSExpanded>(1);
            const std::vector<int>& runs = startsDark ? darkFirst : image.profile;
            for (int y = 0; y < image.height; ++y) {
                decoder->ScanLine(0, y, static_cast<int>(runs.size()), runs.data(), 90, 128, 0);
                decoder->CloseEdges(y, true, 0);
                decoder->CloseEdges(y, false, 0);
            }
            (startsDark ? shifted : plain) = EdgeRectangles(*decoder);
        }
        ASSERT_FALSE(plain.empty()) << c.input;
        for (auto& rects : plain)
            for (size_t i = 2; i < rects.size(); i += 4)
                rects[i] += lead;
        EXPECT_EQ(shifted, plain) << c.input;
    }
}

// The windows of a line that the Limited line scan matches, found plainly: every window from
// the first light run on with its total and place summed afresh, the last two runs tested,
// the check shape matched; visit (first run, place, total, check index) in line order.
template <class Visit>
void ForEachPlainCheckWindow(const std::vector<int>& runs, const Visit& visit)
{
    const int n = static_cast<int>(runs.size());
    for (int i = runs[0] == 0 ? 2 : 0; i + 14 <= n; i += 2) {
        int f = 0, offset = 0;
        for (int k = 0; k < 14; ++k)
            f += runs[static_cast<size_t>(i + k)];
        for (int k = 0; k < i; ++k)
            offset += runs[static_cast<size_t>(k)];
        const int q12 = runs[static_cast<size_t>(i + 12)], q13 = runs[static_cast<size_t>(i + 13)];
        if (q12 < f / 24 || q12 > f / 12 || q13 < f / 24 || q13 > f / 12)
            continue;
        const int check = CodeRSSLimited::MatchCheck(runs.data(), i);
        if (check >= 0)
            visit(i, offset, f, check);
    }
}

// The Limited line scan and its edge keeping written plainly, on rows (angle 90, threshold
// 128): every window from the first light run on with its total and place summed afresh,
// the last two runs tested, the check shape matched; each hit joins the newest open edge of
// its shape and orientation that takes it, else starts one; the two edges of a hit are
// linked once; an edge closes once a line lies its mean width away.
struct PlainLimitedScan {
    std::vector<std::unique_ptr<Edge>> owned;
    std::vector<Edge*> open[2], closed[2];  // by orientation

    Edge* Add(const std::vector<int>& runs, int first, int offset, int y, int pattern, int orientation)
    {
        int g = 0;
        for (int k = first; k < first + 14; ++k)
            g += runs[static_cast<size_t>(k)];
        const Rectangle rect(offset, y, g, 1);
        std::vector<Edge*>& list = open[orientation];
        for (size_t k = list.size(); k-- > 0;) {
            Edge* e = list[k];
            const int mean = e->MeanWidth();
            if (e->GetPattern() == pattern && mean > g * 3 / 4 && mean < g * 4 / 3 && e->Continues(rect, false, 2)) {
                e->AddRectangle(rect);
                return e;
            }
        }
        owned.push_back(std::make_unique<Edge>(90, pattern, rect, static_cast<uint8_t>(orientation), 0.0, 14, 128));
        list.push_back(owned.back().get());
        return list.back();
    }
    int Scan(int y, const std::vector<int>& runs)
    {
        int smallest = INT_MAX;
        ForEachPlainCheckWindow(runs, [&](int i, int offset, int f, int check) {
            Edge* ea = Add(runs, i, offset, y, check, 1);
            Edge* eb = Add(runs, i, offset, y, check, 0);
            auto linked = [](Edge* e, Edge* p) {
                return std::find(e->GetPartners().begin(), e->GetPartners().end(), p) != e->GetPartners().end();
            };
            if (!linked(ea, eb))
                ea->LinkPartner(eb);
            if (!linked(eb, ea))
                eb->LinkPartner(ea);
            smallest = std::min(smallest, f);
        });
        return smallest;
    }
    void Close(int line)
    {
        for (int o : {1, 0}) {
            std::vector<Edge*> kept;
            for (Edge* e : open[o])
                (e->ReachesLine(line) ? kept : closed[o]).push_back(e);
            open[o].swap(kept);
        }
    }
    // As EdgeRectangles lists a decoder's edges, with each edge's partner count.
    std::vector<std::vector<int>> Edges() const
    {
        std::vector<std::vector<int>> out;
        for (const std::vector<Edge*>* list : {&open[1], &open[0], &closed[1], &closed[0]})
            for (const Edge* e : *list) {
                std::vector<int> rects{e->GetPattern(), e->GetOrientation()};
                for (int i = 0; i < e->RectangleCount(); ++i) {
                    const Rectangle* r = e->RectangleAt(i);
                    rects.insert(rects.end(), {r->x, r->y, r->width, r->height});
                }
                rects.push_back(static_cast<int>(e->GetPartners().size()));
                out.push_back(rects);
            }
        return out;
    }
};

namespace {

// Runs of a random line for the Limited scans, appended until there are length of them:
// noise runs of 1 to 6 and now and then, at a light run, one of four check shapes scaled by
// 1 to 4.
template <typename Uniform>
void AppendLimitedTestRuns(Uniform& uniform, int length, std::vector<int>* runs)
{
    static const std::vector<int> shapes[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1}};
    while (static_cast<int>(runs->size()) < length) {
        if (uniform(0, 9) == 0 && runs->size() % 2 == 0) {
            const std::vector<int>& shape = shapes[uniform(0, 3)];
            const int scale = uniform(1, 4);
            for (int m : shape)
                runs->push_back(m * scale);
        } else {
            runs->push_back(uniform(1, 6));
        }
    }
}

// EdgeRectangles of a decoder with each edge's partner count after its rectangles, as
// PlainLimitedScan::Edges lists them.
std::vector<std::vector<int>> EdgesWithPartners(CodeAbstract& decoder)
{
    std::vector<std::vector<int>> edges = EdgeRectangles(decoder);
    size_t at = 0;
    for (auto* map : {&decoder.OpenEdgesA(), &decoder.OpenEdgesB(), &decoder.ClosedEdgesA(), &decoder.ClosedEdgesB()})
        for (Edge* e : (*map)[0])
            edges[at++].push_back(static_cast<int>(e->GetPartners().size()));
    return edges;
}

}  // namespace

// The line scan tests its windows 64 at a time from running sums, and the decoder keeps its
// open edges chained per kind beside the lists: over long random lines (hundreds of
// windows) holding scaled check shapes anywhere, some starting dark, scanned line after line
// so that hits join edges of many kinds, the edges with their rectangles and partners, and
// the narrowest hit of every line, are those of the plain scan.
TEST(DataBarPipeline, LimitedLineScanMatchesThePlainScan)
{
    std::mt19937 rng(31);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int grown = 0;
    for (int trial = 0; trial < 40; ++trial) {
        CodeRSSLimited decoder(1);
        PlainLimitedScan plain;
        // One line of noise and shapes (each at a light run), changed a little from line to line.
        std::vector<int> base;
        if (trial % 3 == 0)
            base = {0};
        const int length = uniform(100, 500);
        AppendLimitedTestRuns(uniform, length, &base);
        for (int y = 0; y < 30; ++y) {
            std::vector<int> runs = base;
            for (size_t k = 1; k < runs.size(); ++k)
                if (uniform(0, 19) == 0)
                    runs[k] = std::max(1, runs[k] + uniform(-1, 1));
            const int smallest = decoder.ScanLine(0, y, static_cast<int>(runs.size()), runs.data(), 90, 128, 0);
            ASSERT_EQ(smallest, plain.Scan(y, runs)) << "trial " << trial << " line " << y;
            decoder.CloseEdges(y, true, 0);
            decoder.CloseEdges(y, false, 0);
            plain.Close(y);
        }
        for (auto* map : {&decoder.OpenEdgesA(), &decoder.OpenEdgesB(), &decoder.ClosedEdgesA(), &decoder.ClosedEdgesB()})
            for (Edge* e : (*map)[0])
                grown += e->RectangleCount() > 1;
        ASSERT_EQ(EdgesWithPartners(decoder), plain.Edges()) << "trial " << trial;
    }
    EXPECT_GT(grown, 100);  // many edges grew over several lines
}

// The finder windows of a profile, coded once for both finder decoders and both ways of
// reading the line: over random profiles (some starting with an empty light run, some
// holding scaled finder shapes, some holding runs of 0 and below), every window's codes,
// the list of coded windows, the offsets and the pixel sums are those of the plain ratio
// test, FinderCode and a running sum, and the backward view of a profile is the table of
// the profile reversed. Windows built on pixel sums the caller hands in read those sums and
// are otherwise the same.
TEST(DataBarPipeline, FinderWindowsMatchThePlainCodes)
{
    const std::vector<int> finders[] = {{1, 8, 4, 1, 1}, {3, 8, 2, 1, 1}, {1, 1, 4, 8, 1}, {1, 1, 2, 6, 5}};
    std::mt19937 rng(17);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto plainCode = [](const std::vector<int>& runs, int i, bool inOrder) {
        const int* q = runs.data() + i;
        if (inOrder)
            return FinderRatio(q[1] + q[2], q[3] + q[4]) ? FinderCode(runs.data(), i, 1) : -1;
        return FinderRatio(q[2] + q[3], q[0] + q[1]) ? FinderCode(runs.data(), i + 2, 0) : -1;
    };
    FinderWindows windows, reversedWindows;  // reused, as the reader reuses them line after line
    FinderWindows summed;                     // built on the sums handed in
    int coded = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<int> runs;
        if (trial % 4 == 0)
            runs.push_back(0);
        const int length = uniform(0, 120);
        while (static_cast<int>(runs.size()) < length) {
            if (uniform(0, 5) == 0) {
                const std::vector<int>& shape = finders[uniform(0, 3)];
                const int scale = uniform(1, 5);
                for (int m : shape)
                    runs.push_back(m * scale + uniform(0, scale / 2));
            } else if (trial % 3 == 1 && uniform(0, 3) == 0) {
                // Runs of 0 and below, which make narrow sums of 0 and below: such a
                // window fails its ratio test whatever its wide sum.
                runs.push_back(uniform(-3, 0));
            } else {
                runs.push_back(uniform(1, 9));
            }
        }
        const int n = static_cast<int>(runs.size());
        std::vector<int> reversed(runs.rbegin(), runs.rend());
        windows.Build(runs.data(), n);
        reversedWindows.Build(reversed.data(), n);
        std::vector<int> sums(static_cast<size_t>(n) + 1, 0);
        for (int k = 0; k < n; ++k)
            sums[static_cast<size_t>(k) + 1] = sums[static_cast<size_t>(k)] + runs[static_cast<size_t>(k)];
        summed.Build(runs.data(), n, sums.data());
        const FinderWindows::View forward = windows.Forward(), backward = windows.Backward();
        const FinderWindows::View direct = reversedWindows.Forward();
        ASSERT_EQ(summed.Forward().Sums(), sums.data()) << "trial " << trial;
        for (const bool back : {false, true}) {
            const FinderWindows::View own = back ? backward : forward;
            const FinderWindows::View given = back ? summed.Backward() : summed.Forward();
            ASSERT_EQ(given.CodedCount(), own.CodedCount()) << "trial " << trial;
            for (int k = 0; k < own.CodedCount(); ++k)
                ASSERT_EQ(given.Coded(k), own.Coded(k)) << "trial " << trial;
            for (int i = 0; i + 5 <= n; ++i) {
                ASSERT_EQ(given.InOrder(i), own.InOrder(i)) << "trial " << trial << " window " << i;
                ASSERT_EQ(given.Mirrored(i), own.Mirrored(i)) << "trial " << trial << " window " << i;
                ASSERT_EQ(given.Offset(i), own.Offset(i)) << "trial " << trial << " window " << i;
            }
        }
        std::vector<int> expected;
        int offset = 0;
        for (int i = 0; i + 5 <= n; offset += runs[static_cast<size_t>(i)], ++i) {
            const int a = plainCode(runs, i, true), b = plainCode(runs, i, false);
            ASSERT_EQ(forward.InOrder(i), a) << "trial " << trial << " window " << i;
            ASSERT_EQ(forward.Mirrored(i), b) << "trial " << trial << " window " << i;
            ASSERT_EQ(forward.Offset(i), offset) << "trial " << trial << " window " << i;
            if (a >= 0 || b >= 0)
                expected.push_back(i);
            ASSERT_EQ(backward.InOrder(i), direct.InOrder(i)) << "trial " << trial << " window " << i;
            ASSERT_EQ(backward.Mirrored(i), direct.Mirrored(i)) << "trial " << trial << " window " << i;
            ASSERT_EQ(backward.Offset(i), direct.Offset(i)) << "trial " << trial << " window " << i;
        }
        // The sums run to the end of the profile, past the last window: the Limited scan
        // reads them all.
        ASSERT_EQ(forward.RunCount(), n) << "trial " << trial;
        int total = 0;
        for (int k = 0; k <= n; ++k) {
            ASSERT_EQ(forward.Sums()[k], total) << "trial " << trial << " run " << k;
            if (k < n)
                total += runs[static_cast<size_t>(k)];
        }
        ASSERT_EQ(forward.CodedCount(), static_cast<int>(expected.size())) << "trial " << trial;
        ASSERT_EQ(backward.CodedCount(), direct.CodedCount()) << "trial " << trial;
        for (int k = 0; k < forward.CodedCount(); ++k) {
            ASSERT_EQ(forward.Coded(k), expected[static_cast<size_t>(k)]) << "trial " << trial;
            ASSERT_EQ(backward.Coded(k), direct.Coded(k)) << "trial " << trial;
        }
        coded += forward.CodedCount();
    }
    EXPECT_GT(coded, 1000);
}

// SortCoded over random profiles, both ways of reading them and several first windows: keep
// sees every coded window from the first one given on, in line order, the windows before it
// never, and record follows for exactly the kept ones, in their order and with what keep
// noted, across batches. Profiles often start with a finder, so that window 0 is coded and
// left out when the scan starts at window 1.
TEST(DataBarPipeline, SortCodedVisitsTheCodedWindowsFromTheFirstGiven)
{
    const std::vector<int> finders[] = {{1, 8, 4, 1, 1}, {3, 8, 2, 1, 1}, {1, 1, 4, 8, 1}, {1, 1, 2, 6, 5}};
    std::mt19937 rng(29);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    FinderWindows windows;
    int firstLeftOut = 0, longLists = 0;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<int> runs;
        const int length = uniform(0, trial % 5 == 0 ? 1200 : 100);
        while (static_cast<int>(runs.size()) < length) {
            if (runs.empty() || uniform(0, 2) == 0) {
                const int scale = uniform(1, 4);
                for (int m : finders[uniform(0, 3)])
                    runs.push_back(m * scale);
            } else {
                runs.push_back(uniform(1, 9));
            }
        }
        windows.Build(runs.data(), static_cast<int>(runs.size()));
        for (const FinderWindows::View& view : {windows.Forward(), windows.Backward()}) {
            longLists += view.CodedCount() > 64;
            for (const int from : {0, 1, 2, 7}) {
                std::vector<int> expectedSeen, expectedKept, seen, kept;
                for (int k = 0; k < view.CodedCount(); ++k) {
                    const int i = view.Coded(k);
                    if (i < from)
                        continue;
                    expectedSeen.push_back(i);
                    if (i % 3 != 1)
                        expectedKept.push_back(i);
                }
                firstLeftOut += from == 1 && view.CodedCount() > 0 && view.Coded(0) == 0;
                view.SortCoded(
                    from,
                    [&](int i, int* noted) {
                        seen.push_back(i);
                        noted[0] = 3 * i;
                        noted[1] = -i;
                        return i % 3 != 1;
                    },
                    [&](int i, const int* noted) {
                        EXPECT_EQ(noted[0], 3 * i);
                        EXPECT_EQ(noted[1], -i);
                        kept.push_back(i);
                    });
                ASSERT_EQ(seen, expectedSeen) << "trial " << trial << " from " << from;
                ASSERT_EQ(kept, expectedKept) << "trial " << trial << " from " << from;
            }
        }
    }
    EXPECT_GT(firstLeftOut, 20);
    EXPECT_GT(longLists, 10);
}

namespace {

// One symbol of each DataBar family, and the decoder of its family.
struct SymbolCase {
    int type;
    const char* input;
};
const SymbolCase kSymbolCases[] = {
    {BARCODE_DBAR_OMN, "0123456789012"},
    {BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231"},
    {BARCODE_DBAR_LTD, "0123456789012"},
};

std::unique_ptr<CodeAbstract> DecoderOf(int type)
{
    if (type == BARCODE_DBAR_OMN)
        return std::make_unique<CodeRSS14>(1);
    if (type == BARCODE_DBAR_EXP)
        return std::make_unique<CodeRSSExpanded>(1);
    return std::make_unique<CodeRSSLimited>(1);
}

// A generated line as the finder scans read it: padded to an odd run count, so that it ends
// dark, with its reverse and its finder windows.
struct ScannedLine {
    explicit ScannedLine(std::vector<int> line) : runs(std::move(line))
    {
        if (runs.size() % 2 == 0)
            runs.push_back(0);
        n = static_cast<int>(runs.size());
        reversed.assign(runs.rbegin(), runs.rend());
        windows.Build(runs.data(), n);
    }
    std::vector<int> runs, reversed;
    int n = 0;
    FinderWindows windows;
};

// The hits a line scan left in the open edges of a decoder, each as its pattern, orientation,
// place and width along the row, in ascending order.
using Hit = std::vector<int>;
std::vector<Hit> RecordedHits(CodeAbstract& d)
{
    std::vector<Hit> hits;
    for (auto* map : {&d.OpenEdgesA(), &d.OpenEdgesB()})
        for (Edge* e : (*map)[0])
            for (int k = 0; k < e->RectangleCount(); ++k)
                hits.push_back({e->GetPattern(), e->GetOrientation(), e->RectangleAt(k)->x, e->RectangleAt(k)->width});
    std::sort(hits.begin(), hits.end());
    return hits;
}

}  // namespace

// The finder scans of long lines (hundreds of coded windows, some lines starting dark),
// read forwards and through the backward view: every window holding a finder of the
// decoder, and only those, is recorded where it lies with its finder and orientation, and
// the narrowest of them is answered, as a plain walk over the coded windows finds them.
TEST(DataBarPipeline, FinderScansRecordEveryFinderWindowOfLongLines)
{
    const std::vector<int> shapes[] = {{3, 8, 2, 1, 1}, {1, 1, 2, 8, 3}, {1, 8, 4, 1, 1}, {1, 1, 4, 8, 1},
                                       {2, 2, 9, 1, 1}, {1, 1, 9, 2, 2}, {1, 3, 9, 1, 1}, {1, 1, 9, 3, 1}};
    std::mt19937 rng(17);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int coded = 0, found = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<int> runs;
        if (trial % 3 == 0)
            runs.push_back(0);
        while (runs.size() < 1500) {
            if (uniform(0, 7) == 0) {
                const int scale = uniform(1, 4);
                for (int m : shapes[uniform(0, 7)])
                    runs.push_back(m * scale + (uniform(0, 4) == 0 ? uniform(-1, 1) : 0));
            } else {
                runs.push_back(uniform(1, 6));
            }
        }
        ScannedLine scanned(std::move(runs));
        coded += scanned.windows.Forward().CodedCount();
        const int far = 5000;
        for (bool backward : {false, true}) {
            const std::vector<int>& line = backward ? scanned.reversed : scanned.runs;
            const FinderWindows::View view = backward ? scanned.windows.Backward() : scanned.windows.Forward();
            const int angle = backward ? 270 : 90;
            for (bool omni : {true, false}) {
                std::unique_ptr<CodeAbstract> d = DecoderOf(omni ? BARCODE_DBAR_OMN : BARCODE_DBAR_EXP);
                std::vector<Hit> expected;
                int narrowest = INT_MAX;
                const int from = line[0] == 0 ? 1 : 0;
                for (int k = 0; k < view.CodedCount(); ++k) {
                    const int i = view.Coded(k);
                    if (i < from)
                        continue;
                    const int g = line[i] + line[i + 1] + line[i + 2] + line[i + 3] + line[i + 4];
                    const int x = backward ? far - view.Offset(i) - g + 1 : view.Offset(i);
                    bool any = false;
                    if (omni) {
                        const int finder = CodeRSS14::FinderOfCode(i % 2 == 0 ? view.InOrder(i) : view.Mirrored(i));
                        if (finder >= 0) {
                            expected.push_back({finder, i % 2 == 0 ? 1 : 0, x, g});
                            any = true;
                        }
                    } else {
                        const int v = CodeRSSExpanded::FinderOfCode(view.InOrder(i));
                        const int w = CodeRSSExpanded::FinderOfCode(view.Mirrored(i));
                        if (v >= 0)
                            expected.push_back(i % 2 == 0 ? Hit{v, 1, x, g} : Hit{v + 8, 0, x, g});
                        if (w >= 0 && (i % 2 == 1 || w != 0))
                            expected.push_back(i % 2 == 1 ? Hit{w, 0, x, g} : Hit{w + 8, 1, x, g});
                        any = v >= 0 || w >= 0;
                    }
                    if (any)
                        narrowest = std::min(narrowest, g);
                }
                std::sort(expected.begin(), expected.end());
                const int answered = d->ScanLineWithFinders(backward ? far : 0, 0, scanned.n, line.data(), view, angle, 128, 0);
                ASSERT_EQ(answered, narrowest) << "trial " << trial << (omni ? " omni" : " expanded");
                ASSERT_EQ(RecordedHits(*d), expected) << "trial " << trial << (omni ? " omni" : " expanded");
                found += static_cast<int>(expected.size());
            }
        }
    }
    EXPECT_GT(coded, 60 * 128);  // several batches of coded windows per line
    EXPECT_GT(found, 1000);
}

// A decoder handed the backward view of a line's windows finds what it finds when it scans
// the reversed line itself: the same edges, rectangles and narrowest hit, on real symbols
// (scanned right to left, as the reader scans rows both ways) with noise around them. The
// Limited decoder takes only the pixel sums from the view.
TEST(DataBarPipeline, FinderScanOfTheBackwardViewIsTheScanOfTheReversedLine)
{
    std::mt19937 rng(5);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (const SymbolCase& c : kSymbolCases) {
        auto symbol = testsupport::ZintSymbol::Encode(c.type, c.input);
        ASSERT_TRUE(symbol);
        const SymbolImage image(symbol->RowRuns(0), 4, 30, 1);
        std::unique_ptr<CodeAbstract> viewed = DecoderOf(c.type), plain = DecoderOf(c.type);
        FinderWindows windows;
        int hits = 0;
        for (int y = 0; y < 40; ++y) {
            // The symbol between noise runs, odd in count as the reader pads a both-ways line.
            std::vector<int> runs;
            for (int k = uniform(0, 30); k > 0; --k)
                runs.push_back(uniform(1, 6));
            if (runs.size() % 2 == 1)
                runs.push_back(uniform(1, 6));
            // The check character of Limited reads in one way only: its line holds the symbol
            // backwards, so that the reversed line holds it forwards.
            std::vector<int> profile = image.profile;
            if (c.type == BARCODE_DBAR_LTD)
                std::reverse(profile.begin(), profile.end());
            for (size_t k = 0; k < profile.size(); ++k)
                runs.push_back(profile[k] + (k > 0 && uniform(0, 9) == 0 ? uniform(-1, 1) : 0));
            for (int k = uniform(0, 30); k > 0; --k)
                runs.push_back(uniform(1, 6));
            if (runs.size() % 2 == 0)
                runs.push_back(0);
            const int n = static_cast<int>(runs.size());
            const std::vector<int> reversed(runs.rbegin(), runs.rend());
            const int far = 2000;
            windows.Build(runs.data(), n);
            const int a = viewed->ScanLineWithFinders(far, y, n, reversed.data(), windows.Backward(), 270, 128, 0);
            const int b = plain->ScanLine(far, y, n, reversed.data(), 270, 128, 0);
            ASSERT_EQ(a, b) << c.input << " line " << y;
            hits += a != INT_MAX;
            for (CodeAbstract* d : {viewed.get(), plain.get()}) {
                d->CloseEdges(y, true, 0);
                d->CloseEdges(y, false, 0);
            }
        }
        EXPECT_GT(hits, 20) << c.input;
        EXPECT_EQ(EdgeRectangles(*viewed), EdgeRectangles(*plain)) << c.input;
    }
}

// The Limited scan of a backward view takes the sums of every run of the line, up to the
// last one: a check window ending at the line's last run (an even run count, as a line
// scanned one way only may have) or one run before it (an odd count, as the reader pads a
// both-ways line) is found where the scan of the reversed line finds it. One decoder scans
// the lines in turn, longest first, so that a sum left over from the line before would show.
TEST(DataBarPipeline, LimitedScanOfTheBackwardViewReachesTheLastRun)
{
    const std::vector<int> check = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1};  // check value 0
    struct Case {
        std::vector<int> before, after;
        int scale;
    };
    const Case cases[] = {
        {{2, 1, 3, 2, 2, 2}, {}, 5},  // 20 runs, the window ends at the last run
        {{5, 3}, {}, 4},              // 16 runs, the window ends at the last run
        {{0, 3}, {}, 3},              // starts dark: the window starts at run 2 and ends last
        {{5, 3}, {4}, 4},             // 17 runs, the window ends one run before the last
    };
    CodeRSSLimited viewed(1), plain(1);
    FinderWindows windows;
    const int far = 2000;
    for (size_t y = 0; y < std::size(cases); ++y) {
        const Case& c = cases[y];
        std::vector<int> reversed = c.before;
        for (int m : check)
            reversed.push_back(m * c.scale);
        reversed.insert(reversed.end(), c.after.begin(), c.after.end());
        const int n = static_cast<int>(reversed.size());
        const std::vector<int> forward(reversed.rbegin(), reversed.rend());
        windows.Build(forward.data(), n);
        const int line = static_cast<int>(y) * 10;
        const int a = viewed.ScanLineWithFinders(far, line, n, reversed.data(), windows.Backward(), 270, 128, 0);
        const int b = plain.ScanLine(far, line, n, reversed.data(), 270, 128, 0);
        EXPECT_EQ(a, 18 * c.scale) << "case " << y;
        EXPECT_EQ(a, b) << "case " << y;
        for (CodeRSSLimited* d : {&viewed, &plain}) {
            d->CloseEdges(line, true, 0);
            d->CloseEdges(line, false, 0);
        }
    }
    EXPECT_EQ(EdgeRectangles(viewed), EdgeRectangles(plain));
}

// The Limited scan of a backward view reads the coded profile's sums from its far end: over
// long random lines (several batches of windows, some starting dark, odd and even in count)
// holding scaled check shapes anywhere, scanned line after line, the narrowest hit of every
// line and the edges with their rectangles and partners are those of the scan of the
// reversed line itself, which sums its own runs.
TEST(DataBarPipeline, LimitedScanOfLongBackwardViewsIsTheScanOfTheReversedLine)
{
    std::mt19937 rng(43);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int hits = 0;
    for (int trial = 0; trial < 24; ++trial) {
        CodeRSSLimited viewed(1), plain(1);
        FinderWindows windows;
        // The line as the backward scan reads it: noise and shapes (each at a light run).
        std::vector<int> base;
        if (trial % 3 == 0)
            base = {0};
        const int length = uniform(100, 1200) + trial % 2;
        AppendLimitedTestRuns(uniform, length, &base);
        const int far = 8000;
        for (int y = 0; y < 10; ++y) {
            std::vector<int> reversed = base;
            for (size_t k = 1; k < reversed.size(); ++k)
                if (uniform(0, 19) == 0)
                    reversed[k] = std::max(1, reversed[k] + uniform(-1, 1));
            const int n = static_cast<int>(reversed.size());
            const std::vector<int> forward(reversed.rbegin(), reversed.rend());
            windows.Build(forward.data(), n);
            const int a = viewed.ScanLineWithFinders(far, y, n, reversed.data(), windows.Backward(), 270, 128, 0);
            const int b = plain.ScanLine(far, y, n, reversed.data(), 270, 128, 0);
            ASSERT_EQ(a, b) << "trial " << trial << " line " << y;
            hits += a != INT_MAX;
            for (CodeRSSLimited* d : {&viewed, &plain}) {
                d->CloseEdges(y, true, 0);
                d->CloseEdges(y, false, 0);
            }
        }
        ASSERT_EQ(EdgesWithPartners(viewed), EdgesWithPartners(plain)) << "trial " << trial;
    }
    EXPECT_GT(hits, 150);  // most lines hold a shape that matches
}

namespace {

int FloorDivide(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The runs of a check shape of total f whose elements each lie at the low end, at the high
// end or anywhere inside their rounding, at random: MatchCheck rounds an element of m
// modules from 18 * run plus the carry, which lies in (-f, two) for one module, in
// [two, two + f) for two and in [two + f, two + 3 * f) for three, two = f + f / 2 + 1 (and
// every run lies between f / 24 and f / 4). The last run takes what is left of f, so the
// window matches only when that fits too. Empty when no run fits an element.
std::vector<int> RunsAtRoundingLimits(const std::vector<int>& shape, int f, std::mt19937& rng)
{
    const int two = f + f / 2 + 1;
    std::vector<int> runs;
    int carry = 0, sum = 0;
    for (size_t k = 0; k + 1 < shape.size(); ++k) {
        const int m = shape[k];
        const int low = m == 1 ? 1 - f : m == 2 ? two : two + f;
        const int high = m == 1 ? two - 1 : m == 2 ? two + f - 1 : two + 3 * f - 1;
        const int fewest = std::max({-FloorDivide(carry - low, 18), f / 24, 1});
        const int most = std::min(FloorDivide(high - carry, 18), f / 4);
        if (fewest > most)
            return {};
        const unsigned pick = rng() % 5;
        const int run = pick < 2 ? fewest : pick < 4 ? most : fewest + static_cast<int>(rng() % (most - fewest + 1));
        carry += 18 * run - m * f;
        sum += run;
        runs.push_back(run);
    }
    if (sum >= f)
        return {};
    runs.push_back(f - sum);
    return runs;
}

}  // namespace

// The Limited line scan drops a window before its check walk when its last two runs, or the
// pixels of its first nine and ten runs, leave no room for any check shape's rounding: over
// lines of check shapes (every 14-element shape of 1 to 3 modules, 18 in all, ending in two
// single modules) drawn at uneven scales, with each run off its width by up to nearly half a
// module or with each element at either end of its rounding, so that their windows lie all
// over the rounding bounds, forwards, through the forward view and through the backward
// view, the scan records every window that MatchCheck matches, and only those.
TEST(DataBarPipeline, LimitedScanDropsNoWindowThatMatchesACheckShape)
{
    std::vector<std::vector<int>> shapes;
    std::vector<int> shape(14, 1);
    std::function<void(int, int)> extend = [&](int k, int modules) {
        if (k == 12) {
            if (modules == 16)
                shapes.push_back(shape);
            return;
        }
        for (int m = 1; m <= 3; ++m) {
            shape[static_cast<size_t>(k)] = m;
            extend(k + 1, modules + m);
        }
    };
    extend(0, 0);
    // The shapes of the check patterns, which the scan matches at an even scale.
    std::vector<std::vector<int>> checkShapes;
    for (const std::vector<int>& s : shapes) {
        std::vector<int> even;
        for (int m : s)
            even.push_back(10 * m);
        if (CodeRSSLimited::MatchCheck(even.data(), 0) >= 0)
            checkShapes.push_back(s);
    }
    ASSERT_EQ(checkShapes.size(), 89u);
    std::mt19937 rng(89);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // The runs of one drawn shape: any shape off its widths at random, or a check pattern
    // (more of which match) at the limits of its rounding.
    const std::function<std::vector<int>(const std::vector<int>&)> makers[] = {
        [&](const std::vector<int>& drawn) {
            const double scale = uniform(1.5, 8.0);
            std::vector<int> runs;
            for (int m : drawn)
                runs.push_back(std::max(1, static_cast<int>(std::lround(m * scale + uniform(-0.45, 0.45) * scale))));
            return runs;
        },
        [&](const std::vector<int>&) {
            const std::vector<int>& drawn = checkShapes[static_cast<size_t>(rng() % checkShapes.size())];
            return RunsAtRoundingLimits(drawn, static_cast<int>(rng() % 130) + 24, rng);
        },
    };
    for (int maker = 0; maker < 2; ++maker) {
        int found = 0;
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<int> runs;
            if (trial % 3 == 0)
                runs.push_back(0);
            while (runs.size() < 600) {
                const std::vector<int> drawn = makers[maker](shapes[static_cast<size_t>(rng() % shapes.size())]);
                runs.insert(runs.end(), drawn.begin(), drawn.end());
            }
            ScannedLine scanned(std::move(runs));
            const int far = 20000;
            for (int way = 0; way < 3; ++way) {
                const bool backward = way == 2;
                const std::vector<int>& line = backward ? scanned.reversed : scanned.runs;
                std::vector<Hit> expected;
                int narrowest = INT_MAX;
                ForEachPlainCheckWindow(line, [&](int, int offset, int f, int check) {
                    const int x = backward ? far - offset - f + 1 : offset;
                    expected.push_back({check, 1, x, f});
                    expected.push_back({check, 0, x, f});
                    narrowest = std::min(narrowest, f);
                });
                std::sort(expected.begin(), expected.end());
                expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
                CodeRSSLimited decoder(1);
                const int answered =
                    way == 0 ? decoder.ScanLine(0, 0, scanned.n, line.data(), 90, 128, 0)
                             : decoder.ScanLineWithFinders(backward ? far : 0, 0, scanned.n, line.data(),
                                                           backward ? scanned.windows.Backward()
                                                                    : scanned.windows.Forward(),
                                                           backward ? 270 : 90, 128, 0);
                ASSERT_EQ(answered, narrowest) << "maker " << maker << " trial " << trial << " way " << way;
                std::vector<Hit> hits = RecordedHits(decoder);
                hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
                ASSERT_EQ(hits, expected) << "maker " << maker << " trial " << trial << " way " << way;
                found += static_cast<int>(expected.size()) / 2;
            }
        }
        EXPECT_GT(found, 3000) << "maker " << maker;
    }
}

namespace {

// An edge as the edge assembly reads it: kind, rectangles and partners, each partner with
// its own partners in turn (the Limited pairing follows partners of partners).
std::vector<int> Described(const Edge* e, int depth)
{
    std::vector<int> out{e->GetPattern(), e->GetOrientation(), e->GetAngle(), e->RectangleCount()};
    for (int i = 0; i < e->RectangleCount(); ++i) {
        const Rectangle* r = e->RectangleAt(i);
        out.insert(out.end(), {r->x, r->y, r->width, r->height});
    }
    out.push_back(static_cast<int>(e->GetPartners().size()));
    if (depth > 0)
        for (const Edge* p : e->GetPartners()) {
            const std::vector<int> partner = Described(p, depth - 1);
            out.insert(out.end(), partner.begin(), partner.end());
        }
    return out;
}

// The edges of two rectangles or more in the lists of one orientation, closed then open:
// all an edge assembly of one stripe makes anything of.
std::vector<std::vector<int>> GrownEdges(CodeAbstract& decoder, bool orientation)
{
    std::vector<std::vector<int>> out;
    for (auto* map : {orientation ? &decoder.ClosedEdgesA() : &decoder.ClosedEdgesB(),
                      orientation ? &decoder.OpenEdgesA() : &decoder.OpenEdgesB()})
        for (const Edge* e : (*map)[0])
            if (e != nullptr && e->RectangleCount() > 1)
                out.push_back(Described(e, 2));
    return out;
}

// Scans one line as the reader does (the profile, its one-pixel gaps merged, both read
// backwards as well) and closes the edges the line leaves behind.
void ScanAsTheReader(CodeAbstract& decoder, std::vector<int> runs, int y)
{
    if (runs.size() % 2 == 0)
        runs.push_back(0);
    const int n = static_cast<int>(runs.size());
    runs.push_back(0);  // the terminator the merge may read, as the reader's profiles end
    std::vector<int> merged(runs.size() + 2);
    int m = BarReader::MergeSinglePixelRuns(runs.data(), n, merged.data());
    if (m % 2 == 0)
        merged[static_cast<size_t>(m++)] = 0;
    const std::vector<int> reversed(runs.rbegin() + 1, runs.rend());
    const std::vector<int> reversedMerged(merged.rend() - m, merged.rend());
    decoder.ScanLine(0, y, n, runs.data(), 90, 128, 0);
    decoder.ScanLine(0, y, m, merged.data(), 90, 128, 0);
    decoder.ScanLine(2000, y, n, reversed.data(), 270, 128, 0);
    decoder.ScanLine(2000, y, m, reversedMerged.data(), 270, 128, 0);
    decoder.CloseEdges(y, true, 0);
    decoder.CloseEdges(y, false, 0);
}

}  // namespace

// A scan that holds the hits no other hit joined, rather than making an edge of each,
// leaves the edges of the scan that makes them all: driven as the reader drives a line
// over real symbols among noise that moves from line to line, and over lines of check and
// finder shapes at every scale among noise (each shape a little changed from line to line,
// so that the edges of the two orientations of one hit part ways), every edge that grew,
// with its rectangles and its partners and theirs, is the same and in the same order.
TEST(DataBarPipeline, HeldSingleHitsLeaveTheGrownEdgesAsTheyWere)
{
    const std::vector<int> shapes[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 1, 1},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 1, 1},
        {1, 8, 4, 1, 1}, {3, 8, 2, 1, 1}, {1, 1, 4, 8, 1}, {1, 1, 2, 6, 5}};
    std::mt19937 rng(23);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int grownCount = 0, partnered = 0;
    for (const SymbolCase& c : kSymbolCases) {
        auto symbol = testsupport::ZintSymbol::Encode(c.type, c.input);
        ASSERT_TRUE(symbol);
        for (int trial = 0; trial < 30; ++trial) {
            std::unique_ptr<CodeAbstract> held = DecoderOf(c.type), plain = DecoderOf(c.type);
            held->DeferSingleHits(true);
            const SymbolImage image(symbol->RowRuns(0), 1 + trial % 3, 10, 1);
            // Noise and, on odd trials, shapes at light runs; the symbol on even trials.
            std::vector<int> base{0};
            while (base.size() < 400) {
                if (trial % 2 == 1 && uniform(0, 6) == 0 && base.size() % 2 == 0) {
                    const int scale = uniform(1, 4);
                    for (int m : shapes[uniform(0, 7)])
                        base.push_back(m * scale);
                } else {
                    base.push_back(uniform(0, 2) == 0 ? 1 : uniform(1, 4));
                }
            }
            for (int y = 0; y < 40; ++y) {
                std::vector<int> runs = base;
                for (size_t k = 1; k < runs.size(); ++k)
                    if (uniform(0, 3) == 0)
                        runs[k] = std::max(1, runs[k] + uniform(-1, 1));
                if (trial % 2 == 0) {
                    // The symbol, moving sideways from line to line.
                    const auto at = runs.begin() + 2 * uniform(60, 80);
                    runs.insert(at, image.profile.begin(), image.profile.end());
                }
                ScanAsTheReader(*held, runs, y);
                ScanAsTheReader(*plain, runs, y);
            }
            for (bool orientation : {true, false}) {
                const std::vector<std::vector<int>> grown = GrownEdges(*plain, orientation);
                EXPECT_EQ(GrownEdges(*held, orientation), grown) << c.input << " trial " << trial;
                grownCount += static_cast<int>(grown.size());
                for (const std::vector<int>& e : grown)
                    partnered += e[static_cast<size_t>(4 + 4 * e[3])] > 0;
            }
        }
    }
    EXPECT_GT(grownCount, 1000);
    EXPECT_GT(partnered, 100);  // Limited edges, linked per hit
}
