// The symbol model: function-pattern map, information areas, codeword placement and the
// reading direction.
#include "QRTestGrid.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using qrtest::NewMatrix;

int CountKind(const QRMatrix& m, int32_t kind)
{
    int count = 0;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            count += m.ModuleAt(r, c).kind == kind;
    return count;
}

TEST(QRModel, FreeModulesHoldExactlyTheCodewordsAndRemainderBits)
{
    auto m = NewMatrix();
    for (int v = 1; v <= 40; ++v) {
        ASSERT_TRUE(m->SetVersion(v));
        const QRVersionInfo& row = *QRVersionRow(v);
        EXPECT_EQ(m->rows, row.gridSize);
        EXPECT_EQ(CountKind(*m, QRModuleFree), 8 * row.totalCodewords + row.remainderBits) << "version " << v;
        EXPECT_EQ(CountKind(*m, QRModuleFormat), 30);
        EXPECT_EQ(CountKind(*m, QRModuleVersion), v >= 7 ? 36 : 0);
        const QRModule& dark = m->ModuleAt(m->rows - 8, 8);
        EXPECT_EQ(dark.kind, QRModuleFunction);
        EXPECT_EQ(dark.value, 1);
    }
    EXPECT_FALSE(m->SetVersion(0));
    EXPECT_FALSE(m->SetVersion(41));
}

TEST(QRModel, PlacementAssignsEveryCodewordBitOnceAndSkipsTheTimingColumn)
{
    auto m = NewMatrix();
    for (int v = 1; v <= 40; ++v) {
        for (int level = 0; level < 4; ++level) {
            ASSERT_TRUE(m->SetVersion(v));
            m->ecLevel = level;
            ASSERT_TRUE(m->PlaceCodewords()) << v << " " << level;
            const QRVersionInfo& row = *QRVersionRow(v);
            const int ecCount = row.levels[level].totalEcCodewords;
            const int dataCount = row.totalCodewords - ecCount;
            std::set<std::tuple<int, int, int>> seen;
            for (int r = 0; r < m->rows; ++r) {
                for (int c = 0; c < m->columns; ++c) {
                    const QRModule& mod = m->ModuleAt(r, c);
                    if (mod.kind != QRModuleData && mod.kind != QRModuleErrorCorrection)
                        continue;
                    EXPECT_NE(c, 6);
                    EXPECT_LT(mod.bitIndex, 8);
                    EXPECT_LT(mod.codewordIndex, mod.kind == QRModuleData ? dataCount : ecCount);
                    EXPECT_TRUE(seen.insert({mod.kind, mod.codewordIndex, mod.bitIndex}).second);
                }
            }
            EXPECT_EQ(static_cast<int>(seen.size()), 8 * row.totalCodewords);
            EXPECT_EQ(CountKind(*m, QRModuleFree), row.remainderBits);
        }
    }
}

TEST(QRModel, PlacementStartsAtTheBottomRightWithTheFirstCodeword)
{
    auto m = NewMatrix();
    ASSERT_TRUE(m->SetVersion(1));
    m->ecLevel = QRLevelM;
    ASSERT_TRUE(m->PlaceCodewords());
    // Codeword 0 fills the 2 x 4 block at the bottom right, upward, right column first.
    const int n = m->rows;
    const int expected[4][2] = {{7, 6}, {5, 4}, {3, 2}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 2; ++j) {
            const QRModule& mod = m->ModuleAt(n - 1 - i, n - 1 - j);
            EXPECT_EQ(mod.kind, QRModuleData);
            EXPECT_EQ(mod.codewordIndex, 0);
            EXPECT_EQ(mod.bitIndex, expected[i][j]);
        }
    }
    // Version 1-M: no remainder bits; version 2 leaves 7 free modules.
    EXPECT_EQ(CountKind(*m, QRModuleFree), 0);
    ASSERT_TRUE(m->SetVersion(2));
    m->ecLevel = QRLevelM;
    ASSERT_TRUE(m->PlaceCodewords());
    EXPECT_EQ(CountKind(*m, QRModuleFree), 7);
}

