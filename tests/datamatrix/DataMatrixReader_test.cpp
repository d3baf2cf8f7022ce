// The reader object directly: entry checks on the region and the bitmap, located-only
// results with and without keepUnrecognized, result geometry, and the timing-border helpers
// that turn measured transitions into module boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DataMatrixZint.h"
#include "core/geometry/BresenhamLine.h"
#include "core/geometry/LineWalkers.h"
#include "core/geometry/TestBitmap.h"
#include "core/image/Image.h"
#include "core/util/StatusCodes.h"
#include "datamatrix/DataMatrixTiming.h"
#include "datamatrix/ReaderDataMatrix.h"
#include "engine/BarcodeRecognizer.h"

namespace {

// A frame binarised and described as the engine does, kept alive with its image.
struct BitmapFrame {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};

    explicit BitmapFrame(const dmtest::Frame& frame)
    {
        image.reset(ImageFactory::CreateBitonalFromPixels(frame.height, frame.width, frame.width, 8,
                                                          frame.pixels.data(), 2, nullptr));
        BarcodeRecognizer recognizer;
        recognizer.DescribeImage(image.get(), 0, &bitmap);
    }
};

dmtest::Frame SymbolFrame(const testsupport::ZintSymbol& symbol, double moduleSize = 4.0)
{
    dmtest::RenderOptions options;
    options.moduleSize = moduleSize;
    return dmtest::RenderSymbol(symbol, options);
}

// A third of the data modules flipped: the L and the timing borders are intact, the
// codewords are not.
std::optional<testsupport::ZintSymbol> UndecodableSymbol(const std::string& text)
{
    auto symbol = dmtest::EncodeDataMatrix(text, 5);
    if (!symbol)
        return symbol;
    for (int r = 1; r < symbol->rows - 1; ++r)
        for (int c = 1; c < symbol->width - 1; ++c)
            if ((r + c) % 3 == 0)
                symbol->modules[size_t(r) * symbol->width + c] ^= 1;
    return symbol;
}

TEST(DataMatrixReaderEntry, RegionAndBitmapChecks)
{
    auto symbol = dmtest::EncodeDataMatrix("Region", 0);
    ASSERT_TRUE(symbol.has_value());
    BitmapFrame frame(SymbolFrame(*symbol));
    ASSERT_NE(frame.image, nullptr);
    const int w = frame.bitmap.width, h = frame.bitmap.height;
    struct Case {
        const char* name;
        IntRect region;
        int status;
        size_t results;
    } cases[] = {
        {"whole image", {0, 0, 0, 0}, StatusOk, 1},
        {"clamped beyond the image", {-20, -20, w + 50, h + 50}, StatusOk, 1},
        {"empty height", {0, 10, w, 10}, ErrorInvalidArgument, 0},
        {"inverted width", {30, 0, 10, h}, ErrorInvalidArgument, 0},
        {"outside after clamping", {w + 5, 0, w + 40, h}, ErrorInvalidArgument, 0},
        {"a corner strip without the symbol", {0, 0, 12, 12}, StatusOk, 0},
    };
    for (const Case& c : cases) {
        RecognizerOptions options{};
        options.region = c.region;
        ReaderDataMatrix reader;
        BarcodeResultList list;
        EXPECT_EQ(reader.Read(&options, &frame.bitmap, &list), c.status) << c.name;
        size_t decoded = 0;
        for (const BarcodeResult* r : list)
            decoded += r->GetType() == 0x400000;
        EXPECT_EQ(decoded, c.results) << c.name;
    }

    RecognizerOptions options{};
    BarcodeResultList list;
    Bitmap eightBit = frame.bitmap;
    eightBit.bitsPerPixel = 8;
    EXPECT_EQ(ReaderDataMatrix().Read(&options, &eightBit, &list), ErrorInvalidArgument);
    Bitmap shortStride = frame.bitmap;
    shortStride.stride = (shortStride.width + 7) / 8 - 1;
    EXPECT_EQ(ReaderDataMatrix().Read(&options, &shortStride, &list), ErrorInvalidArgument);
    Bitmap noRows = frame.bitmap;
    noRows.rows = nullptr;
    EXPECT_EQ(ReaderDataMatrix().Read(&options, &noRows, &list), ErrorInvalidArgument);
    EXPECT_EQ(ReaderDataMatrix().Read(nullptr, &frame.bitmap, &list), ErrorInvalidArgument);
    EXPECT_TRUE(list.empty());
}

TEST(DataMatrixReaderEntry, ResultFieldsAndOneResultPerSymbol)
{
    auto symbol = dmtest::EncodeDataMatrix("One result", 0);
    ASSERT_TRUE(symbol.has_value());
    BitmapFrame frame(SymbolFrame(*symbol, 6.0));
    RecognizerOptions options{};
    ReaderDataMatrix reader;
    BarcodeResultList list;
    ASSERT_EQ(reader.Read(&options, &frame.bitmap, &list), StatusOk);
    ASSERT_EQ(list.size(), 1u); // many candidate edges, one symbol
    BarcodeResult* r = list.front();
    EXPECT_EQ(r->GetType(), 0x400000);
    EXPECT_EQ(r->GetName(), TextString("DataMatrix"));
    EXPECT_EQ(r->GetConfidence(), 100);
    EXPECT_EQ(r->GetChecksumVerified(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetData()), size_t(r->GetDataLength())),
              "One result");
    // Upright symbol: corner 4 (the vertex) lies directly left of corner 3, so the angle is 0;
    // the corners lie a little outside the symbol's modules.
    EXPECT_EQ(r->GetAngle(), 0);
    const int left = (frame.bitmap.width - symbol->width * 6) / 2;
    EXPECT_LT(r->GetCorner1()->x, left);
    EXPECT_GT(r->GetCorner3()->x, left + symbol->width * 6 - 1);
}

TEST(DataMatrixReaderEntry, LocatedButUndecodableSymbol)
{
    auto undecodable = UndecodableSymbol("Undecodable");
    ASSERT_TRUE(undecodable.has_value());
    const testsupport::ZintSymbol& broken = *undecodable;
    BitmapFrame frame(SymbolFrame(broken, 5.0));
    for (uint8_t keep : {0, 1}) {
        RecognizerOptions options{};
        options.keepUnrecognized = keep;
        ReaderDataMatrix reader;
        BarcodeResultList list;
        ASSERT_EQ(reader.Read(&options, &frame.bitmap, &list), StatusOk);
        ASSERT_GE(list.size(), 1u) << int(keep);
        for (BarcodeResult* r : list) {
            EXPECT_EQ(r->GetType(), keep ? 0x400000 : 0);
            EXPECT_EQ(r->GetName(), TextString(keep ? "DataMatrix" : ""));
            EXPECT_EQ(r->GetConfidence(), 30);
            EXPECT_EQ(r->GetDataLength(), 0);
            // Nothing was corrected or decoded, so nothing was checked.
            EXPECT_EQ(r->GetChecksumVerified(), 0);
        }
    }
    // Through the engine the located-only result is dropped.
    EXPECT_FALSE(dmtest::ReadFrame(SymbolFrame(broken, 5.0)).has_value());
}

TEST(DataMatrixGeometry, ExpandCornersAndAngle)
{
    DataMatrixSymbol symbol;
    symbol.corners[0] = {10, 10};
    symbol.corners[1] = {50, 10};
    symbol.corners[2] = {50, 50};
    symbol.corners[3] = {10, 50};
    DataMatrixDecodeResult out;
    ExpandCorners(symbol, &out);
    // 3 pixels along each diagonal, outwards.
    EXPECT_EQ(out.points[0].x, 8);
    EXPECT_EQ(out.points[0].y, 8);
    EXPECT_EQ(out.points[1].x, 52);
    EXPECT_EQ(out.points[1].y, 8);
    EXPECT_EQ(out.points[2].x, 52);
    EXPECT_EQ(out.points[2].y, 52);
    EXPECT_EQ(out.points[3].x, 8);
    EXPECT_EQ(out.points[3].y, 52);
    BarcodeResult result;
    SetResultGeometry(&result, out, 1);
    EXPECT_EQ(result.GetAngle(), 0);
    out.points[2] = {8, 10}; // straight up from point 3
    BarcodeResult upright;
    SetResultGeometry(&upright, out, 1);
    EXPECT_EQ(upright.GetAngle(), 270);
}

