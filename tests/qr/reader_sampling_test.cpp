// The pieces under the triple decode: projective maps and their degenerate cases, the
// pattern template search, straight-line sampling near the bitmap's border, the version
// blocks, and the guards that end a decode before anything is sampled.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QRTestGrid.h"
#include "qr/QRMatrix.h"
#include "qr/QRPatternSearch.h"
#include "qr/QuadTransform.h"
#include "reader_fixtures.h"

namespace {

using qrtest::Binarise;
using qrtest::LocatorsOf;
using qrtest::NewMatrix;
using qrtest::PlaceQR;
using qrtest::TextForVersion;

TEST(ReaderQuadTransform, SquaresAndRectanglesMapOntoTheirCorners)
{
    struct Case {
        const char* name;
        tagPOINT p[4];
    };
    const Case cases[] = {
        {"axis-aligned", {{10, 20}, {110, 20}, {10, 120}, {110, 120}}},
        {"parallelogram", {{10, 20}, {110, 40}, {-10, 120}, {90, 140}}},
        {"perspective", {{0, 0}, {100, 10}, {5, 90}, {120, 130}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuadTransform t = QuadTransform::FromSquare(c.p[0], c.p[1], c.p[2], c.p[3], 37);
        const double corners[4][2] = {{0, 0}, {37, 0}, {0, 37}, {37, 37}};
        const QuadTransform r = QuadTransform::FromPoints(c.p[0], c.p[1], c.p[2], c.p[3], {5, 7}, {25, 19});
        const double rect[4][2] = {{5, 7}, {25, 7}, {5, 19}, {25, 19}};
        const QuadTransform back = QuadTransform::Adjugate(t);
        for (int i = 0; i < 4; ++i) {
            const QuadPointD q = QuadTransform::MapPoint(t, corners[i][0], corners[i][1]);
            EXPECT_NEAR(q.x, c.p[i].x, 1e-9);
            EXPECT_NEAR(q.y, c.p[i].y, 1e-9);
            const QuadPointD s = QuadTransform::MapPoint(r, rect[i][0], rect[i][1]);
            EXPECT_NEAR(s.x, c.p[i].x, 1e-9);
            EXPECT_NEAR(s.y, c.p[i].y, 1e-9);
            // The adjugate undoes the map up to scale.
            const QuadPointD u = QuadTransform::MapPoint(back, c.p[i].x, c.p[i].y);
            EXPECT_NEAR(u.x, corners[i][0], 1e-6);
            EXPECT_NEAR(u.y, corners[i][1], 1e-6);
        }
        const QuadTransform both = QuadTransform::Multiply(t, back);
        const QuadPointD mid = QuadTransform::MapPoint(both, 13.5, 21.25);
        EXPECT_NEAR(mid.x, 13.5, 1e-6);
        EXPECT_NEAR(mid.y, 21.25, 1e-6);
    }
}

TEST(ReaderQuadTransform, DegenerateMapsAreOutsideTheImage)
{
    QuadTransform zeroW;
    zeroW.t[8] = 0;
    const QuadPointD p = QuadTransform::MapPoint(zeroW, 0, 0);
    EXPECT_EQ(p.x, 1e30);
    EXPECT_EQ(p.y, 1e30);
    tagPOINT out{7, 7};
    EXPECT_FALSE(QuadImagePoint(p, true, &out));
    EXPECT_FALSE(QuadImagePoint({std::nan(""), 3}, true, &out));
    EXPECT_FALSE(QuadImagePoint({3, 5e9}, false, &out));
    EXPECT_EQ(out.x, 7);  // untouched

    // Four points on a line but not a parallelogram have no projective map; nor has
    // anything composed with it.
    const QuadTransform line = QuadTransform::FromSquare({0, 0}, {10, 0}, {5, 0}, {20, 0}, 10);
    tagPOINT q;
    EXPECT_FALSE(QuadImagePoint(QuadTransform::MapPoint(line, 3, 4), true, &q));
    const QuadTransform composed = QuadTransform::Multiply(QuadTransform::Adjugate(line), QuadTransform());
    EXPECT_FALSE(QuadImagePoint(QuadTransform::MapPoint(composed, 3, 4), true, &q));
    EXPECT_FALSE(QuadImagePoint(QuadTransform::MapPoint(QuadTransform::FromSquare({0, 0}, {1, 0}, {0, 1}, {1, 1}, 0), 1, 1), true, &q));

    EXPECT_TRUE(QuadImagePoint({-0.7, 2.6}, true, &q));
    EXPECT_EQ(q.x, 0);  // plus 0.5, truncated toward zero
    EXPECT_EQ(q.y, 3);
    EXPECT_TRUE(QuadImagePoint({-0.7, 2.6}, false, &q));
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, 2);
}

// A bitmap (ink stored as 0 bits) with a 7 x 7-module finder pattern of `module` pixels at
// (x0, y0); everything else background.
struct FinderBitmap {
    std::vector<uint8_t> rows;
    Bitmap bitmap{};
    FinderBitmap(int width, int height, int x0, int y0, int module)
        : rows(static_cast<size_t>(height) * ((width + 7) / 8), 0xff)
    {
        bitmap = Bitmap{kBitmapInkIsZero, width, height, (width + 7) / 8, 1, 1, rows.data()};
        for (int y = 0; y < 7 * module; ++y)
            for (int x = 0; x < 7 * module; ++x) {
                const int r = y / module, c = x / module;
                if (std::max(std::abs(r - 3), std::abs(c - 3)) != 2)
                    BitmapClearBit(&bitmap, x0 + x, y0 + y);
            }
    }
};

TEST(ReaderPatternSearch, FindsTheFinderWithinTheRadius)
{
    struct Case {
        int module, x0, y0, originX, originY, radius;
    };
    const Case cases[] = {
        {4, 20, 30, 18, 33, 8},   // small: every column sampled
        {5, 41, 12, 37, 15, 10},  // 35 pixels: every second column
        {9, 30, 30, 40, 22, 18},  // 63 pixels: every fourth column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module " << c.module);
        FinderBitmap f(160, 140, c.x0, c.y0, c.module);
        const QRPatternTemplate finder{c.module, 2 * c.module, 5 * c.module, 6 * c.module, 7 * c.module};
        const QRRingColour dark(&f.bitmap, 1);
        const QRPatternMatch m = FloodFillPattern(dark, QuadTransform(), finder, c.originX, c.originY, c.radius);
        const int step = 7 * c.module >= 30 ? 7 * c.module / 15 : 1;
        EXPECT_EQ(m.smallestAt.y, c.y0);
        EXPECT_LE(std::abs(m.smallestAt.x - c.x0), step / 2 + 1);
        EXPECT_LE(m.smallest, 2 * c.module);
        EXPECT_GT(m.largest, m.smallest);
    }
}

TEST(ReaderSampling, PointsOutsideTheBitmapAreBackground)
{
    // Ink from x = 0 on; a row that starts 40 pixels left of the bitmap must keep its module
    // positions: modules before x = 0 are background, the others ink.
    std::vector<uint8_t> rows(21 * 8, 0x00);  // ink stored as 0 bits: all ink
    Bitmap bitmap{kBitmapInkIsZero, 60, 21, 8, 1, 1, rows.data()};
    auto m = NewMatrix();
    ASSERT_TRUE(m->SetVersion(1));
    m->polarity = 1;
    m->corners[0] = {-40, 0};
    m->corners[1] = {44, 0};
    m->corners[2] = {44, 20};
    m->corners[3] = {-40, 20};
    ASSERT_TRUE(m->SampleModules(&bitmap));
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c)
            EXPECT_EQ(m->modules[r][c].value, c >= 10 ? 1 : 0) << r << ", " << c;

    // A row that never enters the bitmap stops the sampling.
    m->corners[0] = {-90, 0};
    m->corners[1] = {-5, 0};
    m->corners[2] = {-5, 20};
    m->corners[3] = {-90, 20};
    EXPECT_FALSE(m->SampleModules(&bitmap));
}

TEST(ReaderSampling, VersionBlocksBesideBothFinders)
{
    for (int version : {7, 25, 40}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        const int n = 4 * version + 17;
        const int side = (n + 10) * 3;
        testsupport::PlacedSymbol s = PlaceQR(TextForVersion(version), version, side / 2.0, side / 2.0, 3);
        auto decodeBlocks = [&](int32_t* topRight, int32_t* bottomLeft) {
            testsupport::SceneOptions o;
            o.width = o.height = side;
            const auto bin = Binarise(testsupport::RenderScene({s}, o));
            const auto t = LocatorsOf(s);
            auto m = NewMatrix();
            m->locators[0] = t.a;
            m->locators[1] = t.b;
            m->locators[2] = t.c;
            m->polarity = 1;
            ASSERT_TRUE(m->SetVersion(version));
            *topRight = m->ReadVersionTopRight(&bin.bitmap);
            *bottomLeft = m->ReadVersionBottomLeft(&bin.bitmap);
            // The block's modules hold what was read.
            const uint32_t word = QRVersionInfoWords[version - 7];
            if (*bottomLeft == version) {
                for (int bit = 0; bit < 18; ++bit)
                    EXPECT_EQ(m->versionModules[bit][1]->value, (word >> bit) & 1) << bit;
            }
        };
        int32_t tr = 0, bl = 0;
        decodeBlocks(&tr, &bl);
        EXPECT_EQ(tr, version);
        EXPECT_EQ(bl, version);
        // Block 0 overwritten with a word near no version: only block 1 still reads.
        uint32_t wipe = ~QRVersionInfoWords[version - 7] & 0x3ffff;
        while (MatchVersionInfo(wipe) != -1)
            wipe = (wipe * 2654435761u + 1) & 0x3ffff;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 3; ++j)
                s.modules[static_cast<size_t>(i) * n + n - 11 + j] = (wipe >> (3 * i + j)) & 1;
        decodeBlocks(&tr, &bl);
        EXPECT_EQ(tr, -1);
        EXPECT_EQ(bl, version);
    }
}

