// Reed-Solomon correction of ECC 200 codewords over GF(256) (polynomial 0x12D, roots
// alpha^1 .. alpha^n), the de-interleaving of the blocks of a symbol, and the run of
// correction and data decoding for one sampled symbol.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "datamatrix/ReaderDataMatrix.h"

namespace {

// Process-wide field tables, built on first use. The flag byte starts at 1 and doubles as
// the generator's starting value alpha^0.
uint8_t gfExp[511];
uint8_t gfLog[256];
uint8_t gfNotBuilt = 1;
// gfTimesRoot[i][v] = v alpha^(i + 1): multiplication by the roots of the code.
uint8_t gfTimesRoot[255][256];
// The row of products v x for 0 <= v < 256, for each x: a zero row for 0, and alpha^255 = 1
// has the identity row.
const uint8_t gfZeroRow[256] = {};
const uint8_t* gfRowOf[256];

// Blocks of many check words: the remainder of a block by the generator of the code,
// g(x) = (x - alpha) .. (x - alpha^n), takes the same values at the roots as the block, so
// the syndromes are those of its n bytes, and the block is a codeword exactly when the
// remainder is zero. The remainder is worked out a byte at a time on words of eight
// coefficients, through a table that holds, for each top coefficient t, t g(x) without its
// leading term. From 28 check words on that costs less than a table look-up per byte and
// syndrome; below, the look-ups are as quick or quicker.
constexpr int kFirstReducedCheckWords = 28;
constexpr int kMaxReductionWords = 9; // 68 check words, the most a block of any size has

constexpr int ReductionWords(int n) { return (n + 7) / 8; }

// The words of one row of every block length of check words that is reduced, summed.
constexpr int ReductionTableWords()
{
    int total = 0;
    for (size_t i = 0; i < kDataMatrixSizes.size(); ++i) {
        const int n = kDataMatrixSizes[i].checkWords / kDataMatrixSizes[i].blocks;
        bool seen = false;
        for (size_t j = 0; j < i; ++j)
            seen = seen || kDataMatrixSizes[j].checkWords / kDataMatrixSizes[j].blocks == n;
        if (!seen && n >= kFirstReducedCheckWords)
            total += ReductionWords(n);
    }
    return total;
}

uint64_t gfReductionStore[256 * ReductionTableWords()];
// The 256 rows of n check words, ReductionWords(n) words each; null for a count that is
// not reduced. Coefficient k of a row is byte k % 8 of its word k / 8.
const uint64_t* gfReductionRows[256];

// The syndromes of a remainder are taken eight roots at a time: for the roots
// alpha^(8g + 1) .. alpha^(8g + 8) of group g, the remainder by their product p_g(x) (eight
// coefficients, one word) takes the same values at them, and costs one table row per byte
// rather than eight look-ups. gfGroupRows[g][t] = t (p_g(x) - x^8), coefficient k in byte k.
// Nine groups reach alpha^72, past the 68 check words of the longest block.
constexpr int kRootGroups = kMaxReductionWords;
uint64_t gfGroupRows[kRootGroups][256];

void BuildReductionRows();
void BuildGroupRows();

int InitGF256Tables()
{
    int s = gfNotBuilt;
    for (int i = 0; i < 255; ++i) {
        gfExp[i] = gfExp[i + 255] = static_cast<uint8_t>(s);
        s <<= 1;
        if (s & 0x100)
            s = (s ^ 0x2D) & 0xFF;
    }
    gfExp[510] = static_cast<uint8_t>(s);
    for (int i = 1; i < 256; ++i)
        gfLog[gfExp[i]] = static_cast<uint8_t>(i);
    gfLog[0] = 0;
    for (int i = 0; i < 255; ++i) {
        gfTimesRoot[i][0] = 0;
        for (int v = 1; v < 256; ++v)
            gfTimesRoot[i][v] = gfExp[gfLog[v] + i + 1];
    }
    gfRowOf[0] = gfZeroRow;
    for (int x = 1; x < 256; ++x)
        gfRowOf[x] = gfTimesRoot[(gfLog[x] + 254) % 255];
    BuildReductionRows();
    BuildGroupRows();
    gfNotBuilt = 0;
    return 256;
}

inline const uint8_t* TimesRow(int x)
{
    return gfRowOf[x];
}

inline int Mul(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    return gfExp[gfLog[a] + gfLog[b]];
}

inline int Div(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    return gfExp[gfLog[a] - gfLog[b] + 255];
}

void BuildReductionRows()
{
    uint64_t* next = gfReductionStore;
    for (const DataMatrixSizeInfo& size : kDataMatrixSizes) {
        const int n = size.checkWords / size.blocks;
        if (n < kFirstReducedCheckWords || gfReductionRows[n] != nullptr)
            continue;
        // g(x), constant term first; g[n] = 1.
        int g[kMaxReductionWords * 8 + 1] = {1};
        for (int i = 1; i <= n; ++i) {
            for (int k = i; k >= 1; --k)
                g[k] = g[k - 1] ^ Mul(g[k], gfExp[i]);
            g[0] = Mul(g[0], gfExp[i]);
        }
        // Products with t are linear in t over the bits, so the rows of single bits are
        // worked out, and each other row is the XOR of the rows of its lowest bit and of the
        // rest. Row 0 is zero (the store starts zeroed).
        const int words = ReductionWords(n);
        for (int bit = 1; bit < 256; bit <<= 1) {
            uint64_t* row = next + size_t(bit) * size_t(words);
            for (int k = 0; k < n; ++k)
                row[k / 8] |= uint64_t(Mul(bit, g[k])) << (8 * (k % 8));
        }
        for (int t = 3; t < 256; ++t) {
            const int lowest = t & -t;
            if (lowest == t)
                continue;
            uint64_t* row = next + size_t(t) * size_t(words);
            const uint64_t* a = next + size_t(lowest) * size_t(words);
            const uint64_t* b = next + size_t(t - lowest) * size_t(words);
            for (int w = 0; w < words; ++w)
                row[w] = a[w] ^ b[w];
        }
        gfReductionRows[n] = next;
        next += size_t(256) * size_t(words);
    }
}

void BuildGroupRows()
{
    for (int group = 0; group < kRootGroups; ++group) {
        // p_g(x), constant term first; p[8] = 1.
        int p[9] = {1};
        for (int i = 1; i <= 8; ++i) {
            const int root = gfExp[8 * group + i];
            for (int k = i; k >= 1; --k)
                p[k] = p[k - 1] ^ Mul(p[k], root);
            p[0] = Mul(p[0], root);
        }
        // As the reduction rows: the rows of single bits, then each other row the XOR of
        // the rows of its lowest bit and of the rest; row 0 stays zero.
        uint64_t* rows = gfGroupRows[group];
        for (int bit = 1; bit < 256; bit <<= 1)
            for (int k = 0; k < 8; ++k)
                rows[bit] |= uint64_t(Mul(bit, p[k])) << (8 * k);
        for (int t = 3; t < 256; ++t) {
            const int lowest = t & -t;
            if (lowest != t)
                rows[t] = rows[lowest] ^ rows[t - lowest];
        }
    }
}

// The remainder of the block (first byte the highest power) by g(x), highest power first,
// into remainder[0 .. n - 1]; false when it is zero. Each byte shifts the remainder up by
// one power and brings the byte in as its constant term; the coefficient shifted out to
// x^n is replaced by its multiple of x^n - g(x), one row of the table.
template <int W>
bool ReduceBlock(const uint8_t* block, int length, int n, const uint64_t* rows,
                 uint8_t* remainder)
{
    uint64_t r[W] = {};
    const int topShift = 8 * ((n - 1) % 8);
    // The power n of the last word's coefficients, dropped after the shift (when n fills
    // the words it leaves the last word on its own).
    const uint64_t keep = n % 8 ? (uint64_t(1) << (8 * (n % 8))) - 1 : ~uint64_t(0);
    for (int j = 0; j < length; ++j) {
        const unsigned top = unsigned(r[W - 1] >> topShift) & 0xFF;
        for (int w = W - 1; w > 0; --w)
            r[w] = (r[w] << 8) | (r[w - 1] >> 56);
        r[0] = (r[0] << 8) | block[j];
        r[W - 1] &= keep;
        const uint64_t* row = rows + size_t(top) * W;
        for (int w = 0; w < W; ++w)
            r[w] ^= row[w];
    }
    uint64_t any = 0;
    for (int w = 0; w < W; ++w)
        any |= r[w];
    for (int j = 0; j < n; ++j) {
        const int k = n - 1 - j;
        remainder[j] = static_cast<uint8_t>(r[k / 8] >> (8 * (k % 8)));
    }
    return any != 0;
}

bool ReduceBlock(const uint8_t* block, int length, int n, const uint64_t* rows,
                 uint8_t* remainder)
{
    switch (ReductionWords(n)) {
    case 4: return ReduceBlock<4>(block, length, n, rows, remainder);
    case 5: return ReduceBlock<5>(block, length, n, rows, remainder);
    case 6: return ReduceBlock<6>(block, length, n, rows, remainder);
    case 7: return ReduceBlock<7>(block, length, n, rows, remainder);
    case 8: return ReduceBlock<8>(block, length, n, rows, remainder);
    default: return ReduceBlock<kMaxReductionWords>(block, length, n, rows, remainder);
    }
}

// Polynomials with the constant term first; at most 256 coefficients. Copies move only
// the coefficients in use: the key equation copies its polynomials on every step, and a
// whole-array copy made that the bulk of a failing correction.
struct Poly {
    int degree = -1; // -1 for the zero polynomial
    int c[257];

