// Reed-Solomon correction: a published QR Code codeword, random codewords of every reader
// field under every mix of errors and erasures within capacity, syndromes that vanish at the
// top, patterns beyond capacity, the error cap and odd check counts.
#include "core/ecc/ReedSolomon.h"

#include "ReferenceCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

using rstest::FieldSpec;
using rstest::kReaderFields;
using rstest::ReferenceField;

// Version 1-M QR Code symbol of "01234567": 16 data and 10 check codewords.
const std::vector<int> kQrCodeword = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC,
                                      0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xA5, 0x24,
                                      0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};

std::vector<uint8_t> Bytes(const std::vector<int>& v) { return {v.begin(), v.end()}; }
std::vector<int32_t> Ints(const std::vector<int>& v) { return {v.begin(), v.end()}; }

// Which decoder a case runs through.
enum class Decoder { Bytes, Ints };

struct Outcome {
    int result;
    int corrected;
    std::vector<int> data;
};

Outcome RunDecoder(Decoder decoder, FieldSpec spec, const std::vector<int>& received, int k,
                   const std::vector<int>& erasures, int firstRoot, int maxErrors = -1)
{
    const int n = int(received.size());
    if (decoder == Decoder::Bytes) {
        ReedSolomon8Bit rs(spec.size, spec.polynomial);
        std::vector<uint8_t> data = Bytes(received);
        const std::vector<uint8_t> positions(erasures.begin(), erasures.end());
        const int result =
            erasures.empty()
                ? rs.Decode(data.data(), n, k, firstRoot, maxErrors)
                : rs.DecodeWithErasures(data.data(), n, k, positions.data(), int(positions.size()),
                                        firstRoot, maxErrors);
        return {result, rs.GetCorrectedCount(), {data.begin(), data.end()}};
    }
    ReedSolomonInt rs(spec.size, spec.polynomial);
    std::vector<int32_t> data = Ints(received);
    const std::vector<int32_t> positions(erasures.begin(), erasures.end());
    const int result = rs.Decode(data.data(), n, k, positions.empty() ? nullptr : positions.data(),
                                 int(positions.size()), firstRoot, maxErrors);
    return {result, rs.GetCorrectedCount(), {data.begin(), data.end()}};
}

std::vector<Decoder> DecodersFor(FieldSpec spec)
{
    if (spec.size <= 256)
        return {Decoder::Bytes, Decoder::Ints};
    return {Decoder::Ints};
}

// Distinct random positions of the codeword, starting with the forced ones.
std::vector<int> PickPositions(std::mt19937& rng, int n, int count, std::vector<int> forced)
{
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    std::vector<int> picked;
    for (int p : forced)
        if (p >= 0 && p < n && int(picked.size()) < count &&
            std::find(picked.begin(), picked.end(), p) == picked.end())
            picked.push_back(p);
    for (int p : all) {
        if (int(picked.size()) >= count)
            break;
        if (std::find(picked.begin(), picked.end(), p) == picked.end())
            picked.push_back(p);
    }
    return picked;
}

int NonZero(std::mt19937& rng, int size) { return 1 + int(rng() % unsigned(size - 1)); }

TEST(ReedSolomonQrExample, PublishedCodewordIsValid)
{
    const FieldSpec qr{256, 0x11D};
    ReferenceField ref(qr);
    // The test encoder reproduces the published check words (roots alpha^0 .. alpha^9).
    const std::vector<int> data(kQrCodeword.begin(), kQrCodeword.begin() + 16);
    EXPECT_EQ(ref.Encode(data, 10, 0), kQrCodeword);

    for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
        // All ten syndromes from alpha^0, and the nine from alpha^1 that are roots as well.
        Outcome all = RunDecoder(decoder, qr, kQrCodeword, 10, {}, 0);
        EXPECT_EQ(all.result, 0);
        EXPECT_EQ(all.corrected, 0);
        Outcome fromOne = RunDecoder(decoder, qr, kQrCodeword, 9, {}, 1);
        EXPECT_EQ(fromOne.result, 0);
        EXPECT_EQ(fromOne.data, kQrCodeword);
    }
}