TEST(QRModel, PlacementNeedsAKnownLevel)
{
    auto m = NewMatrix();
    ASSERT_TRUE(m->SetVersion(3));
    EXPECT_FALSE(m->PlaceCodewords());  // level still unknown after SetVersion
    EXPECT_FALSE(m->ExtractCodewords());
}

TEST(QRModel, SeparatorsOfTheLargestSymbolStayInsideTheGrid)
{
    auto m = NewMatrix();
    ASSERT_TRUE(m->SetVersion(40));
    const int n = 177;
    for (int i = 0; i < 8; ++i) {
        for (const auto& [r, c] : {std::pair{n - 8 + i, 7}, std::pair{n - 8, i}, std::pair{7, n - 8 + i},
                                   std::pair{i, n - 8}, std::pair{7, i}, std::pair{i, 7}}) {
            EXPECT_EQ(m->ModuleAt(r, c).kind, QRModuleFunction) << r << "," << c;
            EXPECT_EQ(m->ModuleAt(r, c).value, 0) << r << "," << c;
        }
    }
    // Just beyond the separators the grid is free for data.
    EXPECT_EQ(m->ModuleAt(n - 9, 9).kind, QRModuleFree);
    EXPECT_EQ(m->ModuleAt(9, n - 9).kind, QRModuleFree);
}

TEST(QRModel, AlignmentPatternsSkipTheFinderCorners)
{
    auto m = NewMatrix();
    ASSERT_TRUE(m->SetVersion(7));
    const int n = m->rows;  // 45; centres 6, 22, 38
    // (6, n-7) and (n-7, 6) would reach into the data area beside the finders.
    EXPECT_EQ(m->ModuleAt(7, n - 9).kind, QRModuleFree);
    EXPECT_EQ(m->ModuleAt(n - 9, 7).kind, QRModuleFree);
    // (6, 6) would overwrite the light ring of the top-left finder.
    EXPECT_EQ(m->ModuleAt(4, 5).value, 0);
    // (6, 22) next to the timing row and (22, 22) are marked.
    for (const auto& [cr, cc] : {std::pair{6, 22}, std::pair{22, 6}, std::pair{22, 22}, std::pair{38, 38}}) {
        EXPECT_EQ(m->ModuleAt(cr, cc).value, 1);
        EXPECT_EQ(m->ModuleAt(cr - 2, cc - 2).kind, QRModuleFunction);
        EXPECT_EQ(m->ModuleAt(cr - 2, cc - 2).value, 1);
        EXPECT_EQ(m->ModuleAt(cr + 1, cc).value, 0);
        EXPECT_EQ(m->ModuleAt(cr + 1, cc).kind, QRModuleFunction);
    }
    EXPECT_EQ(m->ModuleAt(9, 20).kind, QRModuleFree);  // (6, 22)'s pattern ends at column 20, row 8
}

TEST(QRModel, FunctionPatternsMatchAnEncodedSymbol)
{
    // Every function module the model marks has the value a real symbol carries there.
    for (int v : {1, 2, 6, 7, 14, 21, 32, 40}) {
        const qrtest::ModuleGrid grid = qrtest::EncodeQR("FUNCTION", 2, v, 0);
        ASSERT_EQ(grid.size, 4 * v + 17);
        auto m = NewMatrix();
        ASSERT_TRUE(m->SetVersion(v));
        for (int r = 0; r < grid.size; ++r) {
            for (int c = 0; c < grid.size; ++c) {
                if (m->ModuleAt(r, c).kind == QRModuleFunction) {
                    EXPECT_EQ(m->ModuleAt(r, c).value, grid.At(r, c)) << "version " << v << " at " << r << "," << c;
                }
            }
        }
    }
}

TEST(QRModel, VersionBlocksCarryTheVersionWord)
{
    for (int v : {7, 12, 25, 40}) {
        const qrtest::ModuleGrid grid = qrtest::EncodeQR("VERSION", 2, v, 0);
        auto m = NewMatrix();
        ASSERT_TRUE(m->LoadModuleGrid(grid.modules.data(), grid.size, grid.size));
        for (int copy = 0; copy < 2; ++copy) {
            uint32_t word = 0;
            for (int bit = 0; bit < 18; ++bit) {
                ASSERT_NE(m->versionModules[bit][copy], nullptr);
                word |= static_cast<uint32_t>(m->versionModules[bit][copy]->value) << bit;
            }
            EXPECT_EQ(MatchVersionInfo(word), v) << "copy " << copy;
        }
    }
}

