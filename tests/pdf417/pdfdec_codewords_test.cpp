// Codeword classification and the pattern tables, checked against symbols made by zint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "core/geometry/Geometry.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/ReaderPDF417.h"
#include "pdfdec_fixtures.h"

using pdfdec_test::EncodeMatrix;
using pdfdec_test::OwnedBitmap;

namespace {

std::vector<int> WidthsOfKey(int key17)
{
    std::vector<int> w;
    int previous = -1;
    for (int i = 16; i >= 0; --i) {
        const int bit = (key17 >> i) & 1;
        if (bit == previous)
            ++w.back();
        else
            w.push_back(1);
        previous = bit;
    }
    return w;
}

} // namespace

TEST(PdfdecTables, BothTablesHoldTheSamePatternsSortedAndUnique)
{
    std::set<uint32_t> fromEdges, fromModules;
    for (int i = 0; i < PDF417PatternCount; ++i) {
        if (i > 0) {
            EXPECT_LT(CodewordsByEdgeSums[i - 1].key, CodewordsByEdgeSums[i].key);
            EXPECT_LT(CodewordsByModules[i - 1], CodewordsByModules[i]);
        }
        fromEdges.insert(CodewordsByEdgeSums[i].word);
        const uint32_t word = CodewordsByModules[i];
        fromModules.insert(word & 0xfff);
        const int key17 = static_cast<int>(word >> 12);
        EXPECT_LT(key17, 0x10000);
        EXPECT_EQ(key17 & 1, 1);
        // Edge key of the module pattern must find the same word.
        const auto w = WidthsOfKey(key17);
        ASSERT_EQ(w.size(), 8u);
        uint32_t edgeKey = 0;
        for (int e = 0; e < 6; ++e)
            edgeKey = edgeKey << 4 | static_cast<uint32_t>(w[e] + w[e + 1]);
        EXPECT_EQ(LookupCodewordByEdgeSums(edgeKey), static_cast<int>(word & 0xfff));
        const int cluster = PDF417WordCluster(static_cast<int>(word));
        if (cluster < 3) {
            EXPECT_EQ((w[0] - w[2] + w[4] - w[6] + 9) % 9, 3 * cluster);
        }
    }
    EXPECT_EQ(CodewordsByModules[PDF417PatternCount], 4095u);
    EXPECT_EQ(fromEdges.size(), 2789u);
    EXPECT_EQ(fromEdges, fromModules);
    for (int cluster = 0; cluster < 3; ++cluster)
        for (int value = 0; value < 929; ++value)
            EXPECT_TRUE(fromEdges.count(PDF417MakeWord(cluster, value))) << cluster << " " << value;
}

TEST(PdfdecTables, TellingRows)
{
    struct Row { uint32_t edgeKey; int word; };
    const Row rows[] = {{0x422224, 0}, {0x622223, 0x400}, {0x322226, 0x800},
                        {0x922222, 0xfe6}, {0x824422, 0xfe7}};
    for (const Row& r : rows)
        EXPECT_EQ(LookupCodewordByEdgeSums(r.edgeKey), r.word) << std::hex << r.edgeKey;
    EXPECT_EQ(CodewordsByEdgeSums[0].key, 0x222236u);
    EXPECT_EQ(CodewordsByModules[0], 0x157fe6u);
    EXPECT_EQ(CodewordsByModules[1], 0x2ebfe7u);
    EXPECT_EQ(LookupCodewordByModules(0x2a3f), 0x2a3f000);
    EXPECT_EQ(LookupCodewordByModules(0x2a3e), 4095);
    EXPECT_EQ(LookupCodewordByModules(-1), 4095);
    EXPECT_EQ(LookupCodewordByModules(0x7fffffff), 4095);
}

