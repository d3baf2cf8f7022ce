// The trace analysis on candidates as the trace core leaves them: confirmation of weak
// results, IATA as Interleaved 2 of 5, second tries of undecoded regions, discards, the
// result limit and the merging of two halves of one symbol.
#include <zint.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "RefineFixtures.h"
#include "oned/trace/Reader1D.h"
#include "support/ZintSymbol.h"

using namespace tracefix;

namespace {

constexpr int32_t kCode128 = 1 << 11;
constexpr int32_t kInterleaved = 1 << 1;
constexpr int32_t kIata = 1 << 2;
constexpr int32_t kDefaultMask = 0x187ffff;

std::string WidthsOf(int symbology, const std::string& text)
{
    const auto symbol = testsupport::ZintSymbol::Encode(symbology, text);
    return symbol ? symbol->RowWidthString(0) : std::string();
}

std::string TextOf(const BarcodeResult* r)
{
    return r->GetData() ? reinterpret_cast<const char*>(r->GetData()) : "";
}

// A candidate as the trace core appends it: corners, type, confidence, angle 0.
BarcodeResult* Candidate(const tagPOINT c[4], int32_t type = 0, int32_t confidence = 30,
                         const char* text = nullptr)
{
    auto* r = new BarcodeResult();
    r->SetCorners(c[0], c[1], c[2], c[3]);
    r->SetType(type);
    r->SetConfidence(confidence);
    r->SetAngle(0);
    if (text)
        r->SetData(text, int32_t(std::strlen(text)) + 1);
    return r;
}

struct Scene {
    explicit Scene(int width = 560, int height = 240) : bm(width, height, kBitmapInkIsZero)
    {
        reader.imageWidth = width;
        reader.imageHeight = height;
        options.symbologies = kDefaultMask;
        options.maxResults = 5;
    }
    int Analyse() { return reader.AnalyseResults(&options, &bm.bitmap); }