TEST(DataMatrixTimingHelpers, FillMissingTransitionsSplitsWideGaps)
{
    struct Case {
        const char* name;
        std::vector<double> positions;
        int expected;
        double length;
        std::vector<double> result;
    } cases[] = {
        // A gap of 2.1 pitches becomes 3 parts, one of 4.2 pitches 5 parts.
        {"2.1 pitches", {0, 10, 31, 41}, 4, 50, {0, 10, 17, 24, 31, 41}},
        {"4.2 pitches", {0, 10, 52, 62}, 4, 70, {0, 10, 18.4, 26.8, 35.2, 43.6, 52, 62}},
        // Positions closer than the lower gap go (pos[i] stays).
        {"too close", {0, 10, 11, 20, 30}, 4, 40, {0, 10, 20, 30}},
        // Transitions that end early are extended to the expected even count.
        {"ends early", {0, 10, 20, 30}, 8, 80, {0, 10, 20, 30, 40, 50, 60, 70}},
        {"no room", {0, 10, 20, 30}, 8, 45, {0, 10, 20, 30}},
    };
    for (const Case& c : cases) {
        std::vector<double> positions = c.positions;
        FillMissingTransitions(&positions, c.expected, 10.0, c.length);
        ASSERT_EQ(positions.size(), c.result.size()) << c.name;
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(positions[i], c.result[i], 1e-9) << c.name << " " << i;
    }
}

// The gap pass of FillMissingTransitions and the trimmed spacing written the plain way:
// positions inserted into and erased from the list in place (the parts of a gap chosen as
// the pass chooses them), and the spacings sorted whole. With no positions expected, the
// gap pass is all that FillMissingTransitions does.
void PlainGapPass(std::vector<double>* positions, double p)
{
    std::vector<double>& pos = *positions;
    if (!(p > 0.0))
        return;
    int n = int(pos.size());
    const double upperGap = 1.5 * p;
    const double lowerGap = p - std::max(p / 2.0, 3.0);
    int i = 0;
    while (i < n - 1) {
        double gap = pos[i + 1] - pos[i];
        if (gap > upperGap) {
            const int divisor = GapParts(gap, p);
            if (divisor > 0) {
                gap /= divisor;
                const double base = pos[i];
                for (int j = 1; j < divisor; ++j)
                    pos.insert(pos.begin() + i + j, base + j * gap);
                n += divisor - 1;
            }
        }
        if (gap < lowerGap) {
            pos.erase(pos.begin() + i + 1);
            --n;
            continue;
        }
        ++i;
    }
}

double PlainTrimmedMeanSpacing(const std::vector<double>& positions)
{
    if (positions.size() < 2)
        return -1.0;
    std::vector<double> spacings;
    for (size_t i = 1; i < positions.size(); ++i)
        spacings.push_back(positions[i] - positions[i - 1]);
    std::sort(spacings.begin(), spacings.end());
    const size_t lo = spacings.size() / 4, hi = 3 * spacings.size() / 4;
    if (lo == hi)
        return -1.0;
    double sum = 0.0;
    for (size_t i = lo; i < hi; ++i)
        sum += spacings[i];
    return sum / double(hi - lo);
}

// Border positions as the border reads give them on busy frames: gaps of about a pitch,
// with boundaries missed (wide gaps of up to six pitches), speckle (narrow gaps), repeated
// and out-of-order positions, and both signs of zero among the spacings.
TEST(DataMatrixTimingHelpers, GapPassAndSpacingAsThePlainComputation)
{
    std::mt19937 rng(20261228);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 20000; ++trial) {
        const double pitch = trial % 7 == 0 ? uniform(0.5, 3.0) : uniform(2.0, 20.0);
        std::vector<double> positions;
        double at = trial % 3 == 0 ? 0.0 : uniform(0.0, 2.0 * pitch);
        for (int count = pick(0, 150); count > 0; --count) {
            positions.push_back(at);
            switch (pick(0, 9)) {
            case 0: at += uniform(1.5, 6.0) * pitch; break; // boundaries missed
            case 1: at += uniform(0.0, 0.6) * pitch; break; // speckle
            case 2: break;                                   // the same position again
            case 3: at -= uniform(0.0, 1.0) * pitch; break;  // out of order
            case 4: positions.push_back(-0.0); at = 0.0; break;
            default: at += uniform(0.8, 1.2) * pitch; break;
            }
        }
        std::vector<double> fast = positions, plain = positions;
        FillMissingTransitions(&fast, 0, pitch, at + 10.0 * pitch);
        PlainGapPass(&plain, pitch);
        ASSERT_EQ(fast.size(), plain.size()) << "trial " << trial;
        for (size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(std::signbit(fast[i]), std::signbit(plain[i])) << "trial " << trial << " " << i;
        ASSERT_TRUE(fast == plain) << "trial " << trial;
        const double spacing = TrimmedMeanSpacing(positions), plainSpacing = PlainTrimmedMeanSpacing(positions);
        ASSERT_EQ(std::signbit(spacing), std::signbit(plainSpacing)) << "trial " << trial;
        ASSERT_EQ(spacing, plainSpacing) << "trial " << trial;
    }
}

TEST(DataMatrixTimingHelpers, TransitionCountAndSpacing)
{
    auto line = [](int n) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i * 4.0);
        return v;
    };
    std::vector<double> positions;
    // Lines outside 7..144 transitions are ignored.
    EXPECT_EQ(ChooseTransitionCount({line(6), line(145), {}}, &positions), 0);
    // The most frequent count wins, ties go to the larger count.
    EXPECT_EQ(ChooseTransitionCount({line(10), line(12), line(10), line(12)}, &positions), 12);
    // All counts once: the largest.
    EXPECT_EQ(ChooseTransitionCount({line(10), line(14), line(12)}, &positions), 14);
    // Two lines with the chosen count are both averaged; with three only the middle one is used.
    std::vector<double> a = line(8), b = line(8), c = line(8);
    for (double& p : b)
        p += 2.0;
    for (double& p : c)
        p += 6.0;
    ASSERT_EQ(ChooseTransitionCount({a, b}, &positions), 8);
    EXPECT_DOUBLE_EQ(positions[1], 5.0);
    ASSERT_EQ(ChooseTransitionCount({a, b, c}, &positions), 8);
    EXPECT_DOUBLE_EQ(positions[1], 6.0);

    EXPECT_EQ(TrimmedMeanSpacing({5.0}), -1.0);
    EXPECT_EQ(TrimmedMeanSpacing({0.0, 5.0}), -1.0); // one spacing: no middle half
    EXPECT_DOUBLE_EQ(TrimmedMeanSpacing({0, 1, 5, 9, 13, 30}), 4.0);
}

