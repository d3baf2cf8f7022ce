// The QR reader's entry and per-image driver: region and depth checks, rows too short for the
// width, the despeckling of the private copy, the caller's pixels left alone, decoded and
// located results, several symbols and stray finder-like squares, and cluttered frames that
// must end without a result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "QRTestGrid.h"
#include "core/util/StatusCodes.h"
#include "qr/ReaderQR.h"
#include "reader_fixtures.h"

namespace {

using qrtest::Binarise;
using qrtest::BinarisedFrame;
using qrtest::EncodeQR;
using qrtest::ModuleGrid;
using qrtest::PlaceQR;
using qrtest::RecognizeQR;
using qrtest::TextForVersion;
using testsupport::GreyFrame;
using testsupport::PlacedSymbol;
using testsupport::PlaceSymbol;
using testsupport::RenderScene;
using testsupport::SceneOptions;

struct ReadOutcome {
    int32_t status = -1;
    std::vector<BarcodeResult*> results;  // owned by `list`
    BarcodeResultList list;
};

void RunReader(Bitmap bitmap, const RecognizerOptions& options, ReadOutcome& out)
{
    ReaderQR reader;
    out.status = reader.Read(&options, &bitmap, &out.list);
    for (BarcodeResult* r : out.list)
        out.results.push_back(r);
}

std::string TextOf(const BarcodeResult* r)
{
    return std::string(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength());
}

// The texts of the decoded results, in the order they came.
std::vector<std::string> DecodedTexts(const ReadOutcome& out)
{
    std::vector<std::string> texts;
    for (const BarcodeResult* r : out.results)
        if (r->GetType() != 0)
            texts.push_back(TextOf(r));
    return texts;
}

GreyFrame Scene(const std::vector<PlacedSymbol>& symbols, int width, int height)
{
    SceneOptions o;
    o.width = width;
    o.height = height;
    return RenderScene(symbols, o);
}

TEST(ReaderEntry, RegionAndDepthChecks)
{
    const std::string text = TextForVersion(2);
    const BinarisedFrame bin = Binarise(Scene({PlaceQR(text, 2, 60, 60, 3)}, 120, 120));
    struct Case {
        const char* name;
        IntRect region;
        uint16_t bitsPerPixel;
        int32_t status;
        size_t results;
    };
    const Case cases[] = {
        {"all zero is the whole image", {0, 0, 0, 0}, 1, StatusOk, 1},
        {"clamped to the image", {-50, -50, 500, 500}, 1, StatusOk, 1},
        {"empty after clamping", {40, 10, 40, 100}, 1, ErrorInvalidArgument, 0},
        {"top below bottom", {0, 90, 100, 20}, 1, ErrorInvalidArgument, 0},
        {"8 bits: searched, nothing found", {0, 0, 0, 0}, 8, StatusOk, 0},
        {"24 bits refused", {0, 0, 0, 0}, 24, ErrorInvalidArgument, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecognizerOptions options;
        options.region = c.region;
        Bitmap bitmap = bin.bitmap;
        bitmap.bitsPerPixel = c.bitsPerPixel;
        if (c.bitsPerPixel == 8)
            bitmap.width /= 8;  // the rows hold width bytes then
        ReadOutcome out;
        RunReader(bitmap, options, out);
        EXPECT_EQ(out.status, c.status);
        ASSERT_EQ(out.results.size(), c.results);
        if (c.results == 1) {
            EXPECT_EQ(TextOf(out.results[0]), text);
        }
    }
}

TEST(ReaderEntry, ImageSizeAndStrideGuards)
{
    struct Case {
        int width, height, stride;
        int32_t status;
    };
    const Case cases[] = {
        {23, 40, 4, ErrorInvalidImage},   // too narrow to hold a symbol
        {24, 40, 3, StatusOk},            // searched
        {24, 2, 3, ErrorInvalidImage},    // too few rows
        {64, 40, 7, ErrorInvalidImage},   // rows shorter than the width: would read past them
        {64, 40, 0, ErrorInvalidImage},
        {64, 40, -8, ErrorInvalidImage},
        {64, 40, 8, StatusOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " stride " << c.stride);
        // Exactly height x stride bytes, so a scan past the rows' end is an overrun.
        std::vector<uint8_t> rows(static_cast<size_t>(c.height) * std::max(c.stride, 1), 0xff);
        Bitmap bitmap{kBitmapInkIsZero, c.width, c.height, c.stride, 1, 1, rows.data()};
        RecognizerOptions options;
        options.region = IntRect{0, 0, c.width - 1, c.height - 1};
        ReaderQR reader;
        EXPECT_EQ(reader.DecodeImage(&options, &bitmap), c.status);
        EXPECT_EQ(bitmap.rows, rows.data());
    }
}

TEST(ReaderEntry, TheCallersPixelsAndRecordAreUnchanged)
{
    const BinarisedFrame bin = Binarise(Scene({PlaceQR(TextForVersion(1), 1, 50, 50, 3)}, 100, 100));
    Bitmap bitmap = bin.bitmap;
    // An isolated pixel the despeckling of the private copy would clear.
    bitmap.rows[40 * bitmap.stride + 2] ^= 0x10;
    const std::vector<uint8_t> before(bitmap.rows, bitmap.rows + static_cast<size_t>(bitmap.height) * bitmap.stride);
    ReaderQR reader;
    RecognizerOptions options;
    BarcodeResultList list;
    ASSERT_EQ(reader.Read(&options, &bitmap, &list), StatusOk);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(bitmap.rows, bin.bitmap.rows);
    EXPECT_EQ(0, std::memcmp(before.data(), bitmap.rows, before.size()));
}

TEST(ReaderEntry, RemoveIsolatedPixels)
{
    // 4 bytes (32 pixels) by 5 rows; each case sets bits and expects which survive.
    struct Bit {
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Bit> set;
        std::vector<Bit> survive;
    };
    const Case cases[] = {
        {"isolated inside", {{12, 2}}, {}},
        {"isolated at a byte's left end", {{8, 2}}, {}},
        {"isolated at a byte's right end", {{15, 2}}, {}},
        {"pair across a byte border", {{15, 2}, {16, 2}}, {{15, 2}, {16, 2}}},
        {"vertical pair", {{12, 1}, {12, 2}}, {{12, 1}, {12, 2}}},
        {"diagonal neighbours do not count", {{12, 2}, {13, 3}}, {}},
        {"first byte of a row is left alone", {{3, 2}}, {{3, 2}}},
        {"last byte of a row is left alone", {{28, 2}}, {{28, 2}}},
        {"first and last row are left alone", {{12, 0}, {20, 4}}, {{12, 0}, {20, 4}}},
    };
    for (int inkFlag : {0, kBitmapInkIsZero}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " flags " << inkFlag);
            std::vector<uint8_t> rows(5 * 4, 0);
            Bitmap bitmap{inkFlag, 32, 5, 4, 1, 1, rows.data()};
            for (const Bit& b : c.set)
                rows[b.y * 4 + b.x / 8] |= static_cast<uint8_t>(0x80 >> (b.x % 8));
            std::vector<uint8_t> expected(5 * 4, 0);
            for (const Bit& b : c.survive)
                expected[b.y * 4 + b.x / 8] |= static_cast<uint8_t>(0x80 >> (b.x % 8));
            ReaderQR::RemoveIsolatedPixels(&bitmap);
            EXPECT_EQ(rows, expected);
        }
    }
}

