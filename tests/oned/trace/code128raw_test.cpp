// Code 128 from raw widths: element-count rules, start/stop fit in both directions, symbol
// matching under jitter and ink spread, the check character, validation by the codec and
// the vote over parallel lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TraceFixtures.h"
#include "WidthFixtures.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

using namespace tracefixtures;

namespace {

// Module pattern of start set, data values and check, from the shared table.
std::string Code128Pattern(int start, const std::vector<int>& data)
{
    std::string p = kCode128Patterns[static_cast<size_t>(start)];
    int check = start;
    for (size_t k = 0; k < data.size(); ++k) {
        p += kCode128Patterns[static_cast<size_t>(data[k])];
        check += static_cast<int>(k + 1) * data[k];
    }
    p += kCode128Patterns[static_cast<size_t>(check % 103)];
    return p + kCode128Patterns[106];
}

int Decode(Reader1D& reader, TraceRecord& rec, const std::vector<uint16_t>& widths)
{
    WidthSequence seq = SequenceOf(widths);
    return reader.DecodeCode128Widths(rec, seq);
}

TEST(Code128RawTest, ZintSymbolsReadUnderJitterAndInkSpreadInBothDirections)
{
    const char* texts[] = {"Hello World 128", "1234567890", "code128 raw widths!", "A"};
    struct Pixels {
        int module, jitter, spread;
    };
    const Pixels pixels[] = {{2, 0, 0}, {3, 1, 0}, {4, 1, 1}, {5, 1, -1}, {6, 2, 2}, {8, 2, -2}};
    for (const char* text : texts) {
        const std::vector<int> runs = ZintRuns(BARCODE_CODE128, text);
        ASSERT_FALSE(runs.empty());
        for (const Pixels& p : pixels) {
            for (uint32_t seed = 1; seed <= 4; ++seed) {
                std::vector<uint16_t> px = ToPixels(runs, {p.module, p.jitter, p.spread, seed});
                Reader1D reader;
                TraceRecord rec;
                ASSERT_EQ(Decode(reader, rec, px), 0) << text << " at " << p.module;
                EXPECT_EQ(rec.bartypes, DigitsOf(runs)) << text;
                // Scanned from the other side: the text comes in scan order.
                std::reverse(px.begin(), px.end());
                ASSERT_EQ(Decode(reader, rec, px), 0) << text << " reversed at " << p.module;
                std::string reversed = DigitsOf(runs);
                std::reverse(reversed.begin(), reversed.end());
                EXPECT_EQ(rec.bartypes, reversed) << text;
            }
        }
    }
}

TEST(Code128RawTest, ElementCounts)
{
    const std::string q3 = Code128Pattern(104, {});          // start, check, stop: 19 elements
    const std::string q5 = Code128Pattern(104, {33, 34});    // 31 elements
    ASSERT_EQ(q3.size(), 19u);
    ASSERT_EQ(q5.size(), 31u);
    auto scaled = [](const std::string& p, int module) {
        std::vector<uint16_t> w;
        for (char c : p)
            w.push_back(static_cast<uint16_t>((c - '0') * module));
        return w;
    };
    Reader1D reader;
    {
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, scaled(q3, 3)), 0);
        EXPECT_EQ(rec.bartypes, q3);
    }
    {
        // Start B, 33, 34 and the check 102 rebuild the printed widths exactly.
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, scaled(q5, 4)), 0);
        EXPECT_EQ(rec.bartypes, q5);
        EXPECT_EQ(rec.bartypes.substr(18, 6), kCode128Patterns[102]);
    }
    for (size_t n : {18u, 20u, 13u, 22u}) {
        std::vector<uint16_t> w = scaled(q5, 3);
        w.resize(n);
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, w), Code128NotFound) << n;
    }
    {
        // A stray bar and a wide space in front (21 elements): dropped, the rest is read.
        std::vector<uint16_t> w = scaled(q3, 3);
        w.insert(w.begin(), {3, 30});
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, w), 0);
        EXPECT_EQ(rec.bartypes, q3);
        // The same pair behind the stop.
        std::vector<uint16_t> behind = scaled(q3, 3);
        behind.insert(behind.end(), {30, 3});
        TraceRecord rec2;
        EXPECT_EQ(Decode(reader, rec2, behind), 0);
        EXPECT_EQ(rec2.bartypes, q3);
        // Wide spaces on both sides (23 elements).
        std::vector<uint16_t> both = scaled(q3, 3);
        both.insert(both.begin(), {3, 30});
        both.insert(both.end(), {30, 3});
        TraceRecord rec3;
        EXPECT_EQ(Decode(reader, rec3, both), 0);
        EXPECT_EQ(rec3.bartypes, q3);
        // No wide space anywhere: the extra elements cannot be placed.
        std::vector<uint16_t> narrow = scaled(q3, 3);
        narrow.insert(narrow.begin(), {3, 3});
        TraceRecord rec4;
        EXPECT_EQ(Decode(reader, rec4, narrow), Code128NotFound);
    }
    {
        // All widths 0: no module width.
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, std::vector<uint16_t>(25, 0)), Code128NotFound);
    }
}

