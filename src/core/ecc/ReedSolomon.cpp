// Reed-Solomon decoding over GF(2^m): field tables, syndromes, errata locator by
// Berlekamp-Massey over the erasure-modified syndromes, Chien search and Forney's formula.
#include "core/ecc/ReedSolomon.h"

#include <algorithm>
#include <new>

namespace {

// The largest field, 4096 elements, fills exponent entries 0 to 2 * 4096 - 2 = 8190 and logarithm
// entries 0 to 4095, so both sizes cover every supported field.
constexpr int kExpEntries = 8192;
constexpr int kLogEntries = 4096;

bool IsSupportedFieldSize(int size)
{
    for (int s = 4; s <= 4096; s *= 2)
        if (s == size)
            return true;
    return false;
}

// Horner's rule over the field, coefficients highest power first; byte and int words alike.
template <class Coefficient>
int HornerEvaluate(const ReedSolomon& field, int degree, const Coefficient* p, int x)
{
    if (!p || degree < 0)
        return 0;
    int r = p[0];
    for (int i = 1; i <= degree; ++i)
        r = field.Multiply(r, x) ^ p[i];
    return r;
}

} // namespace

ReedSolomon::ReedSolomon(int fieldSize_, int primitivePolynomial_)
    : correctedCount(0),
      expTable(new int32_t[kExpEntries]()),
      logTable(new int32_t[kLogEntries]()),
      fieldSize(0),
      primitivePolynomial(0)
{
    // The result is dropped here; a refused polynomial shows only as GetFieldSize() 0.
    BuildTables(fieldSize_, primitivePolynomial_);
}

ReedSolomon::~ReedSolomon() = default;

bool ReedSolomon::BuildTables(int size, int poly)
{
    // The polynomial is then checked against the replaced size: 100 with polynomial 285 still
    // builds GF(256), as 285 lies in 256 .. 511.
    if (!IsSupportedFieldSize(size))
        size = 256;
    std::fill(expTable.get(), expTable.get() + kExpEntries, 0);
    std::fill(logTable.get(), logTable.get() + kLogEntries, 0);
    primitivePolynomial = poly;
    // Only a polynomial of degree m keeps every element below the field size, and so every
    // logarithm index inside its table.
    if (poly < size || poly >= 2 * size) {
        // Size 0 makes Multiply and LogAt turn down every operand, so the zeroed tables are not
        // read as a field.
        fieldSize = 0;
        return false;
    }
    expTable[0] = 1;
    for (int i = 1; i < size; ++i) {
        // Each step multiplies by alpha = 2. When the shift reaches the field size, the XOR with
        // the polynomial brings the value back below it: in GF(16) with polynomial 19, 8 becomes
        // 16, then 16 ^ 19 = 3.
        int v = expTable[i - 1] << 1;
        if (v >= size)
            v ^= poly;
        expTable[i] = v;
    }
    // exp[size - 1] is 1 again, so the last write stores log[1] = size - 1; that is 0 modulo
    // the group order, and every sum of logarithms stays below 2 * size - 1.
    logTable[0] = 0;
    for (int i = 1; i < size; ++i) {
        logTable[expTable[i]] = i;
        // The second copy of the cycle lets Mul add two logarithms without a modulo. In GF(16)
        // with polynomial 19, 8 * 9 has logarithms 3 + 14 = 17, and entry 17 repeats entry 2,
        // which is 4.
        expTable[size - 1 + i] = expTable[i];
    }
    fieldSize = size;
    return true;
}

int ReedSolomon::Multiply(int a, int b) const
{
    // Mul indexes the tables unchecked, so this range test has to come first. The decoder calls
    // Mul directly because it has already checked its symbols.
    if (a < 0 || b < 0 || a >= fieldSize || b >= fieldSize)
        return 0;
    return Mul(a, b);
}

