// Per-block error correction on libzint grids: random errors up to the standard's count are
// corrected in every block, one more fails, and too many never turn into wrong text.
#include "QRTestGrid.h"

#include "core/ecc/DecodeConfidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using qrtest::BlockLayout;
using qrtest::BlockSymbol;
using qrtest::DecodeGrid;
using qrtest::ModuleGrid;
using qrtest::TextOf;

struct SymbolCase {
    int version;
    int zintLevel;  // 1..4 = L, M, Q, H
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.version << "-" << "LMQH"[c.zintLevel - 1]; }

// Versions with one and several blocks, two block groups, and the smallest symbols whose
// count keeps check words back for misdecode protection (1-L, 1-M, 1-Q, 1-H, 2-L, 3-L).
const SymbolCase kSymbols[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {3, 1},
                               {5, 3}, {7, 4}, {14, 2}, {40, 1}};

class QRCorrection : public testing::TestWithParam<SymbolCase> {
protected:
    void SetUp() override
    {
        const SymbolCase& c = GetParam();
        payload = "EC " + std::to_string(c.version) + "-" + "LMQH"[c.zintLevel - 1];
        clean = qrtest::EncodeQR(payload, c.zintLevel, c.version, 2);
        ASSERT_EQ(clean.size, 4 * c.version + 17);
        layoutMatrix = qrtest::NewMatrix();
        ASSERT_TRUE(DecodeGrid(*layoutMatrix, clean));
        level = *layoutMatrix->LevelInfo();
        blocks = BlockLayout(*layoutMatrix);
        ASSERT_EQ(static_cast<int>(blocks.size()), level.totalBlocks);
    }

    // `count` distinct symbols of block b, each changed by a random non-zero pattern.
    void Corrupt(ModuleGrid& grid, int b, int count)
    {
        std::vector<int> order(blocks[b].size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::uniform_int_distribution<int> pattern(1, 255);
        for (int i = 0; i < count; ++i)
            qrtest::XorCodeword(grid, *layoutMatrix, blocks[b][order[i]], static_cast<uint8_t>(pattern(random)));
    }

    std::string payload;
    ModuleGrid clean;
    std::unique_ptr<QRMatrix> layoutMatrix;
    QRErrorLevelInfo level{};
    std::vector<std::vector<BlockSymbol>> blocks;
    std::mt19937 random{12345};
};

TEST_P(QRCorrection, CorrectableCountInEveryBlockIsCorrected)
{
    auto m = qrtest::NewMatrix();
    for (int trial = 0; trial < 10; ++trial) {
        ModuleGrid grid = clean;
        for (int b = 0; b < level.totalBlocks; ++b)
            Corrupt(grid, b, level.correctable);
        ASSERT_TRUE(DecodeGrid(*m, grid)) << "trial " << trial;
        EXPECT_EQ(TextOf(*m), payload);
        const int expected =
            DecodeConfidence(level.totalBlocks * level.correctable, 0, level.totalBlocks * level.ecPerBlock)
                .GetConfidence();
        EXPECT_EQ(m->confidence, expected);
    }
}

TEST_P(QRCorrection, OneErrorMoreInOneBlockFails)
{
    auto m = qrtest::NewMatrix();
    for (int trial = 0; trial < 10; ++trial) {
        ModuleGrid grid = clean;
        const int b = trial % level.totalBlocks;
        Corrupt(grid, b, level.correctable + 1);
        EXPECT_FALSE(DecodeGrid(*m, grid)) << "trial " << trial << " block " << b;
        EXPECT_LE(m->confidence, 30);
    }
}

TEST_P(QRCorrection, TooManyErrorsNeverGiveWrongText)
{
    auto m = qrtest::NewMatrix();
    int decoded = 0;
    for (int trial = 0; trial < 150; ++trial) {
        ModuleGrid grid = clean;
        std::uniform_int_distribution<int> extra(1, level.ecPerBlock);
        const int b = trial % level.totalBlocks;
        Corrupt(grid, b, std::min<int>(level.correctable + extra(random), static_cast<int>(blocks[b].size())));
        if (DecodeGrid(*m, grid)) {
            ++decoded;
            EXPECT_EQ(TextOf(*m), payload) << "trial " << trial;
        }
    }
    EXPECT_EQ(decoded, 0);
}

INSTANTIATE_TEST_SUITE_P(Symbols, QRCorrection, testing::ValuesIn(kSymbols), [](const auto& info) {
    return std::to_string(info.param.version) + "LMQH"[info.param.zintLevel - 1];
});

// GF(256) with x^8 + x^4 + x^3 + x^2 + 1, for building error patterns.
int GfMultiply(int a, int b)
{
    int r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & 0x100)
            a ^= 0x11D;
    }
    return r;
}

TEST(QRCorrectionRoots, AnErrorSeenOnlyByTheRootOneIsNotAccepted)
{
    // e(x) = x^E * prod_{j=1..E-1} (x - alpha^j) vanishes at alpha^1 .. alpha^(E-1) but not at
    // alpha^0. Added to the data of a block it changes E data codewords; a decoder that skipped
    // the root alpha^0 would see a valid codeword and report altered data.
    for (int zintLevel : {1, 2}) {
        const ModuleGrid clean = qrtest::EncodeQR("ROOTS 0123456789", zintLevel, 2, 1);
        auto layout = qrtest::NewMatrix();
        ASSERT_TRUE(DecodeGrid(*layout, clean));
        const QRErrorLevelInfo level = *layout->LevelInfo();
        const int e = level.ecPerBlock;
        std::vector<int> g{1};  // highest coefficient first
        int alpha = 1;
        for (int j = 1; j < e; ++j) {
            alpha = GfMultiply(alpha, 2);
            std::vector<int> next(g.size() + 1, 0);
            for (size_t i = 0; i < g.size(); ++i) {
                next[i] ^= g[i];
                next[i + 1] ^= GfMultiply(g[i], alpha);
            }
            g = next;
        }
        const auto blocks = BlockLayout(*layout);
        const int n = static_cast<int>(blocks[0].size());
        ASSERT_GE(n, 2 * e);
        ModuleGrid grid = clean;
        // Coefficient i of g multiplies x^(E + (E-1-i)), which is symbol n-1-(2E-1-i).
        for (int i = 0; i < e; ++i) {
            const int position = n - 2 * e + i;
            ASSERT_EQ(blocks[0][position].kind, QRModuleData);
            qrtest::XorCodeword(grid, *layout, blocks[0][position], static_cast<uint8_t>(g[i]));
        }
        auto m = qrtest::NewMatrix();
        EXPECT_FALSE(DecodeGrid(*m, grid)) << "level " << zintLevel << " text " << TextOf(*m);
    }
}

}  // namespace
