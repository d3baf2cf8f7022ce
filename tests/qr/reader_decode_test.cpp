// A QR symbol decodes from its locator triple: libzint symbols placed in grey scenes at every
// test version, several module sizes, turned, tilted and blurred, are read through both
// attempts with the locators their finder patterns give; and the triple decode refuses what
// is no symbol before it samples anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QRTestGrid.h"
#include "qr/QRMatrix.h"
#include "reader_fixtures.h"

namespace {

using qrtest::Binarise;
using qrtest::EncodeQR;
using qrtest::ModuleGrid;
using qrtest::LocatorsOf;
using qrtest::NewMatrix;
using qrtest::PlaceQR;
using qrtest::TextForVersion;
using qrtest::TextOf;
using testsupport::PlacedSymbol;
using testsupport::PlaceSymbol;
using testsupport::RenderScene;
using testsupport::SceneOptions;

struct SceneCase {
    int version;
    double moduleSize;
    double rotation;
    double tilt;
    double blur;
};

// Renders the symbol alone in a frame that fits it with its quiet zone, and decodes it from
// its finder patterns' locators.
bool DecodePlaced(QRMatrix& m, int version, const SceneCase& c, const std::string& text)
{
    const int n = 4 * version + 17;
    const int side = static_cast<int>((n + 12) * c.moduleSize * 1.45) + 8;
    const PlacedSymbol s = PlaceQR(text, version, side / 2.0, side / 2.0, c.moduleSize, c.rotation, c.tilt, 30.0);
    SceneOptions o;
    o.width = o.height = side;
    o.blurSigma = c.blur;
    const auto bin = Binarise(RenderScene({s}, o));
    const auto t = LocatorsOf(s);
    return m.Decode(&bin.bitmap, t.a, t.b, t.c);
}

TEST(ReaderDecode, PlacedSymbolsDecodeFromTheirLocators)
{
    const SceneCase cases[] = {
        {1, 4, 0, 0, 0},    {1, 2, 0, 0, 0},    {1, 3, 90, 0, 0},  {2, 4, 180, 0, 0},  {2, 5, 270, 0, 0},
        {7, 3, 0, 0, 0},    {7, 4, 33, 0, 0},   {10, 3, 0, 0, 0},  {10, 6, 200, 0, 0}, {25, 3, 0, 0, 0},
        {25, 4, 120, 0, 0}, {40, 3, 0, 0, 0},   {40, 2, 0, 0, 0},  {2, 4, 0, 0, 1.2},  {10, 4, 0, 0, 1.5},
    };
    auto m = NewMatrix();
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " module " << c.moduleSize << " rotation "
                                        << c.rotation << " blur " << c.blur);
        const std::string text = TextForVersion(c.version, static_cast<uint32_t>(c.rotation));
        ASSERT_TRUE(DecodePlaced(*m, c.version, c, text)) << "confidence " << m->confidence;
        EXPECT_EQ(TextOf(*m), text);
        EXPECT_EQ(m->version, c.version);
    }
}

TEST(ReaderDecode, PerspectiveNeedsTheSecondAttempt)
{
    // Tilted by up to 20 degrees the straight grid lines of the first attempt drift off the
    // modules of large symbols; the projective cells between alignment centres stay on them.
    const SceneCase cases[] = {
        {2, 4, 0, 20, 0}, {7, 4, 10, 20, 0}, {10, 4, 0, 18, 0}, {25, 3, 45, 15, 0}, {40, 3, 0, 8, 0},
    };
    auto m = NewMatrix();
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " tilt " << c.tilt << " rotation " << c.rotation);
        const std::string text = TextForVersion(c.version, 7);
        ASSERT_TRUE(DecodePlaced(*m, c.version, c, text)) << "confidence " << m->confidence;
        EXPECT_EQ(TextOf(*m), text);
    }
}

// A version 40 symbol whose locators measure their modules a little small counts more than
// 177 modules along an edge, an estimate of version 41. Its version blocks tell the truth and
// decide; with the blocks blanked nothing backs a version in range and the decode fails.
TEST(ReaderDecode, VersionBlocksOverruleAnEstimateBeyond40)
{
    struct Case {
        const char* name;
        double topFactor, leftFactor;  // applied to the locators' module sizes
        bool blankBlocks;
        bool decodes;
    };
    const Case cases[] = {
        {"estimates 41 and 40", 0.985, 1.0, false, true},
        {"estimates 41 and 41", 0.985, 0.985, false, true},
        {"estimates 41, blocks blank", 0.985, 0.985, true, false},
    };
    const std::string text = TextForVersion(40, 11);
    const double module = 4.2;
    const int side = static_cast<int>((177 + 12) * module) + 8;
    auto m = NewMatrix();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleGrid grid = EncodeQR(text, 2, 40, -1);
        if (c.blankBlocks)
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 3; ++j)
                    grid.At(i, grid.size - 11 + j) = grid.At(grid.size - 11 + j, i) = 0;
        const PlacedSymbol s = PlaceSymbol(grid.size, grid.size, grid.modules, side / 2.0, side / 2.0, module);
        SceneOptions o;
        o.width = o.height = side;
        const auto bin = Binarise(RenderScene({s}, o));
        auto t = LocatorsOf(s);
        for (QRPositionLocator* l : {&t.a, &t.b, &t.c}) {
            l->moduleSize1 *= c.topFactor;
            l->moduleSize2 *= c.leftFactor;
        }
        EXPECT_EQ(m->Decode(&bin.bitmap, t.a, t.b, t.c), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(m->version, 40);
            EXPECT_EQ(TextOf(*m), text);
        }
    }
}

} // namespace