TEST(Code128RawTest, ChecksAndUnreadableSymbols)
{
    auto scaled = [](const std::string& p) {
        std::vector<uint16_t> w;
        for (char c : p)
            w.push_back(static_cast<uint16_t>((c - '0') * 4));
        return w;
    };
    std::string p = Code128Pattern(105, {12, 34, 56});
    Reader1D reader;
    {
        // A data symbol replaced by another valid one: the check fails.
        std::string wrong = p;
        wrong.replace(12, 6, kCode128Patterns[35]);
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, scaled(wrong)), Code128Unreadable);
    }
    {
        // A symbol that matches no pattern (a bar of 9 modules).
        std::vector<uint16_t> w = scaled(p);
        w[8] = 36;
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, w), Code128Unreadable);
    }
    {
        // Widths summed over several lines read like one line.
        std::vector<uint16_t> w = scaled(p);
        for (uint16_t& x : w)
            x = static_cast<uint16_t>(x * 7 + 3);
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, w), 0);
        EXPECT_EQ(rec.bartypes, p);
    }
    {
        // A uniform ink spread of 0.4 module (2 px at 5 px per module).
        std::vector<uint16_t> w;
        for (size_t i = 0; i < p.size(); ++i)
            w.push_back(static_cast<uint16_t>((p[i] - '0') * 5 + (i % 2 == 0 ? 2 : -2)));
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, w), 0);
        EXPECT_EQ(rec.bartypes, p);
    }
}

// EAN lines have 43 (EAN-8) or 59 (EAN-13) elements, lengths Code 128 also has; a fit of an
// EAN line that passes start, stop and the mod-103 check is still no Code 128 read. Real
// Code 128 lines of the same lengths must keep reading.
TEST(Code128RawTest, EanLinesAreNoCode128)
{
    struct Line {
        const char* name;
        std::vector<uint16_t> widths;
    };
    // Lines measured on two EAN-8 renders; both once read as Code 128 with a valid check.
    const Line recorded[] = {
        {"EAN-8 52087080", {2, 1, 2, 1, 3, 4, 2, 3, 1, 3, 3, 5, 3, 1, 2, 1, 3, 2, 4, 2, 1, 2,
                            1, 2, 1, 5, 1, 3, 5, 3, 1, 2, 1, 3, 2, 4, 5, 3, 1, 1, 2, 1, 2}},
        {"EAN-8 95614175", {2, 2, 2, 2, 6, 4, 2, 4, 2, 6, 2, 2, 4, 4, 4, 4, 6, 2, 2, 2, 2, 2,
                            2, 2, 2, 4, 4, 4, 7, 2, 2, 2, 2, 6, 4, 2, 4, 1, 2, 6, 2, 1, 3}},
    };
    Reader1D reader;
    for (const Line& l : recorded) {
        ASSERT_EQ(l.widths.size(), 43u) << l.name;
        TraceRecord rec;
        EXPECT_EQ(Decode(reader, rec, l.widths), Code128Unreadable) << l.name;
        std::vector<uint16_t> reversed(l.widths.rbegin(), l.widths.rend());
        TraceRecord back;
        EXPECT_EQ(Decode(reader, back, reversed), Code128Unreadable) << l.name << " reversed";
    }
    // Zint EAN-8 and EAN-13 lines at a few module sizes and spreads: never Code 128.
    const std::pair<int, const char*> ean[] = {{BARCODE_EANX, "5208708"}, {BARCODE_EANX, "9561417"},
                                               {BARCODE_EANX, "400638133393"}, {BARCODE_EANX, "978020137962"}};
    for (const auto& e : ean) {
        const std::vector<int> runs = ZintRuns(e.first, e.second);
        ASSERT_FALSE(runs.empty());
        for (int module : {2, 3, 5}) {
            for (int spread : {-1, 0, 1}) {
                TraceRecord rec;
                EXPECT_NE(Decode(reader, rec, ToPixels(runs, {module, 1, spread, 7u})), 0)
                    << e.second << " at " << module;
            }
        }
    }
    // Code 128 symbols of 43 elements (four data symbols) still read.
    const std::vector<int> data[] = {{33, 34, 35, 36}, {0, 0, 0, 0}, {101, 17, 64, 2}, {12, 99, 5, 80}};
    for (int start : {103, 104, 105}) {
        for (const std::vector<int>& d : data) {
            const std::string p = Code128Pattern(start, d);
            ASSERT_EQ(p.size(), 43u);
            for (int module : {2, 3, 4}) {
                std::vector<uint16_t> w;
                for (char c : p)
                    w.push_back(static_cast<uint16_t>((c - '0') * module));
                TraceRecord rec;
                EXPECT_EQ(Decode(reader, rec, w), 0) << start << " at " << module;
                EXPECT_EQ(rec.bartypes, p);
            }
        }
    }
}