// Both lookups against a scan of the whole table, for every key of the table, the keys just
// beside each (misses between and around the entries) and the extremes of the key type.
TEST(PdfdecTables, LookupsMatchAScanOfTheTable)
{
    const auto scanEdges = [](uint32_t key) {
        for (const PDF417EdgeSumEntry& e : CodewordsByEdgeSums)
            if (e.key == key)
                return static_cast<int>(e.word);
        return PDF417WordNone;
    };
    const auto scanModules = [](int key17) {
        for (int i = 0; i < PDF417PatternCount; ++i)
            if (static_cast<int>(CodewordsByModules[i] >> 12) == key17)
                return static_cast<int>(CodewordsByModules[i]);
        return static_cast<int>(CodewordsByModules[PDF417PatternCount]);
    };
    std::vector<uint32_t> edgeKeys = {0u, 1u, 0xffffffffu, 0x7fffffffu};
    std::vector<int> moduleKeys = {0, 1, -1, 0x7fffffff, -0x7fffffff - 1};
    for (int i = 0; i < PDF417PatternCount; ++i) {
        const uint32_t e = CodewordsByEdgeSums[i].key;
        edgeKeys.insert(edgeKeys.end(), {e - 1, e, e + 1});
        const int m = static_cast<int>(CodewordsByModules[i] >> 12);
        moduleKeys.insert(moduleKeys.end(), {m - 1, m, m + 1});
    }
    int hits = 0;
    for (uint32_t key : edgeKeys) {
        const int expected = scanEdges(key);
        hits += expected != PDF417WordNone ? 1 : 0;
        ASSERT_EQ(LookupCodewordByEdgeSums(key), expected) << std::hex << key;
    }
    for (int key : moduleKeys)
        ASSERT_EQ(LookupCodewordByModules(key), scanModules(key)) << std::hex << key;
    EXPECT_GE(hits, PDF417PatternCount);
}

// The edge-sum lookup against a map of the table for every key a classification can form
// (six sums of 2 to 9 modules), nearly all of them keys of no entry, and for random keys.
TEST(PdfdecTables, EdgeSumLookupMatchesTheTableForEveryFormableKey)
{
    std::map<uint32_t, int> table;
    for (const PDF417EdgeSumEntry& e : CodewordsByEdgeSums)
        table.emplace(e.key, static_cast<int>(e.word));
    const auto expected = [&](uint32_t key) {
        const auto it = table.find(key);
        return it == table.end() ? PDF417WordNone : it->second;
    };
    int hits = 0;
    for (uint32_t n = 0; n < (1u << 18); ++n) {
        uint32_t key = 0;
        for (int e = 5; e >= 0; --e)
            key = key << 4 | (2 + ((n >> (3 * e)) & 7));
        const int word = expected(key);
        hits += word != PDF417WordNone ? 1 : 0;
        ASSERT_EQ(LookupCodewordByEdgeSums(key), word) << std::hex << key;
    }
    EXPECT_EQ(hits, PDF417PatternCount);
    std::mt19937 rng(5);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t key = static_cast<uint32_t>(rng());
        ASSERT_EQ(LookupCodewordByEdgeSums(key), expected(key)) << std::hex << key;
    }
}