    TestBitmap bm;
    Reader1D reader;
    RecognizerOptions options;
};

void Region(const Symbol& sym, double from, double to, tagPOINT c[4])
{
    c[0] = sym.At(from, 0);
    c[1] = sym.At(to, 0);
    c[2] = sym.At(to, sym.height);
    c[3] = sym.At(from, sym.height);
}

TEST(TraceAnalysis, SecondTryReadsAnUndecodedRegion)
{
    for (double degrees : {0.0, 7.0, -12.0}) {
        Scene scene;
        const Symbol sym = DrawWidths(scene.bm, WidthsOf(BARCODE_CODE128, "REFINE42"), 60, 100, 3, 60, degrees);
        tagPOINT c[4];
        Region(sym, 12, sym.modules * 3 - 9, c); // the trace stopped a few modules short
        scene.reader.results.push_back(Candidate(c));
        ASSERT_EQ(scene.Analyse(), 0);
        ASSERT_EQ(scene.reader.results.size(), 1u) << degrees;
        const BarcodeResult* r = scene.reader.results.front();
        EXPECT_EQ(r->GetType(), kCode128) << degrees;
        EXPECT_EQ(TextOf(r), "REFINE42") << degrees;
    }
}

TEST(TraceAnalysis, ConfirmationOfRecognisedCandidates)
{
    struct Case {
        const char* name;
        int confidence;
        const char* text;
        double cut;                // corners this far inside the symbol at both ends
        int expectedConfidence;
        const char* expectedText;
        bool cornersMove;
    } cases[] = {
        // Full confidence: neither refined nor decoded again, even with a wrong text.
        {"confidence 100 untouched", 100, "WRONG", 6, 100, "WRONG", false},
        // Same text, higher confidence: raised, and the refined corners are taken.
        {"weak same text raised", 70, "REFINE42", 6, 100, "REFINE42", true},
        // A different text read with higher confidence replaces the result.
        {"weak other text replaced", 50, "OTHER", 0, 100, "REFINE42", false},
    };
    for (const auto& c : cases) {
        Scene scene;
        const Symbol sym = DrawWidths(scene.bm, WidthsOf(BARCODE_CODE128, "REFINE42"), 60, 70, 3, 60);
        tagPOINT corners[4];
        Region(sym, c.cut, sym.modules * 3 - c.cut, corners);
        scene.reader.results.push_back(Candidate(corners, kCode128, c.confidence, c.text));
        ASSERT_EQ(scene.Analyse(), 0) << c.name;
        ASSERT_EQ(scene.reader.results.size(), 1u) << c.name;
        BarcodeResult* r = scene.reader.results.front();
        EXPECT_EQ(r->GetConfidence(), c.expectedConfidence) << c.name;
        EXPECT_EQ(TextOf(r), c.expectedText) << c.name;
        tagPOINT now[4];
        r->GetCorners(&now[0], &now[1], &now[2], &now[3]);
        EXPECT_EQ(now[0].x != corners[0].x, c.cornersMove) << c.name;
        if (c.cornersMove) {
            EXPECT_NEAR(now[0].x, sym.P1().x, 3) << c.name;
        }
    }
}

TEST(TraceAnalysis, IataRetriedAsInterleaved)
{
    struct Case {
        const char* name;
        int symbology;       // what is printed
        const char* printed;
        int32_t mask;
        int32_t expectedType;
        int expectedConfidence;
    } cases[] = {
        {"interleaved bars become Interleaved", BARCODE_C25INTER, "12345678", kDefaultMask, kInterleaved, -1},
        // A failed retry leaves the IATA result as it was, its confidence not raised.
        {"failed retry keeps the result", BARCODE_CODE128, "REFINE42", kDefaultMask, kIata, 60},
        {"Interleaved not wanted", BARCODE_C25INTER, "12345678", kDefaultMask & ~kInterleaved, kIata, 60},
    };
    for (const auto& c : cases) {
        Scene scene;
        const Symbol sym = DrawWidths(scene.bm, WidthsOf(c.symbology, c.printed), 60, 70, 3, 60);
        tagPOINT corners[4];
        Region(sym, 0, sym.modules * 3, corners);
        scene.options.symbologies = c.mask;
        scene.reader.results.push_back(Candidate(corners, kIata, 60, "IATA"));
        ASSERT_EQ(scene.Analyse(), 0) << c.name;
        ASSERT_EQ(scene.reader.results.size(), 1u) << c.name;
        const BarcodeResult* r = scene.reader.results.front();
        EXPECT_EQ(r->GetType(), c.expectedType) << c.name;
        if (c.expectedConfidence >= 0) {
            EXPECT_EQ(r->GetConfidence(), c.expectedConfidence) << c.name;
            EXPECT_EQ(TextOf(r), "IATA") << c.name;
        } else {
            EXPECT_EQ(TextOf(r), "12345678") << c.name;
        }
    }
}

// One measured line of the analysis is one scan line: a read no check vouches for needs a
// second line (a half of the region) with the same text, and one of one or two characters
// is never taken. A check digit that vouches for one data character is no check.
TEST(TraceAnalysis, WeakReadsOfOneLine)
{
    constexpr int32_t kDatalogic = 1 << 3;
    struct Case {
        const char* name;
        int symbology;
        const char* printed;
        int32_t candidateType;  // 0: a second try; else a recognised candidate to confirm
        const char* expected;   // nullptr: not recognised
    } cases[] = {
        {"two digits, no check", BARCODE_C25INTER, "52", 0, nullptr},
        {"one data digit and its check", BARCODE_C25INTER, "17", 0, nullptr},
        {"four Datalogic digits", BARCODE_C25LOGIC, "1341", 0, nullptr},
        {"four digits, both halves agree", BARCODE_C25INTER, "3154", 0, "3154"},
        {"verified", BARCODE_C25INTER, "1236", 0, "1236"},
        {"two digits do not replace a text", BARCODE_C25INTER, "52", kInterleaved, "OTHER"},
        {"a verified text replaces one", BARCODE_C25INTER, "1236", kInterleaved, "1236"},
        {"Datalogic does not replace a text", BARCODE_C25LOGIC, "1341", kDatalogic, "OTHER"},
    };
    for (const auto& c : cases) {
        Scene scene;
        const Symbol sym = DrawWidths(scene.bm, WidthsOf(c.symbology, c.printed), 60, 70, 3, 60);
        tagPOINT corners[4];
        Region(sym, 0, sym.modules * 3, corners);
        scene.reader.results.push_back(c.candidateType ? Candidate(corners, c.candidateType, 50, "OTHER")
                                                       : Candidate(corners));
        ASSERT_EQ(scene.Analyse(), 0) << c.name;
        ASSERT_LE(scene.reader.results.size(), 1u) << c.name;
        const BarcodeResult* r = scene.reader.results.empty() ? nullptr : scene.reader.results.front();
        if (!c.expected) {
            EXPECT_TRUE(!r || !r->IsRecognized()) << c.name << ": " << TextOf(r);
            continue;
        }
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_TRUE(r->IsRecognized()) << c.name;
        EXPECT_EQ(TextOf(r), c.expected) << c.name;
    }
}

TEST(TraceAnalysis, WeakLeftoversAreDiscarded)
{
    Scene scene;
    // Three bars: at most 9 elements, never decoded: deleted.
    const Symbol few = DrawWidths(scene.bm, "31213", 40, 20, 3, 50);
    // 35 random bars (69 elements) that decode as nothing: kept, unrecognised, with its
    // angle computed from its corners rather than the 0 it came with.
    std::mt19937 rng(5);
    std::string random;
    for (int i = 0; i < 69; ++i)
        random += char('1' + rng() % 3);
    const Symbol many = DrawWidths(scene.bm, random, 120, 100, 2, 50, 10);
    tagPOINT a[4], b[4];
    Region(few, 0, few.modules * 3, a);
    Region(many, 0, many.modules * 2, b);
    scene.reader.results.push_back(Candidate(a));
    BarcodeResult* kept = Candidate(b);
    scene.reader.results.push_back(kept);
    ASSERT_EQ(scene.Analyse(), 0);
    ASSERT_EQ(scene.reader.results.size(), 1u);
    EXPECT_EQ(scene.reader.results.front(), kept);
    EXPECT_FALSE(kept->IsRecognized());
    const int angle = kept->GetAngle();
    EXPECT_TRUE(angle >= 345 && angle <= 352) << angle; // 10 degrees down to the right
}

TEST(TraceAnalysis, DuplicateOfARecognisedRegionIsDropped)
{
    Scene scene;
    const Symbol sym = DrawWidths(scene.bm, WidthsOf(BARCODE_CODE128, "REFINE42"), 60, 70, 3, 60);
    tagPOINT whole[4], middle[4];
    Region(sym, 12, sym.modules * 3 - 12, whole);
    Region(sym, 100, 200, middle);
    scene.reader.results.push_back(Candidate(whole));
    scene.reader.results.push_back(Candidate(middle));
    ASSERT_EQ(scene.Analyse(), 0);
    ASSERT_EQ(scene.reader.results.size(), 1u);
    EXPECT_EQ(TextOf(scene.reader.results.front()), "REFINE42");
}

TEST(TraceAnalysis, ResultLimitEndsTheAnalysis)
{
    Scene scene(560, 320);
    const std::string widths = WidthsOf(BARCODE_CODE128, "REFINE42");
    const Symbol first = DrawWidths(scene.bm, widths, 60, 20, 3, 60);
    const Symbol second = DrawWidths(scene.bm, widths, 60, 200, 3, 60);
    tagPOINT a[4], b[4];
    Region(first, 12, first.modules * 3 - 9, a);
    Region(second, 12, second.modules * 3 - 9, b);
    scene.reader.results.push_back(Candidate(a));
    BarcodeResult* later = Candidate(b, 0, 42);
    scene.reader.results.push_back(later);
    scene.options.maxResults = 1;
    ASSERT_EQ(scene.Analyse(), 0);
    ASSERT_EQ(scene.reader.results.size(), 2u);
    EXPECT_TRUE(scene.reader.results.front()->IsRecognized());
    EXPECT_FALSE(later->IsRecognized());
    EXPECT_EQ(later->GetConfidence(), 42); // never visited
}

TEST(TraceAnalysis, HalvesSplitByAWhiteStripeAreMergedAndRead)
{
    for (bool bothHalves : {false, true}) {
        Scene scene;
        const Symbol sym = DrawWidths(scene.bm, WidthsOf(BARCODE_CODE128, "SPLIT-HALVES"), 40, 60, 3, 60);
        const double length = sym.modules * 3, mid = length / 2;
        // A slanted white stripe 4 px wide across every bar in the middle.
        for (int y = 0; y < scene.bm.bitmap.height; ++y)
            for (int x = 0; x < scene.bm.bitmap.width; ++x)
                if (std::fabs(x + 0.5 - 40 - mid - (y + 0.5 - 90) * 0.3) < 2)
                    scene.bm.SetInk(x, y, false);
        tagPOINT left[4], right[4];
        Region(sym, 0, mid - 14, left);
        Region(sym, mid + 14, length, right);
        scene.reader.results.push_back(Candidate(left));
        if (bothHalves)
            scene.reader.results.push_back(Candidate(right));
        ASSERT_EQ(scene.Analyse(), 0);
        ASSERT_EQ(scene.reader.results.size(), 1u);
        const BarcodeResult* r = scene.reader.results.front();
        if (!bothHalves) { // one half alone does not read: the merge is what reads it
            EXPECT_FALSE(r->IsRecognized());
            continue;
        }
        ASSERT_TRUE(r->IsRecognized());
        EXPECT_EQ(TextOf(r), "SPLIT-HALVES");
        tagPOINT c[4];
        r->GetCorners(&c[0], &c[1], &c[2], &c[3]);
        EXPECT_NEAR(c[0].x, sym.P1().x, 4);
        EXPECT_NEAR(c[1].x, sym.P2().x, 4);
    }
}

} // namespace