TEST(DataMatrixTimingHelpers, BorderPositionsAsCollectedAndChosen)
{
    // ReadBorderPositions works out the distances of the averaged lines only; count and
    // positions must be those of CollectBorderTransitions and ChooseTransitionCount, to the
    // bit. Dashes of random widths across the lines, with speckle, give lines of equal and
    // of differing counts, on every side of the 7 .. 144 window.
    std::mt19937 rng(11);
    int chosenSome = 0;
    for (int frame = 0; frame < 24; ++frame) {
        const int width = 160 + int(rng() % 200), height = 120 + int(rng() % 160);
        TestBitmap t(width, height, frame % 2 ? kBitmapInkIsZero : 0);
        const Bitmap& bitmap = t.bitmap;
        // Alternating runs of 1 .. longest pixels, a few of them flipped.
        const unsigned longest = frame % 3 == 0 ? 2 : 9;
        const unsigned speckle = unsigned(frame % 4) * 3;
        std::vector<bool> dash(size_t(width) + height);
        bool ink = false;
        for (size_t i = 0; i < dash.size(); ink = !ink) {
            const size_t run = 1 + rng() % longest;
            for (size_t k = 0; k < run && i < dash.size(); ++k, ++i)
                dash[i] = ink != (rng() % 100 < speckle);
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                t.SetInk(x, y, dash[size_t(x + y / 5)]);
        BorderScratch scratch;
        for (int trial = 0; trial < 40; ++trial) {
            const tagPOINT start{int(rng() % width), int(rng() % height)};
            const Direction along(int(rng() % 41) - 20, int(rng() % 9) - 4);
            const Direction across(int(rng() % 9) - 4, int(rng() % 21) - 10);
            if (!along.IsNonZero() || !across.IsNonZero())
                continue;
            const double length = 20.0 + rng() % 300;
            const double moduleSize = 1.0 + rng() % 12;
            const int count = 1 + int(rng() % 7);
            std::vector<std::vector<double>> lines;
            CollectBorderTransitions(&bitmap, &lines, start, along, across, length, moduleSize, 0,
                                     count);
            std::vector<double> expected;
            const int expectedCount = ChooseTransitionCount(lines, &expected);
            std::vector<double> positions{-1.0};
            SCOPED_TRACE(::testing::Message() << "frame " << frame << " trial " << trial);
            ASSERT_EQ(ReadBorderPositions(&bitmap, &scratch, start, along, across, length,
                                          moduleSize, count, &positions),
                      expectedCount);
            ASSERT_EQ(positions, expected);
            chosenSome += expectedCount > 0;
        }
    }
    EXPECT_GT(chosenSome, 100);
}

TEST(DataMatrixTimingHelpers, TimingInfosOnlyForSizesOfTheTable)
{
    std::vector<TimingInfo> infos;
    std::vector<double> columns, rows;
    for (int i = 0; i < 12; ++i) {
        columns.push_back(i * 5.0);
        rows.push_back(i * 5.0);
    }
    ReaderDataMatrix::BuildTimingInfos(&infos, columns, rows, 60.0, 60.0, 5.0, 5.0);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos[0].columnPositions.size(), 12u);
    EXPECT_EQ(infos[0].rowPositions.size(), 12u);
    for (const TimingInfo& info : infos)
        EXPECT_NE(FindDataMatrixSize(int(info.rowPositions.size()), int(info.columnPositions.size())),
                  nullptr);
    // Repeats of the same counts are not added twice.
    EXPECT_EQ(AddTimingInfo(&infos, columns, rows, 5.0, 5.0), 0);
    ReaderDataMatrix::BuildTimingInfos(&infos, {}, {}, 60.0, 60.0, 5.0, 5.0);
    EXPECT_TRUE(infos.empty());
}

// The size candidates as stated, every step taken: the direct counts, then both borders cut
// to the limit and regularised with their own and the given pitch, and the four pairs.
std::vector<TimingInfo> PlainTimingInfos(const std::vector<double>& columns,
                                         const std::vector<double>& rows, double lengthTop,
                                         double lengthRight, double columnPitch, double rowPitch)
{
    std::vector<TimingInfo> infos;
    if (columns.empty() && rows.empty())
        return infos;
    if (FindDataMatrixSize(int(rows.size()), int(columns.size())) != nullptr)
        AddTimingInfo(&infos, columns, rows, lengthTop / double(columns.size()),
                      lengthRight / double(rows.size()));
    const double limit = std::max(lengthTop, lengthRight) + 10.0;
    std::vector<double> c = columns, r = rows;
    while (c.size() > 1 && c.back() > limit)
        c.pop_back();
    while (r.size() > 1 && r.back() > limit)
        r.pop_back();
    double pc = TrimmedMeanSpacing(c), pr = TrimmedMeanSpacing(r);
    pc = pc < 0.0 ? columnPitch : pc;
    pr = pr < 0.0 ? rowPitch : pr;
    std::vector<double> c1 = c, r1 = r, c2 = c, r2 = r;
    double pc2 = columnPitch, pr2 = rowPitch;
    RegularizeTransitions(&c1, &pc, lengthTop);
    RegularizeTransitions(&r1, &pr, lengthRight);
    RegularizeTransitions(&c2, &pc2, lengthTop);
    RegularizeTransitions(&r2, &pr2, lengthRight);
    const struct {
        const std::vector<double>& c;
        const std::vector<double>& r;
        double pc;
        double pr;
    } pairs[4] = {{c1, r1, pc, pr}, {c1, r2, pc, pr2}, {c2, r1, pc2, pr}, {c2, r2, pc2, pr2}};
    for (const auto& pair : pairs)
        if (FindDataMatrixSize(int(pair.r.size()), int(pair.c.size())) != nullptr)
            AddTimingInfo(&infos, pair.c, pair.r, pair.pc, pair.pr);
    return infos;
}

TEST(DataMatrixTimingHelpers, TimingInfosMatchThePlainPairingOnRandomBorders)
{
    // The boundaries of a size of the table at roughly one pitch, with jitter, missed and
    // doubled ones, and pitches given a little off: regularisation then gives counts that
    // are sizes for one pitch and not for the other often enough to test every pair.
    std::mt19937 rng(1227);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto border = [&](int count, double pitch) {
        std::vector<double> positions;
        for (int i = 0; i < count; ++i) {
            const double roll = unit(rng);
            if (roll < 0.08)
                continue; // a boundary missed
            positions.push_back((i + (unit(rng) - 0.5) * 0.4) * pitch + pitch * 0.5);
            if (roll > 0.95)
                positions.push_back((i + 0.7) * pitch); // a speck read as a boundary
        }
        std::sort(positions.begin(), positions.end());
        return positions;
    };
    int withInfos = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const DataMatrixSizeInfo& size = kDataMatrixSizes[rng() % kDataMatrixSizes.size()];
        const double columnPitch = 2.0 + unit(rng) * 8.0;
        const double rowPitch = rng() % 2 == 0 ? columnPitch : 2.0 + unit(rng) * 8.0;
        const double lengthTop = size.columns * columnPitch * (0.9 + unit(rng) * 0.2);
        const double lengthRight = size.rows * rowPitch * (0.9 + unit(rng) * 0.2);
        const std::vector<double> columns = border(size.columns, columnPitch);
        const std::vector<double> rows = border(size.rows, rowPitch);
        const double givenColumnPitch = columnPitch * (0.85 + unit(rng) * 0.3);
        const double givenRowPitch = rowPitch * (0.85 + unit(rng) * 0.3);
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        std::vector<TimingInfo> infos;
        ReaderDataMatrix::BuildTimingInfos(&infos, columns, rows, lengthTop, lengthRight,
                                           givenColumnPitch, givenRowPitch);
        const std::vector<TimingInfo> expected = PlainTimingInfos(
            columns, rows, lengthTop, lengthRight, givenColumnPitch, givenRowPitch);
        ASSERT_EQ(infos.size(), expected.size());
        for (size_t i = 0; i < infos.size(); ++i)
            EXPECT_TRUE(infos[i] == expected[i]) << "candidate " << i;
        withInfos += infos.empty() ? 0 : 1;
    }
    EXPECT_GT(withInfos, 300);
}

} // namespace

namespace {

::testing::AssertionResult SameCorners(const BarcodeResult& r, const DataMatrixSymbol& symbol)
{
    DataMatrixDecodeResult d;
    ExpandCorners(symbol, &d);
    const tagPOINT* got[4] = {r.GetCorner1(), r.GetCorner2(), r.GetCorner3(), r.GetCorner4()};
    for (int i = 0; i < 4; ++i)
        if (got[i]->x != d.points[i].x || got[i]->y != d.points[i].y)
            return ::testing::AssertionFailure()
                   << "corner " << i << " at " << got[i]->x << "," << got[i]->y << ", expected "
                   << d.points[i].x << "," << d.points[i].y;
    return ::testing::AssertionSuccess();
}

} // namespace

