// A symbol cut by the image's left border: framed from its stop pattern with an extrapolated
// left edge, it still reads when the correction covers the lost columns; never misreads.
#include <gtest/gtest.h>

#include "pdfloc_fixtures.h"

using namespace pdfloc_test;

namespace {

struct CutCase {
    int columns;
    int ecLevel;
    int cutModules;  // modules of the symbol left of the image
    bool mustRead;
};

TEST(Pdf417Partial, LeftBorderCutsTheSymbol)
{
    const CutCase cases[] = {
        {6, 5, 20, true},    // start pattern gone
        {8, 6, 40, true},    // start pattern, left indicator and a data column gone
        {10, 5, 120, false}, // most data gone: no read, and certainly no wrong one
    };
    const std::string text = "Cut at the left border of the image";
    for (const CutCase& c : cases) {
        Pdf417Symbol s;
        ASSERT_TRUE(EncodePdf417(text, c.ecLevel, c.columns, &s));
        const double m = 3;
        testsupport::SceneOptions scene;
        const double w = s.moduleColumns * m, h = s.moduleRows * m;
        scene.width = int(w + 12 * m - c.cutModules * m);
        scene.height = int(h + 24 * m);
        // the symbol's left edge lies cutModules modules left of x = 0
        auto placed = testsupport::PlaceSymbol(s.moduleRows, s.moduleColumns, s.modules,
                                               w / 2 - c.cutModules * m, scene.height / 2.0, m);
        const auto texts = RecognizePdf417(testsupport::RenderScene({placed}, scene));
        for (const std::string& t : texts)
            EXPECT_EQ(t, text) << c.cutModules;
        if (c.mustRead) {
            EXPECT_EQ(texts.size(), 1u) << c.cutModules;
        }
    }
}

}  // namespace