TEST(Code128RawTest, ValidationTurnsAReversedSymbol)
{
    const std::string p = DigitsOf(ZintRuns(BARCODE_CODE128, "Turned"));
    std::string reversed = p;
    std::reverse(reversed.begin(), reversed.end());
    Reader1D reader;
    TraceRecord rec;
    rec.corners = {TracePoint{10, 10}, TracePoint{100, 10}, TracePoint{100, 50}, TracePoint{10, 50}};
    rec.angleDegrees = 30;
    rec.skew = 0.5;
    EXPECT_EQ(reader.ValidateCode128(rec, p.c_str()), 100);
    EXPECT_EQ(rec.corners[0].x, 10);
    EXPECT_EQ(reader.ValidateCode128(rec, reversed.c_str()), 100);
    EXPECT_EQ(rec.bartypes, p);
    EXPECT_EQ(rec.corners[0].x, 100);
    EXPECT_EQ(rec.corners[0].y, 50);
    EXPECT_EQ(rec.corners[1].x, 10);
    EXPECT_EQ(rec.corners[1].y, 50);
    EXPECT_EQ(rec.corners[2].x, 10);
    EXPECT_EQ(rec.corners[3].x, 100);
    EXPECT_DOUBLE_EQ(rec.angleDegrees, 210);
    EXPECT_NEAR(rec.skew, 0.5 - kTracePi + kTraceTwoPi, 1e-9);
    EXPECT_EQ(reader.ValidateCode128(rec, "2112"), 0);
}

// A horizontal Code 128 symbol on a canvas, with the record set up for scans along rows.
struct VoteSetup {
    tracetest::Canvas canvas{600, 200};
    Bitmap view;
    TraceParams params;
    TraceRecord record;
    Reader1D reader;
    WidthSequence seq;
    std::string pattern;