// The candidate scan as plainly stated, one pixel at a time; the candidates in order. A
// position that `hidden` holds for (one inside a symbol already found) is passed over as one
// whose search fails. The minimum arm (at least 3) sets the rows and the margins scanned.
std::vector<std::array<tagPOINT, 2>> PlainCandidates(
    const Bitmap& b, IntRect region, const std::function<bool(int, int)>& hidden = nullptr,
    int minimumArm = 16)
{
    auto ink = [&b](int x, int y) {
        return ((b.rows[size_t(y) * b.stride + x / 8] >> (7 - x % 8)) & 1) != ((b.flags >> 1) & 1);
    };
    const int c = int(minimumArm / 1.4142), h = c / 2;
    std::vector<std::array<tagPOINT, 2>> out;
    for (int y = region.top; y <= region.bottom - c && y + h < b.height; y += h) {
        const int y2 = y + h;
        for (int x = region.left; x <= region.right - c;) {
            while (x <= region.right - c && !ink(x, y))
                ++x;
            if (x > region.right - c)
                break;
            if (x + 1 >= b.width || !ink(x + 1, y)) {
                x += 2;
                continue;
            }
            const int lo = std::max(x - h - 1, 0), hi = std::min(x + h + 1, region.right - c);
            bool found = false;
            for (int t = lo; t <= hi && !found && !(hidden && hidden(x, y));) {
                if (t + 1 >= b.width || !ink(t, y2)) {
                    ++t;
                    continue;
                }
                found = ink(t + 1, y2) && TraceLeftEdgeDown(&b, x, y, t, y2);
                if (found)
                    out.push_back({tagPOINT{x, y}, tagPOINT{t, y2}});
                t += 2;
            }
            // After a candidate the scan resumes two pixels on, else past the ink run.
            x += 2;
            while (!found && x <= region.right - c && ink(x, y))
                ++x;
        }
        for (int x = region.right - 1; x >= region.left + c - 1;) {
            while (x >= region.left + c - 1 && !ink(x, y))
                --x;
            if (x < region.left + c - 1)
                break;
            if (x - 1 < 0 || !ink(x - 1, y)) {
                x -= 2;
                continue;
            }
            const int hi = std::min(x + h + 1, region.right - 1);
            const int lo = std::max(x - h - 1, region.left + c);
            bool found = false;
            for (int t = hi; t >= lo && !found && !(hidden && hidden(x, y));) {
                if (t - 1 < 0 || !ink(t, y2)) {
                    --t;
                    continue;
                }
                found = ink(t - 1, y2) && TraceRightEdgeDown(&b, x, y, t, y2);
                if (found)
                    out.push_back({tagPOINT{t, y2}, tagPOINT{x, y}});
                t -= 2;
            }
            x -= 2;
            while (!found && x >= region.left + c - 1 && ink(x, y))
                --x;
        }
    }
    return out;
}

// Reads the bitmap with the options, which sets the region the scan covers, then scans it
// from the region's corner with the minimum arm: the candidates must be those of the plain
// scan, in its order. Adds their number to *compared.
void ExpectScanAsPlain(const Bitmap& bitmap, const RecognizerOptions& options, IntRect region,
                       size_t* compared, int minimumArm = 16)
{
    ReaderDataMatrix reader;
    BarcodeResultList results;
    ASSERT_EQ(reader.Read(&options, &bitmap, &results), StatusOk);
    results.Clear();
    reader.SetMinimumArm(minimumArm);
    DataMatrixScanState scan;
    scan.x = region.left;
    scan.y = region.top;
    std::vector<std::array<tagPOINT, 2>> found;
    tagPOINT first{0, 0}, second{0, 0};
    while (reader.FindNextCandidate(&bitmap, &scan, &first, &second))
        found.push_back({first, second});
    const auto expected = PlainCandidates(bitmap, region, nullptr, minimumArm);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(found[i][k].x, expected[i][k].x) << i;
            ASSERT_EQ(found[i][k].y, expected[i][k].y) << i;
        }
    *compared += found.size();
}

TEST(DataMatrixReaderCandidates, ScanMatchesThePlainPixelScan)
{
    // The scan reads a word of row bits at a time. On speckled and blocky bitmaps of odd
    // widths, in both polarities, over the whole bitmap and over regions, every candidate
    // must come in the order of the plain scan. The reader's own results are left empty (no
    // symbol), so no found symbol hides a place.
    std::mt19937 rng(21);
    size_t compared = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const int width = 30 + int(rng() % 300), height = 24 + int(rng() % 120);
        const int stride = (width + 7) / 8 + int(rng() % 3);
        std::vector<uint8_t> bytes(size_t(stride) * height);
        for (uint8_t& v : bytes)
            v = uint8_t(rng());
        const int flags = frame % 2 ? kBitmapInkIsZero : 0;
        // Blocks of ink on most frames, so that real edges (and long runs) occur.
        const int blocks = frame % 4 == 0 ? 0 : 6;
        for (int k = 0; k < blocks; ++k) {
            const int bx = int(rng() % width), by = int(rng() % height);
            const int bw = 3 + int(rng() % 60), bh = 3 + int(rng() % 60);
            const bool blockInk = rng() % 2 == 0;
            for (int y = by; y < std::min(height, by + bh); ++y)
                for (int x = bx; x < std::min(width, bx + bw); ++x) {
                    const bool bit = blockInk != ((flags & kBitmapInkIsZero) != 0);
                    uint8_t& byte = bytes[size_t(y) * stride + x / 8];
                    const uint8_t mask = uint8_t(0x80 >> (x % 8));
                    byte = bit ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
                }
        }
        const Bitmap bitmap{flags, width, height, stride, 1, 1, bytes.data()};
        IntRect region{0, 0, width, height};
        if (frame % 3 == 1)
            region = IntRect{int(rng() % (width / 3)), int(rng() % (height / 3)),
                             width - int(rng() % (width / 3)), height - int(rng() % (height / 3))};
        SCOPED_TRACE(::testing::Message() << "frame " << frame << " " << width << "x" << height
                                          << " region " << region.left << "," << region.top
                                          << " " << region.right << "," << region.bottom);
        RecognizerOptions options{};
        options.region = frame % 3 == 1 ? region : IntRect{0, 0, 0, 0};
        ASSERT_NO_FATAL_FAILURE(ExpectScanAsPlain(bitmap, options, region, &compared));
    }
    EXPECT_GT(compared, 300u);
}

TEST(DataMatrixReaderCandidates, ScanMatchesThePlainPixelScanForEveryMinimumArm)
{
    // The minimum arm sets how far the scan keeps from the region's sides, down to a margin
    // of two pixels, and how many rows its traces span. Rows of every width around the word
    // the scan reads at a time, speckled with runs of every length, over the whole bitmap
    // and over regions up to its sides: the candidates must come as the plain scan finds
    // them.
    std::mt19937 rng(45);
    size_t compared = 0;
    for (int frame = 0; frame < 48; ++frame) {
        const int width = 8 + int(rng() % 140), height = 12 + int(rng() % 40);
        TestBitmap t(width, height, frame % 2 ? kBitmapInkIsZero : 0);
        // Runs whose lengths are drawn anew at each change, short on some frames, long on
        // others; most rows repeat the row above shifted by up to a pixel, with a few pixels
        // flipped, so that edges lean down the bitmap and traces pass.
        const int longest = frame % 3 == 0 ? 3 : 70;
        for (int y = 0; y < height; ++y) {
            const int shift = int(rng() % 3) - 1;
            if (y > 0 && rng() % 8 != 0) {
                for (int x = 0; x < width; ++x) {
                    const int from = std::min(std::max(x - shift, 0), width - 1);
                    t.SetInk(x, y, t.Ink(from, y - 1) != (rng() % 29 == 0));
                }
                continue;
            }
            bool ink = rng() % 2 == 0;
            for (int x = 0; x < width;) {
                const int run = 1 + int(rng() % longest);
                for (int k = 0; k < run && x < width; ++k, ++x)
                    t.SetInk(x, y, ink != (rng() % 29 == 0));
                ink = !ink;
            }
        }
        for (const int minimumArm : {3, 5, 9, 16, 30}) {
            IntRect region{0, 0, width, height};
            if (frame % 4 == 1)
                region = IntRect{int(rng() % (width / 4 + 1)), int(rng() % (height / 4 + 1)),
                                 width - int(rng() % (width / 4 + 1)),
                                 height - int(rng() % (height / 4 + 1))};
            SCOPED_TRACE(::testing::Message()
                         << "frame " << frame << " " << width << "x" << height << " arm "
                         << minimumArm << " region " << region.left << "," << region.top << " "
                         << region.right << "," << region.bottom);
            RecognizerOptions options{};
            options.region = frame % 4 == 1 ? region : IntRect{0, 0, 0, 0};
            ASSERT_NO_FATAL_FAILURE(
                ExpectScanAsPlain(t.bitmap, options, region, &compared, minimumArm));
        }
    }
    EXPECT_GT(compared, 1000u);
}