TEST(ReedSolomonQrExample, ErrorsAreRestored)
{
    const FieldSpec qr{256, 0x11D};
    const struct {
        std::vector<int> positions;
        int k;
        int firstRoot;
    } table[] = {
        {{0}, 10, 0},
        {{25}, 10, 0},
        {{0, 7, 16, 25}, 10, 0},
        {{1, 2, 3, 4, 5}, 10, 0},      // five errors: the full capacity of ten syndromes
        {{3, 11, 20, 24}, 9, 1},       // nine syndromes from alpha^1: four errors
    };
    for (const auto& row : table) {
        std::vector<int> received = kQrCodeword;
        for (int p : row.positions)
            received[p] ^= 0x5A;
        for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
            Outcome out = RunDecoder(decoder, qr, received, row.k, {}, row.firstRoot);
            EXPECT_EQ(out.result, 0);
            EXPECT_EQ(out.corrected, int(row.positions.size()));
            EXPECT_EQ(out.data, kQrCodeword);
        }
    }
}

TEST(ReedSolomonQrExample, ErrorCapLimitsErrorsButNotErasures)
{
    const FieldSpec qr{256, 0x11D};
    std::vector<int> fourErrors = kQrCodeword;
    for (int p : {2, 9, 17, 23})
        fourErrors[p] ^= 0xC3;
    std::vector<int> fiveErrors = fourErrors;
    fiveErrors[12] ^= 0x01;
    for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
        EXPECT_EQ(RunDecoder(decoder, qr, fourErrors, 10, {}, 0, 4).data, kQrCodeword);
        Outcome capped = RunDecoder(decoder, qr, fiveErrors, 10, {}, 0, 4);
        EXPECT_NE(capped.result, 0);
        EXPECT_EQ(capped.data, fiveErrors) << "a refused decode leaves the data alone";
        EXPECT_EQ(capped.corrected, 0);
        EXPECT_EQ(RunDecoder(decoder, qr, fiveErrors, 10, {}, 0, 5).result, 0);
        EXPECT_EQ(RunDecoder(decoder, qr, fiveErrors, 10, {}, 0).result, 0);
        // Four erased and one wrong symbol with a cap of one error.
        Outcome mixed = RunDecoder(decoder, qr, fiveErrors, 10, {2, 9, 17, 23}, 0, 1);
        EXPECT_EQ(mixed.result, 0);
        EXPECT_EQ(mixed.data, kQrCodeword);
        EXPECT_EQ(mixed.corrected, 5);
        // Cap 0: erasures only.
        EXPECT_EQ(RunDecoder(decoder, qr, fourErrors, 10, {2, 9, 17, 23}, 0, 0).data, kQrCodeword);
        EXPECT_NE(RunDecoder(decoder, qr, fiveErrors, 10, {2, 9, 17, 23}, 0, 0).result, 0);
    }
}

struct CodeShape {
    int n;
    int k;
};

// Shapes per field: short, the longest the decoder takes, and odd check counts.
std::vector<CodeShape> ShapesFor(FieldSpec spec, Decoder decoder)
{
    const int longest = decoder == Decoder::Bytes ? std::min(255, spec.size - 1) : spec.size - 1;
    std::vector<CodeShape> shapes = {{std::min(12, spec.size - 1), 2}, {longest, 4}};
    if (spec.size >= 16)
        shapes.push_back({spec.size - 1 < 15 ? spec.size - 1 : 15, 7});
    if (spec.size >= 64)
        shapes.push_back({std::min(longest, 120), 12});
    if (spec.size >= 1024)
        shapes.push_back({std::min(longest, 700), 21});
    return shapes;
}