int ReedSolomon::Divide(int a, int b) const
{
    if (fieldSize == 0)
        return 0;
    if (b == 0)
        return fieldSize - 1;
    if (a <= 0 || b < 0 || a >= fieldSize || b >= fieldSize)
        return 0;
    // Adding fieldSize - 1 keeps the index positive when b has the larger logarithm; for non-zero
    // operands it runs from 1 to 2 * fieldSize - 3, within the filled entries.
    return expTable[logTable[a] + fieldSize - 1 - logTable[b]];
}

int ReedSolomon::EvaluateBytes(int degree, const uint8_t* p, int x) const
{
    return HornerEvaluate(*this, degree, p, x);
}

int ReedSolomon::Evaluate(int degree, const int32_t* p, int x) const
{
    return HornerEvaluate(*this, degree, p, x);
}

int ReedSolomon::ExpAt(int i) const
{
    if (fieldSize == 0 || i < 0 || i > 2 * fieldSize - 2)
        return 0;
    return expTable[i];
}

int ReedSolomon::LogAt(int value) const
{
    if (value < 0 || value >= fieldSize)
        return 0;
    return logTable[value];
}

int ReedSolomon::Power(int64_t exponent) const
{
    const int64_t order = fieldSize - 1;
    // The remainder takes the sign of the exponent, so a negative one is moved up by the group
    // order. In GF(16), exponent -1 becomes 14, which gives the inverse of alpha.
    int64_t m = exponent % order;
    if (m < 0)
        m += order;
    return expTable[m];
}

// Coefficients run lowest first, the reverse of Evaluate, because the locator and evaluator
// polynomials are stored that way.
int ReedSolomon::EvaluateLow(const int32_t* p, int degree, int x) const
{
    int r = p[degree];
    for (int i = degree - 1; i >= 0; --i)
        r = Mul(r, x) ^ p[i];
    return r;
}

void ReedSolomon::ComputeSyndromes(const int32_t* symbols, int n, int k, int firstRoot,
                                   int32_t* out) const
{
    for (int j = 0; j < k; ++j) {
        // A valid codeword is zero at each of the k roots, so any non-zero value here reveals an
        // error. The sum is taken in 64 bits so that a large firstRoot cannot overflow.
        const int x = Power(int64_t(firstRoot) + j);
        int r = symbols[0];
        for (int i = 1; i < n; ++i)
            r = Mul(r, x) ^ symbols[i];
        out[j] = r;
    }
}