TEST(DataMatrixReaderCandidates, ScanPassesOverThePositionsOfAFoundSymbol)
{
    // After a read that found a symbol, a scan by the same reader passes over the positions
    // inside it: on a frame of the symbol beside blocks of ink, the candidates are those of
    // the plain scan with those positions hidden, in its order, and positions were hidden.
    auto symbol = dmtest::EncodeDataMatrix("Found symbol", 0);
    ASSERT_TRUE(symbol.has_value());
    const BitmapFrame frame(SymbolFrame(*symbol, 5.0));
    const Bitmap& rendered = frame.bitmap;
    TestBitmap scene(2 * rendered.width, rendered.height, rendered.flags);
    for (int y = 0; y < rendered.height; ++y)
        for (int x = 0; x < rendered.width; ++x)
            scene.SetInk(x, y, BitmapInkAt(&rendered, x, y) != 0);
    std::mt19937 rng(13);
    for (int k = 0; k < 12; ++k) {
        const int left = rendered.width + 8 + int(rng() % rendered.width);
        const int top = int(rng() % rendered.height);
        scene.FillRect(left, top, left + 12 + int(rng() % 30), top + 12 + int(rng() % 30));
    }
    const Bitmap& bitmap = scene.bitmap;
    ReaderDataMatrix reader;
    const RecognizerOptions options{};
    BarcodeResultList results;
    ASSERT_EQ(reader.Read(&options, &bitmap, &results), StatusOk);
    // The blocks may be located (not decoded); only the decoded symbol hides positions.
    const BarcodeResult* r = nullptr;
    for (const BarcodeResult* result : results)
        if (result->GetDataLength() > 0) {
            ASSERT_EQ(r, nullptr);
            r = result;
        }
    ASSERT_NE(r, nullptr);
    const tagPOINT quad[4] = {*r->GetCorner1(), *r->GetCorner2(), *r->GetCorner3(),
                              *r->GetCorner4()};
    int hiddenPositions = 0;
    auto hidden = [&](int x, int y) {
        const bool inside = PointInQuadrilateral(x, y, quad[0].x, quad[0].y, quad[1].x,
                                                 quad[1].y, quad[2].x, quad[2].y, quad[3].x,
                                                 quad[3].y) != 0;
        hiddenPositions += inside;
        return inside;
    };
    const IntRect region{0, 0, bitmap.width, bitmap.height};
    const auto expected = PlainCandidates(bitmap, region, hidden);
    EXPECT_GT(hiddenPositions, 0);
    DataMatrixScanState scan;
    std::vector<std::array<tagPOINT, 2>> found;
    tagPOINT first{0, 0}, second{0, 0};
    while (reader.FindNextCandidate(&bitmap, &scan, &first, &second))
        found.push_back({first, second});
    EXPECT_GT(expected.size(), 20u);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(found[i][k].x, expected[i][k].x) << i;
            EXPECT_EQ(found[i][k].y, expected[i][k].y) << i;
        }
    results.Clear();
}

TEST(DataMatrixReaderCandidates, ScanMatchesThePlainPixelScanOnRaggedEdges)
{
    // Steep edges at every slope the search window allows, each row's edge pixel jittered and
    // a few pixels flipped, so that many lower ends pass the first rows of their traces and
    // fail or pass on later ones, in both polarities: the candidates must come as the plain
    // scan finds them.
    std::mt19937 rng(8);
    size_t compared = 0;
    for (int frame = 0; frame < 24; ++frame) {
        const int width = 90 + int(rng() % 200), height = 40 + int(rng() % 60);
        TestBitmap t(width, height, frame % 2 ? kBitmapInkIsZero : 0);
        // Bands of ink about 12 pixels wide, each leaning by -1.2 .. 1.2 pixels a row.
        std::vector<double> lean;
        for (int band = 0; band * 24 < width; ++band)
            lean.push_back((int(rng() % 25) - 12) / 10.0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int band = x / 24;
                const double edge = band * 24 + 6 + lean[size_t(band)] * (y % 20) +
                                    int(rng() % 3) - 1;
                const bool inBand = x >= edge && x < edge + 12;
                t.SetInk(x, y, inBand != (rng() % 23 == 0));
            }
        SCOPED_TRACE(::testing::Message() << "frame " << frame << " " << width << "x" << height);
        ASSERT_NO_FATAL_FAILURE(ExpectScanAsPlain(t.bitmap, RecognizerOptions{},
                                                  IntRect{0, 0, width, height}, &compared));
    }
    EXPECT_GT(compared, 1000u);
}

TEST(DataMatrixReaderCandidates, LocatingTraceDropsOnlyTheLsLocatingRejects)
{
    // For a locating caller the L trace stops as soon as the L is certain to fail locating's
    // tests of arm C-Dp and thickness, measuring the thickness only as far as that decides.
    // For every candidate on speckled and blocky bitmaps and on a symbol at several angles,
    // both thickness variants and several minimum arms, the trace must give just what the
    // full trace gives, or -1 for an L whose full trace has arm C-Dp shorter than the minimum
    // arm or 10 pixels, or a thickness above an eighth of it plus one pixel.
    std::vector<dmtest::Frame> pictures;
    std::mt19937 rng(33);
    for (int k = 0; k < 6; ++k) {
        dmtest::Frame f;
        f.width = 160 + 40 * k;
        f.height = 120;
        f.pixels.resize(size_t(f.width) * f.height);
        for (uint8_t& v : f.pixels)
            v = rng() % 2 ? 40 : 210; // speckle
        for (int b = 0; b < 2 * k; ++b) { // and dark or light blocks of several sizes
            const int bx = int(rng() % f.width), by = int(rng() % f.height);
            const int bw = 4 + int(rng() % 50), bh = 4 + int(rng() % 50);
            const uint8_t level = rng() % 2 ? 30 : 230;
            for (int y = by; y < std::min(f.height, by + bh); ++y)
                for (int x = bx; x < std::min(f.width, bx + bw); ++x)
                    f.pixels[size_t(y) * f.width + x] = level;
        }
        pictures.push_back(std::move(f));
    }
    auto undecodable = UndecodableSymbol("Locating trace");
    ASSERT_TRUE(undecodable.has_value());
    for (double angle : {0.0, 23.0, 45.0}) {
        dmtest::RenderOptions render;
        render.moduleSize = 3.0;
        render.angleDegrees = angle;
        pictures.push_back(dmtest::RenderSymbol(*undecodable, render));
    }
    int same = 0, dropped = 0;
    for (const dmtest::Frame& picture : pictures) {
        BitmapFrame frame(picture);
        for (int minimumArm : {10, 16, 24}) {
            ReaderDataMatrix reader;
            RecognizerOptions options{};
            BarcodeResultList unused;
            ASSERT_EQ(reader.Read(&options, &frame.bitmap, &unused), StatusOk); // sets the region
            unused.Clear();
            reader.SetMinimumArm(minimumArm);
            DataMatrixScanState scan;
            tagPOINT first{0, 0}, second{0, 0};
            while (reader.FindNextCandidate(&frame.bitmap, &scan, &first, &second)) {
                for (int variant : {0, 1}) {
                    SCOPED_TRACE(::testing::Message()
                                 << picture.width << "x" << picture.height << " arm " << minimumArm
                                 << " candidate " << first.x << "," << first.y << " " << second.x
                                 << "," << second.y << " variant " << variant);
                    tagPOINT full[4], bounded[4];
                    double fullLengths[3], boundedLengths[3];
                    int32_t fullPass[2], boundedPass[2];
                    const int32_t plain = reader.TraceFinderL(
                        &frame.bitmap, first, second, &full[0], &full[1], &full[2], &full[3],
                        &fullLengths[0], &fullLengths[1], &fullLengths[2], &fullPass[0],
                        &fullPass[1], variant);
                    const int32_t locating = reader.TraceFinderL(
                        &frame.bitmap, first, second, &bounded[0], &bounded[1], &bounded[2],
                        &bounded[3], &boundedLengths[0], &boundedLengths[1], &boundedLengths[2],
                        &boundedPass[0], &boundedPass[1], variant, true);
                    if (plain == 0) {
                        ASSERT_EQ(locating, 0);
                        continue;
                    }
                    ASSERT_EQ(plain, 1);
                    if (locating == 1) {
                        for (int i = 0; i < 4; ++i) {
                            ASSERT_EQ(bounded[i].x, full[i].x) << i;
                            ASSERT_EQ(bounded[i].y, full[i].y) << i;
                        }
                        for (int i = 0; i < 3; ++i)
                            ASSERT_EQ(boundedLengths[i], fullLengths[i]) << i;
                        ASSERT_EQ(boundedPass[0], fullPass[0]);
                        ASSERT_EQ(boundedPass[1], fullPass[1]);
                        ++same;
                        continue;
                    }
                    ASSERT_EQ(locating, -1);
                    ASSERT_EQ(boundedPass[1], fullPass[1]); // the tolerance is still given
                    const double cd = fullLengths[0], thickness = fullLengths[2];
                    ASSERT_TRUE(minimumArm > cd || cd < 10.0 || thickness > cd * 0.125 + 1.0)
                        << "C-Dp " << cd << " thickness " << thickness;
                    ++dropped;
                }
            }
        }
    }
    // Both outcomes are well represented.
    EXPECT_GT(same, 50);
    EXPECT_GT(dropped, 500);
}

