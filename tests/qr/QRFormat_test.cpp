// Format information read from libzint grids: damaged copies, mirrored symbols, the choice
// between readings, and the retry in normal orientation when a reversed reading misleads.
#include "QRTestGrid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using qrtest::DecodeGrid;
using qrtest::EncodeQR;
using qrtest::ModuleGrid;
using qrtest::TextOf;

// Grid positions (row, column) of bit k of the two format copies of an upright symbol.
std::pair<int, int> FormatPosition(int size, int copy, int k)
{
    static constexpr int kCopy0[15][2] = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
                                          {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}};
    if (copy == 0)
        return {kCopy0[k][0], kCopy0[k][1]};
    return k < 8 ? std::pair{8, size - 1 - k} : std::pair{size - 15 + k, 8};
}

void XorFormat(ModuleGrid& grid, int copy, uint32_t bits)
{
    for (int k = 0; k < 15; ++k) {
        if ((bits >> k) & 1) {
            const auto [r, c] = FormatPosition(grid.size, copy, k);
            grid.At(r, c) ^= 1;
        }
    }
}

// Sets every module of a copy light: the word 0 lies at least 5 bits from every format word.
void ClearFormat(ModuleGrid& grid, int copy)
{
    for (int k = 0; k < 15; ++k) {
        const auto [r, c] = FormatPosition(grid.size, copy, k);
        grid.At(r, c) = 0;
    }
}

// zint level 1..4 and mask give the table index (level bits << 3) | mask.
int FormatIndex(int zintLevel, int mask)
{
    constexpr int kBits[5] = {-1, QRLevelL, QRLevelM, QRLevelQ, QRLevelH};
    return (kBits[zintLevel] << 3) | mask;
}

TEST(QRFormat, DamagedCopiesAreToleratedUpToThreeBits)
{
    // Flipping all 15 bits would not do as damage: the complement of a format word is
    // another format word. A destroyed copy is cleared instead.
    constexpr uint32_t kCleared = 0xFFFFFFFF;
    struct Case {
        const char* name;
        uint32_t copy0, copy1;  // bits flipped in each copy, or kCleared
        bool decodes;
    };
    const Case cases[] = {
        {"clean", 0, 0, true},
        {"three bits in both copies", 0x0106, 0x4810, true},
        {"copy 0 destroyed", kCleared, 0, true},
        {"copy 1 destroyed", 0, kCleared, true},
        {"copy 0 four bits, copy 1 clean", 0x000F, 0, true},
        {"copy 0 destroyed, copy 1 three bits", kCleared, 0x0580, true},
        {"both destroyed", kCleared, kCleared, false},
    };
    const std::string text = "FORMAT";
    for (int version : {1, 7}) {
        for (const Case& c : cases) {
            ModuleGrid grid = EncodeQR(text, 2, version, 4);
            for (int copy = 0; copy < 2; ++copy) {
                const uint32_t damage = copy == 0 ? c.copy0 : c.copy1;
                if (damage == kCleared)
                    ClearFormat(grid, copy);
                else
                    XorFormat(grid, copy, damage);
            }
            auto m = qrtest::NewMatrix();
            EXPECT_EQ(DecodeGrid(*m, grid), c.decodes) << c.name << " version " << version;
            if (c.decodes) {
                EXPECT_EQ(TextOf(*m), text) << c.name;
                EXPECT_EQ(m->mask, 4);
            } else {
                EXPECT_EQ(m->confidence, 0);
            }
        }
    }
}

TEST(QRFormat, ReversedReadingOfTheSplitCopyTakesBit7FromItsOwnModule)
{
    // In a mirrored symbol bit 7 of the split copy lies where an upright symbol has its dark
    // module; read from there, every one of the 32 words comes back at distance 0.
    for (int zintLevel = 1; zintLevel <= 4; ++zintLevel) {
        for (int mask = 0; mask < 8; ++mask) {
            const ModuleGrid mirrored = qrtest::Transposed(EncodeQR("MIRROR", zintLevel, 2, mask));
            auto m = qrtest::NewMatrix();
            ASSERT_TRUE(m->LoadModuleGrid(mirrored.modules.data(), mirrored.size, mirrored.size));
            const QRFormatReading reading = m->ReadFormatBitsSplit(true);
            ASSERT_TRUE(reading.found);
            EXPECT_EQ(reading.distance, 0) << "level " << zintLevel << " mask " << mask;
            EXPECT_EQ((reading.ecLevel << 3) | reading.mask, FormatIndex(zintLevel, mask));
            EXPECT_EQ(m->ReadFormatBitsTopLeft(true).distance, 0);
            EXPECT_FALSE(m->ReadFormatBitsTopLeft(false).found && m->ReadFormatBitsTopLeft(false).distance == 0);
        }
    }
}