    Poly() = default;
    Poly(const Poly& other) { *this = other; }
    Poly& operator=(const Poly& other)
    {
        degree = other.degree;
        for (int i = 0; i <= degree; ++i)
            c[i] = other.c[i];
        return *this;
    }
    void Trim()
    {
        while (degree >= 0 && c[degree] == 0)
            --degree;
    }
    int Eval(int x) const
    {
        if (x == 0)
            return degree >= 0 ? c[0] : 0;
        const int logX = gfLog[x];
        int v = 0;
        for (int i = degree; i >= 0; --i)
            v = (v == 0 ? 0 : gfExp[gfLog[v] + logX]) ^ c[i];
        return v;
    }
};

// Syndromes first + 1 .. first + K of block into syndromes[first ..] by Horner's rule, with
// one row of the product table per root: each byte costs every syndrome one table look-up.
// The K chains run side by side in registers, so that their look-ups overlap; past n the
// last row stands in and its values are dropped. True when those kept are all zero.
template <int K>
bool SyndromeChains(const uint8_t* block, int length, int n, int first, int* syndromes)
{
    const uint8_t* rows[K];
    for (int k = 0; k < K; ++k)
        rows[k] = gfTimesRoot[std::min(first + k, n - 1)];
    uint8_t v[K] = {};
    for (int j = 0; j < length; ++j) {
        const uint8_t c = block[j];
        for (int k = 0; k < K; ++k)
            v[k] = rows[k][v[k]] ^ c;
    }
    bool zero = true;
    for (int k = 0; k < K && first + k < n; ++k) {
        syndromes[first + k] = v[k];
        zero = zero && v[k] == 0;
    }
    return zero;
}

// S_i = c(alpha^i) for i = 1 .. n into syndromes[0 .. n - 1]; true when all are zero.
// Eight chains at a time, and two or four for a remainder of at most that many: most sizes
// have an even number of check words, and eight chains for the last two or four of them
// spent most of their look-ups on values that are dropped.
bool ChainSyndromes(const uint8_t* block, int length, int n, int* syndromes)
{
    bool zero = true;
    for (int first = 0; first < n; first += 8) {
        const int left = n - first;
        const bool part = left <= 2   ? SyndromeChains<2>(block, length, n, first, syndromes)
                          : left <= 4 ? SyndromeChains<4>(block, length, n, first, syndromes)
                                      : SyndromeChains<8>(block, length, n, first, syndromes);
        zero = part && zero;
    }
    return zero;
}

// As ChainSyndromes for a word of n bytes (highest power first), G = ReductionWords(n):
// the word is reduced by p_0 .. p_(G - 1) side by side, a byte at a time, and each of the
// G remainders of eight coefficients is evaluated at the eight roots of its group.
template <int G>
bool GroupSyndromes(const uint8_t* word, int n, int* syndromes)
{
    uint64_t r[G] = {};
    for (int j = 0; j < n; ++j) {
        const uint64_t c = word[j];
        for (int g = 0; g < G; ++g)
            r[g] = ((r[g] << 8) | c) ^ gfGroupRows[g][r[g] >> 56];
    }
    bool zero = true;
    for (int g = 0; g < G; ++g) {
        uint8_t coefficients[8];
        for (int k = 0; k < 8; ++k)
            coefficients[k] = static_cast<uint8_t>(r[g] >> (8 * (7 - k)));
        zero = SyndromeChains<8>(coefficients, 8, n, 8 * g, syndromes) && zero;
    }
    return zero;
}

// The syndromes of a remainder by g(x), whose n is one that has a reduction table.
bool RemainderSyndromes(const uint8_t* remainder, int n, int* syndromes)
{
    switch (ReductionWords(n)) {
    case 4: return GroupSyndromes<4>(remainder, n, syndromes);
    case 5: return GroupSyndromes<5>(remainder, n, syndromes);
    case 6: return GroupSyndromes<6>(remainder, n, syndromes);
    case 7: return GroupSyndromes<7>(remainder, n, syndromes);
    case 8: return GroupSyndromes<8>(remainder, n, syndromes);
    default: return GroupSyndromes<kRootGroups>(remainder, n, syndromes);
    }
}

// As ChainSyndromes, of the remainder by g(x) for the check-word counts that have a
// reduction table.
bool Syndromes(const uint8_t* block, int length, int n, int* syndromes)
{
    const uint64_t* rows = gfReductionRows[n];
    if (rows == nullptr || length <= n)
        return ChainSyndromes(block, length, n, syndromes);
    uint8_t remainder[kMaxReductionWords * 8];
    if (!ReduceBlock(block, length, n, rows, remainder)) {
        std::fill(syndromes, syndromes + n, 0);
        return true;
    }
    return RemainderSyndromes(remainder, n, syndromes);
}

} // namespace