// Every row of zint symbols: the module table names the row's cluster, the row indicators
// carry the symbol's size, and classifying the module widths gives the same word.
TEST(PdfdecTables, ZintRowsReadThroughBothTables)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        const int ec = trial % 9;
        const int cols = 1 + static_cast<int>(rng() % 20);
        std::string data(1 + rng() % 200, ' ');
        for (char& c : data)
            c = static_cast<char>(rng() % 256);
        auto m = EncodeMatrix(data, ec, cols);
        if (!m)
            continue;
        for (int r = 0; r < m->rows; ++r) {
            const int cluster = r % 3;
            EXPECT_EQ(m->starts[r], PDF417WordStart);
            EXPECT_EQ(m->stops[r], PDF417WordStop);
            for (int c = 0; c < m->columns + 2; ++c) {
                const int word = m->Word(r, c);
                ASSERT_EQ(PDF417WordCluster(word), cluster) << "row " << r << " col " << c;
                auto w = WidthsOfKey(m->Key(r, 17 + 17 * c));
                for (int scale : {1, 3, 7}) {
                    int widths[8], confidence = -1;
                    for (int i = 0; i < 8; ++i)
                        widths[i] = w[i] * scale;
                    EXPECT_EQ(ReaderPDF417::ClassifyCodeword(widths, &confidence, nullptr), word);
                    // A last edge sum of 10 or 11 modules lies outside the quantiser's range
                    // and costs confidence, not the codeword.
                    EXPECT_EQ(confidence, w[6] + w[7] <= 9 ? 100 : 50);
                }
            }
            const int base = 30 * (r / 3);
            const int rowsPart = (m->rows - 1) / 3, ecPart = 3 * ec + (m->rows - 1) % 3,
                      colsPart = m->columns - 1;
            const int left[3] = {rowsPart, ecPart, colsPart};
            const int right[3] = {colsPart, rowsPart, ecPart};
            EXPECT_EQ(PDF417WordValue(m->Word(r, 0)), base + left[cluster]);
            EXPECT_EQ(PDF417WordValue(m->Word(r, m->columns + 1)), base + right[cluster]);
        }
    }
}

TEST(PdfdecClassify, WidthCases)
{
    struct Case { std::vector<int> widths; int word; int confidence; int filledW8; };
    const Case cases[] = {
        {{3, 1, 1, 1, 1, 1, 3, 6}, 0, 100, 6},
        {{30, 10, 10, 10, 10, 10, 30, 60}, 0, 100, 60},
        {{8, 1, 1, 1, 1, 1, 1, 3}, 4070, 100, 3},
        {{7, 1, 1, 3, 1, 1, 1, 2}, 4071, 100, 2},
        {{70, 10, 10, 30, 10, 10, 10, 0}, 4071, 100, 20},  // last space missing
        {{3, 3, 3, 5, 3, 7, 7, 5}, 0x8f1, 66, 5},         // both re-quantisations agree
        {{1, 2, 3, 9, 8, 2, 1, 9}, 0x4b4, 33, 9},         // they disagree
        {{11, 9, 2, 4, 5, 1, 1, 6}, 4095, 0, 6},          // nothing fits
        {{0, 0, 0, 0, 0, 0, 0, 0}, 4095, 0, 0},
        {{-3, 1, 1, 1, 1, 1, 3, 6}, 4095, 0, 6},
    };
    for (const Case& c : cases) {
        int widths[8];
        std::copy(c.widths.begin(), c.widths.end(), widths);
        int confidence = -1;
        double quality = -1;
        EXPECT_EQ(ReaderPDF417::ClassifyCodeword(widths, &confidence, &quality), c.word) << c.widths[0];
        EXPECT_EQ(confidence, c.confidence) << c.widths[0];
        EXPECT_EQ(widths[7], c.filledW8);
        if (c.word != 4095) {
            EXPECT_GE(quality, 0.0);
        }
    }
}

// A pixel of noise on one edge still classifies with the confidence of the one correction.
TEST(PdfdecClassify, OnePixelOffStaysTheSameCodeword)
{
    int widths[8] = {9, 3, 3, 3, 3, 3, 9, 18};
    int confidence = 0;
    widths[1] += 1;
    widths[2] -= 1;
    EXPECT_EQ(ReaderPDF417::ClassifyCodeword(widths, &confidence, nullptr), 0);
    EXPECT_GE(confidence, 75);
}

TEST(PdfdecMeasure, StopPatternWithoutFinalBarIsReadFromTheMovedEstimate)
{
    OwnedBitmap image(200, 5);
    image.DrawRuns(5, {7, 1, 1, 3, 1, 1, 1}, 3);
    tagPOINT p{2, 2};
    int confidence = -1;
    EXPECT_EQ(ReaderPDF417::ReadCodeword(&image.bitmap, &p, Direction(1, 0), 54, &confidence, 48, nullptr),
              4071);
    EXPECT_EQ(confidence, 100);
    EXPECT_EQ(p.x, 52);
    EXPECT_EQ(p.y, 2);
}