TEST(DataMatrixReaderCandidates, EachCandidateLocatesAsBothVariantsTriedAfresh)
{
    // A candidate's two thickness variants share their arm trace inside DecodeCandidate. Every
    // candidate edge of an undecodable symbol, upright and turned, must locate as the two
    // variants tried one after the other on a fresh reader, also on a reader that has just
    // traced the same edge on a blank frame (where the trace fails at once).
    auto undecodable = UndecodableSymbol("Shared arm trace");
    ASSERT_TRUE(undecodable.has_value());
    const testsupport::ZintSymbol& broken = *undecodable;
    int located = 0;
    for (double angle : {0.0, 17.0, 61.0}) {
        dmtest::RenderOptions render;
        render.moduleSize = 5.0;
        render.angleDegrees = angle;
        const dmtest::Frame picture = dmtest::RenderSymbol(broken, render);
        dmtest::Frame empty = picture;
        std::fill(empty.pixels.begin(), empty.pixels.end(), uint8_t(220));
        BitmapFrame frame(picture);
        BitmapFrame blank(empty);
        RecognizerOptions options{};
        options.keepUnrecognized = 1;
        ReaderDataMatrix scanner;
        BarcodeResultList unused;
        ASSERT_EQ(scanner.Read(&options, &frame.bitmap, &unused), StatusOk);
        DataMatrixScanState scan;
        tagPOINT first{0, 0}, second{0, 0};
        while (scanner.FindNextCandidate(&frame.bitmap, &scan, &first, &second)) {
            SCOPED_TRACE(::testing::Message() << "angle " << angle << " candidate " << first.x << ","
                                              << first.y << " " << second.x << "," << second.y);
            ReaderDataMatrix plain;
            DataMatrixSymbol expected;
            const bool found = plain.LocateSymbol(&frame.bitmap, first, second, &expected, 0) ||
                               plain.LocateSymbol(&frame.bitmap, first, second, &expected, 1);
            for (bool afterBlank : {false, true}) {
                ReaderDataMatrix reader;
                if (afterBlank) {
                    EXPECT_EQ(reader.DecodeCandidate(options, &blank.bitmap, first, second), -1);
                }
                const int32_t status = reader.DecodeCandidate(options, &frame.bitmap, first, second);
                ASSERT_EQ(status, found ? 0 : -1) << afterBlank;
                if (!found)
                    continue;
                ASSERT_EQ(reader.OwnResults().size(), 1u);
                const BarcodeResult* r = reader.OwnResults().back();
                EXPECT_TRUE(SameCorners(*r, expected));
            }
            located += found;
        }
    }
    EXPECT_GT(located, 10);
}

namespace {

// Gives the reader one size candidate of these module boundaries, at one pitch both ways.
void SetSizeCandidate(ReaderDataMatrix* reader, const std::vector<double>& columns,
                      const std::vector<double>& rows, double pitch)
{
    TimingInfo info;
    info.columnPositions = columns;
    info.rowPositions = rows;
    info.columnPitch = pitch;
    info.rowPitch = pitch;
    reader->SetTimingInfos({info});
}

} // namespace

TEST(DataMatrixSampling, SolidLTestUsesTheColumnsMeasuredOnTheAlignmentRow)
{
    // A 32 x 32 symbol, upright at 5 pixels per module with its modules on pixel edges, so
    // its corners and module boundaries are known exactly. The columns of the size candidate
    // are given either as they are or with the first two boundaries moved two modules left,
    // outside the symbol. The columns measured again on the dashed alignment row (row 16)
    // replace them before row 17 is sampled, and the solid-L test is made with the columns
    // the last band left: with the moved boundaries the L still lies under the grid, and the
    // few wrong samples of column 1 in rows 1 .. 16 are corrected.
    const std::string text = "Columns measured on the alignment row";
    auto encoded = dmtest::EncodeDataMatrix(text, 10);
    ASSERT_TRUE(encoded.has_value());
    ASSERT_EQ(encoded->rows, 32);
    ASSERT_EQ(encoded->width, 32);
    dmtest::RenderOptions render;
    render.moduleSize = 5.0;
    const dmtest::Frame picture = dmtest::RenderSymbol(*encoded, render);
    BitmapFrame frame(picture);
    // Module column 0 starts at x = 21 (and row 0 at y = 21) in a 202 x 202 frame.
    ASSERT_EQ(picture.width, 202);
    const tagPOINT corners[4] = {{21, 21}, {181, 21}, {181, 181}, {21, 181}};
    std::vector<double> boundaries;
    for (int i = 0; i < 32; ++i)
        boundaries.push_back(5.0 * i);
    std::vector<double> moved = boundaries;
    moved[0] = -15.0;
    moved[1] = -10.0;
    for (const auto& columns : {boundaries, moved}) {
        SCOPED_TRACE(columns[0]);
        ReaderDataMatrix reader;
        SetSizeCandidate(&reader, columns, boundaries, 5.0);
        DataMatrixSymbol symbol;
        std::copy(std::begin(corners), std::end(corners), symbol.corners);
        ASSERT_EQ(reader.SampleAndDecode(&frame.bitmap, &symbol), 0);
        ASSERT_EQ(reader.OwnResults().size(), 1u);
        const BarcodeResult* r = reader.OwnResults().back();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetData()), size_t(r->GetDataLength())),
                  text);
        EXPECT_EQ(symbol.moduleMap, nullptr);
    }
}

namespace {

// A random grid of one size over the bitmap, set up on the reader: corners up to `overhang`
// pixels off the bitmap, module boundaries at pitches of 0.5 .. 0.5 + (pitchSteps - 1) / 10
// pixels with a little jitter. Sampling it once sets the reader's positions and the symbol's
// size (random bits decode to nothing).
void RandomGrid(std::mt19937& rng, int rows, int columns, const Bitmap& bitmap, int overhang,
                int pitchSteps, ReaderDataMatrix* reader, DataMatrixSymbol* symbol,
                TimingInfo* info)
{
    const int width = bitmap.width, height = bitmap.height;
    auto coordinate = [&](int span) {
        return int(rng() % unsigned(span + 2 * overhang)) - overhang;
    };
    for (tagPOINT& k : symbol->corners)
        k = tagPOINT{coordinate(width), coordinate(height)};
    const double columnPitch = 0.5 + (rng() % unsigned(pitchSteps)) / 10.0;
    const double rowPitch = 0.5 + (rng() % unsigned(pitchSteps)) / 10.0;
    for (int c = 0; c < columns; ++c)
        info->columnPositions.push_back(c * columnPitch + (rng() % 10) / 20.0);
    for (int r = 0; r < rows; ++r)
        info->rowPositions.push_back(r * rowPitch + (rng() % 10) / 20.0);
    info->columnPitch = columnPitch;
    info->rowPitch = rowPitch;
    reader->SetTimingInfos({*info});
    reader->SampleAndDecode(&bitmap, symbol);
}

// The grid point at v along the top from corner 0 and u along the right side from corner 2,
// worked out on its own.
void PlainPoint(const tagPOINT* k, double v, double u, double* px, double* py)
{
    const double topX = double(k[1].x) - k[0].x, topY = double(k[1].y) - k[0].y;
    const double sideX = double(k[2].x) - k[1].x, sideY = double(k[2].y) - k[1].y;
    const double T = std::hypot(topX, topY), S = std::hypot(sideX, sideY);
    const double a = v / T, b = (S - u) / S;
    *px = (k[0].x + a * topX) + b * sideX;
    *py = (k[0].y + a * topY) + b * sideY;
}

} // namespace