// Every split of the k check symbols into t errors and e erasures with 2t + e <= k. Some
// erasures hit wrong symbols, some correct ones; errors are forced onto the last position
// (root 1) and onto the position whose root is the last field element in some trials.
TEST(ReedSolomonCapacity, EveryMixOfErrorsAndErasuresIsRestored)
{
    std::mt19937 rng(20261221);
    for (const FieldSpec& spec : kReaderFields) {
        ReferenceField ref(spec);
        for (Decoder decoder : DecodersFor(spec)) {
            for (const CodeShape& shape : ShapesFor(spec, decoder)) {
                const int n = shape.n;
                const int k = shape.k;
                // Position whose locator root is the element size - 1.
                const int lastElementPosition = ref.Log(spec.size - 1) + n - spec.size;
                for (int firstRoot : {1, 0}) {
                    for (int e = 0; e <= k; ++e) {
                        for (int t = 0; 2 * t + e <= k; ++t) {
                            for (int trial = 0; trial < 3; ++trial) {
                                SCOPED_TRACE(::testing::Message()
                                             << "GF(" << spec.size << ") poly " << spec.polynomial
                                             << (decoder == Decoder::Bytes ? " bytes" : " ints")
                                             << " n " << n << " k " << k << " first root "
                                             << firstRoot << " errors " << t << " erasures " << e
                                             << " trial " << trial);
                                const std::vector<int> codeword =
                                    ref.RandomCodeword(rng, n, k, firstRoot);
                                std::vector<int> forced;
                                if (trial == 0)
                                    forced = {n - 1};
                                if (trial == 1)
                                    forced = {lastElementPosition};
                                const std::vector<int> errata =
                                    PickPositions(rng, n, t + e, forced);
                                std::vector<int> received = codeword;
                                for (int i = 0; i < t; ++i)
                                    received[errata[i]] ^= NonZero(rng, spec.size);
                                std::vector<int> erasures(errata.begin() + t, errata.end());
                                for (size_t i = 0; i < erasures.size(); ++i)
                                    if (i % 2 == 0)  // every other erased symbol is also wrong
                                        received[erasures[i]] ^= NonZero(rng, spec.size);
                                std::shuffle(erasures.begin(), erasures.end(), rng);

                                Outcome out = RunDecoder(decoder, spec, received, k, erasures,
                                                         firstRoot);
                                ASSERT_EQ(out.result, 0);
                                ASSERT_EQ(out.data, codeword);
                                const bool changed = received != codeword;
                                ASSERT_EQ(out.corrected, changed ? t + e : 0);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(ReedSolomonCapacity, RootOfTheLastFieldElementIsFoundInGf256)
{
    // In GF(256) with 0x11D, alpha^175 = 0xFF: position n - 81 has the locator root 0xFF.
    const FieldSpec qr{256, 0x11D};
    ReferenceField ref(qr);
    ASSERT_EQ(ref.Log(0xFF), 175);
    std::mt19937 rng(5);
    for (int n : {81, 100, 255}) {
        const std::vector<int> codeword = ref.RandomCodeword(rng, n, 2, 1);
        std::vector<int> received = codeword;
        received[n - 81] ^= 0x3C;
        for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
            Outcome out = RunDecoder(decoder, qr, received, 2, {}, 1);
            EXPECT_EQ(out.result, 0) << n;
            EXPECT_EQ(out.corrected, 1);
            EXPECT_EQ(out.data, codeword);
            Outcome erased = RunDecoder(decoder, qr, received, 2, {n - 81}, 1);
            EXPECT_EQ(erased.result, 0) << n;
            EXPECT_EQ(erased.corrected, 1);
            EXPECT_EQ(erased.data, codeword);
        }
    }
}

// Every pattern of up to two errors in every position pair of a GF(16) code of length 15 with
// four check symbols, and every single error with one or two erasures: this covers all the
// patterns whose high syndromes vanish.
TEST(ReedSolomonCapacity, ExhaustiveSmallField)
{
    const FieldSpec spec{16, 0x13};
    ReferenceField ref(spec);
    std::mt19937 rng(11);
    const int n = 15;
    const int k = 4;
    const std::vector<int> codeword = ref.RandomCodeword(rng, n, k, 1);
    for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
        int failures = 0;
        for (int p1 = 0; p1 < n; ++p1) {
            for (int y1 = 1; y1 < 16; ++y1) {
                std::vector<int> one = codeword;
                one[p1] ^= y1;
                failures += RunDecoder(decoder, spec, one, k, {}, 1).data != codeword;
                for (int p2 = p1 + 1; p2 < n; ++p2) {
                    for (int y2 = 1; y2 < 16; ++y2) {
                        std::vector<int> two = one;
                        two[p2] ^= y2;
                        Outcome out = RunDecoder(decoder, spec, two, k, {}, 1);
                        failures += out.result != 0 || out.data != codeword;
                        // One error and two erasures (one of them on a good symbol).
                        const int p3 = (p2 + 1 + int(rng() % (n - 1))) % n;
                        if (p3 != p1 && p3 != p2) {
                            Outcome mixed = RunDecoder(decoder, spec, two, k, {p2, p3}, 1);
                            failures += mixed.result != 0 || mixed.data != codeword;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(failures, 0) << (decoder == Decoder::Bytes ? "bytes" : "ints");
    }
}

// Magnitudes for errors at the given positions such that the `zeros` highest syndromes vanish
// (solved as a linear system over the field).
std::vector<int> MagnitudesWithVanishingTopSyndromes(const ReferenceField& f, int n, int k,
                                                     int firstRoot, const std::vector<int>& at,
                                                     int zeros, std::mt19937& rng)
{
    const int t = int(at.size());
    std::vector<int> x(t);
    for (int i = 0; i < t; ++i)
        x[i] = f.Alpha(n - 1 - at[i]);
    // Rows j: sum_i Y_i X_i^(firstRoot + k - 1 - j) = 0, j = 0 .. zeros-1; Y_(t-1) is chosen.
    std::vector<std::vector<int>> m(zeros, std::vector<int>(t));
    for (int j = 0; j < zeros; ++j)
        for (int i = 0; i < t; ++i)
            m[j][i] = f.Pow(x[i], firstRoot + k - 1 - j);
    std::vector<int> y(t, 0);
    y[t - 1] = NonZero(rng, f.size);
    std::vector<int> rhs(zeros);
    for (int j = 0; j < zeros; ++j)
        rhs[j] = f.Mul(m[j][t - 1], y[t - 1]);
    // Gaussian elimination on the zeros x zeros system in the first t - 1 unknowns.
    for (int col = 0; col < zeros; ++col) {
        int pivot = col;
        while (pivot < zeros && m[pivot][col] == 0)
            ++pivot;
        if (pivot == zeros)
            return {};
        std::swap(m[pivot], m[col]);
        std::swap(rhs[pivot], rhs[col]);
        const int inv = f.Inverse(m[col][col]);
        for (int c = 0; c < zeros; ++c)
            m[col][c] = f.Mul(m[col][c], inv);
        rhs[col] = f.Mul(rhs[col], inv);
        for (int row = 0; row < zeros; ++row) {
            if (row == col || m[row][col] == 0)
                continue;
            const int factor = m[row][col];
            for (int c = 0; c < zeros; ++c)
                m[row][c] ^= f.Mul(factor, m[col][c]);
            rhs[row] ^= f.Mul(factor, rhs[col]);
        }
    }
    for (int i = 0; i < zeros; ++i)
        y[i] = rhs[i];
    return y;
}

TEST(ReedSolomonCapacity, VanishingHighSyndromesAreCorrected)
{
    std::mt19937 rng(99);
    const struct {
        FieldSpec spec;
        int n;
        int k;
        int errors;
        int zeros;
        int firstRoot;
    } table[] = {
        {{256, 0x11D}, 26, 10, 2, 1, 0},
        {{256, 0x11D}, 26, 10, 5, 4, 0},
        {{256, 0x11D}, 60, 9, 4, 3, 1},
        {{64, 0x43}, 21, 4, 2, 1, 1},    // Australia Post shape
        {{256, 0x12D}, 100, 16, 8, 7, 1},
        {{1024, 0x409}, 300, 12, 6, 5, 1},
        {{16, 0x13}, 15, 6, 3, 2, 1},
    };
    for (const auto& row : table) {
        ReferenceField ref(row.spec);
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(::testing::Message() << "GF(" << row.spec.size << ") n " << row.n << " k "
                                              << row.k << " errors " << row.errors << " trial "
                                              << trial);
            const std::vector<int> codeword = ref.RandomCodeword(rng, row.n, row.k, row.firstRoot);
            const std::vector<int> at = PickPositions(rng, row.n, row.errors, {});
            const std::vector<int> y =
                MagnitudesWithVanishingTopSyndromes(ref, row.n, row.k, row.firstRoot, at, row.zeros, rng);
            ASSERT_FALSE(y.empty());
            std::vector<int> received = codeword;
            for (int i = 0; i < row.errors; ++i)
                received[at[i]] ^= y[i];
            const std::vector<int> s = ref.Syndromes(received, row.k, row.firstRoot);
            for (int j = 0; j < row.zeros; ++j)
                ASSERT_EQ(s[row.k - 1 - j], 0);
            for (Decoder decoder : DecodersFor(row.spec)) {
                Outcome out = RunDecoder(decoder, row.spec, received, row.k, {}, row.firstRoot);
                ASSERT_EQ(out.result, 0);
                ASSERT_EQ(out.data, codeword);
            }
        }
    }
}

// An odd number of check symbols is used whole: one erasure and one error fit in three.
TEST(ReedSolomonCapacity, OddCheckCountUsesEveryCheckSymbol)
{
    const FieldSpec spec{16, 0x13};
    ReferenceField ref(spec);
    std::mt19937 rng(17);
    const std::vector<int> codeword = ref.RandomCodeword(rng, 15, 3, 1);
    for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
        int failures = 0;
        for (int erased = 0; erased < 15; ++erased) {
            for (int wrong = 0; wrong < 15; ++wrong) {
                if (wrong == erased)
                    continue;
                std::vector<int> received = codeword;
                received[erased] ^= NonZero(rng, 16);
                received[wrong] ^= NonZero(rng, 16);
                Outcome out = RunDecoder(decoder, spec, received, 3, {erased}, 1);
                failures += out.result != 0 || out.data != codeword || out.corrected != 2;
            }
        }
        EXPECT_EQ(failures, 0);
    }
}

// Beyond the capacity a decode may fail or land on another codeword, but a result of 0
// always leaves a valid codeword and any other result leaves the data as received.
TEST(ReedSolomonBeyondCapacity, ZeroAlwaysMeansAValidCodeword)
{
    std::mt19937 rng(4242);
    const struct {
        FieldSpec spec;
        int n;
        int k;
    } table[] = {
        {{16, 0x13}, 15, 3},   // small field: miscorrections are frequent
        {{16, 0x13}, 15, 4},
        {{16, 0x13}, 7, 5},    // mode-message shape
        {{64, 0x43}, 21, 4},
        {{256, 0x11D}, 26, 10},
        {{256, 0x12D}, 40, 7},
        {{1024, 0x409}, 80, 6},
    };
    for (const auto& row : table) {
        ReferenceField ref(row.spec);
        for (Decoder decoder : DecodersFor(row.spec)) {
            int accepted = 0;
            for (int trial = 0; trial < 1500; ++trial) {
                SCOPED_TRACE(::testing::Message() << "GF(" << row.spec.size << ") n " << row.n
                                                  << " k " << row.k << " trial " << trial);
                const int firstRoot = int(rng() % 2);
                const std::vector<int> codeword = ref.RandomCodeword(rng, row.n, row.k, firstRoot);
                const int e = int(rng() % unsigned(row.k + 1));
                // Just past the capacity, up to a few symbols more.
                const int minErrors = (row.k - e) / 2 + 1;
                const int t = std::min(row.n - e, minErrors + int(rng() % 3));
                const std::vector<int> errata = PickPositions(rng, row.n, t + e, {});
                std::vector<int> received = codeword;
                for (int i = 0; i < t + e; ++i)
                    received[errata[i]] ^= NonZero(rng, row.spec.size);
                const std::vector<int> erasures(errata.begin() + t, errata.end());
                Outcome out = RunDecoder(decoder, row.spec, received, row.k, erasures, firstRoot);
                if (out.result == 0) {
                    ++accepted;
                    ASSERT_TRUE(ref.IsCodeword(out.data, row.k, firstRoot));
                    // The accepted codeword lies within the correction radius of the input.
                    int distance = 0;
                    for (int i = 0; i < row.n; ++i)
                        if (std::find(erasures.begin(), erasures.end(), i) == erasures.end())
                            distance += out.data[i] != received[i];
                    ASSERT_LE(2 * distance + e, row.k);
                } else {
                    ASSERT_EQ(out.data, received);
                    ASSERT_EQ(out.corrected, 0);
                }
            }
            RecordProperty("accepted", accepted);
        }
    }
}

TEST(ReedSolomonDecode, CorrectedCountCountsErasuresEvenWhenTheirValueWasRight)
{
    const FieldSpec spec{64, 0x43};
    ReferenceField ref(spec);
    std::mt19937 rng(8);
    const std::vector<int> codeword = ref.RandomCodeword(rng, 21, 4, 1);
    std::vector<int> received = codeword;
    received[4] ^= 0x11;
    for (Decoder decoder : {Decoder::Bytes, Decoder::Ints}) {
        // One wrong erased symbol and one right one.
        Outcome out = RunDecoder(decoder, spec, received, 4, {4, 9}, 1);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.corrected, 2);
        EXPECT_EQ(out.data, codeword);
        // A valid codeword with erasures changes nothing.
        Outcome clean = RunDecoder(decoder, spec, codeword, 4, {4, 9}, 1);
        EXPECT_EQ(clean.result, 0);
        EXPECT_EQ(clean.corrected, 0);
    }
}

TEST(ReedSolomonDecode, ObjectIsReusableAcrossDecodes)
{
    const FieldSpec spec{256, 0x11D};
    ReferenceField ref(spec);
    std::mt19937 rng(21);
    ReedSolomon8Bit rs8(spec.size, spec.polynomial);
    ReedSolomonInt rsInt(spec.size, spec.polynomial);
    for (int round = 0; round < 20; ++round) {
        const int n = 20 + round * 10;
        const int k = 2 + round % 9;
        const std::vector<int> codeword = ref.RandomCodeword(rng, n, k, 1);
        std::vector<int> received = codeword;
        const int t = k / 2;
        for (int p : PickPositions(rng, n, t, {}))
            received[p] ^= NonZero(rng, 256);
        std::vector<uint8_t> bytes = Bytes(received);
        std::vector<int32_t> ints = Ints(received);
        ASSERT_EQ(rs8.Decode(bytes.data(), n, k), 0);
        ASSERT_EQ(rsInt.Decode(ints.data(), n, k, nullptr, 0), 0);
        EXPECT_EQ(rs8.GetCorrectedCount(), t);
        EXPECT_EQ(rsInt.GetCorrectedCount(), t);
        EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()), codeword);
        EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), codeword);
    }
    // A later valid decode reports no corrections.
    const std::vector<int> clean = ref.RandomCodeword(rng, 30, 6, 1);
    std::vector<uint8_t> bytes = Bytes(clean);
    ASSERT_EQ(rs8.Decode(bytes.data(), 30, 6), 0);
    EXPECT_EQ(rs8.GetCorrectedCount(), 0);
}

} // namespace