TEST(PdfdecMeasure, LengthOutOfRangeMovesTheStartByTheEstimate)
{
    struct Case { int maxLength, minLength; bool ok; int movedTo; };
    const Case cases[] = {{40, 0, false, 10 + 36}, {1000, 60, false, 10 + 529}, {54, 48, true, 10 + 51}};
    for (const Case& c : cases) {
        OwnedBitmap image(120, 5);
        image.DrawRuns(10, {3, 1, 1, 1, 1, 1, 3, 6, 2}, 3);
        tagPOINT p{10, 2};
        int widths[8] = {};
        EXPECT_EQ(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(1, 0), c.maxLength, widths,
                                                     c.minLength, true),
                  c.ok);
        EXPECT_EQ(p.x, c.movedTo);
        EXPECT_EQ(widths[0], 9);
        EXPECT_EQ(widths[7], 18);
    }
}

TEST(PdfdecMeasure, BordersAndBadArguments)
{
    OwnedBitmap image(60, 5);
    image.DrawRuns(0, {3, 1, 1, 1, 1, 1, 3, 6, 2}, 1);
    int widths[8] = {};
    tagPOINT p{0, 2};
    // Column 0 may be the start.
    EXPECT_TRUE(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(1, 0), 999, widths, 0, true));
    EXPECT_EQ(p.x, 17);
    // A leading walk that steps onto column 0 or row 0 fails and leaves P.
    OwnedBitmap blank(60, 5);
    p = {30, 2};
    EXPECT_FALSE(ReaderPDF417::MeasureElementWidths(&blank.bitmap, &p, Direction(-1, 0), 999, widths, 0, true));
    EXPECT_EQ(p.x, 30);
    p = {30, 2};
    EXPECT_FALSE(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(0, -1), 999, widths, 0, true));
    p = {60, 2};
    EXPECT_FALSE(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(1, 0), 999, widths, 0, true));
    p = {5, 2};
    EXPECT_FALSE(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(0, 0), 999, widths, 0, true));
    EXPECT_FALSE(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(1, 0), 999, nullptr, 0, true));
    EXPECT_FALSE(ReaderPDF417::MeasureElementWidths(nullptr, &p, Direction(1, 0), 999, widths, 0, true));
}

TEST(PdfdecMeasure, EighthElementRunningIntoTheEdgeEndsTheMeasurement)
{
    OwnedBitmap image(30, 5);
    image.DrawRuns(5, {3, 1, 1, 1, 1, 1, 3}, 1);
    int widths[8] = {};
    tagPOINT p{5, 2};
    EXPECT_TRUE(ReaderPDF417::MeasureElementWidths(&image.bitmap, &p, Direction(1, 0), 999, widths, 0, true));
    EXPECT_EQ(widths[6], 3);
    EXPECT_EQ(widths[7], 0);
    EXPECT_EQ(p.x, 30);
}