TEST(DataMatrixSampling, DataModulesMatchAPlainPointByPointSampling)
{
    // Random bits and grids that run partly off the bitmap, so that rows lie wholly inside,
    // partly inside and wholly outside: every module is compared with the grid point worked
    // out on its own, sampled only when its pixel lies inside the one-pixel margin.
    std::mt19937 rng(7);
    const int width = 150, height = 110;
    const int stride = (width + 7) / 8 + 3;
    std::vector<uint8_t> bits(size_t(stride) * height);
    for (uint8_t& b : bits)
        b = uint8_t(rng());
    // Sizes with each of the placement's corner patterns, and rectangles of one and two
    // regions across.
    for (const auto& [rows, columns] :
         {std::pair{10, 10}, std::pair{12, 12}, std::pair{14, 14}, std::pair{16, 16},
          std::pair{24, 24}, std::pair{26, 26}, std::pair{8, 18}, std::pair{12, 26},
          std::pair{16, 48}}) {
        const DataMatrixSizeInfo* size = FindDataMatrixSize(rows, columns);
        ASSERT_NE(size, nullptr);
        const std::vector<int32_t>& map = DataMatrixModuleMap(*size);
        const int total = size->TotalCodewords();
        for (int round = 0; round < 60; ++round) {
            Bitmap bitmap{(round & 1) ? kBitmapInkIsZero : 0, width, height, stride, 1, 1, bits.data()};
            ReaderDataMatrix reader;
            DataMatrixSymbol symbol;
            TimingInfo info;
            RandomGrid(rng, rows, columns, bitmap, 40, 60, &reader, &symbol, &info);
            ASSERT_EQ(symbol.size, size);

            std::vector<uint8_t> sampled(size_t(total), 0), plain(size_t(total), 0);
            reader.SampleDataModules(&bitmap, symbol, sampled.data());
            const std::vector<double>& cp = info.columnPositions;
            const std::vector<double>& rp = info.rowPositions;
            for (int r = 1; r <= rows - 2; ++r)
                for (int c = 1; c <= columns - 2; ++c) {
                    double px, py;
                    PlainPoint(symbol.corners, (cp[c] + cp[c + 1]) / 2.0,
                               (rp[rows - 1 - r] + rp[rows - r]) / 2.0, &px, &py);
                    if (!(px >= 1.0 && px < width - 1 && py >= 1.0 && py < height - 1))
                        continue;
                    const int32_t e = map[size_t(r - 1) * (columns - 2) + (c - 1)];
                    if (BitmapInkAt(&bitmap, int(px), int(py)))
                        plain[size_t(e >> 8)] |= uint8_t(e & 0xFF);
                }
            ASSERT_EQ(sampled, plain) << rows << "x" << columns << " round " << round;
        }
    }
}


TEST(DataMatrixSampling, FirstBlockSamplesMatchTheWholeSampling)
{
    // The codewords of block 0 (both orders of 144 x 144) sampled one module at a time equal
    // those of the whole sampling, on random bits under random grids partly off the bitmap
    // and on rendered symbols whose columns are measured again on their alignment rows; no
    // other byte is written.
    auto check = [](ReaderDataMatrix& reader, const Bitmap& bitmap, const DataMatrixSymbol& symbol) {
        const DataMatrixSizeInfo& info = *symbol.size;
        const size_t total = size_t(info.TotalCodewords());
        std::vector<uint8_t> whole(total, 0), first(total, 0xA5);
        reader.SampleDataModules(&bitmap, symbol, whole.data());
        ASSERT_TRUE(reader.SampleFirstBlock(&bitmap, symbol, first.data()));
        std::vector<bool> read(total, false);
        for (uint8_t order = 0; order < (info.blocks == 10 ? 2 : 1); ++order)
            for (int k : DataMatrixFirstBlockCodewords(info, order))
                read[size_t(k)] = true;
        for (size_t k = 0; k < total; ++k)
            ASSERT_EQ(first[k], read[k] ? whole[k] : 0xA5) << "codeword " << k;
    };
    std::mt19937 rng(77);
    const int width = 330, height = 290;
    const int stride = (width + 7) / 8 + 1;
    std::vector<uint8_t> bits(size_t(stride) * height);
    for (uint8_t& b : bits)
        b = uint8_t(rng());
    for (const auto& [rows, columns] :
         {std::pair{16, 16}, std::pair{12, 36}, std::pair{52, 52}, std::pair{64, 64},
          std::pair{72, 72}, std::pair{104, 104}, std::pair{132, 132}, std::pair{144, 144}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        for (int round = 0; round < 20; ++round) {
            Bitmap bitmap{(round & 1) ? kBitmapInkIsZero : 0, width, height, stride, 1, 1, bits.data()};
            ReaderDataMatrix reader;
            DataMatrixSymbol symbol;
            TimingInfo info;
            RandomGrid(rng, rows, columns, bitmap, 40, 20, &reader, &symbol, &info);
            ASSERT_NE(symbol.size, nullptr);
            check(reader, bitmap, symbol);
        }
    }
    // Rendered at 3 pixels a module with the first column boundaries moved off the symbol:
    // the L test passes and the columns of every band after the first are measured again.
    for (const int zintSize : {16, 21}) {
        auto encoded = dmtest::EncodeDataMatrix("Bands of data regions", zintSize);
        ASSERT_TRUE(encoded.has_value());
        dmtest::RenderOptions render;
        render.moduleSize = 3.0;
        render.quietModules = 2;
        const dmtest::Frame picture = dmtest::RenderSymbol(*encoded, render);
        BitmapFrame frame(picture);
        const int n = encoded->rows, left = 7, right = 7 + 3 * n;
        SCOPED_TRACE(n);
        const tagPOINT corners[4] = {{left, left}, {right, left}, {right, right}, {left, right}};
        std::vector<double> boundaries;
        for (int i = 0; i < n; ++i)
            boundaries.push_back(3.0 * i);
        std::vector<double> moved = boundaries;
        moved[0] = -9.0;
        moved[1] = -6.0;
        ReaderDataMatrix reader;
        SetSizeCandidate(&reader, moved, boundaries, 3.0);
        DataMatrixSymbol symbol;
        std::copy(std::begin(corners), std::end(corners), symbol.corners);
        EXPECT_EQ(reader.SampleAndDecode(&frame.bitmap, &symbol), 0);
        ASSERT_NE(symbol.size, nullptr);
        ASSERT_TRUE(reader.SolidLUnderGrid(&frame.bitmap, symbol));
        check(reader, frame.bitmap, symbol);
    }
}

TEST(DataMatrixSampling, SolidLTestMatchesAPlainCountOfTheL)
{
    // Random bits of varying density under grids that lie mostly on the bitmap, sizes below
    // 32 rows (no band is measured again): the L test agrees with a plain count of the ink
    // under all of its points, at least half of rows + columns - 3, also where the count
    // lands on the threshold or one short of it.
    std::mt19937 rng(31);
    const int width = 120, height = 100;
    const int stride = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(stride) * height);
    int passed = 0, failed = 0, onThreshold = 0;
    for (const auto& [rows, columns] :
         {std::pair{10, 10}, std::pair{12, 12}, std::pair{18, 18}, std::pair{26, 26},
          std::pair{8, 18}, std::pair{12, 36}, std::pair{16, 48}}) {
        for (int round = 0; round < 300; ++round) {
            const unsigned density = 30 + rng() % 41; // percent of ink
            for (uint8_t& b : bits) {
                b = 0;
                for (int bit = 0; bit < 8; ++bit)
                    b = uint8_t((b << 1) | (rng() % 100 < density ? 1 : 0));
            }
            Bitmap bitmap{0, width, height, stride, 1, 1, bits.data()};
            ReaderDataMatrix reader;
            DataMatrixSymbol symbol;
            TimingInfo info;
            RandomGrid(rng, rows, columns, bitmap, 10, 40, &reader, &symbol, &info);
            ASSERT_EQ(symbol.rows, rows);

            const std::vector<double>& cp = info.columnPositions;
            const std::vector<double>& rp = info.rowPositions;
            // A grid without a top or a side has no point that is a number: no ink.
            auto inkAt = [&](double v, double u) {
                double px, py;
                PlainPoint(symbol.corners, v, u, &px, &py);
                if (!(px > -1e9 && px < 1e9 && py > -1e9 && py < 1e9))
                    return 0;
                const int x = int(px), y = int(py);
                return (x >= 0 && y >= 0 && x < width && y < height && BitmapInkAt(&bitmap, x, y))
                           ? 1
                           : 0;
            };
            int hits = 0;
            for (int i = 1; i <= rows - 1; ++i)
                hits += inkAt((cp[0] + cp[1]) / 2.0, (rp[i - 1] + rp[i]) / 2.0);
            for (int c = 1; c <= columns - 2; ++c)
                hits += inkAt((cp[c] + cp[c + 1]) / 2.0, (rp[0] + rp[1]) / 2.0);
            const int points = rows + columns - 3;
            const bool expected = 2 * hits >= points;
            onThreshold += (2 * hits == points || 2 * hits == points - 1 || 2 * hits == points - 2);
            (expected ? passed : failed) += 1;
            ASSERT_EQ(reader.SolidLUnderGrid(&bitmap, symbol), expected)
                << rows << "x" << columns << " round " << round << ": " << hits << " of " << points;
        }
    }
    EXPECT_GT(passed, 50);
    EXPECT_GT(failed, 50);
    EXPECT_GT(onThreshold, 50);
}