bool ReedSolomon::Work::Allocate(int n)
{
    try {
        // No polynomial in the decoder exceeds degree k <= n, so n + 2 entries hold all its
        // coefficients.
        const size_t size = size_t(n) + 2;
        for (auto* v : {&symbols, &syndromes, &erasureLocator, &modifiedSyndromes, &locator,
                        &previousLocator, &scratch, &evaluator, &positions, &magnitudes})
            v->assign(size, 0);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

void ReedSolomon::Work::Free()
{
    for (auto* v : {&symbols, &syndromes, &erasureLocator, &modifiedSyndromes, &locator,
                    &previousLocator, &scratch, &evaluator, &positions, &magnitudes}) {
        v->clear();
        // clear() alone would keep the capacity; this asks for the memory to be given back.
        v->shrink_to_fit();
    }
}

ReedSolomon::Outcome ReedSolomon::DecodeSymbols(Work& w, int n, int k, const int32_t* erasures,
                                                int e, int firstRoot, int maxErrors,
                                                int* missingRoots)
{
    correctedCount = 0;
    int32_t* r = w.symbols.data();
    // The symbols index the logarithm table without further checks from here on, so one outside
    // the field must be refused first.
    for (int i = 0; i < n; ++i)
        if (r[i] < 0 || r[i] >= fieldSize)
            return Outcome::Invalid;
    if (e < 0 || e > k || (e > 0 && !erasures) || firstRoot < 0)
        return Outcome::Invalid;
    // Erasure positions must lie in the codeword and be distinct (a repeated locator would
    // make Forney's denominator vanish).
    int32_t* seen = w.positions.data();
    std::fill(seen, seen + n, 0);
    for (int i = 0; i < e; ++i) {
        const int p = erasures[i];
        if (p < 0 || p >= n || seen[p])
            return Outcome::Invalid;
        seen[p] = 1;
    }
    if (k == 0)
        return Outcome::Valid;

    int32_t* syndromes = w.syndromes.data();
    ComputeSyndromes(r, n, k, firstRoot, syndromes);
    // A word that is already valid ends here even when erasures were named, and the corrected
    // count stays 0.
    if (std::all_of(syndromes, syndromes + k, [](int32_t s) { return s == 0; }))
        return Outcome::Valid;

    // Erasure locator Gamma(x) = product of (1 + X x), coefficients lowest first.
    int32_t* gamma = w.erasureLocator.data();
    std::fill(gamma, gamma + e + 1, 0);
    gamma[0] = 1;
    for (int i = 0; i < e; ++i) {
        const int x = Power(int64_t(n) - 1 - erasures[i]);
        // Running j downwards multiplies in place: gamma[j - 1] must still hold its value from
        // before this factor. After two erasures the coefficients are 1, X1 ^ X2 and X1 * X2.
        for (int j = i + 1; j >= 1; --j)
            gamma[j] ^= Mul(gamma[j - 1], x);
    }

    // Coefficients e .. k-1 of S(x) Gamma(x) depend on the errors alone: a sequence of
    // m = k - e syndromes of an errors-only problem whose locator Berlekamp-Massey finds.
    const int m = k - e;
    int32_t* modified = w.modifiedSyndromes.data();
    for (int i = 0; i < m; ++i) {
        const int index = e + i;
        int v = 0;
        // index is at least e, so index - j never goes below 0. With k = 6 and e = 2, the first of
        // the 4 results combines syndromes 2, 1 and 0.
        for (int j = 0; j <= e; ++j)
            v ^= Mul(gamma[j], syndromes[index - j]);
        modified[i] = v;
    }

    int32_t* sigma = w.locator.data();
    int32_t* previous = w.previousLocator.data();
    int32_t* saved = w.scratch.data();
    std::fill(sigma, sigma + m + 1, 0);
    std::fill(previous, previous + m + 1, 0);
    sigma[0] = previous[0] = 1;
    int length = 0;
    int shift = 1;
    int previousDiscrepancy = 1;
    for (int i = 0; i < m; ++i) {
        // The discrepancy is the gap between this syndrome and the value the current locator
        // predicts from the earlier ones; 0 means the locator still fits.
        int d = modified[i];
        for (int j = 1; j <= length; ++j)
            d ^= Mul(sigma[j], modified[i - j]);
        if (d == 0) {
            ++shift;
            continue;
        }
        const int coefficient = expTable[logTable[d] + fieldSize - 1 - logTable[previousDiscrepancy]];
        // The locator grows only when its length cannot explain i + 1 syndromes. From length 0 it
        // can become 1 at i = 0, stays 1 at i = 1 and can become 2 at i = 2.
        const bool lengthens = 2 * length <= i;
        // The old locator is needed as the next `previous`, so it is saved before the update below
        // changes it.
        if (lengthens)
            std::copy(sigma, sigma + m + 1, saved);
        for (int j = 0; j + shift <= m; ++j)
            sigma[j + shift] ^= Mul(coefficient, previous[j]);
        if (lengthens) {
            length = i + 1 - length;
            std::copy(saved, saved + m + 1, previous);
            previousDiscrepancy = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    // Each error uses up two of the m syndromes: with k = 6 and e = 2, m is 4 and at most 2 errors
    // can be located.
    if (2 * length > m || (maxErrors >= 0 && length > maxErrors))
        return Outcome::Uncorrectable;
    int sigmaDegree = length;
    while (sigmaDegree > 0 && sigma[sigmaDegree] == 0)
        --sigmaDegree;
    // A zero top coefficient means fewer roots than the claimed number of errors, so the locator
    // cannot be right.
    if (sigmaDegree != length)
        return Outcome::Uncorrectable;

    // Errata locator Lambda = sigma * Gamma, degree length + e <= k.
    const int degree = length + e;
    // The scratch array held the saved locator during Berlekamp-Massey, which is finished with it,
    // so it can be reused.
    int32_t* lambda = w.scratch.data();
    std::fill(lambda, lambda + degree + 1, 0);
    for (int i = 0; i <= length; ++i)
        for (int j = 0; j <= e; ++j)
            lambda[i + j] ^= Mul(sigma[i], gamma[j]);

    // Chien search over the codeword's positions only: position p is a root when
    // Lambda(alpha^-(n-1-p)) = 0.
    int32_t* positions = w.positions.data();
    int roots = 0;
    for (int p = 0; p < n && roots <= degree; ++p) {
        if (EvaluateLow(lambda, degree, Power(-(int64_t(n) - 1 - p))) == 0)
            positions[roots++] = p;
    }
    // In a shortened code a root may belong to a position before the codeword's first symbol. The
    // search does not see it, and the decode is given up.
    if (roots != degree) {
        if (missingRoots)
            *missingRoots = degree > roots ? degree - roots : 1;
        return Outcome::MissingRoots;
    }

    // Evaluator Omega = S * Lambda mod x^k.
    int32_t* omega = w.evaluator.data();
    for (int i = 0; i < k; ++i) {
        int v = 0;
        // The bound keeps both indexes in range: j within the locator, i - j at 0 or above.
        for (int j = 0; j <= std::min(i, degree); ++j)
            v ^= Mul(lambda[j], syndromes[i - j]);
        omega[i] = v;
    }

    // Forney: Y = X^(1 - firstRoot) Omega(X^-1) / Lambda'(X^-1); in characteristic 2 the
    // formal derivative keeps the odd terms.
    int32_t* magnitudes = w.magnitudes.data();
    for (int i = 0; i < roots; ++i) {
        const int64_t exponent = int64_t(n) - 1 - positions[i];
        const int inverse = Power(-exponent);
        const int inverseSquared = Mul(inverse, inverse);
        int derivative = 0;
        int power = 1;
        // Terms with even j vanish, so the remaining powers advance by the inverse squared: for
        // degree 3 the sum is lambda[1] ^ lambda[3] * X^-2.
        for (int j = 1; j <= degree; j += 2) {
            derivative ^= Mul(lambda[j], power);
            power = Mul(power, inverseSquared);
        }
        if (derivative == 0)
            return Outcome::Uncorrectable;
        const int numerator = EvaluateLow(omega, k - 1, inverse);
        const int quotient =
            numerator ? expTable[logTable[numerator] + fieldSize - 1 - logTable[derivative]] : 0;
        // The leading factor is 1 for firstRoot 1 and X for firstRoot 0.
        magnitudes[i] = Mul(Power(exponent * (1 - int64_t(firstRoot))), quotient);
    }
    for (int i = 0; i < roots; ++i)
        r[positions[i]] ^= magnitudes[i];

    ComputeSyndromes(r, n, k, firstRoot, syndromes);
    if (!std::all_of(syndromes, syndromes + k, [](int32_t s) { return s == 0; })) {
        // XOR with the same magnitudes a second time restores the received symbols.
        for (int i = 0; i < roots; ++i)
            r[positions[i]] ^= magnitudes[i];
        return Outcome::NotACodeword;
    }
    // This counts every erasure, also one whose magnitude came out as 0.
    correctedCount = degree;
    return Outcome::Corrected;
}

ReedSolomon8Bit::ReedSolomon8Bit(int fieldSize_, int primitivePolynomial_)
    : ReedSolomon(fieldSize_, primitivePolynomial_)
{
}

int ReedSolomon8Bit::Decode(uint8_t* data, int n, int k, int firstRoot, int maxErrors)
{
    return DecodeBytes(data, n, k, nullptr, 0, firstRoot, maxErrors);
}

int ReedSolomon8Bit::DecodeWithErasures(uint8_t* data, int n, int k, const uint8_t* erasures,
                                        int e, int firstRoot, int maxErrors)
{
    correctedCount = 0;
    if (e < 0 || e > 255 || e > n || (e > 0 && !erasures))
        return -1;
    // The byte positions are widened to the int form that the shared decoder takes.
    std::vector<int32_t> positions(erasures, erasures + e);
    return DecodeBytes(data, n, k, positions.data(), e, firstRoot, maxErrors);
}

int ReedSolomon8Bit::DecodeBytes(uint8_t* data, int n, int k, const int32_t* erasures, int e,
                                 int firstRoot, int maxErrors)
{
    correctedCount = 0;
    // The locators alpha^0 .. alpha^(n-1) are distinct only while n does not exceed the group
    // order, fieldSize - 1.
    if (GetFieldSize() == 0 || !data || n <= 0 || n > 255 || n > GetFieldSize() - 1 || k < 0 ||
        n < k)
        return -1;
    Work work;
    if (!work.Allocate(n))
        return -1;
    // Decoding works on this copy, and the caller's bytes are written only for Outcome::Corrected.
    std::copy(data, data + n, work.symbols.begin());
    int missingRoots = 0;
    switch (DecodeSymbols(work, n, k, erasures, e, firstRoot, maxErrors, &missingRoots)) {
    case Outcome::Valid:
        return 0;
    case Outcome::Corrected:
        for (int i = 0; i < n; ++i)
            data[i] = uint8_t(work.symbols[i]);
        return 0;
    case Outcome::MissingRoots:
        return missingRoots;
    case Outcome::NotACodeword:
        return 1;
    case Outcome::Invalid:
    case Outcome::Uncorrectable:
        break;
    }
    return -1;
}

ReedSolomonInt::ReedSolomonInt(int fieldSize_, int primitivePolynomial_)
    : ReedSolomon(fieldSize_, primitivePolynomial_)
{
}

int ReedSolomonInt::AllocateWork(int n)
{
    // Releasing first means that a failed call leaves no storage and a symbol count of 0.
    FreeWork();
    if (n <= 0 || !work.Allocate(n))
        return 0;
    symbolCount = n;
    return 1;
}

void ReedSolomonInt::FreeWork()
{
    work.Free();
    symbolCount = 0;
}

int ReedSolomonInt::Decode(int32_t* data, int n, int k, const int32_t* erasures, int e,
                           int firstRoot, int maxErrors)
{
    correctedCount = 0;
    if (GetFieldSize() == 0 || !data || n <= 0 || n > GetFieldSize() - 1 || k < 0 || n < k)
        return -1;
    if (!AllocateWork(n))
        return -1;
    // The guard frees the member storage on every way out, so GetSymbolCount() is 0 again after a
    // decode.
    struct FreeOnExit {
        ReedSolomonInt* owner;
        ~FreeOnExit() { owner->FreeWork(); }
    } freeOnExit{this};

    std::copy(data, data + n, work.symbols.begin());
    // No count of missing roots is asked for: that outcome becomes -1 here, while the byte decoder
    // returns the count.
    switch (DecodeSymbols(work, n, k, erasures, e, firstRoot, maxErrors, nullptr)) {
    case Outcome::Valid:
        return 0;
    case Outcome::Corrected:
        std::copy(work.symbols.begin(), work.symbols.begin() + n, data);
        return 0;
    case Outcome::NotACodeword:
        return 1;
    case Outcome::Invalid:
    case Outcome::Uncorrectable:
    case Outcome::MissingRoots:
        break;
    }
    return -1;
}