TEST(QRModel, AngleOfTheReadingDirection)
{
    struct Case {
        tagPOINT second;
        int angle;
    };
    const Case cases[] = {
        {{110, 100}, 0}, {{100, 90}, 90}, {{90, 100}, 180}, {{100, 110}, 270},
        {{110, 90}, 45}, {{90, 90}, 135}, {{200, 101}, 359},
        // With pi taken as 3.14159265359 the exact diagonals below the axis land a hair under
        // the whole degree and truncate to it.
        {{90, 110}, 224}, {{110, 110}, 314},
    };
    auto m = NewMatrix();
    for (const Case& c : cases) {
        m->corners[0] = tagPOINT{100, 100};
        m->corners[1] = c.second;
        EXPECT_EQ(m->ComputeAngle(), c.angle) << c.second.x << "," << c.second.y;
    }
}

TEST(QRModel, GridEntryRejectsBadSizes)
{
    auto m = NewMatrix();
    std::vector<uint8_t> grid(181 * 181, 0);
    EXPECT_FALSE(m->DecodeModuleGrid(nullptr, 21, 21));
    for (int size : {0, 17, 20, 22, 23, 24, 181})
        EXPECT_FALSE(m->DecodeModuleGrid(grid.data(), size, size)) << size;
    EXPECT_FALSE(m->DecodeModuleGrid(grid.data(), 21, 20));  // stride shorter than a row
    EXPECT_FALSE(m->DecodeModuleGrid(grid.data(), 21, 21));  // blank grid: no format information
    int32_t version = 0;
    EXPECT_TRUE(m->GetVersion(version));  // the size was a valid one
    EXPECT_EQ(version, 1);
}

}  // namespace

namespace {

TEST(QRModelExtraction, StalePlacementOfALargerLevelStaysWithinThisSymbolsCounts)
{
    // Placement for 1-L (19 data codewords) read back as 1-H (9): the codewords beyond the
    // level's own counts are ignored and the stream holds exactly the 9 data codewords.
    auto m = NewMatrix();
    ASSERT_TRUE(m->SetVersion(1));
    m->ecLevel = QRLevelL;
    ASSERT_TRUE(m->PlaceCodewords());
    for (int r = 0; r < m->rows; ++r)
        for (int c = 0; c < m->columns; ++c)
            m->ModuleAt(r, c).value = 1;
    m->ecLevel = QRLevelH;
    ASSERT_TRUE(m->ExtractCodewords());
    EXPECT_EQ(m->stream.GetReadableEnd(), 9 * 8);
    EXPECT_EQ(m->stream.GetBitsLeft(), 9 * 8);
    for (int i = 17; i < QRMaxEcCodewords; ++i)
        ASSERT_EQ(m->ecCodewords[i], 0) << i;
}

TEST(QRModelExtraction, ASymbolWithoutDataIsNotARead)
{
    // All codewords zero is a valid Reed-Solomon codeword whose data starts with the
    // terminator: nothing decoded, and that is not reported as a symbol.
    qrtest::ModuleGrid grid = qrtest::EncodeQR("BLANK", 2, 2, 3);
    auto layout = NewMatrix();
    ASSERT_TRUE(qrtest::DecodeGrid(*layout, grid));
    for (int r = 0; r < grid.size; ++r) {
        for (int c = 0; c < grid.size; ++c) {
            const int32_t kind = layout->ModuleAt(r, c).kind;
            if (kind == QRModuleData || kind == QRModuleErrorCorrection)
                grid.At(r, c) = layout->IsMaskedModule(r, c) ? 1 : 0;
        }
    }
    auto m = NewMatrix();
    EXPECT_FALSE(qrtest::DecodeGrid(*m, grid));
    EXPECT_EQ(m->textLength, 0);
    EXPECT_EQ(m->confidence, 30);
}

}  // namespace