// Rendered zint rows read codeword by codeword in both directions.
TEST(PdfdecMeasure, RenderedRowsReadForwardAndBackward)
{
    const struct { const char* data; int ec, cols, scale; } cases[] = {
        {"PDF417 rows 0123456789", 2, 4, 3}, {"lower case and MIXED 12+34", 4, 6, 4}, {"x", 0, 1, 2}};
    for (const auto& c : cases) {
        auto m = EncodeMatrix(c.data, c.ec, c.cols);
        ASSERT_TRUE(m);
        for (int r = 0; r < m->rows; ++r) {
            const int margin = 6;
            OwnedBitmap image(m->symbol.width * c.scale + 2 * margin, 4);
            for (int x = 0; x < m->symbol.width; ++x)
                if (m->symbol.At(r, x))
                    for (int k = 0; k < c.scale; ++k)
                        for (int y = 0; y < 4; ++y)
                            image.SetInk(margin + x * c.scale + k, y);
            const int module = c.scale;
            const int maxLength = 18 * module, minLength = 16 * module;
            tagPOINT p{2, 1};
            int confidence = 0;
            EXPECT_EQ(ReaderPDF417::ReadCodeword(&image.bitmap, &p, Direction(1, 0), maxLength, &confidence,
                                                 minLength, nullptr),
                      PDF417WordStart);
            for (int col = 0; col < m->columns + 2; ++col) {
                EXPECT_EQ(ReaderPDF417::ReadCodeword(&image.bitmap, &p, Direction(1, 0), maxLength,
                                                     &confidence, minLength, nullptr),
                          m->Word(r, col));
                EXPECT_GE(confidence, 50);
            }
            EXPECT_EQ(ReaderPDF417::ReadCodeword(&image.bitmap, &p, Direction(1, 0), maxLength, &confidence,
                                                 minLength, nullptr),
                      PDF417WordStop);
            for (int col = 0; col < m->columns + 2; ++col) {
                // From the first bar pixel of the next character, right to left.
                tagPOINT q{margin + (17 + 17 * (col + 1)) * module, 2};
                confidence = 0;
                EXPECT_EQ(ReaderPDF417::ReadCodewordReversed(&image.bitmap, &q, Direction(-1, 0), maxLength,
                                                             &confidence, minLength, nullptr),
                          m->Word(r, col));
                EXPECT_EQ(q.x, margin + (17 + 17 * col) * module - 1);
            }
        }
    }
}

namespace {

// The element measurement as stated: from a start inside, step by one along the major axis
// (x when |dx| >= |dy|) with the minor coordinate accumulated from half a pixel in and
// truncated, every step ending on the border columns/rows or outside failing; skip to the
// first pixel of the first element's colour, then count the eight elements, an eighth one
// running into the edge being 0; the length between the measured ends is then held against
// the limits, moving the start by an estimate when it fails.
bool PlainMeasure(const Bitmap& b, tagPOINT* point, Direction d, int maxLength, int widths[8],
                  int minLength, bool firstIsBar)
{
    auto ink = [&b](tagPOINT p) {
        const uint8_t byte = b.rows[size_t(p.y) * b.stride + p.x / 8];
        return (byte >> (7 - p.x % 8)) & 1;
    };
    if (d.dx == 0 && d.dy == 0)
        return false;
    if (point->x < 0 || point->y < 0 || point->x >= b.width || point->y >= b.height)
        return false;
    const bool xMajor = std::abs(d.dx) >= std::abs(d.dy);
    const int major = xMajor ? d.dx : d.dy, minor = xMajor ? d.dy : d.dx;
    const int majorStep = major > 0 ? 1 : -1;
    const double minorStep = double(minor) / std::abs(major);
    double minorAcc = (xMajor ? point->y : point->x) + 0.5;
    tagPOINT at = *point;
    auto step = [&]() {
        minorAcc += minorStep;
        (xMajor ? at.x : at.y) += majorStep;
        (xMajor ? at.y : at.x) = static_cast<int>(minorAcc);
        return at.x > 0 && at.x < b.width && at.y > 0 && at.y < b.height;
    };
    const int firstInk = firstIsBar ? 1 : 0;
    while (ink(at) != firstInk)
        if (!step())
            return false;
    const tagPOINT start = at;
    for (int element = 0; element < 8; ++element) {
        const int colour = element % 2 == 0 ? firstInk : 1 - firstInk;
        int count = 0;
        bool inside = true;
        do {
            inside = step();
            ++count;
        } while (inside && ink(at) == colour);
        if (!inside) {
            if (element != 7)
                return false;
            widths[7] = 0;
            break;
        }
        widths[element] = count;
    }
    const double length = DistanceEuclidean(start.x, start.y, at.x, at.y);
    if (length > maxLength) {
        MovePointEuclidean(point, point->x, point->y, d, maxLength * 17 / 18 - 1);
        return false;
    }
    if (length < minLength) {
        MovePointEuclidean(point, point->x, point->y, d, (maxLength + minLength) / 2 - 1);
        return false;
    }
    *point = at;
    return true;
}

} // namespace

