// Reed-Solomon field tables, arithmetic and the argument checks of both decoders.
#include "core/ecc/ReedSolomon.h"

#include "ReferenceCode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using rstest::FieldSpec;
using rstest::kReaderFields;
using rstest::ReferenceField;

// Pins table entries that can be worked out by hand. In GF(256), alpha^8 is 0x100, and 0x100 ^
// 0x11D = 0x1D.
TEST(ReedSolomonField, TablesOfTheQrAndPostalFields)
{
    ReedSolomon gf256(256, 0x11D);
    EXPECT_EQ(gf256.GetFieldSize(), 256);
    EXPECT_EQ(gf256.ExpAt(8), 0x1D);
    // The powers repeat after 255 steps, so index 255 gives 1 again, 256 gives alpha and 510 = 2 *
    // 255 gives 1 once more. With logs running from 1 to 255, 510 is the largest sum of two logs.
    EXPECT_EQ(gf256.ExpAt(255), 1);
    EXPECT_EQ(gf256.ExpAt(256), 2);
    EXPECT_EQ(gf256.ExpAt(510), 1);
    EXPECT_EQ(gf256.LogAt(2), 1);
    // The element 1 is both alpha^0 and alpha^255, and the log table reports the upper exponent.
    // Code that expects a log of 0 here would be off by a full period; GF(64) follows the same
    // rule with 63.
    EXPECT_EQ(gf256.LogAt(1), 255);
    EXPECT_EQ(gf256.LogAt(0xFF), 175);

    ReedSolomon gf64(64, 0x43);
    // alpha^6 is 0x40, and 0x40 ^ 0x43 = 3.
    EXPECT_EQ(gf64.ExpAt(6), 3);
    EXPECT_EQ(gf64.LogAt(1), 63);
}

TEST(ReedSolomonField, ArithmeticMatchesCarrylessMultiplication)
{
    // The fixed seed and plain modulo reduction give the same operand pairs on every run, so a
    // failure can be repeated.
    std::mt19937 rng(7);
    for (const FieldSpec& spec : kReaderFields) {
        SCOPED_TRACE(::testing::Message() << "GF(" << spec.size << ") poly " << spec.polynomial);
        ReedSolomon rs(spec.size, spec.polynomial);
        ReferenceField ref(spec);
        ASSERT_EQ(rs.GetFieldSize(), spec.size);
        // Every element appears once among alpha^0 .. alpha^(size-2): the polynomial is
        // primitive and the tables agree with repeated multiplication by alpha.
        std::vector<int> seen(spec.size, 0);
        for (int i = 0; i < spec.size - 1; ++i) {
            ASSERT_EQ(rs.ExpAt(i), ref.Alpha(i));
            // The second period must repeat the first, because exponents above size - 2 are valid
            // arguments to ExpAt.
            ASSERT_EQ(rs.ExpAt(i + spec.size - 1), ref.Alpha(i));
            ++seen[rs.ExpAt(i)];
        }
        // There are size - 1 powers and size - 1 nonzero elements, so zero must not occur and no
        // element may occur twice.
        EXPECT_EQ(seen[0], 0);
        for (int v = 1; v < spec.size; ++v)
            ASSERT_EQ(seen[v], 1) << v;

        // Up to 256 elements, i / size and i % size walk through every ordered pair, 65536 of them
        // for GF(256). A field of 1024 would already have 1048576 pairs, so larger fields are
        // sampled.
        const int pairs = spec.size <= 256 ? spec.size * spec.size : 200000;
        for (int i = 0; i < pairs; ++i) {
            const int a = spec.size <= 256 ? i / spec.size : int(rng() % unsigned(spec.size));
            const int b = spec.size <= 256 ? i % spec.size : int(rng() % unsigned(spec.size));
            const int product = rs.Multiply(a, b);
            ASSERT_EQ(product, ref.Mul(a, b)) << a << " * " << b;
            // Division must undo the multiplication. A zero b is left out because the product 0 no
            // longer tells which a it came from.
            if (b != 0) {
                ASSERT_EQ(rs.Divide(product, b), a) << product << " / " << b;
            }
        }
        // Dividing by zero does not fail but returns the largest element, size - 1.
        EXPECT_EQ(rs.Divide(5, 0), spec.size - 1);
        EXPECT_EQ(rs.Divide(0, 7), 0);
        // The literal 9 has to be an element of the field, so this check needs a size of at least
        // 16; in a smaller field 9 counts as an outside operand and gives 0.
        EXPECT_EQ(rs.Divide(9, 1), 9);
        EXPECT_EQ(rs.Multiply(9, 0), 0);
        // Operands outside the field never index the tables.
        EXPECT_EQ(rs.Multiply(spec.size, 3), 0);
        EXPECT_EQ(rs.Multiply(-1, 3), 0);
        EXPECT_EQ(rs.Divide(3, spec.size), 0);
    }
}