// On random bitmaps of any width, with padding after each row, the despeckling clears
// exactly the set pixels of the inner rows and inner bytes whose four neighbours are all
// clear in the bitmap as it was, and touches no other byte.
TEST(ReaderEntry, RemoveIsolatedPixelsMatchesAPixelByPixelPass)
{
    std::mt19937 rng(29);
    for (int trial = 0; trial < 2000; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 300);
        const int height = 1 + static_cast<int>(rng() % 7);
        const int bytesPerRow = (width + 7) / 8;
        const int stride = bytesPerRow + static_cast<int>(rng() % 3);
        const unsigned density = 2 + rng() % 12;  // one pixel in `density` set
        std::vector<uint8_t> rows(static_cast<size_t>(stride) * height);
        for (uint8_t& byte : rows)
            for (int bit = 0; bit < 8; ++bit)
                byte = static_cast<uint8_t>(byte | (rng() % density == 0 ? 0x80 >> bit : 0));
        const std::vector<uint8_t> original = rows;
        const auto pixel = [&](int x, int y) { return (original[y * stride + x / 8] >> (7 - x % 8)) & 1; };
        std::vector<uint8_t> expected = original;
        for (int y = 1; y < height - 1; ++y)
            for (int x = 8; x < 8 * (bytesPerRow - 1); ++x)
                if (bytesPerRow > 2 && pixel(x, y) && !pixel(x - 1, y) && !pixel(x + 1, y) && !pixel(x, y - 1) &&
                    !pixel(x, y + 1))
                    expected[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        Bitmap bitmap{0, width, height, stride, 1, 1, rows.data()};
        ReaderQR::RemoveIsolatedPixels(&bitmap);
        ASSERT_EQ(rows, expected) << width << "x" << height << " stride " << stride << " density " << density;
    }
}

