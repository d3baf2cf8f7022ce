// Mode message: corner codes, orientation from the four corner marks, ring mirroring,
// renumbering of the geometry, GF(16) correction; and the layout cells of the matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "AztecTestSupport.h"
#include "aztec/AztecCandidate.h"
#include "aztec/AztecMatrix.h"

namespace {

// Follows a candidate from its ring cells to a known layout, then checks the layouts themselves.
// Three cells at a corner give a corner code, the four codes give rotation and mirroring, these
// renumber the candidate's geometry, and the corrected mode words decide whether it is accepted.
// The later tests check the module maps of the matrices, the text of a rune and the sampling and
// stepping helpers. MakeCandidate supplies the candidate wherever a test needs one, so no image is
// involved.
TEST(AztecCornerCodes, FromThreeCells)
{
    struct Case {
        int prev, corner, next, code;
    };
    // All eight combinations of the two cell values. Codes 2 and 3 accept either order of the
    // neighbours, because mirroring swaps prev and next; a corner that differs from both
    // neighbours gives 0.
    const Case cases[] = {{1, 1, 1, 1}, {2, 1, 1, 2}, {1, 1, 2, 2}, {1, 2, 2, 3}, {2, 2, 1, 3},
                          {2, 2, 2, 4}, {2, 1, 2, 0}, {1, 2, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CornerCodeOf(c.prev, c.corner, c.next), c.code) << c.prev << c.corner << c.next;
}

// The rotation is the index of the code-1 corner: {4, 1, 2, 3} gives 1. Codes that rise with the
// index mean a plain symbol, codes that fall a mirrored one. One damaged corner (0) is tolerated,
// two are not.
TEST(AztecOrientation, FromCornerCodes)
{
    struct Case {
        int codes[4];
        int found, rotation;
        bool mirrored;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 1, 0, false}, {{4, 1, 2, 3}, 1, 1, false}, {{3, 4, 1, 2}, 1, 2, false},
        {{1, 0, 3, 4}, 1, 0, false}, {{1, 2, 0, 4}, 1, 0, false}, {{1, 2, 3, 0}, 1, 0, false},
        {{0, 2, 3, 4}, 1, 0, false},  // code-1 corner damaged: found from the other three
        {{2, 1, 4, 3}, 1, 1, true},   // mirrored: 1 at r, 2 at r-1, 3 at r-2, 4 at r+1
        {{0, 4, 3, 2}, 1, 0, true},   // mirrored with its code-1 corner damaged
        {{1, 3, 0, 4}, 0, 0, false},  // code 3 next to code 1
        {{1, 1, 1, 2}, 0, 0, false},  // a code three times
        {{0, 0, 3, 4}, 0, 0, false},  // two damaged corners
        {{4, 4, 4, 4}, 0, 0, false},
    };
    for (const Case& c : cases) {
        int rotation = -1;
        bool mirrored = false;
        const int found = FindOrientation(c.codes, &rotation, &mirrored);
        EXPECT_EQ(found, c.found) << c.codes[0] << c.codes[1] << c.codes[2] << c.codes[3];
        // Rotation and mirroring are compared only for a found orientation, so their values in the
        // refused rows carry no meaning.
        if (found && c.found) {
            EXPECT_EQ(rotation, c.rotation) << c.codes[0] << c.codes[1] << c.codes[2] << c.codes[3];
            EXPECT_EQ(mirrored, c.mirrored) << c.codes[0] << c.codes[1] << c.codes[2] << c.codes[3];
        }
    }
}

TEST(AztecOrientation, MirrorRingIsItsOwnInverse)
{
    // A ring of 11 cells a side has 40 distinct cells, with the corners at 0, 10, 20 and 30.
    const int n = 11, N = 4 * (n - 1);
    int32_t ring[kAztecRingCells];
    for (int j = 0; j <= N; ++j)
        ring[j] = j;
    MirrorRing(ring, n);
    // Cell j takes the value from n - 1 - j, wrapped: corners 0 and 10 change places, as do 20 and
    // 30. N is added because the remainder of a negative number is negative in C++: j = 11 gives
    // -1, then 39.
    for (int j = 0; j < N; ++j)
        EXPECT_EQ(ring[j], ((n - 1 - j) % N + N) % N) << j;
    MirrorRing(ring, n);
    for (int j = 0; j < N; ++j)
        EXPECT_EQ(ring[j], j);
}

// A compact candidate on a square of 10 pixels. The side intercepts 0 to 3 and the unequal module
// sizes serve as labels: they show after a renumbering which side or axis ended up where.
std::unique_ptr<AztecCandidate> MakeCandidate()
{
    const tagPOINT corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto c = std::make_unique<AztecCandidate>(corners);
    c->SetLayout(1);
    for (int j = 0; j < 4; ++j) {
        c->refined[j] = FPixel{static_cast<double>(corners[j].x), static_cast<double>(corners[j].y)};
        c->SideLine(j).intercept = j;
    }
    c->moduleSizeA = 1.0;
    c->moduleSizeB = 2.0;
    return c;
}

// Side j joins corners j and j + 1. Rotation 1 makes corner 1 the new corner 0 and side 1 the new
// side 0, and since that side lies along the other axis the module sizes swap. Mirrored, the
// corners are counted backwards: rotation 1 gives corners 1, 0 and so side 0, with no swap.
TEST(AztecOrientation, ApplyOrientationRenumbersCornersSidesAndAxes)
{
    struct Case {
        int rotation;
        bool mirrored;
        int corner0, corner1, side0;
        bool swapped;
    };
    const Case cases[] = {{0, false, 0, 1, 0, false}, {1, false, 1, 2, 1, true}, {2, false, 2, 3, 2, false},
                          {1, true, 1, 0, 0, false},  {0, true, 0, 3, 3, true},  {2, true, 2, 1, 1, true}};
    for (const Case& c : cases) {
        auto cand = MakeCandidate();
        // Copied first, because ApplyOrientation rewrites core in place.
        const tagPOINT original[4] = {cand->core[0], cand->core[1], cand->core[2], cand->core[3]};
        ASSERT_EQ(cand->ApplyOrientation(c.rotation, c.mirrored), 1);
        EXPECT_EQ(cand->core[0].x, original[c.corner0].x);
        EXPECT_EQ(cand->core[0].y, original[c.corner0].y);
        EXPECT_EQ(cand->core[1].x, original[c.corner1].x);
        EXPECT_EQ(cand->core[1].y, original[c.corner1].y);
        EXPECT_EQ(cand->SideLine(0).intercept, c.side0);
        EXPECT_EQ(cand->moduleSizeA, c.swapped ? 2.0 : 1.0);
    }
    // Rotations run from 0 to 3; 4 is refused with 0.
    EXPECT_EQ(MakeCandidate()->ApplyOrientation(4, false), 0);
}

TEST(AztecModeWords, Correction)
{
    auto cand = MakeCandidate();
    // All-zero words are a codeword.
    EXPECT_EQ(cand->CorrectModeMessage(), 0);
    EXPECT_EQ(cand->confidence, 100);
    // As many zero words as check words, not all zero: refused before decoding.
    const int32_t fiveZeros[7] = {3, 9, 0, 0, 0, 0, 0};
    std::copy(fiveZeros, fiveZeros + 7, cand->words);
    EXPECT_NE(cand->CorrectModeMessage(), 0);
    // The successful call above left 100 here, so this also shows that a refusal clears the
    // confidence.
    EXPECT_EQ(cand->confidence, 0);
}

// Rings of random cells must almost never pass as a mode message: one that does gives the
// candidate a layout the symbol does not have, and the data check is then all that is left.
TEST(AztecModeWords, RandomRingsRarelyPass)
{
    struct Case {
        int kind;
        int limit;  // accepted out of 20000; the full correction capacity accepts about
                    // 90 (compact) and 500 (full range)
    };
    for (const Case c : {Case{1, 10}, Case{2, 40}}) {
        auto cand = MakeCandidate();
        cand->SetLayout(c.kind);
        // The fixed seed makes the count of accepted rings the same on each run.
        std::mt19937 rng(7);
        int accepted = 0;
        for (int i = 0; i < 20000; ++i) {
            // All words are drawn again for each ring, so nothing the previous correction changed
            // carries over.
            for (int w = 0; w < cand->wordCount; ++w)
                cand->words[w] = static_cast<int32_t>(rng() & 15);
            if (cand->CorrectModeMessage() == 0)
                ++accepted;
        }
        EXPECT_LT(accepted, c.limit) << "kind " << c.kind;
    }
}

// Sizes 1 to 4 are the compact layer counts themselves; from 5 on the layer count is the size less
// 4, so 20 means 16 layers. Sizes 1 and 5 both have one layer and differ only in kind.
TEST(AztecModeWords, LayersOfCompactAndFullFromZint)
{
    struct Case {
        int size, layers;
    };
    for (const Case c : {Case{1, 1}, Case{4, 4}, Case{5, 1}, Case{20, 16}, Case{36, 32}}) {
        auto sym = aztectest::Encode("MODE", -1, c.size);
        ASSERT_TRUE(sym);
        auto m = aztectest::ReadModules(*sym);
        ASSERT_TRUE(m.matrix);
        EXPECT_EQ(m.layers, c.layers);
        EXPECT_EQ(m.matrix->GetKind(), c.size <= 4 ? 1 : 2);
    }
}

// The 102 data modules are 17 codewords of 6 bits and the 121 are the 11 x 11 core. A layer is two
// modules wide and is filled in pairs, highest bit first: row 1 of the left side holds bits 5 and
// 4 of codeword 0.
TEST(AztecLayout, CompactOneLayerSkipsTheLeftoverPair)
{
    AztecMatrixCompact m;
    ASSERT_EQ(m.SetLayers(1), 1);
    // 225 - 102 - 121 = 2 leftover modules: the first pair of the left side stays empty.
    EXPECT_EQ(m.CellAt(0, 0)->kind, AztecModuleCell::Unassigned);
    EXPECT_EQ(m.CellAt(0, 1)->kind, AztecModuleCell::Unassigned);
    const AztecModuleCell* first = m.CellAt(1, 0);
    EXPECT_EQ(first->kind, AztecModuleCell::DataBit);
    EXPECT_EQ(first->word, 0);
    EXPECT_EQ(first->bit, 5);
    EXPECT_EQ(m.CellAt(1, 1)->bit, 4);
}

TEST(AztecLayout, EveryCodewordBitPlacedOnce)
{
    struct Case {
        bool full;
        // 0 in grid means the number of grid modules is not compared.
        int layers, rows, grid;
    };
    for (const Case c : {Case{false, 1, 15, 0}, Case{false, 4, 27, 0}, Case{true, 1, 19, 8}, Case{true, 5, 37, 184},
                         Case{true, 22, 109, 0}, Case{true, 32, 151, 0}}) {
        std::unique_ptr<AztecMatrix> m;
        if (c.full)
            m = std::make_unique<AztecMatrixFull>();
        else
            m = std::make_unique<AztecMatrixCompact>();
        ASSERT_EQ(m->SetLayers(c.layers), 1);
        EXPECT_EQ(m->GetRows(), c.rows);
        if (c.grid) {
            EXPECT_EQ(m->GetGridModules(), c.grid);
        }
        // One counter per codeword bit, at word * bits per codeword + bit. If all counters end at
        // exactly 1, no bit is missing and none is placed twice.
        std::vector<int> bits(static_cast<size_t>(m->GetCodewordCount() * m->GetBitsPerCodeword()), 0);
        int modeBits = 0;
        for (int r = 0; r < m->GetRows(); ++r)
            for (int col = 0; col < m->GetColumns(); ++col) {
                const AztecModuleCell* cell = m->CellAt(r, col);
                if (cell->kind == AztecModuleCell::DataBit)
                    ++bits[static_cast<size_t>(cell->word * m->GetBitsPerCodeword() + cell->bit)];
                if (cell->kind == AztecModuleCell::ModeBit)
                    ++modeBits;
            }
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 1), static_cast<long>(bits.size())) << c.rows;
        // 10 or 7 mode words of 4 bits.
        EXPECT_EQ(modeBits, c.full ? 40 : 28);
    }
}