// Tables for tests of the field: exp and log.
int DataMatrixGFExp(int i)
{
    if (gfNotBuilt)
        InitGF256Tables();
    return (i >= 0 && i < 511) ? gfExp[i] : -1;
}

int DataMatrixGFLog(int v)
{
    if (gfNotBuilt)
        InitGF256Tables();
    return (v >= 0 && v < 256) ? gfLog[v] : -1;
}

bool DataMatrixSyndromes(const uint8_t* block, int length, int checkWords, int* syndromes)
{
    if (gfNotBuilt)
        InitGF256Tables();
    return Syndromes(block, length, checkWords, syndromes);
}

int32_t ReaderDataMatrix::CorrectBlock(uint8_t* block, int32_t length, int32_t checkCount,
                                       int32_t* corrected) const
{
    if (checkCount > length || length > 255 || length < 0)
        return -1;
    *corrected = 0;
    if (gfNotBuilt)
        InitGF256Tables();
    const int n = checkCount;
    if (n <= 0)
        return 0;

    // All n syndromes go into the locator's recurrence and into the final test: a block whose
    // top syndromes happen to be zero must not be solved (or accepted) against fewer of them.
    int syndromes[256];
    if (Syndromes(block, length, n, syndromes))
        return 0;

    // Berlekamp-Massey: the shortest recurrence sigma (constant term 1) of S_1 .. S_n. A
    // block within t = n / 2 errors of a codeword has the error locator for it, of degree
    // L = the error count; L never falls, so a length past t fails the block at once, as
    // does a sigma whose degree falls short of L (the locator of L errors has degree L).
    // Products with a syndrome or a step factor go through the product-table row of that
    // value (a zero row for 0), one look-up each and no test for zero.
    const uint8_t* syndromeRows[256];
    for (int k = 0; k < n; ++k)
        syndromeRows[k] = TimesRow(syndromes[k]);
    uint8_t sigma[257];
    // The recurrence before the last length change; only its first previousDegree + 1
    // coefficients are ever read, so no more are set.
    uint8_t previous[257];
    uint8_t saved[257];
    std::memset(sigma, 0, size_t(n) + 1);
    sigma[0] = previous[0] = 1;
    int recurrence = 0;     // L
    int previousDegree = 0; // of previous
    int shift = 1;          // steps since previous was saved
    int previousLog = 0;    // log of the discrepancy when previous was saved
    for (int k = 0; k < n; ++k) {
        int discrepancy = syndromes[k];
        for (int i = 1; i <= recurrence; ++i)
            discrepancy ^= syndromeRows[k - i][sigma[i]];
        if (discrepancy == 0) {
            ++shift;
            continue;
        }
        // sigma -= (discrepancy / previous discrepancy) x^shift previous.
        const uint8_t* const factorRow = TimesRow(gfExp[gfLog[discrepancy] - previousLog + 255]);
        if (previousDegree + shift > n)
            return -1;
        const bool grows = 2 * recurrence <= k;
        if (grows)
            std::memcpy(saved, sigma, size_t(recurrence) + 1);
        for (int i = 0; i <= previousDegree; ++i)
            sigma[i + shift] ^= factorRow[previous[i]];
        if (grows) {
            const int oldLength = recurrence;
            recurrence = k + 1 - recurrence;
            if (2 * recurrence > n)
                return -1;
            std::memcpy(previous, saved, size_t(oldLength) + 1);
            previousDegree = oldLength;
            previousLog = gfLog[discrepancy];
            shift = 1;
        } else {
            ++shift;
        }
    }
    const int degree = recurrence;
    if (degree < 1 || sigma[degree] == 0)
        return -1;

    // Chien search: root alpha^m is an error at byte m + length - 256 (alpha^255 = 1 is the
    // last byte). Roots that fall before the block are of no use, so only the exponents of
    // the block's own positions are searched. The block is corrected only when sigma has
    // all its roots there, so the search ends as soon as the positions left are too few to
    // supply the roots still missing; the error values are worked out after the search, for
    // a complete set of roots only.
    int used = 0;
    int positions[128];
    int roots[128];
    // sigma(alpha^m) by Horner's rule through the product-table row of alpha^m, four
    // positions at a time so that their chains of look-ups overlap.
    const int firstM = 256 - length > 1 ? 256 - length : 1;
    const uint8_t* const coefficients = sigma;
    for (int m = firstM; m <= 255; m += 4) {
        // Positions m .. 255 remain; fewer than the missing roots cannot make a correction.
        if (used + (256 - m) < degree)
            return degree - used;
        const uint8_t* row0 = gfTimesRoot[m - 1];
        const uint8_t* row1 = gfTimesRoot[std::min(m + 1, 255) - 1];
        const uint8_t* row2 = gfTimesRoot[std::min(m + 2, 255) - 1];
        const uint8_t* row3 = gfTimesRoot[std::min(m + 3, 255) - 1];
        uint8_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
        for (int k = degree; k >= 0; --k) {
            const uint8_t c = coefficients[k];
            v0 = row0[v0] ^ c;
            v1 = row1[v1] ^ c;
            v2 = row2[v2] ^ c;
            v3 = row3[v3] ^ c;
        }
        const uint8_t values4[4] = {v0, v1, v2, v3};
        for (int j = 0; j < 4 && m + j <= 255; ++j) {
            if (values4[j] != 0)
                continue;
            const int position = m + j + length - 256;
            if (position < 0 || position >= length)
                continue;
            // A polynomial of degree d has at most d roots, so d < 128 roots fit.
            if (used >= 128)
                return -1;
            positions[used] = position;
            roots[used] = gfExp[m + j];
            ++used;
        }
    }
    if (used != degree)
        return degree - used;

    // omega = S sigma mod x^n; for a block within reach of a codeword its terms of degree
    // L and above vanish, and for any other block the final test fails whatever they are.
    Poly omega;
    omega.degree = degree - 1;
    for (int i = 0; i < degree; ++i) {
        int v = 0;
        for (int j = 0; j <= i; ++j)
            v ^= Mul(sigma[j], syndromes[i - j]);
        omega.c[i] = v;
    }
    omega.Trim();
    Poly derivative;
    derivative.degree = degree - 1;
    for (int i = 1; i <= degree; ++i)
        derivative.c[i - 1] = (i & 1) ? sigma[i] : 0;
    derivative.Trim();
    int values[128];
    for (int i = 0; i < used; ++i) {
        const int den = derivative.Eval(roots[i]);
        if (den == 0)
            return -1;
        values[i] = Div(omega.Eval(roots[i]), den);
    }
    for (int i = 0; i < used; ++i)
        block[positions[i]] ^= static_cast<uint8_t>(values[i]);
    int check[256];
    if (!Syndromes(block, length, n, check)) {
        // Not a codeword after all: the block is left as it came.
        for (int i = 0; i < used; ++i)
            block[positions[i]] ^= static_cast<uint8_t>(values[i]);
        return 1;
    }
    *corrected = used;
    return 0;
}