// The first argument is the degree, not the number of coefficients: 4 goes with five values.
TEST(ReedSolomonField, HornerEvaluationHighestCoefficientFirst)
{
    ReedSolomon rs(256, 0x11D);
    ReferenceField ref({256, 0x11D});
    const std::vector<int> coefficients{0x12, 0x00, 0xFE, 0x01, 0x80};
    const std::vector<uint8_t> bytes(coefficients.begin(), coefficients.end());
    const std::vector<int32_t> ints(coefficients.begin(), coefficients.end());
    // At x = 0 only the last coefficient, 0x80, remains; at x = 1 the result is the XOR of all
    // five, 0x6D.
    for (int x : {0, 1, 2, 0x53, 0xFF}) {
        const int expected = ref.Evaluate(coefficients, x);
        EXPECT_EQ(rs.EvaluateBytes(4, bytes.data(), x), expected);
        EXPECT_EQ(rs.Evaluate(4, ints.data(), x), expected);
    }
    // Degree 0 reads just the first coefficient, whatever x is. A negative degree or a null
    // pointer yields 0.
    EXPECT_EQ(rs.Evaluate(0, ints.data(), 0x53), 0x12);
    EXPECT_EQ(rs.Evaluate(-1, ints.data(), 0x53), 0);
    EXPECT_EQ(rs.Evaluate(3, nullptr, 0x53), 0);
}