    explicit VoteSetup(const char* text, bool upsideDown = false) : view(canvas.View())
    {
        pattern = DigitsOf(ZintRuns(BARCODE_CODE128, text));
        std::string drawn = pattern;
        if (upsideDown)
            std::reverse(drawn.begin(), drawn.end());
        const int length = canvas.DrawPattern(drawn, 3, 40, 50, 100);
        view = canvas.View();
        IntRect zero{0, 0, 0, 0};
        ClampTraceArea(&params.roi, &view, &zero);
        reader.imageWidth = view.width;
        reader.imageHeight = view.height;
        reader.symbologies = 0x800;
        record.Setup(&view, &params);
        char octant = 0;
        int32_t diagonals = 0;
        MakeChainCodePattern(0, record.chainForward.data(), &octant, &diagonals);
        record.ReverseChainPattern();
        record.lineIndex = 1;
        record.corners = {TracePoint{40, 50}, TracePoint{40 + length, 50}, TracePoint{40 + length, 150},
                          TracePoint{40, 150}};
        seq.Reset(&params);
        seq.start = {30, 50};
        seq.end = {40 + length, 50};
        seq.length = static_cast<uint16_t>(length + 10);
    }
    // Blots out the middle of the symbol on rows y0 .. y1 - 1.
    void Damage(int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = 100; x < 160; ++x)
                canvas.SetInk(x, y);
        view = canvas.View();
    }
};

TEST(Code128VoteTest, ConfidenceFollowsTheVotes)
{
    struct Case {
        int readableLines;  // of the 10 first-pass lines (rows 50, 60, ...)
        uint16_t confidence;
    };
    for (const Case& c : {Case{10, 100}, Case{6, 100}, Case{3, 80}, Case{1, 50}}) {
        VoteSetup s("Vote 128");
        s.Damage(50 + 10 * c.readableLines, 150);
        ASSERT_EQ(s.reader.VoteCode128Lines(s.view, s.record, s.params, s.seq, 10), 0) << c.readableLines;
        EXPECT_EQ(s.record.confidence, c.confidence) << c.readableLines;
        EXPECT_EQ(s.record.bartypes, s.pattern);
        EXPECT_EQ(s.record.corners[0].x, 40);  // corners kept
    }
}

TEST(Code128VoteTest, ByVotingReadsWithAWiderSecondPass)
{
    // Two of the ten first-pass lines read (confidence 70): the second pass over every row
    // of the symbol reads more.
    VoteSetup s("Second pass");
    s.Damage(70, 150);
    EXPECT_EQ(s.reader.ReadCode128ByVoting(s.view, s.record, s.params, &s.seq), 0);
    EXPECT_EQ(s.record.bartypes, s.pattern);
    EXPECT_GT(s.record.confidence, 50);

    VoteSetup clean("Clean");
    EXPECT_EQ(clean.reader.ReadCode128ByVoting(clean.view, clean.record, clean.params, &clean.seq), 0);
    EXPECT_EQ(clean.record.confidence, 100);
    EXPECT_EQ(clean.record.bartypes, clean.pattern);

    EXPECT_EQ(clean.reader.ReadCode128ByVoting(clean.view, clean.record, clean.params, nullptr), -1);
}

TEST(Code128VoteTest, FailedSecondPassKeepsTheFirstPassRead)
{
    // An upside-down symbol readable on its top row only: the first pass reads it on one
    // line (confidence 50) and turns the corners; the second pass then samples from the
    // other corner and misses that row. The first read stands.
    VoteSetup s("Upside down", true);
    s.Damage(51, 150);
    const std::array<TracePoint, 4> corners = s.record.corners;
    EXPECT_EQ(s.reader.ReadCode128ByVoting(s.view, s.record, s.params, &s.seq), 0);
    EXPECT_EQ(s.record.bartypes, s.pattern);
    EXPECT_EQ(s.record.confidence, 50);
    EXPECT_EQ(s.record.corners[0].x, corners[2].x);
    EXPECT_EQ(s.record.corners[0].y, corners[2].y);
    EXPECT_EQ(s.record.corners[2].x, corners[0].x);
}

TEST(Code128VoteTest, NoLinesAndNoSymbolFail)
{
    VoteSetup s("Zero");
    s.record.confidence = 90;
    EXPECT_EQ(s.reader.VoteCode128Lines(s.view, s.record, s.params, s.seq, 0), -1);
    EXPECT_EQ(s.record.confidence, 90);

    // Every line blotted: no text, no usable sum; the confidence comes back.
    VoteSetup d("Damaged");
    d.Damage(40, 160);
    d.record.confidence = 90;
    EXPECT_NE(d.reader.VoteCode128Lines(d.view, d.record, d.params, d.seq, 10), 0);
    EXPECT_EQ(d.record.confidence, 90);
}

} // namespace