QRPositionLocator Square(int x, int y, int side, double module)
{
    QRPositionLocator l;
    l.corners[0] = {x, y};
    l.corners[1] = {x + side - 1, y};
    l.corners[2] = {x + side - 1, y + side - 1};
    l.corners[3] = {x, y + side - 1};
    l.centre = {x + side / 2, y + side / 2};
    l.moduleSize1 = l.moduleSize2 = module;
    l.polarity = 1;
    return l;
}

TEST(ReaderDecodeGuards, ImplausibleTriplesFailBeforeSampling)
{
    std::vector<uint8_t> rows(400 * 50, 0xff);
    Bitmap bitmap{kBitmapInkIsZero, 400, 400, 50, 1, 1, rows.data()};
    struct Case {
        const char* name;
        QRPositionLocator a, b, c;
    };
    const Case cases[] = {
        // 186 modules along both edges: beyond version 40, with no grid to hold version blocks.
        {"estimate above version 40", Square(0, 0, 7, 1.0), Square(179, 0, 7, 1.0), Square(0, 179, 7, 1.0)},
        {"edges differ by 11 modules", Square(0, 0, 28, 4.0), Square(92, 0, 28, 4.0), Square(0, 136, 28, 4.0)},
        {"module size far from the locators'", Square(0, 0, 28, 4.0), Square(380, 0, 28, 18.0), Square(0, 380, 28, 18.0)},
        {"zero module size", Square(0, 0, 28, 0.0), Square(92, 0, 28, 0.0), Square(0, 92, 28, 0.0)},
    };
    auto m = NewMatrix();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m->Decode(&bitmap, c.a, c.b, c.c));
        int32_t version = 0;
        EXPECT_FALSE(m->GetVersion(version));
        EXPECT_EQ(version, -1);
    }
}

} // namespace