TEST(QRFormat, MirroredSymbolWithOnlyTheSplitCopyLeft)
{
    // Copy 0 destroyed and three bits of copy 1 wrong: the split copy must be read exactly.
    // A normal reading can tie at distance 3 and win as the earlier one; its failed
    // correction then hands over to the reversed reading.
    for (int mask = 0; mask < 8; ++mask) {
        ModuleGrid grid = EncodeQR("SPLIT", 1, 3, mask);
        ClearFormat(grid, 0);
        XorFormat(grid, 1, 0x4003);  // bits 0, 1 and 14
        auto m = qrtest::NewMatrix();
        ASSERT_TRUE(DecodeGrid(*m, qrtest::Transposed(grid))) << "mask " << mask;
        EXPECT_EQ(TextOf(*m), "SPLIT");
        EXPECT_EQ(m->corners[1].y, grid.size);  // read as mirrored
    }
}

TEST(QRFormat, NearerReadingWinsOverOrientation)
{
    // Mirrored symbol: reversed copy 0 at distance 2, reversed copy 1 at distance 1. The
    // nearer one decides level and mask, and the symbol is treated as mirrored.
    ModuleGrid grid = EncodeQR("NEAR", 3, 2, 6);
    XorFormat(grid, 0, 0x0201);
    XorFormat(grid, 1, 0x0010);
    const ModuleGrid mirrored = qrtest::Transposed(grid);
    auto m = qrtest::NewMatrix();
    ASSERT_TRUE(m->LoadModuleGrid(mirrored.modules.data(), mirrored.size, mirrored.size));
    EXPECT_EQ(m->ReadFormatBitsTopLeft(true).distance, 2);
    EXPECT_EQ(m->ReadFormatBitsSplit(true).distance, 1);
    ASSERT_TRUE(DecodeGrid(*m, mirrored));
    EXPECT_EQ(TextOf(*m), "NEAR");
    EXPECT_EQ(m->mask, 6);
    EXPECT_EQ(m->corners[3].x, grid.size);
}

// Bit reversal of a 15-bit word.
uint32_t Reverse15(uint32_t w)
{
    uint32_t r = 0;
    for (int k = 0; k < 15; ++k)
        if ((w >> k) & 1)
            r |= 1u << (14 - k);
    return r;
}

TEST(QRFormat, MisleadingReversedReadingFallsBackToTheNormalOne)
{
    // Search damage of three bits (the same in both copies) for which the reversed reading of
    // an upright symbol is nearer to some other format word than the normal reading is to the
    // true one. The reversed reading then wins, fails correction, and the normal one decodes.
    int tried = 0;
    for (int index = 0; index < 32 && tried < 6; ++index) {
        const uint32_t word = QRFormatInfoWords[index];
        for (uint32_t damage = 0; damage < 0x8000 && tried < 6; ++damage) {
            if (__builtin_popcount(damage) != 3)
                continue;
            const QRFormatMatch reversed = MatchFormatInfo(Reverse15(word ^ damage));
            if (!reversed.found || reversed.distance >= 3 || reversed.word == word)
                continue;
            const int level = index >> 3;
            const int mask = index & 7;
            constexpr int kZintLevel[4] = {2, 1, 4, 3};  // M, L, H, Q
            ModuleGrid grid = EncodeQR("FALLBACK", kZintLevel[level], 2, mask);
            XorFormat(grid, 0, damage);
            XorFormat(grid, 1, damage);
            auto m = qrtest::NewMatrix();
            ASSERT_TRUE(m->LoadModuleGrid(grid.modules.data(), grid.size, grid.size));
            const QRFormatReading copy0 = m->ReadFormatBitsTopLeft(true);
            if (!copy0.found || copy0.distance >= 3)
                continue;
            ++tried;
            ASSERT_TRUE(DecodeGrid(*m, grid)) << "format " << index << " damage " << damage;
            EXPECT_EQ(TextOf(*m), "FALLBACK");
            EXPECT_EQ(m->mask, mask);
            EXPECT_EQ(m->corners[1].x, grid.size);  // upright after all
            EXPECT_EQ(m->corners[1].y, 0);
        }
    }
    EXPECT_GT(tried, 0);
}

}  // namespace