// Compact takes 1 to 4 layers, full range 1 to 32; anything else returns 0.
TEST(AztecLayout, LayerCountsOutsideTheKindFail)
{
    AztecMatrixCompact compact;
    AztecMatrixFull full;
    EXPECT_EQ(compact.SetLayers(0), 0);
    EXPECT_EQ(compact.SetLayers(5), 0);
    EXPECT_EQ(full.SetLayers(0), 0);
    EXPECT_EQ(full.SetLayers(33), 0);
    EXPECT_EQ(full.SetLayers(32), 1);
    EXPECT_EQ(compact.CellAt(-1, 0), nullptr);
    // The last accepted layout has 151 columns, numbered 0 to 150, so column 151 is the first one
    // outside.
    EXPECT_EQ(full.CellAt(0, 151), nullptr);
}

// The value is padded with zeros to three digits and the confidence is taken over from the
// candidate. A candidate of a kind other than 3 is refused, as the last check shows with kind 1.
TEST(AztecLayout, RuneValueIsThreeDigits)
{
    auto cand = MakeCandidate();
    cand->kind = 3;
    cand->runeValue = 7;
    cand->confidence = 100;
    AztecMatrixRune rune;
    ASSERT_EQ(rune.DecodeRune(nullptr, nullptr, cand.get()), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rune.GetData()), rune.GetDataLength()), "007");
    EXPECT_EQ(rune.GetConfidence(), 100);
    cand->kind = 1;
    EXPECT_EQ(rune.DecodeRune(nullptr, nullptr, cand.get()), 0);
}

