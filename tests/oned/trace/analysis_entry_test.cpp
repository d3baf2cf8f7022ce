// Reader1D entry and the helpers of the trace analysis: bitmap checks, the despeckling of
// the private copy, the overlap and collinearity tests of results.
#include <zint.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RefineFixtures.h"
#include "core/util/StatusCodes.h"
#include "oned/trace/Reader1D.h"
#include "support/ZintSymbol.h"

using namespace tracefix;

namespace {

// Unusable bitmaps must return ErrorInvalidArgument, while well-formed ones with a side of 0 or 2
// pixels return StatusOk with nothing read. In both groups the caller's list must come back
// exactly as it was passed in.
TEST(Reader1DRead, RefusesBadBitmapsAndSkipsTinyOnes)
{
    // One buffer backs every case that has rows; the largest, 20 rows of 20 bytes, needs 400 of
    // its 4096 bytes. In the "stride too small" case 40 one-bit pixels need 5 bytes a row but the
    // stride gives 4.
    std::vector<uint8_t> bytes(64 * 64, 0xff);
    RecognizerOptions options;
    struct Case {
        const char* name;
        Bitmap bitmap;
        // Selects a null pointer for the call, which the by-value bitmap member cannot express.
        bool null;
        int expected;
    } cases[] = {
        {"null bitmap", {}, true, ErrorInvalidArgument},
        {"8 bits per pixel", {kBitmapInkIsZero, 20, 20, 20, 1, 8, bytes.data()}, false, ErrorInvalidArgument},
        {"no rows", {kBitmapInkIsZero, 20, 20, 4, 1, 1, nullptr}, false, ErrorInvalidArgument},
        {"stride too small", {kBitmapInkIsZero, 40, 20, 4, 1, 1, bytes.data()}, false, ErrorInvalidArgument},
        {"2 pixels high", {kBitmapInkIsZero, 40, 2, 8, 1, 1, bytes.data()}, false, StatusOk},
        {"2 pixels wide", {kBitmapInkIsZero, 2, 40, 4, 1, 1, bytes.data()}, false, StatusOk},
        {"empty", {kBitmapInkIsZero, 0, 0, 4, 1, 1, bytes.data()}, false, StatusOk},
    };
    for (auto& c : cases) {
        Reader1D reader;
        BarcodeResultList engine;
        auto* earlier = new BarcodeResult();
        engine.push_back(earlier);
        EXPECT_EQ(reader.Read(&options, c.null ? nullptr : &c.bitmap, &engine), c.expected) << c.name;
        // The size is asserted first because front() on an empty list is undefined. The pointer
        // comparison then shows that the entry is the same object, not a replacement.
        ASSERT_EQ(engine.size(), 1u) << c.name;
        EXPECT_EQ(engine.front(), earlier) << c.name;
    }
}

// Reference despeckling on raw bits, pixel by pixel over stride/4 words per row.
std::vector<uint8_t> ReferenceFill(const std::vector<uint8_t>& in, int stride, int height)
{
    // Bits are tested in `in` and cleared in `out`, so the result cannot depend on the order in
    // which pixels are visited.
    std::vector<uint8_t> out = in;
    // With two rows or fewer there is no inner row to process. A row of a single 32-bit word is
    // left alone by rule, although the loop below could handle it.
    if (stride <= 4 || height <= 2)
        return out;
    // Only whole 32-bit words count: a stride of 10 gives 2 words, so 64 bits are examined and the
    // last 2 bytes of each row stay unchanged.
    const int bits = stride / 4 * 32;
    // Columns outside the row read as 0, so a set pixel at either end can still count as isolated.
    // y needs no check because the loop below keeps y - 1 and y + 1 inside the bitmap.
    const auto bit = [&](int x, int y) {
        if (x < 0 || x >= bits)
            return 0;
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        return (in[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1;
    };
    // The first and last rows are never changed. Only the four direct neighbours are tested, so
    // two set pixels that touch diagonally are both cleared.
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 0; x < bits; ++x)
            if (bit(x, y) && !bit(x - 1, y) && !bit(x + 1, y) && !bit(x, y - 1) && !bit(x, y + 1))
                out[size_t(y) * stride + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    return out;
}

TEST(FillIsolatedWhitePixels, MatchesPixelReference)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        // Up to five 64-pixel words and a last 32-pixel one.
        const int stride = 1 + int(rng() % 44);
        // Heights 1 and 2 are included on purpose of coverage: they reach the early return of the
        // reference, as strides up to 4 do.
        const int height = 1 + int(rng() % 12);
        std::vector<uint8_t> bytes(size_t(stride) * height);
        // A bit is set when a draw from 0..7 is below 2 * density + 1, which gives chances of 1/8,
        // 3/8, 5/8 or 7/8.
        const int density = int(rng() % 4); // sparse to dense set bits
        for (auto& b : bytes) {
            uint8_t v = 0;
            for (int k = 0; k < 8; ++k)
                v = uint8_t(v << 1 | (int(rng() % 8) < density * 2 + 1 ? 1 : 0));
            b = v;
        }
        // Must be computed before the call below, which changes `bytes` in place.
        const auto expected = ReferenceFill(bytes, stride, height);
        // The width covers every byte of the stride, so for strides that are not a multiple of 4
        // it extends past the last whole word. Comparing the full buffers also checks that those
        // trailing bytes are untouched.
        Bitmap bm{kBitmapInkIsZero, stride * 8, height, stride, 1, 1, bytes.data()};
        Reader1D::FillIsolatedWhitePixels(&bm);
        ASSERT_EQ(bytes, expected) << "stride " << stride << " height " << height;
    }
}

TEST(FillIsolatedWhitePixels, Cases)
{
    struct Case {
        const char* name;
        int stride, height;
        std::vector<std::pair<int, int>> light; // set bits (light with ink stored as 0)
        // kept[i] tells whether light[i] is still set afterwards. In the 64-pixel case (63,2) and
        // (64,2) protect each other, while (128,2) and (127,3) touch only diagonally and are both
        // cleared.
        std::vector<bool> kept;
    } cases[] = {
        {"single light pixel in a bar", 8, 5, {{10, 2}}, {false}},
        {"two side by side", 8, 5, {{10, 2}, {11, 2}}, {true, true}},
        {"two across a word boundary", 8, 5, {{31, 2}, {32, 2}}, {true, true}},
        {"two across a 64-pixel boundary", 20, 5, {{63, 2}, {64, 2}, {128, 2}, {127, 3}}, {true, true, false, false}},
        {"last bit of the last word has no right neighbour", 20, 5, {{159, 2}}, {false}},
        {"first row stays", 8, 5, {{10, 0}}, {true}},
        {"last row stays", 8, 5, {{10, 4}}, {true}},
        {"first pixel has no left neighbour", 8, 5, {{0, 2}, {63, 1}}, {false, false}},
        {"stride of 4 bytes: untouched", 4, 5, {{10, 2}}, {true}},
        {"2 rows: untouched", 8, 2, {{10, 1}}, {true}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(size_t(c.stride) * c.height, 0);
        for (auto [x, y] : c.light)
            bytes[size_t(y) * c.stride + x / 8] |= uint8_t(0x80 >> (x % 8));
        Bitmap bm{kBitmapInkIsZero, c.stride * 8, c.height, c.stride, 1, 1, bytes.data()};
        Reader1D::FillIsolatedWhitePixels(&bm);
        for (size_t i = 0; i < c.light.size(); ++i) {
            const auto [x, y] = c.light[i];
            const bool set = (bytes[size_t(y) * c.stride + x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(set, bool(c.kept[i])) << c.name << " pixel " << x << "," << y;
        }
    }
}

// The caller owns the returned object. The corners are stored in the order given, which lets the
// tests below vary the starting corner and the sense.
BarcodeResult* MakeResult(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4, int type = 0)
{
    auto* r = new BarcodeResult();
    r->SetCorners(p1, p2, p3, p4);
    r->SetType(type);
    return r;
}

TEST(ResultsOverlap, AnyCornerOrder)
{
    Reader1D reader;
    reader.imageWidth = 400;
    reader.imageHeight = 300;
    // A tilted candidate and the same area read in the other direction, starting at any
    // corner and in either sense: the centre test must not depend on the order.
    const tagPOINT q[4] = {{100, 60}, {260, 90}, {250, 150}, {90, 120}};
    // All eight possible orders: four rotations of the corners and the same four in the opposite
    // sense.
    const int orders[][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {1, 0, 3, 2}, {3, 2, 1, 0},
                             {1, 2, 3, 0}, {0, 3, 2, 1}, {3, 0, 1, 2}, {2, 1, 0, 3}};
    // Lies wholly inside q, and the centres, (174,100) and (175,105), each fall inside the other
    // shape.
    const tagPOINT inner[4] = {{150, 85}, {200, 95}, {198, 115}, {148, 105}};
    const tagPOINT apart[4] = {{300, 200}, {380, 200}, {380, 260}, {300, 260}};
    for (const auto& o : orders) {
        std::unique_ptr<BarcodeResult> a(MakeResult(q[o[0]], q[o[1]], q[o[2]], q[o[3]]));
        // Shifted one corner further than `a`, so the two never start at matching corners.
        std::unique_ptr<BarcodeResult> b(MakeResult(inner[o[1]], inner[o[2]], inner[o[3]], inner[o[0]]));
        std::unique_ptr<BarcodeResult> c(MakeResult(apart[0], apart[1], apart[2], apart[3]));
        EXPECT_TRUE(reader.ResultsOverlap(*a, *b)) << o[0] << o[1] << o[2] << o[3];
        EXPECT_TRUE(reader.ResultsOverlap(*b, *a)) << o[0] << o[1] << o[2] << o[3];
        EXPECT_FALSE(reader.ResultsOverlap(*a, *c)) << o[0] << o[1] << o[2] << o[3];
    }
    // Boxes that overlap while neither centre lies inside the other quadrilateral.
    std::unique_ptr<BarcodeResult> thin(MakeResult({0, 0}, {200, 200}, {204, 196}, {4, -4}));
    // This box lies within the bounding box of `thin`, yet its centre (175,20) is far off the
    // diagonal strip, and the strip's centre (102,98) is below the box.
    std::unique_ptr<BarcodeResult> corner(MakeResult({150, 0}, {200, 0}, {200, 40}, {150, 40}));
    EXPECT_FALSE(reader.ResultsOverlap(*thin, *corner));
}

TEST(ResultsCollinear, Cases)
{
    struct Case {
        const char* name;
        // Corners run p1 to p2 along the reading direction. The accepted halves leave a gap of
        // about 4 pixels (110 to 114) at a height of about 40; the rejected cases change one
        // property, such as a gap of 50 or a height of 20. The backwards case has p1 at the right
        // end, so opposite reading directions must count as parallel.
        tagPOINT a[4];
        tagPOINT b[4];
        bool expected;
    } cases[] = {
        {"halves end to end", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{114, 50}, {214, 50}, {214, 90}, {114, 90}}, true},
        {"halves 3 degrees apart", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{114, 51}, {214, 56}, {212, 96}, {112, 91}}, true},
        {"second half read backwards", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{214, 90}, {114, 90}, {114, 50}, {214, 50}}, true},
        {"large gap", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{160, 50}, {260, 50}, {260, 90}, {160, 90}}, false},
        {"side by side, one row down", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{10, 100}, {110, 100}, {110, 140}, {10, 140}}, false},
        {"heights differ", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{114, 50}, {214, 50}, {214, 70}, {114, 70}}, false},
        {"15 degrees apart", {{10, 50}, {110, 50}, {110, 90}, {10, 90}},
         {{114, 50}, {211, 24}, {221, 63}, {124, 89}}, false},
        {"one inside the other's length", {{10, 50}, {210, 50}, {210, 90}, {10, 90}},
         {{60, 50}, {120, 50}, {120, 90}, {60, 90}}, true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<BarcodeResult> a(MakeResult(c.a[0], c.a[1], c.a[2], c.a[3]));
        std::unique_ptr<BarcodeResult> b(MakeResult(c.b[0], c.b[1], c.b[2], c.b[3]));
        EXPECT_EQ(Reader1D::ResultsCollinear(*a, *b), c.expected) << c.name;
    }
}

} // namespace