// A symbol whose data region is painted over: its size and format are still there.
PlacedSymbol DamagedSymbol(const std::string& text, double cx, double cy)
{
    ModuleGrid grid = EncodeQR(text, 2, 2, -1);
    for (int r = 9; r < 16; ++r)
        for (int c = 9; c < 16; ++c)
            grid.At(r, c) = 1;
    return PlaceSymbol(grid.size, grid.size, grid.modules, cx, cy, 4);
}

TEST(ReaderEntry, DecodedAndLocatedResults)
{
    const std::string text = "HELLO 123";
    const PlacedSymbol good = PlaceQR(text, 2, 80, 80, 4);
    const PlacedSymbol bad = DamagedSymbol(TextForVersion(2), 260, 80);
    const BinarisedFrame bin = Binarise(Scene({good, bad}, 360, 160));
    ReadOutcome out;
    RunReader(bin.bitmap, RecognizerOptions(), out);
    ASSERT_EQ(out.status, StatusOk);
    int decoded = 0, located = 0;
    for (BarcodeResult* r : out.results) {
        if (r->GetType() != 0) {
            ++decoded;
            EXPECT_EQ(r->GetType(), 0x2000000);
            EXPECT_STREQ(r->GetName().CStr(), "QR Code");
            EXPECT_EQ(TextOf(r), text);
            EXPECT_EQ(r->GetChecksumVerified(), 1);
            EXPECT_GE(r->GetConfidence(), 31);
            EXPECT_EQ(r->GetAngle(), 0);
            EXPECT_FALSE(r->GetModeTransitions().empty());
            // Corners: top-left, top-right, bottom-right, bottom-left of the symbol.
            EXPECT_NEAR(r->GetCorner1()->x, 80 - 50, 3);
            EXPECT_NEAR(r->GetCorner1()->y, 80 - 50, 3);
            EXPECT_NEAR(r->GetCorner3()->x, 80 + 50, 3);
            EXPECT_NEAR(r->GetCorner3()->y, 80 + 50, 3);
        } else {
            ++located;
            EXPECT_STREQ(r->GetName().CStr(), "");
            EXPECT_EQ(r->GetConfidence(), 30);
            EXPECT_EQ(r->GetDataLength(), 0);
            // Nothing was checked on a symbol whose data did not decode.
            EXPECT_EQ(r->GetChecksumVerified(), 0);
            EXPECT_GT(r->GetCorner1()->x, 180);
        }
    }
    EXPECT_EQ(decoded, 1);
    EXPECT_GE(located, 1);
}

TEST(ReaderEntry, SeveralSymbolsAndStraySquares)
{
    const std::string small = TextForVersion(1, 3), large = TextForVersion(3, 4);
    // A lone finder-like square beside the first symbol may pair with two of its patterns
    // only until that symbol has decoded.
    ModuleGrid stray;
    stray.size = 7;
    stray.modules.assign(49, 0);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            stray.At(r, c) = (std::max(std::abs(r - 3), std::abs(c - 3)) != 2) ? 1 : 0;
    const PlacedSymbol strayPlaced = PlaceSymbol(7, 7, stray.modules, 190, 60, 4);
    const BinarisedFrame bin =
        Binarise(Scene({PlaceQR(small, 1, 70, 70, 4), strayPlaced, PlaceQR(large, 3, 330, 110, 3, 30)}, 460, 240));
    ReadOutcome out;
    RunReader(bin.bitmap, RecognizerOptions(), out);
    ASSERT_EQ(out.status, StatusOk);
    const std::vector<std::string> texts = DecodedTexts(out);
    // Smaller triangle first.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], small);
    EXPECT_EQ(texts[1], large);
}

// A label sheet of fifteen small symbols gives 45 finder patterns; the symbols at the bottom
// of the sheet are found last and must still take part in the triangles.
TEST(ReaderEntry, EverySymbolOfALabelSheetReads)
{
    std::vector<PlacedSymbol> labels;
    std::vector<std::string> texts;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column) {
            texts.push_back("LABEL " + std::to_string(row * 3 + column));
            labels.push_back(PlaceQR(texts.back(), 1, 50 + column * 95, 50 + row * 95, 3));
        }
    const BinarisedFrame bin = Binarise(Scene(labels, 300, 480));
    ReadOutcome out;
    RunReader(bin.bitmap, RecognizerOptions(), out);
    ASSERT_EQ(out.status, StatusOk);
    std::vector<std::string> read = DecodedTexts(out);
    std::sort(read.begin(), read.end());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(read, texts);
}