TEST(AztecGeometry, LightCoverageAtPixelCentresAndOutside)
{
    // 4 x 4 bitmap, ink stored as 0 bits; pixel (1, 1) alone is ink.
    uint8_t rows[4] = {0xf0, 0xb0, 0xf0, 0xf0};
    // One bit per pixel, leftmost pixel in the highest bit: 0xb0 is 1011 0000, which clears only
    // column 1 of row 1.
    Bitmap b{2, 4, 4, 1, 1, 1, rows};
    // On a pixel centre the pixel and its neighbours right, below and below-right count equally.
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{1.0, 1.0}, &b), 0.75);
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{0.0, 0.0}, &b), 0.75);
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{1.5, 1.5}, &b), 0.75);
    // Covers columns and rows 2 and 3, which hold no ink.
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{2.5, 2.5}, &b), 1.0);
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{6.0, 1.0}, &b), 1.0);  // beyond the right edge
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{6.0, 6.0}, &b), 1.0);  // beyond both edges
    // A NaN has no defined conversion to an integer in C++, so it must be answered before a pixel
    // index is formed; it counts as light.
    EXPECT_DOUBLE_EQ(LightCoverageAt(FPixel{NAN, 1.0}, &b), 1.0);
}

TEST(AztecGeometry, LightCoverageLeftOfTheBitmapReadsOutsidePixels)
{
    // Pixel (0, 1) alone is ink.
    uint8_t rows[4] = {0xf0, 0x70, 0xf0, 0xf0};
    Bitmap b{2, 4, 4, 1, 1, 1, rows};
    struct Case {
        FPixel p;
        double light;
    };
    for (const Case c : {Case{{-0.5, 1.0}, 0.75},   // columns -1 and 0, rows 1 and 2
                         Case{{-1.5, 1.0}, 1.0},    // columns -2 and -1: off the bitmap
                         Case{{0.5, -0.5}, 1.0},    // rows -1 and 0
                         Case{{0.0, 0.5}, 0.75}}) { // inside, for comparison
        EXPECT_DOUBLE_EQ(LightCoverageAt(c.p, &b), c.light) << c.p.x << "," << c.p.y;
    }
}