int32_t ReaderDataMatrix::CorrectBlocks(uint8_t* codewords, int32_t total,
                                        const DataMatrixSymbol& symbol, uint8_t order)
{
    correctedErrors = 0;
    const DataMatrixSizeInfo* info = symbol.size;
    if (info == nullptr || total != info->TotalCodewords())
        return -1;
    const int b = info->blocks;
    if (b == 1) {
        int32_t fixed = 0;
        const int32_t status = CorrectBlock(codewords, total, info->checkWords, &fixed);
        if (status == 0)
            correctedErrors = fixed;
        return status;
    }
    uint8_t block[256];
    const int dataTotal = info->DataCodewords();
    const int checkPerBlock = info->checkWords / b;
    if (b < 10) {
        const int length = total / b;
        for (int i = 0; i < b; ++i) {
            for (int j = 0; j < length; ++j)
                block[j] = codewords[i + j * b];
            int32_t fixed = 0;
            const int32_t status = CorrectBlock(block, length, checkPerBlock, &fixed);
            if (status != 0)
                return status;
            for (int j = 0; j < length; ++j)
                codewords[i + j * b] = block[j];
            correctedErrors += fixed;
        }
        return 0;
    }
    // 144 x 144: blocks 0..7 carry 156 data codewords, blocks 8 and 9 carry 155; the check
    // words of a block may sit where the plain order puts those of block (i + 2) mod 10.
    for (int i = 0; i < b; ++i) {
        const int dataCount = (dataTotal - i + b - 1) / b;
        int s = i;
        if (order == 1)
            s = i <= 7 ? i + 2 : i - 8;
        int length = 0;
        for (int j = 0; j < dataCount; ++j)
            block[length++] = codewords[i + j * b];
        for (int j = 0; j < checkPerBlock; ++j)
            block[length++] = codewords[dataTotal + s + j * b];
        int32_t fixed = 0;
        const int32_t status = CorrectBlock(block, length, checkPerBlock, &fixed);
        if (status != 0)
            return status;
        length = 0;
        for (int j = 0; j < dataCount; ++j)
            codewords[i + j * b] = block[length++];
        for (int j = 0; j < checkPerBlock; ++j)
            codewords[dataTotal + s + j * b] = block[length++];
        correctedErrors += fixed;
    }
    return 0;
}