namespace {

TEST(Reader1DRead, HandsRankedResultsToTheEndOfTheEngineList)
{
    // Two symbols in one frame: the engine's earlier result stays first, the reader's follow
    // in rank order (equal confidence: the upper one first), nothing stays with the reader,
    // and the caller's bitmap is left as it was.
    TestBitmap bm(460, 260, kBitmapInkIsZero);
    // The lower symbol is encoded and drawn first, so the expected order cannot come from the
    // order of drawing.
    const auto lower = testsupport::ZintSymbol::Encode(BARCODE_CODE128, "LOWER-2");
    const auto upper = testsupport::ZintSymbol::Encode(BARCODE_CODE128, "UPPER-1");
    ASSERT_TRUE(lower && upper);
    DrawWidths(bm, lower->RowWidthString(0), 40, 160, 3, 60);
    DrawWidths(bm, upper->RowWidthString(0), 60, 30, 3, 60);
    const std::vector<uint8_t> before = bm.bytes;
    RecognizerOptions options;
    options.symbologies = 0x187ffff;
    // Above the number of symbols drawn, so both can be returned and their order compared.
    options.maxResults = 5;
    options.scanStep = 10;
    Reader1D reader;
    BarcodeResultList engine;
    auto* earlier = new BarcodeResult();
    engine.push_back(earlier);
    ASSERT_EQ(reader.Read(&options, &bm.bitmap, &engine), 0);
    EXPECT_EQ(bm.bytes, before);
    EXPECT_TRUE(reader.results.empty());
    std::vector<std::string> texts;
    for (BarcodeResult* r : engine)
        if (r->IsRecognized())
            texts.push_back(reinterpret_cast<const char*>(r->GetData()));
    // A minimum, because entries that are not recognised may also be in the list. The exact
    // comparison of `texts` below fixes the number and order of the recognised ones.
    ASSERT_GE(engine.size(), 3u);
    EXPECT_EQ(engine.front(), earlier);
    EXPECT_EQ(texts, (std::vector<std::string>{"UPPER-1", "LOWER-2"}));
}

} // namespace