TEST(ReedSolomonField, ConstructionAcceptsOnlyAPolynomialOfTheFieldsDegree)
{
    // A polynomial fits when its highest bit equals the field size, that is size <= polynomial < 2
    // * size. For 256, 0x11D = 285 fits, while 0x1D = 29 is too low and 0x21D = 541 too high.
    const struct {
        int size;
        int polynomial;
        int expectedSize;  // 0 = no usable field
    } table[] = {
        {256, 0x11D, 256},
        {64, 0x43, 64},
        {4, 0x7, 4},
        {100, 0x11D, 256},   // unsupported size becomes 256, polynomial kept
        {100, 0x13, 0},      // ... and then no longer fits
        {0, 0x12D, 256},
        {256, 0x1D, 0},      // degree too low: elements would leave the field
        {256, 0x21D, 0},     // degree too high
        {16, 0x43, 0},
        {4096, 0x2069, 0},
        {4096, 0x1069, 4096},
        {256, -1, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << "size " << row.size << " poly " << row.polynomial);
        ReedSolomon8Bit rs8(row.size, row.polynomial);
        ReedSolomonInt rsInt(row.size, row.polynomial);
        EXPECT_EQ(rs8.GetFieldSize(), row.expectedSize);
        // The getter returns the polynomial as it was passed in, even when it was rejected, so
        // only the field size tells whether the field is usable.
        EXPECT_EQ(rs8.GetPrimitivePolynomial(), row.polynomial);
        if (row.expectedSize != 0)
            continue;
        // An unusable field refuses to decode and its arithmetic stays inside the tables.
        uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        int32_t ints[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        // Length 10, four check symbols and the values 1 to 10 would suit each field size
        // requested in the rejected rows, so the refusal comes from the field alone.
        EXPECT_EQ(rs8.Decode(bytes, 10, 4), -1);
        EXPECT_EQ(rsInt.Decode(ints, 10, 4, nullptr, 0), -1);
        EXPECT_EQ(rs8.Multiply(3, 5), 0);
        EXPECT_EQ(rs8.Divide(3, 5), 0);
        // Without a field, division by zero gives 0 and not size - 1, which would be -1 here.
        EXPECT_EQ(rs8.Divide(3, 0), 0);
        EXPECT_EQ(rs8.ExpAt(1), 0);
    }
    // Rebuilding switches the field.
    ReedSolomon rs(16, 0x13);
    EXPECT_TRUE(rs.BuildTables(64, 0x43));
    EXPECT_EQ(rs.GetFieldSize(), 64);
    EXPECT_EQ(rs.ExpAt(6), 3);
    // A failed rebuild does not keep the previous field: the size drops from 64 to 0.
    EXPECT_FALSE(rs.BuildTables(64, 0x13));
    EXPECT_EQ(rs.GetFieldSize(), 0);
}

// Every malformed call is refused with -1 before the data is touched.
TEST(ReedSolomonArguments, BadArgumentsAreRefusedAndDataIsUntouched)
{
    ReferenceField ref({64, 0x43});
    std::mt19937 rng(3);
    const std::vector<int> codeword = ref.RandomCodeword(rng, 20, 6, 1);
    const int32_t outsideErasure[] = {20};
    const int32_t negativeErasure[] = {-1};
    const int32_t repeatedErasure[] = {3, 3};
    const int32_t sevenErasures[] = {0, 1, 2, 3, 4, 5, 6};
    // Each row breaks one rule, or two where that cannot be helped, against a baseline of n = 20,
    // k = 6 and first root 1 in GF(64).
    const struct {
        const char* what;
        int n;
        int k;
        const int32_t* erasures;
        int e;
        int firstRoot;
        int corruptSymbol;  // value put at position 5, -1 for none
    } table[] = {
        {"n zero", 0, 0, nullptr, 0, 1, -1},
        {"n negative", -3, 0, nullptr, 0, 1, -1},
        {"n above field size - 1", 64, 6, nullptr, 0, 1, -1},
        {"n below k", 5, 6, nullptr, 0, 1, -1},
        {"k negative", 20, -1, nullptr, 0, 1, -1},
        {"erasure past the end", 20, 6, outsideErasure, 1, 1, -1},
        {"negative erasure", 20, 6, negativeErasure, 1, 1, -1},
        {"repeated erasure", 20, 6, repeatedErasure, 2, 1, -1},
        {"more erasures than check symbols", 20, 6, sevenErasures, 7, 1, -1},
        {"erasure count without positions", 20, 6, nullptr, 2, 1, -1},
        {"negative erasure count", 20, 6, nullptr, -1, 1, -1},
        {"negative first root", 20, 6, nullptr, 0, -1, -1},
        {"symbol at the field size", 20, 6, nullptr, 0, 1, 64},
        {"symbol above the field size", 20, 6, nullptr, 0, 1, 200},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        std::vector<int32_t> ints(codeword.begin(), codeword.end());
        // The row with n = 64 needs a buffer of at least that length, so that its refusal does not
        // depend on a short array.
        ints.resize(70, 0);
        if (row.corruptSymbol >= 0)
            ints[5] = row.corruptSymbol;
        const std::vector<int32_t> intsBefore = ints;
        ReedSolomonInt rsInt(64, 0x43);
        EXPECT_EQ(rsInt.Decode(ints.data(), row.n, row.k, row.erasures, row.e, row.firstRoot), -1);
        EXPECT_EQ(ints, intsBefore);
        EXPECT_EQ(rsInt.GetCorrectedCount(), 0);

        // The corrupt values 64 and 200 both fit in a byte, so the byte decoder sees the same bad
        // symbols.
        std::vector<uint8_t> bytes(ints.begin(), ints.end());
        const std::vector<uint8_t> bytesBefore = bytes;
        std::vector<uint8_t> byteErasures;
        // A byte cannot hold -1, so it becomes 255, which is still past the end of 20 symbols. A
        // null list stays null below, which keeps the row with a count but no positions
        // meaningful.
        if (row.erasures)
            for (int i = 0; i < row.e; ++i)
                byteErasures.push_back(uint8_t(row.erasures[i] < 0 ? 255 : row.erasures[i]));
        ReedSolomon8Bit rs8(64, 0x43);
        EXPECT_EQ(rs8.DecodeWithErasures(bytes.data(), row.n, row.k,
                                         row.erasures ? byteErasures.data() : nullptr, row.e,
                                         row.firstRoot),
                  -1);
        EXPECT_EQ(bytes, bytesBefore);
    }
    // Null data.
    ReedSolomon8Bit rs8(64, 0x43);
    ReedSolomonInt rsInt(64, 0x43);
    EXPECT_EQ(rs8.Decode(nullptr, 20, 6), -1);
    EXPECT_EQ(rsInt.Decode(nullptr, 20, 6, nullptr, 0), -1);
    // Negative symbols are outside the field as well.
    std::vector<int32_t> ints(codeword.begin(), codeword.end());
    ints[0] = -5;
    // Only the int decoder is tried, since uint8_t cannot represent -5.
    EXPECT_EQ(rsInt.Decode(ints.data(), 20, 6, nullptr, 0), -1);
}

TEST(ReedSolomonArguments, ByteDecoderLimitsAndZeroCheckSymbols)
{
    ReedSolomon8Bit rs(256, 0x11D);
    std::vector<uint8_t> data(300, 0);
    EXPECT_EQ(rs.Decode(data.data(), 256, 10), -1);
    // The all-zero word is a codeword of any linear code, so only the length decides between these
    // two calls: 255 is accepted, 256 is not.
    EXPECT_EQ(rs.Decode(data.data(), 255, 10), 0);
    // Without check symbols every word is a codeword.
    data[0] = 0x77;
    EXPECT_EQ(rs.Decode(data.data(), 40, 0), 0);
    EXPECT_EQ(rs.GetCorrectedCount(), 0);
    EXPECT_EQ(data[0], 0x77);

    ReedSolomonInt rsInt(4096, 0x1069);
    std::vector<int32_t> ints(4096, 0);
    // The int decoder is bounded by the field instead of by 255: 4095 = size - 1 symbols pass and
    // 4096 do not.
    EXPECT_EQ(rsInt.Decode(ints.data(), 4096, 10, nullptr, 0), -1);
    EXPECT_EQ(rsInt.Decode(ints.data(), 4095, 10, nullptr, 0), 0);
}

TEST(ReedSolomonArguments, WorkStorageFollowsTheLastAllocation)
{
    ReedSolomonInt rs(16, 0x13);
    EXPECT_EQ(rs.GetSymbolCount(), 0);
    // AllocateWork returns 1 on success and 0 for a length of zero; GetSymbolCount reports the
    // length currently allocated.
    EXPECT_EQ(rs.AllocateWork(15), 1);
    EXPECT_EQ(rs.GetSymbolCount(), 15);
    rs.FreeWork();
    EXPECT_EQ(rs.GetSymbolCount(), 0);
    EXPECT_EQ(rs.AllocateWork(0), 0);
    // A decode frees its storage again.
    int32_t data[15] = {};
    EXPECT_EQ(rs.Decode(data, 15, 4, nullptr, 0), 0);
    // The count is 0 and not 15, so work storage set up by a caller should not be expected to
    // survive a decode.
    EXPECT_EQ(rs.GetSymbolCount(), 0);
}

} // namespace