std::vector<int> DataMatrixFirstBlockCodewords(const DataMatrixSizeInfo& info, uint8_t order)
{
    const int total = info.TotalCodewords();
    const int b = info.blocks;
    std::vector<int> indices;
    if (b < 10) {
        // As CorrectBlocks: block i takes every b-th codeword from i, check words included.
        for (int j = 0; j < total / b; ++j)
            indices.push_back(j * b);
        return indices;
    }
    const int dataTotal = info.DataCodewords();
    const int checkPerBlock = info.checkWords / b;
    const int dataCount = (dataTotal + b - 1) / b;
    const int s = order == 1 ? 2 : 0;
    for (int j = 0; j < dataCount; ++j)
        indices.push_back(j * b);
    for (int j = 0; j < checkPerBlock; ++j)
        indices.push_back(dataTotal + s + j * b);
    return indices;
}

bool ReaderDataMatrix::FirstBlockFails(const uint8_t* codewords,
                                       const DataMatrixSizeInfo& info) const
{
    // The lists of the two orders, built once per thread and size.
    thread_local std::array<std::array<std::vector<int>, 2>, kDataMatrixSizes.size()> lists;
    std::array<std::vector<int>, 2>& orders = lists[size_t(&info - kDataMatrixSizes.data())];
    if (orders[0].empty()) {
        orders[0] = DataMatrixFirstBlockCodewords(info, 0);
        orders[1] = DataMatrixFirstBlockCodewords(info, 1);
    }
    const int checkPerBlock = info.checkWords / info.blocks;
    // CorrectBlocks stops at the first block that fails; for the largest size DecodeCodewords
    // then corrects the codewords as sampled in the other order.
    const int orderCount = info.blocks == 10 ? 2 : 1;
    uint8_t block[256];
    for (int order = 0; order < orderCount; ++order) {
        const std::vector<int>& indices = orders[size_t(order)];
        const int length = int(indices.size());
        for (int j = 0; j < length; ++j)
            block[j] = codewords[indices[size_t(j)]];
        int32_t fixed = 0;
        if (CorrectBlock(block, length, checkPerBlock, &fixed) == 0)
            return false;
    }
    return true;
}

int32_t ReaderDataMatrix::DecodeCodewords(const DataMatrixSymbol& symbol,
                                          DataMatrixDecodeResult* decodeResult,
                                          uint8_t* codewords, int32_t total)
{
    const DataMatrixSizeInfo* info = symbol.size;
    if (info == nullptr || total != info->TotalCodewords())
        return -1;
    const bool largest = info->blocks == 10;
    std::unique_ptr<uint8_t[]> copy;
    if (largest) {
        copy.reset(new (std::nothrow) uint8_t[kMaxCodewordBuffer]);
        if (!copy)
            return -1;
        std::memcpy(copy.get(), codewords, size_t(total));
    }
    const int dataCount = total - info->checkWords;
    if (CorrectBlocks(codewords, total, symbol, 0) == 0 &&
        DecodeData(codewords, dataCount, decodeResult) == 1)
        return 0;
    if (!largest)
        return -1;
    decodeResult->ReleaseText();
    if (CorrectBlocks(copy.get(), total, symbol, 1) != 0)
        return -1;
    if (DecodeData(copy.get(), dataCount, decodeResult) != 1)
        return -1;
    std::memcpy(codewords, copy.get(), size_t(total));
    return 0;
}
