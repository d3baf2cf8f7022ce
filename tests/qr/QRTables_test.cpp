// The standard tables against independent derivations: the BCH codes of the format and
// version words, the block arithmetic of every version and level, and the alignment grid.
#include "qr/QRTables.h"

#include <gtest/gtest.h>

#include <bitset>

namespace {

// Remainder of value * x^checkBits modulo the generator (polynomials over GF(2) as bits).
uint32_t BchCheck(uint32_t value, int checkBits, uint32_t generator)
{
    // The shift makes room for the check bits, so value must fit in the remaining 32 - checkBits
    // bits; the largest used here is 40 << 12.
    uint32_t r = value << checkBits;
    const int generatorDegree = checkBits;
    // Long division from the top bit down: each set bit is cleared by the aligned generator. What
    // is left lies below the generator's degree, so callers can OR it under the shifted value.
    for (int bit = 31; bit >= generatorDegree; --bit)
        if (r & (1u << bit))
            r ^= generator << (bit - generatorDegree);
    return r;
}

TEST(QRTables, FormatWordsAreTheMaskedBchCodes)
{
    for (uint32_t index = 0; index < 32; ++index) {
        // Index 1 gives 0x400, the division leaves 0x137, and 0x537 ^ 0x5412 is 0x5125. Because of
        // the final XOR, index 0 is not an all-zero word.
        const uint32_t word = ((index << 10) | BchCheck(index, 10, 0x537)) ^ 0x5412;
        EXPECT_EQ(QRFormatInfoWords[index], word) << "index " << index;
    }
}

TEST(QRTables, VersionWordsAreTheBchCodes)
{
    // The table starts at version 7, the first that carries version information, hence the offset
    // of 7 in the index.
    for (uint32_t version = 7; version <= 40; ++version)
        EXPECT_EQ(QRVersionInfoWords[version - 7], (version << 12) | BchCheck(version, 12, 0x1F25)) << version;
}

TEST(QRTables, BlockArithmeticOfEveryVersionAndLevel)
{
    for (int v = 1; v <= 40; ++v) {
        const QRVersionInfo& row = *QRVersionRow(v);
        EXPECT_EQ(row.version, v);
        EXPECT_EQ(row.gridSize, 4 * v + 17);
        for (int l = 0; l < 4; ++l) {
            const QRErrorLevelInfo& level = row.levels[l];
            SCOPED_TRACE(testing::Message() << "version " << v << " level " << l);
            // Levels are indexed by their two-bit code, not by strength: M is 0, L 1, H 2, Q 3.
            // That is why the ordering checks below go by name.
            EXPECT_EQ(level.levelBits, l);
            EXPECT_EQ(level.totalBlocks, level.blocksGroup1 + level.blocksGroup2);
            EXPECT_EQ(level.totalEcCodewords, level.totalBlocks * level.ecPerBlock);
            // Group 2 blocks hold one data codeword more than group 1 blocks. For 5-H this is 2 *
            // (11 + 22) + 2 * (12 + 22) = 134.
            EXPECT_EQ(row.totalCodewords, level.blocksGroup1 * (level.dataPerBlock + level.ecPerBlock) +
                                              level.blocksGroup2 * (level.dataPerBlock + 1 + level.ecPerBlock));
            // Correcting t wrong codewords takes 2t check codewords. Not an equality, since some
            // small symbols hold a few back: 1-L has 7 but corrects only 2.
            EXPECT_LE(2 * level.correctable, level.ecPerBlock);
            EXPECT_LE(row.totalCodewords - level.totalEcCodewords, QRMaxDataCodewords);
            EXPECT_LE(level.totalEcCodewords, QRMaxEcCodewords);
            // A Reed-Solomon block over GF(256) has at most 255 codewords; the longer blocks of
            // 40-L have 118 + 1 + 30 = 149.
            EXPECT_LE(level.dataPerBlock + 1 + level.ecPerBlock, 255);
        }
        // Higher levels keep fewer data codewords: L > M > Q > H.
        auto data = [&](int l) { return row.totalCodewords - row.levels[l].totalEcCodewords; };
        EXPECT_GT(data(QRLevelL), data(QRLevelM));
        EXPECT_GT(data(QRLevelM), data(QRLevelQ));
        EXPECT_GT(data(QRLevelQ), data(QRLevelH));
    }
}

TEST(QRTables, PublishedRowsAndMisdecodeProtection)
{
    struct Case {
        int version, level;
        QRErrorLevelInfo expected;
    };
    // Expected fields are positional: level bits, total check codewords, blocks, check codewords
    // per block, data codewords per block, blocks in group 1 and group 2, correctable. Reordering
    // the struct's members would silently change their meaning.
    const Case cases[] = {
        {1, QRLevelM, {0, 10, 1, 10, 16, 1, 0, 4}},
        {1, QRLevelL, {1, 7, 1, 7, 19, 1, 0, 2}},   // 3 words kept for misdecode protection
        {1, QRLevelQ, {3, 13, 1, 13, 13, 1, 0, 6}},
        {1, QRLevelH, {2, 17, 1, 17, 9, 1, 0, 8}},
        {2, QRLevelL, {1, 10, 1, 10, 34, 1, 0, 4}},
        {3, QRLevelL, {1, 15, 1, 15, 55, 1, 0, 7}},
        {5, QRLevelH, {2, 88, 4, 22, 11, 2, 2, 11}},
        {40, QRLevelL, {1, 750, 25, 30, 118, 19, 6, 15}},
    };
    for (const Case& c : cases) {
        const QRErrorLevelInfo& got = QRVersionRow(c.version)->levels[c.level];
        SCOPED_TRACE(testing::Message() << "version " << c.version << " level " << c.level);
        EXPECT_EQ(got.totalEcCodewords, c.expected.totalEcCodewords);
        EXPECT_EQ(got.totalBlocks, c.expected.totalBlocks);
        EXPECT_EQ(got.ecPerBlock, c.expected.ecPerBlock);
        EXPECT_EQ(got.dataPerBlock, c.expected.dataPerBlock);
        EXPECT_EQ(got.blocksGroup1, c.expected.blocksGroup1);
        EXPECT_EQ(got.blocksGroup2, c.expected.blocksGroup2);
        EXPECT_EQ(got.correctable, c.expected.correctable);
    }
    // Versions outside 1 to 40 give null, so a caller with an unchecked version must test the
    // pointer.
    EXPECT_EQ(QRVersionRow(0), nullptr);
    EXPECT_EQ(QRVersionRow(41), nullptr);
}

TEST(QRTables, AlignmentCentresFormARegularGrid)
{
    EXPECT_EQ(QRAlignmentTable[0].count, 0);
    for (int v = 2; v <= 40; ++v) {
        const QRAlignmentInfo& info = QRAlignmentTable[v - 1];
        SCOPED_TRACE(testing::Message() << "version " << v);
        EXPECT_EQ(info.version, v);
        // Version 7 has 7 / 7 + 2 = 3 centres: 6, 22 and 38. This must be an ASSERT because count
        // is used as an index below.
        ASSERT_EQ(info.count, v / 7 + 2);
        EXPECT_EQ(info.centres[0], 6);
        EXPECT_EQ(info.centres[info.count - 1], 4 * v + 10);
        // The list ends with -1, so the array needs one slot more than the 7 centres of version
        // 40.
        EXPECT_EQ(info.centres[info.count], -1);
        // Equal, even steps after the first one (which differs in some versions).
        const int step = info.count > 2 ? info.centres[2] - info.centres[1] : 0;
        // With two centres the loop does not run and step is 0, which also passes the evenness
        // check.
        for (int i = 2; i < info.count; ++i)
            EXPECT_EQ(info.centres[i] - info.centres[i - 1], step);
        EXPECT_EQ(step % 2, 0);
    }
}

TEST(QRTables, FormatMatchingToleratesThreeWrongBits)
{
    for (int index = 0; index < 32; ++index) {
        const uint16_t word = QRFormatInfoWords[index];
        QRFormatMatch exact = MatchFormatInfo(word);
        EXPECT_TRUE(exact.found);
        EXPECT_EQ(exact.word, word);
        EXPECT_EQ(exact.distance, 0);
        // Three wrong bits at varying places still give the word, at distance 3.
        for (int shift = 0; shift < 13; ++shift) {
            // The run of three flipped bits moves from bits 0-2 up to bits 12-14, which covers the
            // whole 15-bit word.
            const uint32_t damaged = word ^ (0x7u << shift);
            QRFormatMatch m = MatchFormatInfo(damaged);
            EXPECT_TRUE(m.found) << index << " " << shift;
            EXPECT_EQ(m.word, word);
            EXPECT_EQ(m.distance, 3);
        }
    }
    // Four wrong bits never give back the original word; where no other word lies within 3
    // the match fails with distance 15.
    int failures = 0;
    for (int index = 0; index < 32; ++index) {
        for (int shift = 0; shift < 12; ++shift) {
            const uint16_t word = QRFormatInfoWords[index];
            QRFormatMatch m = MatchFormatInfo(word ^ (0xFu << shift));
            // The original word is now at distance 4, out of reach. Another word may lie within 3,
            // so a match alone is not an error.
            EXPECT_FALSE(m.found && m.word == word);
            if (!m.found) {
                EXPECT_EQ(m.distance, 15);
                ++failures;
            }
        }
    }
    // Makes sure the no-match branch above was really taken.
    EXPECT_GT(failures, 0);
}

TEST(QRTables, VersionMatching)
{
    for (int v = 7; v <= 40; ++v) {
        const uint32_t word = QRVersionInfoWords[v - 7];
        EXPECT_EQ(MatchVersionInfo(word), v);
        // The mask flips bits 17, 14 and 0, so both the version part and the check part are
        // damaged.
        EXPECT_EQ(MatchVersionInfo(word ^ 0x24001), v);  // three wrong bits
        // Bit 1 is flipped as well, which puts the word one step beyond the tolerance of three.
        const int four = MatchVersionInfo(word ^ 0x24003);
        EXPECT_NE(four, v);
    }
    // Words of versions below 7 do not exist in the table.
    EXPECT_EQ(MatchVersionInfo(0), -1);
    // A correctly built word for version 6 still finds nothing, because valid version words differ
    // from each other in at least 8 bits.
    EXPECT_EQ(MatchVersionInfo((6u << 12) | BchCheck(6, 12, 0x1F25)), -1);
}

}  // namespace