TEST(PdfdecMeasure, RandomMeasurementsMatchThePlainWalkAndReadOnlyTheBitmap)
{
    // Small bitmaps of random bars and noise, each laid into a larger buffer of random bits
    // (a row above, a row below and two bytes beyond each row), so that a read outside the
    // bitmap would show; walks start inside, on the border and beyond it, steep and shallow,
    // in every sense, for both first colours.
    std::mt19937 rng(41);
    int measured = 0, cutShort = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + int(rng() % 70), height = 1 + int(rng() % 40);
        const int stride = (width + 7) / 8 + 2;
        std::vector<uint8_t> buffer(size_t(stride) * (height + 2));
        for (uint8_t& byte : buffer)
            byte = uint8_t(rng());
        // Inside the bitmap: bars of random widths along x or y, with a little noise.
        const bool alongX = rng() % 2 == 0;
        const int noise = int(rng() % 20);
        std::vector<int> barOf(size_t(alongX ? width : height));
        for (size_t i = 0, bit = 0; i < barOf.size();) {
            for (int w = 1 + int(rng() % 6); w > 0 && i < barOf.size(); --w)
                barOf[i++] = int(bit);
            bit ^= 1;
        }
        Bitmap b{};
        b.width = width;
        b.height = height;
        b.stride = stride;
        b.planes = 1;
        b.bitsPerPixel = 1;
        b.rows = buffer.data() + stride; // one garbage row above
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int bit = barOf[size_t(alongX ? x : y)];
                if (int(rng() % 100) < noise)
                    bit ^= 1;
                uint8_t& byte = b.rows[size_t(y) * stride + x / 8];
                const uint8_t mask = uint8_t(0x80 >> (x % 8));
                byte = bit ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
            }
        for (int walkIndex = 0; walkIndex < 40; ++walkIndex) {
            const tagPOINT start{int(rng() % (width + 2)) - 1, int(rng() % (height + 2)) - 1};
            const Direction d(int(rng() % 21) - 10, int(rng() % 21) - 10);
            const int maxLength = int(rng() % 80), minLength = int(rng() % 40);
            for (const bool firstIsBar : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << width << "x" << height << " from " << start.x << "," << start.y
                             << " along " << d.dx << "," << d.dy << " lengths " << minLength
                             << ".." << maxLength << (firstIsBar ? " bar first" : " space first"));
                tagPOINT expectedPoint = start, p = start;
                int expectedWidths[8], widths[8];
                std::fill(expectedWidths, expectedWidths + 8, -1);
                std::fill(widths, widths + 8, -1);
                const bool expected = PlainMeasure(b, &expectedPoint, d, maxLength, expectedWidths,
                                                   minLength, firstIsBar);
                ASSERT_EQ(ReaderPDF417::MeasureElementWidths(&b, &p, d, maxLength, widths, minLength,
                                                             firstIsBar),
                          expected);
                ASSERT_EQ(p.x, expectedPoint.x);
                ASSERT_EQ(p.y, expectedPoint.y);
                ASSERT_TRUE(std::equal(widths, widths + 8, expectedWidths));
                measured += expected;
                cutShort += !expected && expectedWidths[0] != -1;
            }
        }
    }
    // Enough measurements pass, and enough stop part way, for the comparison to mean something.
    EXPECT_GT(measured, 300);
    EXPECT_GT(cutShort, 1000);
}