TEST(AztecGeometry, StepAlongSlopeFollowsTheSense)
{
    struct Case {
        // Rise per column when steep is 0, columns per row when steep is 1, so a vertical line has
        // slope 0 with steep 1.
        double slope;
        int steep;
        FPixel a, b;
        double dx, dy;
    };
    // A step of length 1 along a diagonal moves about 0.707 in each direction.
    const double r = 1.0 / std::sqrt(2.0);
    const Case cases[] = {
        {0.0, 0, {0, 0}, {10, 0}, 1, 0},  {0.0, 0, {10, 0}, {0, 0}, -1, 0}, {1.0, 0, {0, 0}, {10, 10}, r, r},
        {-1.0, 0, {0, 10}, {10, 0}, r, -r}, {0.0, 1, {0, 0}, {0, 10}, 0, 1}, {0.0, 1, {0, 10}, {0, 0}, 0, -1},
        {-1.0, 1, {10, 0}, {0, 10}, -r, r},
    };
    for (const Case& c : cases) {
        // The step starts at (5, 5), while a and b only decide which way along the line it goes:
        // exchanging them turns (1, 0) into (-1, 0).
        const FPixel p = StepAlongSlope(1.0, c.slope, c.steep, FPixel{5, 5}, c.a, c.b);
        EXPECT_NEAR(p.x - 5, c.dx, 1e-9) << c.slope << " " << c.steep;
        EXPECT_NEAR(p.y - 5, c.dy, 1e-9) << c.slope << " " << c.steep;
    }
}

} // namespace