TEST(DataMatrixSampling, SolidLPointsJustLeftOfOrAboveTheBitmapReadItsEdgePixel)
{
    // A 10 x 10 grid at 3 pixels per module over a bitmap whose only ink is its first
    // column or its first row. A point in (-1, 0) truncates to pixel 0 and reads it; a point
    // at -1 or beyond lies outside. The L has 17 points, so 9 in ink pass: in the column
    // case the 9 points of the L's column lie at x = -0.5; the row case flips the grid
    // upwards so that the 8 points of the bottom row and the column's lowest lie at
    // y = -0.5. Both polarities of the stored bits.
    const int width = 40, height = 40, stride = (width + 7) / 8;
    struct Case {
        const char* name;
        bool inkColumn; // else the first row
        tagPOINT corners[3];
        bool expected;
    };
    const Case cases[] = {
        {"column at x = -0.5", true, {{-2, 5}, {28, 5}, {28, 35}}, true},
        {"column at x = -1.5", true, {{-3, 5}, {27, 5}, {27, 35}}, false},
        {"row at y = -0.5", false, {{2, 28}, {32, 28}, {32, -2}}, true},
        {"row at y = -1.5", false, {{2, 28}, {32, 28}, {32, -3}}, false},
    };
    std::vector<double> boundaries;
    for (int i = 0; i < 10; ++i)
        boundaries.push_back(3.0 * i);
    for (const Case& c : cases) {
        for (const int flags : {0, int(kBitmapInkIsZero)}) {
            SCOPED_TRACE(std::string(c.name) + (flags ? ", ink stored as 0" : ""));
            // Ink is stored as 1 bits unless the flag says 0 bits.
            const uint8_t inkByte = flags ? 0x00 : 0xFF, lightByte = flags ? 0xFF : 0x00;
            std::vector<uint8_t> bits(size_t(stride) * height, lightByte);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (c.inkColumn ? x == 0 : y == 0) {
                        uint8_t& byte = bits[size_t(y) * stride + size_t(x >> 3)];
                        byte = uint8_t((byte & ~(0x80 >> (x & 7))) | (inkByte & (0x80 >> (x & 7))));
                    }
            Bitmap bitmap{flags, width, height, stride, 1, 1, bits.data()};
            ReaderDataMatrix reader;
            SetSizeCandidate(&reader, boundaries, boundaries, 3.0);
            DataMatrixSymbol symbol;
            for (int i = 0; i < 3; ++i)
                symbol.corners[i] = c.corners[i];
            symbol.corners[3] = tagPOINT{c.corners[0].x + c.corners[2].x - c.corners[1].x,
                                         c.corners[0].y + c.corners[2].y - c.corners[1].y};
            reader.SampleAndDecode(&bitmap, &symbol);
            ASSERT_EQ(symbol.rows, 10);
            EXPECT_EQ(reader.SolidLUnderGrid(&bitmap, symbol), c.expected);
        }
    }
}

TEST(DataMatrixTimingHelpers, SecondArmCornerOutsideOnlyWhenEveryFollowPutsItThere)
{
    // The locate gives up on the second arm before its inner follows when the corner is
    // certain to lie outside the bitmap. Against the full placement (inner follow along ac
    // reversed, a step and a move along ac, the follow along cd, the crossing), on speckle of
    // several densities, starts and outer points inside, on and beyond every border, every
    // kind of direction pair (axis, diagonal, steep, nearly parallel) and moves of several
    // lengths: whenever it answers true, the full placement's corner lies outside.
    const Direction directions[] = {{1, 0},  {0, 1},  {-1, 0},  {0, -1},  {1, 1},   {-1, 1},
                                    {3, 1},  {-2, 5}, {7, -3},  {-4, -9}, {1, 12},  {-13, 6},
                                    {50, 1}, {1, -50}, {17, 16}, {-16, 17}, {5, -4}, {-9, -10},
                                    {2, 1},  {4, 3},  {-3, -2}, {3, -5}};
    std::mt19937 rng(57);
    int certain = 0, outsideAnyway = 0;
    for (int flags : {0, kBitmapInkIsZero}) {
        for (int percent : {20, 50, 70, 95}) {
            const int w = 40 + int(rng() % 60), h = 30 + int(rng() % 60);
            TestBitmap t(w, h, flags);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    t.SetInk(x, y, int(rng() % 100) < percent);
            for (int trial = 0; trial < 3000; ++trial) {
                const tagPOINT start{int(rng() % (w + 20)) - 10, int(rng() % (h + 20)) - 10};
                const Direction cd = directions[rng() % std::size(directions)];
                const Direction ac = directions[rng() % std::size(directions)];
                Direction ca = ac;
                ca.Reverse();
                const int tolerance = int(rng() % 4), gap = 1 + int(rng() % 2);
                tagPOINT outer = start;
                if (trial % 2 == 0)
                    FollowInkLineDense(&outer, start, ac, &t.bitmap, tolerance, 4);
                else
                    outer = tagPOINT{int(rng() % (w + 30)) - 15, int(rng() % (h + 30)) - 15};
                const double moves[] = {0.0, 0.5, 1.5, 2.5, 3.0, double(rng() % 40) * 0.25};
                const double move = moves[rng() % std::size(moves)];
                tagPOINT inner = start;
                FollowInkLineDense(&inner, start, ca, &t.bitmap, tolerance, 4);
                tagPOINT q = MovedPointEuclidean(MovePointAlong(inner, ac, 1), ac, move);
                FollowInkLineDense(&q, q, cd, &t.bitmap, gap, 4);
                tagPOINT corner{0, 0};
                IntersectLinesXY(&corner, outer.x, outer.y, cd, q.x, q.y, ac);
                const bool outside = corner.x < 0 || corner.x > w || corner.y < 0 || corner.y > h;
                SCOPED_TRACE(::testing::Message()
                             << w << "x" << h << " start " << start << " outer " << outer << " cd "
                             << cd.dx << "," << cd.dy << " ac " << ac.dx << "," << ac.dy
                             << " move " << move << " corner " << corner);
                if (SecondArmCornerOutside(start, outer, cd, ac, w, h)) {
                    ASSERT_TRUE(outside);
                    ++certain;
                } else if (outside) {
                    ++outsideAnyway;
                }
            }
        }
    }
    // Both answers are well represented among the corners outside.
    EXPECT_GT(certain, 1000);
    EXPECT_GT(outsideAnyway, 1000);
}
