// Placement, GF(256) correction and data decoding on codewords read out of libzint
// symbols through the reader's own module map, plus hand-made codeword sequences for the
// corners of the encodation rules.
#include <gtest/gtest.h>

#include <zint.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DataMatrixZint.h"
#include "core/ecc/ReedSolomon.h"
#include "datamatrix/ReaderDataMatrix.h"

namespace {

// The length comes from textLength and not from a terminator, so decoded text that holds zero
// bytes still compares in full.
std::string TextOf(const DataMatrixDecodeResult& r)
{
    return std::string(reinterpret_cast<const char*>(r.text.get()), size_t(r.textLength));
}

TEST(DataMatrixPlacement, EveryCodewordBitIsPlacedExactlyOnce)
{
    // An entry packs codeword * 256 + bit mask, and 0 marks a module that carries no codeword bit.
    // Codeword 0 still has nonzero entries because its masks run from 0x80 down to 1.
    for (const DataMatrixSizeInfo& info : kDataMatrixSizes) {
        DataMatrixSymbol symbol;
        ASSERT_EQ(symbol.BuildModuleMap(info.rows, info.columns), 1) << info.rows << "x" << info.columns;
        std::set<int32_t> seen;
        // The map leaves out the outermost module on each side: 10 x 10 gives 8 x 8 = 64 cells,
        // which its 8 codewords of 8 bits fill exactly.
        const int cells = (info.rows - 2) * (info.columns - 2);
        for (int i = 0; i < cells; ++i) {
            const int32_t e = symbol.moduleMap[i];
            if (e == 0)
                continue;
            EXPECT_TRUE(seen.insert(e).second) << "entry placed twice: " << e;
            EXPECT_LT(e >> 8, info.TotalCodewords());
        }
        // The insert check rules out doubles and this count rules out gaps. Both are needed, since
        // a map that dropped a bit would still hold distinct entries.
        EXPECT_EQ(int(seen.size()), info.TotalCodewords() * 8) << info.rows << "x" << info.columns;
    }
}

TEST(DataMatrixPlacement, CodewordModulesListTheModulesOfEachBit)
{
    for (const DataMatrixSizeInfo& info : kDataMatrixSizes) {
        SCOPED_TRACE(std::to_string(info.rows) + "x" + std::to_string(info.columns));
        const std::vector<int32_t>& map = DataMatrixModuleMap(info);
        // This is the inverse of the module map: eight module indices for each codeword, most
        // significant bit first.
        const std::vector<uint32_t>& modules = DataMatrixCodewordModules(info);
        ASSERT_EQ(modules.size(), size_t(info.TotalCodewords()) * 8);
        for (size_t i = 0; i < modules.size(); ++i) {
            // An assertion rather than an expectation, because the next line uses this value as an
            // index into the map.
            ASSERT_LT(modules[i], map.size()) << "bit " << i << " has no module";
            // For i = 11 the codeword is 1 and the bit is 3, so the mask is 0x80 >> 3 = 16 and the
            // map must hold 256 + 16 = 272.
            EXPECT_EQ(map[modules[i]], int32_t((i / 8) * 256 + (0x80 >> (i % 8)))) << "bit " << i;
        }
    }
}

TEST(DataMatrixPlacement, AlignmentPatternsAndUnknownSizes)
{
    DataMatrixSymbol symbol;
    // BuildModuleMap returns 0 for a size that is not in the table and 1 once the map and the size
    // pointer are ready to use.
    EXPECT_EQ(symbol.BuildModuleMap(11, 11), 0);
    EXPECT_EQ(symbol.BuildModuleMap(18, 8), 0); // rows and columns are not interchangeable
    ASSERT_EQ(symbol.BuildModuleMap(10, 10), 1);
    EXPECT_EQ(symbol.size->TotalCodewords(), 8);
    EXPECT_EQ(symbol.size->DataCodewords(), 3);
    ASSERT_EQ(symbol.BuildModuleMap(32, 32), 1);
    // The 32 x 32 map is 30 modules wide and keeps the inner alignment patterns as cells. Each
    // region is 14 wide, so indices 0 to 13 are data, 14 and 15 are the borders where two regions
    // meet, and 16 to 29 are data again.
    for (int i = 0; i < 30; ++i) {
        for (int line : {14, 15}) {
            EXPECT_EQ(symbol.moduleMap[line * 30 + i], 0);
            EXPECT_EQ(symbol.moduleMap[i * 30 + line], 0);
        }
    }
    // These two cells touch the crossing of the alignment lines from either side, the last module
    // of the first region and the first of the last one. They catch a zero band that is too wide
    // or shifted.
    EXPECT_NE(symbol.moduleMap[13 * 30 + 13], 0);
    EXPECT_NE(symbol.moduleMap[16 * 30 + 16], 0);
}

TEST(DataMatrixSizes, LookupFindsTheTableRowOfEveryCountPair)
{
    // The lookup must give the row a scan of the table gives, for counts inside and beyond
    // the sizes' range, odd and even, negative and extreme.
    auto scanned = [](int32_t rows, int32_t columns) -> const DataMatrixSizeInfo* {
        for (const DataMatrixSizeInfo& info : kDataMatrixSizes)
            if (info.rows == rows && info.columns == columns)
                return &info;
        return nullptr;
    };
    // The extreme values would expose a lookup that subtracts, halves or indexes with a count
    // before checking its range.
    std::vector<int32_t> counts = {INT32_MIN, INT32_MIN + 1, -146, -144, INT32_MAX - 1, INT32_MAX};
    for (int32_t v = -3; v <= 300; ++v)
        counts.push_back(v);
    int found = 0;
    for (const int32_t rows : counts) {
        for (const int32_t columns : counts) {
            const DataMatrixSizeInfo* size = FindDataMatrixSize(rows, columns);
            // Pointers are compared, not contents, so the lookup must return the very row in the
            // table, or null where the scan finds none.
            ASSERT_EQ(size, scanned(rows, columns)) << rows << "x" << columns;
            found += size != nullptr;
        }
    }
    // The counts hold no value twice, so a size can be found just once. Equality therefore also
    // shows that no table row repeats a pair and that every size lies inside the tested range.
    EXPECT_EQ(found, int(kDataMatrixSizes.size()));
}

TEST(DataMatrixGF256, TablesOfPolynomial12D)
{
    // The powers repeat after 255 steps, so exponents 0, 255 and 510 all give 1. The largest sum
    // of two logarithms is 255 + 255 = 510, which the power function must still accept.
    EXPECT_EQ(DataMatrixGFExp(0), 1);
    EXPECT_EQ(DataMatrixGFExp(255), 1);
    EXPECT_EQ(DataMatrixGFExp(510), 1);
    // alpha^8 is 0x100, and reducing it by the polynomial 0x12D leaves 0x2D.
    EXPECT_EQ(DataMatrixGFExp(8), 0x2D);
    EXPECT_EQ(DataMatrixGFLog(2), 1);
    // The logarithm of 1 is 255 here and not 0. That is why the loop below stops at 254: exponent
    // 255 is covered by this line.
    EXPECT_EQ(DataMatrixGFLog(1), 255);
    for (int i = 1; i < 255; ++i)
        EXPECT_EQ(DataMatrixGFLog(DataMatrixGFExp(i)), i);
}

// One symbol to encode and the text to get back. Both parameterised tests run on each entry, so a
// new entry is tested undamaged and with planted errors.
struct ZintCase {
    const char* name;
    std::string data;
    int size;      // zint option_2, 0 = automatic
    int inputMode; // DATA_MODE or GS1_MODE
    // This differs from data where the encoder interprets its input: in GS1 mode the brackets
    // disappear and a separator byte appears.
    std::string expected;
    int latch;     // a codeword the encodation must contain (0: none checked)
};

const std::vector<ZintCase>& ZintCases()
{
    // The list covers the encodation modes, the rectangles and the sizes whose codewords are
    // spread over several blocks. In the GS1 entry the byte 0x1d ends the variable-length field
    // 10, while field 01 has a fixed length and needs no separator. The literal is split after
    // \x1d because a hex escape would otherwise swallow the digits that follow. The base 256
    // strings pass their length explicitly.
    static const std::vector<ZintCase> cases = {
        {"ascii", "Hello, World 2024", 0, DATA_MODE, "Hello, World 2024", 0},
        {"digits", "1234567890123456", 0, DATA_MODE, "1234567890123456", 0},
        {"c40", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEF", 0, DATA_MODE,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEF", 230},
        {"text", "abcdefghijklmnopqrstuvwxyz abcdefghij", 0, DATA_MODE,
         "abcdefghijklmnopqrstuvwxyz abcdefghij", 239},
        {"x12", "ABC*DEF>GHI\rJKL*MNO>PQR\rSTU*VWX>YZ0", 0, DATA_MODE,
         "ABC*DEF>GHI\rJKL*MNO>PQR\rSTU*VWX>YZ0", 238},
        {"edifact", "A@B^C[D]E\\F;G:H=I?J@K^L[M]N\\O", 0, DATA_MODE,
         "A@B^C[D]E\\F;G:H=I?J@K^L[M]N\\O", 0},
        {"base256", std::string("\x80\x81\x82\xfe\xff\x01\x02\xa0\xb0\xc0\xd0\xe0", 12), 0, DATA_MODE,
         std::string("\x80\x81\x82\xfe\xff\x01\x02\xa0\xb0\xc0\xd0\xe0", 12), 231},
        {"gs1", "[01]09501101530003[10]ABC123[17]251231", 0, GS1_MODE,
         "010950110153000310ABC123\x1d" "17251231", 232},
        {"rect 8x18", "ABC12", 25, DATA_MODE, "ABC12", 0},
        {"rect 8x32", "Rectangle 32", 26, DATA_MODE, "Rectangle 32", 0},
        {"rect 12x26", "Twelve by 26!", 27, DATA_MODE, "Twelve by 26!", 0},
        {"rect 12x36", "Twelve by thirty-six", 28, DATA_MODE, "Twelve by thirty-six", 0},
        {"rect 16x36", "Sixteen by thirty-six cols", 29, DATA_MODE, "Sixteen by thirty-six cols", 0},
        {"rect 16x48", "Sixteen by forty-eight columns", 30, DATA_MODE,
         "Sixteen by forty-eight columns", 0},
        {"52x52 two blocks", "Two interleaved blocks", 15, DATA_MODE, "Two interleaved blocks", 0},
        {"64x64 four regions", "Sixteen regions", 16, DATA_MODE, "Sixteen regions", 0},
        {"104x104 six blocks", "Six blocks", 21, DATA_MODE, "Six blocks", 0},
        {"132x132 eight blocks", "Eight blocks", 23, DATA_MODE, "Eight blocks", 0},
        {"144x144 ten blocks", "The largest symbol", 24, DATA_MODE, "The largest symbol", 0},
    };
    return cases;
}

class ZintCodewords : public ::testing::TestWithParam<ZintCase> {};

// Runs the undamaged path: encode, read the codewords back through the module map, then correct
// and decode. With no damage, a nonzero error count points to wrong placement or block layout even
// if the text still comes out right.
TEST_P(ZintCodewords, CorrectAndDecodeToTheEncodedText)
{
    const ZintCase& c = GetParam();
    auto symbol = dmtest::EncodeDataMatrix(c.data, c.size, c.inputMode);
    ASSERT_TRUE(symbol.has_value());
    std::vector<uint8_t> codewords = dmtest::CodewordsOf(*symbol);
    ASSERT_FALSE(codewords.empty()) << symbol->rows << "x" << symbol->width;
    DataMatrixSymbol geometry;
    // The geometry is built from the symbol's own dimensions, since for size 0 the encoder chooses
    // them.
    ASSERT_EQ(geometry.BuildModuleMap(symbol->rows, symbol->width), 1);
    const int dataCount = geometry.size->DataCodewords();
    if (c.latch != 0) {
        bool found = false;
        // The search stops at the data codewords, because a check word may equal the latch value
        // by chance.
        for (int i = 0; i < dataCount; ++i)
            found = found || codewords[i] == c.latch;
        EXPECT_TRUE(found) << "encodation without codeword " << c.latch;
    }
    codewords.resize(kMaxCodewordBuffer, 0);
    ReaderDataMatrix reader;
    DataMatrixDecodeResult result;
    // DecodeCodewords reports success with 0, whereas DecodeData further down reports it with 1.
    // The buffer is longer than the symbol, so the real codeword count is passed separately.
    ASSERT_EQ(reader.DecodeCodewords(geometry, &result, codewords.data(),
                                     geometry.size->TotalCodewords()),
              0);
    EXPECT_EQ(reader.GetCorrectedErrors(), 0);
    EXPECT_EQ(TextOf(result), c.expected);
    EXPECT_EQ(result.gs1, c.inputMode == GS1_MODE ? 1 : 0);
}

TEST_P(ZintCodewords, RandomErrorsWithinCapacityAreCorrected)
{
    const ZintCase& c = GetParam();
    auto symbol = dmtest::EncodeDataMatrix(c.data, c.size, c.inputMode);
    ASSERT_TRUE(symbol.has_value());
    const std::vector<uint8_t> clean = dmtest::CodewordsOf(*symbol);
    DataMatrixSymbol geometry;
    ASSERT_EQ(geometry.BuildModuleMap(symbol->rows, symbol->width), 1);
    const DataMatrixSizeInfo& info = *geometry.size;
    const int total = info.TotalCodewords();
    // Errors per block up to its capacity: the whole symbol with b blocks takes b * t errors,
    // placed with stride b so that each block gets t of them.
    const int t = (info.checkWords / info.blocks) / 2;
    // A fixed seed per size makes a failing round repeatable with the same standard library.
    std::mt19937 rng(7 + c.size);
    for (int round = 0; round < 4; ++round) {
        std::vector<uint8_t> damaged = clean;
        damaged.resize(kMaxCodewordBuffer, 0);
        std::vector<int> positions(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i)
            positions[i] = i;
        std::shuffle(positions.begin(), positions.end(), rng);
        // One block at a time so no block exceeds its capacity.
        int planted = 0;
        std::vector<int> perBlock(size_t(info.blocks), 0);
        // Every position is visited in shuffled order and charged to its block. A block that
        // already has t errors skips further hits, so each one ends up exactly at its limit.
        for (int p : positions) {
            int block = p % info.blocks;
            // libzint writes the largest symbol's check words in the alternative order:
            // block i's at column i + 2 (blocks 8 and 9 at columns 0 and 1).
            if (info.blocks == 10 && p >= info.DataCodewords()) {
                // For p = 1560 with 1558 data codewords the column is 2 and the block is 0; for p
                // = 1558 the column is 0 and the block is 8.
                const int column = (p - info.DataCodewords()) % 10;
                block = column >= 2 ? column - 2 : column + 8;
            }
            if (perBlock[block] >= t)
                continue;
            ++perBlock[block];
            // The mask lies between 1 and 255. A mask of 0 would leave the byte intact and make
            // planted too high.
            damaged[p] ^= uint8_t(1 + rng() % 255);
            ++planted;
        }
        ReaderDataMatrix reader;
        DataMatrixDecodeResult result;
        ASSERT_EQ(reader.DecodeCodewords(geometry, &result, damaged.data(), total), 0) << round;
        EXPECT_EQ(TextOf(result), c.expected);
        if (info.blocks != 10) {
            EXPECT_EQ(reader.GetCorrectedErrors(), planted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodations, ZintCodewords, ::testing::ValuesIn(ZintCases()),
                         [](const ::testing::TestParamInfo<ZintCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "rect 8x18" becomes "rect_8x18". Names must stay distinct after
                             // the replacement. The cast matters because isalnum is undefined for
                             // negative char values.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(DataMatrixCorrection, BlockArgumentsAndCapacity)
{
    auto symbol = dmtest::EncodeDataMatrix("ABCDEFGHIJ", 5); // 18 x 18: 18 data + 14 check... one block
    ASSERT_TRUE(symbol.has_value());
    std::vector<uint8_t> block = dmtest::CodewordsOf(*symbol);
    const int length = int(block.size());
    const int check = 14;
    ASSERT_EQ(length, 32);
    ReaderDataMatrix reader;
    // Starting from a value no correction can produce shows that the calls below really write the
    // count.
    int32_t corrected = -5;
    std::vector<uint8_t> garbage(300, 0x55);
    // With no check words there is nothing to verify, so any bytes pass with zero corrections.
    EXPECT_EQ(reader.CorrectBlock(garbage.data(), 40, 0, &corrected), 0);
    EXPECT_EQ(corrected, 0);
    // The field has 255 nonzero elements, hence at most 255 distinguishable byte positions in a
    // block. The 300-byte buffer keeps the length of 256 within real memory.
    EXPECT_EQ(reader.CorrectBlock(garbage.data(), 256, 10, &corrected), -1);
    // A block cannot hold more check words than it has bytes.
    EXPECT_EQ(reader.CorrectBlock(garbage.data(), 5, 6, &corrected), -1);

    std::vector<uint8_t> damaged = block;
    // Seven errors at bytes 0, 4, up to 24 use the full capacity of 14 check words.
    for (int i = 0; i < check / 2; ++i)
        damaged[size_t(i * 4)] ^= 0xA5;
    EXPECT_EQ(reader.CorrectBlock(damaged.data(), length, check, &corrected), 0);
    EXPECT_EQ(corrected, check / 2);
    EXPECT_EQ(damaged, block);

    // Beyond capacity: whatever the algebra finds, success is only claimed for a codeword.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        damaged = block;
        std::vector<int> positions(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i)
            positions[i] = i;
        std::shuffle(positions.begin(), positions.end(), rng);
        // This gives 8 to 11 errors at distinct positions, at least one more than the block can
        // correct.
        const int errors = check / 2 + 1 + int(rng() % 4);
        for (int i = 0; i < errors; ++i)
            damaged[size_t(positions[i])] ^= uint8_t(1 + rng() % 255);
        if (reader.CorrectBlock(damaged.data(), length, check, &corrected) == 0) {
            // A correction changes at most 7 bytes and at least 8 are wrong, so an accepted result
            // must be some other codeword and cannot be the original.
            EXPECT_NE(damaged, block);
            int32_t again = -1;
            // A second pass that finds nothing to correct proves that the first one ended on a
            // codeword.
            EXPECT_EQ(reader.CorrectBlock(damaged.data(), length, check, &again), 0);
            EXPECT_EQ(again, 0) << "reported a block that is not a codeword";
        } else {
            EXPECT_EQ(corrected, 0);
        }
    }
}

// Multiplies by adding logarithms modulo 255. Zero has no logarithm and is handled first. The
// logarithm 255 of 1 needs no special case: for 1 * 1 the sum 510 reduces to 0, and alpha^0 is 1.
int GfMul(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    return DataMatrixGFExp((DataMatrixGFLog(a) + DataMatrixGFLog(b)) % 255);
}

// Multiplies by the inverse, whose exponent is 255 minus the logarithm of b. The divisor must not
// be zero.
int GfDiv(int a, int b)
{
    return GfMul(a, DataMatrixGFExp((255 - DataMatrixGFLog(b)) % 255));
}

// Value of the block polynomial (first byte = highest power) at alpha^i.
int SyndromeOf(const std::vector<uint8_t>& block, int i)
{
    // Horner's scheme: for two bytes b0 and b1 the result is b0 * alpha^i ^ b1. It is kept
    // independent of the reader's syndrome code so that the tests can check one against the other.
    int v = 0;
    for (uint8_t b : block)
        v = GfMul(v, DataMatrixGFExp(i % 255)) ^ b;
    return v;
}

TEST(DataMatrixCorrection, EveryCheckWordTakesPartInTheCorrection)
{
    // A damage pattern whose highest syndrome is zero while the lower ones look like a
    // single error: correcting that error with the lower syndromes alone would leave a block
    // that is not a codeword. It must not be reported as corrected.
    auto symbol = dmtest::EncodeDataMatrix("ABCDEFGHIJ", 5); // 18 x 18: one block, 14 check words
    ASSERT_TRUE(symbol.has_value());
    const std::vector<uint8_t> clean = dmtest::CodewordsOf(*symbol);
    const int n = 14;
    const int length = int(clean.size());
    // F: one error at byte 3.
    std::vector<uint8_t> f(size_t(length), 0);
    f[3] = 0x5A;
    // G: a multiple of (x - alpha^1) .. (x - alpha^13), so S_1 .. S_13 of G are zero, scaled so
    // that S_14 of G equals S_14 of F.
    std::vector<int> g = {1}; // constant term first
    // Each pass multiplies g by (x - alpha^i), where minus equals plus in this field: the
    // coefficient moves up one power and is also added in place, times alpha^i. The first pass
    // turns {1} into {2, 1}. The loop stops before n, which leaves alpha^14 out of the roots.
    for (int i = 1; i < n; ++i) {
        std::vector<int> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= GfMul(g[k], DataMatrixGFExp(i));
        }
        g = next;
    }
    std::vector<uint8_t> gBlock(size_t(length), 0);
    // The order is reversed because the block stores its highest power first, so the constant term
    // goes into the last byte.
    for (size_t k = 0; k < g.size(); ++k)
        gBlock[size_t(length) - 1 - k] = uint8_t(g[k]);
    // The divisor is nonzero because alpha^14 is not a root of g. Scaling G multiplies each of its
    // syndromes by the same factor.
    const int scale = GfDiv(SyndromeOf(f, n), SyndromeOf(gBlock, n));
    std::vector<uint8_t> damaged = clean;
    // Syndromes are linear and those of the clean codeword are zero. S_1 to S_13 therefore come
    // from F alone, while in S_14 the equal parts of F and G cancel.
    for (int j = 0; j < length; ++j)
        damaged[size_t(j)] ^= uint8_t(f[size_t(j)] ^ GfMul(gBlock[size_t(j)], scale));
    // Confirms the constructed pattern before the reader sees it; without this property the test
    // would say nothing about the last check word.
    ASSERT_EQ(SyndromeOf(damaged, n), 0);
    ASSERT_NE(SyndromeOf(damaged, 1), 0);

    ReaderDataMatrix reader;
    int32_t corrected = 0;
    const int32_t status = reader.CorrectBlock(damaged.data(), length, n, &corrected);
    // Both outcomes are allowed: the reader may refuse the block, or it may reach a codeword, in
    // which case all 14 syndromes must be zero.
    if (status == 0) {
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(SyndromeOf(damaged, i), 0) << "accepted a block that is not a codeword";
    }
    EXPECT_NE(damaged, clean);
}

// A codeword of `length` bytes with n check bytes: random data followed by the remainder of
// data(x) x^n divided by the generator (x - alpha^1) .. (x - alpha^n).
std::vector<uint8_t> RandomCodeword(int length, int n, std::mt19937& rng)
{
    std::vector<int> g = {1}; // highest power first
    for (int i = 1; i <= n; ++i) {
        std::vector<int> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= GfMul(g[k], DataMatrixGFExp(i));
        }
        g = next;
    }
    std::vector<uint8_t> word(size_t(length), 0);
    std::vector<int> remainder(size_t(length), 0);
    for (int j = 0; j < length - n; ++j)
        remainder[size_t(j)] = word[size_t(j)] = uint8_t(rng() & 0xFF);
    // Long division: since g starts with 1, each step clears the byte at j and spreads the factor
    // over the next n bytes. The last step reaches index length - 1, so the remainder ends up in
    // the final n bytes.
    for (int j = 0; j < length - n; ++j) {
        const int factor = remainder[size_t(j)];
        for (int k = 0; k <= n; ++k)
            remainder[size_t(j + k)] ^= GfMul(factor, g[size_t(k)]);
    }
    // Subtraction is XOR here, so appending the remainder makes the whole word divisible by the
    // generator, and its n syndromes are zero.
    for (int j = length - n; j < length; ++j)
        word[size_t(j)] = uint8_t(remainder[size_t(j)]);
    return word;
}

TEST(DataMatrixCorrection, SyndromesAreTheBlockValuesAtTheRoots)
{
    // For every check-word count of the sizes, blocks of the symbol lengths and of the
    // shortest and longest lengths: random bytes, a codeword, a codeword with one byte
    // changed at either end, all zero and all 0xFF. Each S_i is the block's value at
    // alpha^i, and the flag says whether all n are zero.
    std::set<std::pair<int, int>> shapes;
    // The set removes shapes shared by several sizes. A length of n + 1 leaves a single data byte,
    // and 255 is the longest block the field allows.
    for (const DataMatrixSizeInfo& info : kDataMatrixSizes) {
        const int n = info.checkWords / info.blocks;
        shapes.insert({info.TotalCodewords() / info.blocks, n});
        shapes.insert({n + 1, n});
        shapes.insert({255, n});
    }
    std::mt19937 rng(7);
    for (const auto& [length, n] : shapes) {
        std::vector<std::vector<uint8_t>> blocks;
        for (int round = 0; round < 8; ++round) {
            std::vector<uint8_t> random(static_cast<size_t>(length));
            for (uint8_t& b : random)
                b = uint8_t(rng() & 0xFF);
            blocks.push_back(random);
        }
        const std::vector<uint8_t> codeword = RandomCodeword(length, n, rng);
        blocks.push_back(codeword);
        for (size_t at : {size_t(0), size_t(length - 1)}) {
            std::vector<uint8_t> changed = codeword;
            // The last byte has power zero, so flipping its low bit turns every syndrome into 1.
            // The first byte has the highest power and tests the other end of the evaluation.
            changed[at] ^= 0x01;
            blocks.push_back(changed);
        }
        blocks.push_back(std::vector<uint8_t>(size_t(length), 0));
        blocks.push_back(std::vector<uint8_t>(size_t(length), 0xFF));
        for (const std::vector<uint8_t>& block : blocks) {
            int syndromes[256];
            const bool zero = DataMatrixSyndromes(block.data(), length, n, syndromes);
            bool allZero = true;
            for (int i = 1; i <= n; ++i) {
                // The array starts at S_1, so S_i is found at index i - 1.
                ASSERT_EQ(syndromes[i - 1], SyndromeOf(block, i))
                    << length << "/" << n << ", S_" << i;
                allZero = allZero && syndromes[i - 1] == 0;
            }
            EXPECT_EQ(zero, allZero) << length << "/" << n;
        }
    }
}

TEST(DataMatrixCorrection, AgreesWithTheGeneralDecoderUpToAndBeyondCapacity)
{
    // Every block shape of the symbol sizes, with 0 .. t + 3 errors: the block decoder and the
    // library's general Reed-Solomon decoder (same field, roots alpha^1 .. alpha^n) agree on
    // success and on the corrected bytes, and a block that fails is left as it came.
    std::set<std::pair<int, int>> shapes;
    for (const DataMatrixSizeInfo& info : kDataMatrixSizes) {
        const int n = info.checkWords / info.blocks;
        shapes.insert({info.TotalCodewords() / info.blocks, n});
        if (info.blocks == 10)
            shapes.insert({(info.DataCodewords() + 9) / 10 - 1 + n, n});
    }
    ReedSolomon8Bit general(256, 0x12D);
    ReaderDataMatrix reader;
    std::mt19937 rng(2026);
    int corrections = 0, failures = 0;
    for (const auto& [length, n] : shapes) {
        const std::vector<uint8_t> clean = RandomCodeword(length, n, rng);
        int32_t corrected = -1;
        std::vector<uint8_t> copy = clean;
        ASSERT_EQ(reader.CorrectBlock(copy.data(), length, n, &corrected), 0) << length << "/" << n;
        for (int errors = 0; errors <= n / 2 + 3; ++errors) {
            for (int round = 0; round < 12; ++round) {
                std::vector<uint8_t> received = clean;
                std::vector<int> positions(static_cast<size_t>(length));
                for (int i = 0; i < length; ++i)
                    positions[size_t(i)] = i;
                std::shuffle(positions.begin(), positions.end(), rng);
                // Short blocks can have few bytes compared with the error count, so the second
                // condition keeps the index inside positions.
                for (int i = 0; i < errors && i < length; ++i)
                    received[size_t(positions[size_t(i)])] ^= uint8_t(1 + rng() % 255);
                // Both decoders correct in place, so each needs its own copy, and received stays
                // as the reference for a failed block.
                std::vector<uint8_t> mine = received, theirs = received;
                const int32_t status = reader.CorrectBlock(mine.data(), length, n, &corrected);
                const int expected = general.Decode(theirs.data(), length, n, 1);
                // Agreement is required beyond capacity too, where a block may be accepted as a
                // different codeword; both decoders must then pick the same one.
                ASSERT_EQ(status == 0, expected == 0)
                    << length << "/" << n << " with " << errors << " errors";
                if (status == 0) {
                    ++corrections;
                    EXPECT_EQ(mine, theirs) << length << "/" << n << " with " << errors;
                    EXPECT_EQ(corrected, general.GetCorrectedCount());
                } else {
                    ++failures;
                    EXPECT_EQ(mine, received) << "a failed block was changed";
                    EXPECT_EQ(corrected, 0);
                }
            }
        }
    }
    // Without at least one success and one failure, one of the branches above would pass untested.
    EXPECT_GT(corrections, 0);
    EXPECT_GT(failures, 0);
}

TEST(DataMatrixCorrection, LargestSymbolDecodesWithEitherCheckWordOrder)
{
    auto symbol = dmtest::EncodeDataMatrix("Either order", 24);
    ASSERT_TRUE(symbol.has_value());
    // libzint writes the alternative order; moving block i's check words to column i gives
    // the plain order.
    std::vector<uint8_t> alternative = dmtest::CodewordsOf(*symbol);
    DataMatrixSymbol geometry;
    ASSERT_EQ(geometry.BuildModuleMap(144, 144), 1);
    const int dataCount = 1558;
    std::vector<uint8_t> plain = alternative;
    for (int i = 0; i < 10; ++i) {
        // s is the column that holds block i's check words in libzint's order: block 0 reads from
        // column 2, block 7 from column 9, and blocks 8 and 9 from columns 0 and 1. Each block has
        // 62 check words, and 1558 + 620 gives the 2178 codewords passed below.
        const int s = i <= 7 ? i + 2 : i - 8;
        for (int j = 0; j < 62; ++j)
            plain[size_t(dataCount + i + 10 * j)] = alternative[size_t(dataCount + s + 10 * j)];
    }
    ReaderDataMatrix probe;
    std::vector<uint8_t> copy = alternative;
    // The last argument 0 selects the plain order. Its failure on libzint's codewords shows that
    // the two orders really differ, so the decoding below has to cope with both.
    EXPECT_NE(probe.CorrectBlocks(copy.data(), 2178, geometry, 0), 0);
    copy = plain;
    EXPECT_EQ(probe.CorrectBlocks(copy.data(), 2178, geometry, 0), 0);
    for (auto* words : {&plain, &alternative}) {
        words->resize(kMaxCodewordBuffer, 0);
        ReaderDataMatrix reader;
        DataMatrixDecodeResult result;
        ASSERT_EQ(reader.DecodeCodewords(geometry, &result, words->data(), 2178), 0);
        EXPECT_EQ(TextOf(result), "Either order");
    }
}

// The codeword indices of block i of a size, data first, as the block layout has them: every
// b-th codeword from i; for 144 x 144 its data so, and its check words in the column of
// block i, or of block (i + 2) mod 10 in the other order.
std::vector<int> PlainBlockIndices(const DataMatrixSizeInfo& info, int i, int order)
{
    const int b = info.blocks, total = info.TotalCodewords();
    std::vector<int> indices;
    // Below ten blocks, data and check words follow one unbroken stride, so a single loop covers
    // both.
    if (b < 10) {
        for (int k = i; k < total; k += b)
            indices.push_back(k);
        return indices;
    }
    const int dataTotal = info.DataCodewords();
    // The 1558 data codewords do not divide evenly: blocks 0 to 7 get 156 of them and blocks 8 and
    // 9 get 155. Callers must use the size of the returned list and not assume equal blocks.
    for (int k = i; k < dataTotal; k += b)
        indices.push_back(k);
    // Block 0 takes its check words from index 1558 in the plain order and from 1560 in the other;
    // block 8 in the other order wraps to column 0 and starts at 1558.
    const int column = order == 1 ? (i + 2) % 10 : i;
    for (int k = dataTotal + column; k < total; k += b)
        indices.push_back(k);
    return indices;
}

TEST(DataMatrixCorrection, FirstBlockFailsExactlyWhenBlockZeroCannotBeCorrected)
{
    // Symbols of every size whose blocks are random codewords, laid out in the plain order
    // (and, for 144 x 144, in the other one), with block 0 or block 1 damaged within and
    // beyond reach: the test agrees with the correction of block 0 gathered on its own (in
    // either order for the largest size), and a symbol it fails never decodes.
    std::mt19937 rng(404);
    int fails = 0, passes = 0;
    for (const DataMatrixSizeInfo& info : kDataMatrixSizes) {
        SCOPED_TRACE(std::to_string(info.rows) + "x" + std::to_string(info.columns));
        const int total = info.TotalCodewords(), n = info.checkWords / info.blocks;
        DataMatrixSymbol geometry;
        ASSERT_EQ(geometry.BuildModuleMap(info.rows, info.columns), 1);
        ReaderDataMatrix reader;
        for (int order = 0; order < (info.blocks == 10 ? 2 : 1); ++order) {
            for (int round = 0; round < 24; ++round) {
                std::vector<uint8_t> words(size_t(total), 0);
                for (int i = 0; i < info.blocks; ++i) {
                    const std::vector<int> at = PlainBlockIndices(info, i, order);
                    const std::vector<uint8_t> block = RandomCodeword(int(at.size()), n, rng);
                    for (size_t j = 0; j < at.size(); ++j)
                        words[size_t(at[j])] = block[j];
                }
                // Rounds 0 .. 11 damage block 0, the others block 1 (block 0 for one block).
                const int damaged = round < 12 || info.blocks == 1 ? 0 : 1;
                const std::vector<int> at = PlainBlockIndices(info, damaged, order);
                // Between 0 and n + 1 hits are drawn, and one byte may be hit more than once. The
                // real number of errors can be lower, so the expected result is computed below and
                // not derived from this count.
                const int errors = int(rng() % unsigned(n + 2));
                for (int e = 0; e < errors; ++e)
                    words[size_t(at[rng() % at.size()])] ^= uint8_t(1 + rng() % 255);

                bool expected = true;
                // The ten-block size counts as failing when block 0 cannot be corrected in either
                // order, so the loop ends at the first order that works.
                for (int o = 0; o < (info.blocks == 10 ? 2 : 1) && expected; ++o) {
                    std::vector<uint8_t> block;
                    for (int k : PlainBlockIndices(info, 0, o))
                        block.push_back(words[size_t(k)]);
                    int32_t corrected = 0;
                    // The correction runs on a gathered copy, which leaves words as received for
                    // the call under test.
                    expected = reader.CorrectBlock(block.data(), int32_t(block.size()), n,
                                                   &corrected) != 0;
                }
                const std::vector<uint8_t> before = words;
                ASSERT_EQ(reader.FirstBlockFails(words.data(), info), expected)
                    << "order " << order << " round " << round << ", " << errors << " errors";
                // The check has to be free of side effects, since the same codewords are decoded
                // afterwards.
                EXPECT_EQ(words, before);
                (expected ? fails : passes) += 1;
                // Just this direction is claimed. When block 0 passes, block 1 may still be beyond
                // repair, so nothing is said about the whole symbol.
                if (expected) {
                    std::vector<uint8_t> copy = words;
                    copy.resize(kMaxCodewordBuffer, 0);
                    DataMatrixDecodeResult result;
                    EXPECT_NE(reader.DecodeCodewords(geometry, &result, copy.data(), total), 0);
                }
            }
        }
    }
    EXPECT_GT(fails, 100);
    EXPECT_GT(passes, 100);
}

// A status of 1 means the sequence decodes and 0 means it is refused. The text is compared for
// status 1.
struct DataCase {
    const char* name;
    std::vector<uint8_t> codewords;
    int status;
    std::string text;
};

// Applies the base 256 randomisation. Positions count from 1 at the first codeword, so a length
// after a leading latch is at position 2: Rand255(2, 2) is 2 + 43 + 1 = 46.
uint8_t Rand255(int value, int position)
{
    return uint8_t((value + (149 * position) % 255 + 1) % 256);
}

// Applies the pad randomisation, with results from 1 to 254. Rand253(129, 3) is 129 + 194 + 1 =
// 324, less 254 = 70, and at position 4 the result is 220.
uint8_t Rand253(int value, int position)
{
    int v = value + (149 * position) % 253 + 1;
    if (v > 254)
        v -= 254;
    return uint8_t(v);
}

TEST(DataMatrixDecodeData, EncodationRules)
{
    // C40 value triples as a codeword pair.
    auto pair = [](int a, int b, int c) {
        // The triple 14, 15, 16 gives 23017, stored as 89 and 233. With values up to 39 the sum is
        // at most 64000, so the first codeword stays at 250 or below and cannot be mistaken for
        // the unlatch 254.
        const int v = 1600 * a + 40 * b + c + 1;
        return std::vector<uint8_t>{uint8_t(v / 256), uint8_t(v % 256)};
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // ASCII codewords are the character plus 1, so 66 is A; digit pairs are the number plus 130,
    // so 142 is 12. Upper shift adds 128: 235, 66 gives 0xC1. EDIFACT packs four 6-bit values into
    // three codewords: 1, 2, 3, 4 become 4, 32, 196, or ABCD, and the value 31 unlatches. In base
    // 256 a length of 0 means up to the end of the data.
    const std::vector<DataCase> cases = {
        {"ascii", {66, 67, 68}, 1, "ABC"},
        {"digit pair", {142}, 1, "12"},
        {"pad ends", {66, 129, Rand253(129, 3), Rand253(129, 4)}, 1, "A"},
        {"upper shift", {235, 66}, 1, "\xc1"},
        {"upper shift at end fails", {66, 235}, 0, ""},
        {"upper shift before a non-ascii codeword fails", {235, 200}, 0, ""},
        {"upper shift before codeword 0 fails", {235, 0}, 0, ""},
        {"upper shift of the highest ascii codeword", {235, 128}, 1, "\xff"},
        {"later fnc1 is gs", {66, 67, 232, 68}, 1, "AB\x1d" "C"},
        {"second position fnc1 is an indicator", {66, 232, 67}, 1, "AB"},
        {"eci fails", {241, 66}, 0, ""},
        {"codeword 0 fails", {66, 0}, 0, "A"},
        {"233 not first fails", {66, 233, 1, 1, 1}, 0, "A"},
        {"c40", join({{230}, pair(14, 15, 16), {254}, {66}}), 1, "ABCA"},
        {"c40 single codeword read as ascii", join({{230}, pair(14, 15, 16), {67}}), 1, "ABCB"},
        {"c40 fnc1 fails", join({{230}, pair(1, 27, 14)}), 0, ""},
        {"c40 undefined shift 2 fails", join({{230}, pair(1, 28, 14)}), 0, ""},
        {"c40 shift 3", join({{230}, pair(2, 1, 3)}), 1, "a "},
        {"text lower case", join({{239}, pair(14, 15, 3)}), 1, "ab "},
        {"text shift 3 capitals", join({{239}, pair(2, 1, 4)}), 1, "A0"},
        {"c40 upper shift", join({{230}, pair(1, 30, 14)}), 1, "\xc1"},
        {"x12", join({{238}, pair(0, 1, 2), pair(3, 4, 39)}), 1, "\r*> 0Z"},
        {"edifact unlatch first", {240, 31 << 2, 66, 67}, 1, "AB"},
        {"edifact", {240, uint8_t((1 << 2) | (2 >> 4)), uint8_t(((2 & 15) << 4) | (3 >> 2)),
                     uint8_t(((3 & 3) << 6) | 31), 67},
         1, "ABCB"},
        // "ABCD" in one full group, then a codeword whose top six bits are the unlatch:
        // read as ASCII it would add a '{'.
        {"edifact unlatch packed into one last codeword fails", {240, 4, 32, 196, 0x7C}, 0, ""},
        {"edifact unlatch second in two last codewords fails", {240, 4, 32, 196, 0x05, 0xF0}, 0, ""},
        {"edifact two ascii codewords after a full group", {240, 4, 32, 196, 66, 67}, 1, "ABCDAB"},
        {"base256 explicit length", {231, Rand255(2, 2), Rand255(0x80, 3), Rand255(0xFF, 4), 66}, 1,
         "\x80\xff" "A"},
        {"base256 to the end", {231, Rand255(0, 2), Rand255(0x41, 3), Rand255(0x42, 4)}, 1, "AB"},
        {"base256 past the end fails", {231, Rand255(5, 2), Rand255(0x41, 3)}, 0, ""},
        {"base256 without length fails", {66, 231}, 0, "A"},
        {"unlatch in ascii then pad", {66, 254, 129}, 1, "A"},
        {"unlatch in ascii then data fails", {66, 254, 66}, 0, "A"},
    };
    ReaderDataMatrix reader;
    for (const DataCase& c : cases) {
        DataMatrixDecodeResult result;
        // An expectation that prints the case name lets the remaining rows run after one fails.
        EXPECT_EQ(reader.DecodeData(c.codewords.data(), int(c.codewords.size()), &result), c.status)
            << c.name;
        if (c.status == 1) {
            EXPECT_EQ(TextOf(result), c.text) << c.name;
        }
    }
}

TEST(DataMatrixDecodeData, FlagsAndStructuredAppend)
{
    ReaderDataMatrix reader;
    // The same result object serves every call below, so the zero checks also show that flags left
    // by an earlier call are cleared.
    DataMatrixDecodeResult result;
    // A 232 in first position sets the GS1 flag and adds nothing to the text. In second position,
    // as in the next sequence, it sets aim instead.
    const std::vector<uint8_t> gs1 = {232, 142, 66};
    ASSERT_EQ(reader.DecodeData(gs1.data(), 3, &result), 1);
    EXPECT_EQ(result.gs1, 1);
    EXPECT_EQ(TextOf(result), "12A");

    const std::vector<uint8_t> aim = {66, 232, 67};
    ASSERT_EQ(reader.DecodeData(aim.data(), 3, &result), 1);
    EXPECT_EQ(result.aim, 1);
    EXPECT_EQ(result.gs1, 0);
    EXPECT_EQ(TextOf(result), "AB");

    // Pads that do not follow the randomisation are accepted but marked.
    const std::vector<uint8_t> pads = {66, 129, 129, 129};
    ASSERT_EQ(reader.DecodeData(pads.data(), 4, &result), 1);
    EXPECT_EQ(result.irregular, 1);
    const std::vector<uint8_t> goodPads = {66, 129, Rand253(129, 3), Rand253(129, 4)};
    ASSERT_EQ(reader.DecodeData(goodPads.data(), 4, &result), 1);
    EXPECT_EQ(result.irregular, 0);

    // A structured append header with no data after it is refused and must leave an empty text.
    const std::vector<uint8_t> headerOnly = {233, 0x21, 2, 3};
    EXPECT_EQ(reader.DecodeData(headerOnly.data(), 4, &result), 0);
    EXPECT_EQ(result.textLength, 0);
    // The byte 0x2D holds both numbers: the upper four bits, 2, plus 1 give position 3, and 17
    // minus the lower four bits, 13, gives a count of 4.
    const std::vector<uint8_t> header = {233, 0x2D, 2, 3, 66};
    ASSERT_EQ(reader.DecodeData(header.data(), 5, &result), 1);
    EXPECT_EQ(result.structuredAppend, 1);
    EXPECT_EQ(result.appendMarker, 1024);
    EXPECT_EQ(result.appendPosition, 3);
    EXPECT_EQ(result.appendCount, 4);
    EXPECT_EQ(result.appendFileId, 256);
    EXPECT_EQ(TextOf(result), "A");

    // A count of zero is refused although the pointer is valid, so empty data does not pass as an
    // empty text.
    EXPECT_EQ(reader.DecodeData(header.data(), 0, &result), 0);
}

} // namespace