// The reported angle is the direction from corner 1 to corner 2, counterclockwise from the
// x axis with y up, for mirrored symbols too, whose reading swaps corners 2 and 4.
TEST(ReaderEntry, AngleFollowsTheReportedCorners)
{
    struct Case {
        double rotation;
        bool mirrored;
    };
    const Case cases[] = {{0, false}, {30, false}, {200, false}, {0, true}, {30, true}, {90, true}, {200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << (c.mirrored ? " mirrored" : ""));
        const std::string text = TextForVersion(2, 5);
        const BinarisedFrame bin =
            Binarise(Scene({PlaceQR(text, 2, 120, 120, 4, c.rotation, 0, 0, c.mirrored)}, 240, 240));
        ReadOutcome out;
        RunReader(bin.bitmap, RecognizerOptions(), out);
        ASSERT_EQ(out.status, StatusOk);
        BarcodeResult* decoded = nullptr;
        for (BarcodeResult* r : out.results)
            if (r->GetType() != 0)
                decoded = r;
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(TextOf(decoded), text);
        const double dx = decoded->GetCorner2()->x - decoded->GetCorner1()->x;
        const double dy = decoded->GetCorner2()->y - decoded->GetCorner1()->y;
        const double direction = std::atan2(-dy, dx) * 180.0 / 3.14159265358979;
        const double off = std::fmod(std::fabs(direction - decoded->GetAngle()) + 360.0, 360.0);
        EXPECT_LE(std::min(off, 360.0 - off), 2.0) << "corner direction " << direction << ", angle "
                                                   << decoded->GetAngle();
        if (!c.mirrored) {
            const double fromPlacement = std::fmod(std::fabs(c.rotation - decoded->GetAngle()), 360.0);
            EXPECT_LE(std::min(fromPlacement, 360.0 - fromPlacement), 2.0);
        }
    }
}

TEST(ReaderEntry, ClutterEndsWithoutAResult)
{
    struct Clutter {
        const char* name;
        GreyFrame frame;
    };
    std::vector<Clutter> frames;
    std::mt19937 rng(5);
    {
        // Many small squares of random sizes.
        std::vector<PlacedSymbol> squares;
        for (int i = 0; i < 300; ++i) {
            const int size = 1 + static_cast<int>(rng() % 3);
            squares.push_back(PlaceSymbol(1, 1, {1}, 10 + rng() % 620, 10 + rng() % 460, 3.0 * size,
                                          static_cast<double>(rng() % 90)));
            squares.back().quietZone = 0;
        }
        frames.push_back({"small squares", Scene(squares, 640, 480)});
    }
    {
        // 100 finder-like squares on a grid, none three of which make a symbol.
        ModuleGrid finder;
        finder.size = 7;
        finder.modules.assign(49, 0);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                finder.At(r, c) = (std::max(std::abs(r - 3), std::abs(c - 3)) != 2) ? 1 : 0;
        std::vector<PlacedSymbol> squares;
        for (int i = 0; i < 100; ++i)
            squares.push_back(PlaceSymbol(7, 7, finder.modules, 32 + (i % 10) * 64, 24 + (i / 10) * 46, 3,
                                          static_cast<double>(i * 7 % 40)));
        for (auto& s : squares)
            s.quietZone = 1;
        frames.push_back({"100 finder-like squares", Scene(squares, 680, 480)});
    }
    {
        // A checkerboard of 8-pixel cells and one of 3-pixel cells.
        for (int cell : {8, 3}) {
            const int n = 640 / cell;
            std::vector<uint8_t> board(static_cast<size_t>(n) * n);
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    board[static_cast<size_t>(r) * n + c] = (r + c) % 2;
            PlacedSymbol s = PlaceSymbol(n, n, board, 320, 320, cell, 10);
            frames.push_back({cell == 8 ? "checkerboard 8" : "checkerboard 3", Scene({s}, 640, 640)});
        }
    }
    {
        // Text-like rows of short strokes.
        const int rows = 30, columns = 200;
        std::vector<uint8_t> text(static_cast<size_t>(rows) * columns, 0);
        for (int r = 0; r < rows; ++r)
            if (r % 3 != 2)
                for (int c = 0; c < columns; ++c)
                    text[static_cast<size_t>(r) * columns + c] = (rng() % 3 == 0) ? 1 : 0;
        frames.push_back({"text", Scene({PlaceSymbol(rows, columns, text, 320, 240, 3)}, 640, 480)});
    }
    for (const Clutter& c : frames) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RecognizeQR(c.frame, 5).empty());
    }
}

} // namespace
