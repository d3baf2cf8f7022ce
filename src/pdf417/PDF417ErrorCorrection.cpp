// Reed-Solomon decoding over GF(929) for PDF417: an errors-only and an errors-and-erasures
// decoder (Euclid's algorithm, Chien search, Forney's formula) and the driver that tries them
// in turn and runs the high-level decoding.
#include "pdf417/PDF417ErrorCorrection.h"

#include <algorithm>
#include <cstring>

#include "core/ecc/DecodeConfidence.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/ReaderPDF417.h"

GF929Tables PDF417Field;

namespace {

constexpr int kPrime = 929;
constexpr int kMaxCheck = 512;
constexpr int kMaxCodewords = 928;
// Degrees stay below 2 x kMaxCheck + 1 in every product formed here.
constexpr int kMaxPoly = 2 * kMaxCheck + 2;

inline int Add(int a, int b) { return (a + b) % kPrime; }
inline int Sub(int a, int b) { return (a - b + kPrime) % kPrime; }
inline int Mul(int a, int b) { return static_cast<int>((int64_t(a) * b) % kPrime); }
inline int Inv(int a) { return PDF417Field.inverse[a]; }

// Coefficients lowest degree first; deg -1 for the zero polynomial.
struct Poly {
    int deg = -1;
    int c[kMaxPoly];

    void SetZero() { deg = -1; }
    void SetOne()
    {
        deg = 0;
        c[0] = 1;
    }
    void Trim()
    {
        while (deg >= 0 && c[deg] == 0)
            --deg;
    }
    int Eval(int x) const
    {
        int acc = 0;
        for (int i = deg; i >= 0; --i)
            acc = Add(Mul(acc, x), c[i]);
        return acc;
    }
    // Formal derivative at x.
    int EvalDerivative(int x) const
    {
        int acc = 0;
        for (int i = deg; i >= 1; --i)
            acc = Add(Mul(acc, x), Mul(i % kPrime, c[i]));
        return acc;
    }
};

void Multiply(const Poly& a, const Poly& b, Poly* out, int maxDegree)
{
    if (a.deg < 0 || b.deg < 0) {
        out->SetZero();
        return;
    }
    const int deg = std::min(a.deg + b.deg, maxDegree);
    for (int i = 0; i <= deg; ++i)
        out->c[i] = 0;
    for (int i = 0; i <= a.deg; ++i) {
        if (a.c[i] == 0)
            continue;
        for (int j = 0; j <= b.deg && i + j <= deg; ++j)
            out->c[i + j] = Add(out->c[i + j], Mul(a.c[i], b.c[j]));
    }
    out->deg = deg;
    out->Trim();
}

// S_1 .. S_k of the codewords (c[0] the highest power); false when a value is no symbol.
void ComputeSyndromes(const int* c, int n, int k, int* syndromes)
{
    for (int j = 1; j <= k; ++j) {
        const int x = PDF417Field.power[j];
        int acc = 0;
        for (int p = 0; p < n; ++p)
            acc = Add(Mul(acc, x), c[p]);
        syndromes[j] = acc;
    }
}

bool AnySyndrome(const int* c, int n, int k)
{
    int syndromes[kMaxCheck + 1];
    ComputeSyndromes(c, n, k, syndromes);
    for (int j = 1; j <= k; ++j) {
        if (syndromes[j] != 0)
            return true;
    }
    return false;
}

// The outcome shared by both decoders after the syndromes: -1 refused, 0 clean (nothing to
// do), 1 go on with S_1 .. S_m in s (S(x) = S_1 + S_2 x + ...).
int PrepareSyndromes(const int* c, int n, int k, Poly* s, int* m)
{
    int syndromes[kMaxCheck + 1];
    ComputeSyndromes(c, n, k, syndromes);
    *m = 0;
    for (int j = k; j >= 1; --j) {
        if (syndromes[j] != 0) {
            *m = j;
            break;
        }
    }
    if (*m == 0)
        return 0;
    // At the lowest level the two check codewords only detect errors.
    if (k == 2)
        return -1;
    int zeros = 0;
    while (zeros < *m && syndromes[zeros + 1] == 0)
        ++zeros;
    if (*m - 1 - zeros < *m / 2)
        return -1;
    s->deg = *m - 1;
    for (int j = 1; j <= *m; ++j)
        s->c[j - 1] = syndromes[j];
    s->Trim();
    return 1;
}

// Euclid's algorithm on x^m and b until the remainder's degree is at most stopDegree. The
// locator (multiplier) goes to lambda; false when its degree passes maxLocatorDegree or the
// remainder vanishes first.
bool RunEuclid(const Poly& b, int m, int stopDegree, int maxLocatorDegree, Poly* lambda, Poly* remainder,
               int* steps)
{
    Poly r0, r1, t0, t1, q, product;
    r0.deg = m;
    std::fill(r0.c, r0.c + m, 0);
    r0.c[m] = 1;
    r1 = b;
    t0.SetZero();
    t1.SetOne();
    *steps = 0;
    while (r1.deg > stopDegree) {
        // One division step: r0 = q r1 + r, t = t0 - q t1.
        q.SetZero();
        q.deg = r0.deg - r1.deg;
        if (q.deg < 0)
            return false;
        std::fill(q.c, q.c + q.deg + 1, 0);
        const int leadInverse = Inv(r1.c[r1.deg]);
        while (r0.deg >= r1.deg && r0.deg >= 0) {
            const int shift = r0.deg - r1.deg;
            const int factor = Mul(r0.c[r0.deg], leadInverse);
            q.c[shift] = factor;
            for (int i = 0; i <= r1.deg; ++i)
                r0.c[i + shift] = Sub(r0.c[i + shift], Mul(factor, r1.c[i]));
            r0.Trim();
        }
        q.Trim();
        Multiply(q, t1, &product, kMaxPoly - 1);
        Poly t;
        t.deg = std::max(t0.deg, product.deg);
        for (int i = 0; i <= t.deg; ++i)
            t.c[i] = Sub(i <= t0.deg ? t0.c[i] : 0, i <= product.deg ? product.c[i] : 0);
        t.Trim();
        std::swap(r0, r1);  // r1 = remainder
        t0 = t1;
        t1 = t;
        ++*steps;
        if (t1.deg > maxLocatorDegree)
            return false;
        if (r1.deg < 0)
            return false;
    }
    *lambda = t1;
    *remainder = r1;
    return true;
}

bool SamePoly(const Poly& a, const Poly& b)
{
    if (a.deg != b.deg)
        return false;
    for (int i = 0; i <= a.deg; ++i) {
        if (a.c[i] != b.c[i])
            return false;
    }
    return true;
}

// Scales lambda to lambda(0) = 1; false when lambda(0) is 0.
bool Normalise(Poly* lambda)
{
    if (lambda->deg < 0 || lambda->c[0] == 0)
        return false;
    const int scale = Inv(lambda->c[0]);
    for (int i = 0; i <= lambda->deg; ++i)
        lambda->c[i] = Mul(lambda->c[i], scale);
    return true;
}

// The error value at locator inverse x from the errata evaluator and locator; false when the
// derivative vanishes (a repeated position).
bool ForneyValue(const Poly& omega, const Poly& locator, int x, int* value)
{
    const int derivative = locator.EvalDerivative(x);
    if (derivative == 0)
        return false;
    *value = Sub(0, Mul(omega.Eval(x), Inv(derivative)));
    return true;
}

bool ValidSymbols(const int* c, int n)
{
    for (int p = 0; p < n; ++p) {
        if (c[p] < 0 || c[p] >= kPrime)
            return false;
    }
    return true;
}

} // namespace

void BuildGF929Tables()
{
    PDF417Field.inverse[0] = -1;
    for (int i = 1; i < kPrime; ++i) {
        for (int j = 1; j < kPrime; ++j) {
            if (i * j % kPrime == 1) {
                PDF417Field.inverse[i] = j;
                break;
            }
        }
    }
    PDF417Field.power[0] = 1;
    PDF417Field.log[0] = -1;
    int a = 3;
    for (int j = 1; j < kPrime; ++j) {
        PDF417Field.power[j] = a;
        PDF417Field.log[a] = j;
        a = 3 * a % kPrime;
    }
    PDF417Field.built = 1;
}

int ReaderPDF417::CorrectErrorsGF929(int* codewords, int n, int k)
{
    correctedCodewords = 0;
    if (!codewords || k < 2 || k > kMaxCheck || n > kMaxCodewords || n < 1 || !ValidSymbols(codewords, n))
        return -1;
    if (!PDF417Field.built)
        BuildGF929Tables();

    Poly s;
    int m = 0;
    const int prepared = PrepareSyndromes(codewords, n, k, &s, &m);
    if (prepared <= 0)
        return prepared;

    Poly lambda, remainder;
    int steps = 0;
    // Stop once the remainder's degree is below floor(m / 2).
    if (!RunEuclid(s, m, m / 2 - 1, m / 2, &lambda, &remainder, &steps))
        return -1;
    const int errors = lambda.deg;
    if (steps == 0 || (errors == 0 && SamePoly(remainder, s)))
        return -1;
    if (!Normalise(&lambda))
        return std::max(errors, 1);
    Poly omega;
    Multiply(lambda, s, &omega, m - 1);

    int inRange = 0, roots = 0;
    int positions[kMaxCheck], values[kMaxCheck];
    for (int x = 1; x < kPrime && roots <= errors; ++x) {
        if (lambda.Eval(x) != 0)
            continue;
        ++roots;
        const int p = PDF417Field.log[x] + n - kPrime;
        if (p < 0 || p >= n)
            continue;
        int value = 0;
        // The error locator X is the inverse of the root.
        if (!ForneyValue(omega, lambda, x, &value))
            return -1;
        if (inRange < kMaxCheck) {
            positions[inRange] = p;
            values[inRange] = value;
        }
        ++inRange;
    }
    if (roots == 0)
        return std::max(errors, 1);
    for (int i = 0; i < inRange && i < kMaxCheck; ++i) {
        codewords[positions[i]] = Sub(codewords[positions[i]], values[i]);
        ++correctedCodewords;
    }
    if (inRange < errors)
        return errors - inRange;
    // The whole check, not only the syndromes left after trimming: a correction that fixes
    // S_1 .. S_m but breaks a higher one is no codeword.
    return AnySyndrome(codewords, n, k) ? 1 : 0;
}

int ReaderPDF417::CorrectErasuresGF929(int* codewords, int n, int k, int erasureCount, const int* erasurePositions)
{
    correctedCodewords = 0;
    if (!codewords || k < 2 || k > kMaxCheck || n > kMaxCodewords || n < 1 || erasureCount < 0 ||
        erasureCount > k || (erasureCount > 0 && !erasurePositions) || !ValidSymbols(codewords, n))
        return -1;
    if (!PDF417Field.built)
        BuildGF929Tables();

    Poly s;
    int m = 0;
    const int prepared = PrepareSyndromes(codewords, n, k, &s, &m);
    if (prepared <= 0)
        return prepared;
    const int e = erasureCount;

    // Erasure locator: one factor (1 - Y x) per position, Y = 3^(n - 1 - p).
    Poly gamma, factor, product;
    gamma.SetOne();
    for (int i = 0; i < e; ++i) {
        const int exponent = ((n - 1 - erasurePositions[i]) % 928 + 928) % 928;
        factor.deg = 1;
        factor.c[0] = 1;
        factor.c[1] = Sub(0, PDF417Field.power[exponent]);
        Multiply(gamma, factor, &product, kMaxPoly - 1);
        gamma = product;
    }
    Poly xi;
    Multiply(gamma, s, &xi, m - 1);

    Poly lambda, remainder;
    int steps = 0;
    // The errata evaluator has degree below (m + e) / 2; Euclid stops at the first remainder
    // that low. Stopping at degree (m + e) / 2 itself, for even counts, ends one step early
    // and refuses symbols damaged right up to the capacity.
    if (xi.deg < 0) {
        lambda.SetOne();
        remainder.SetZero();
    } else if (!RunEuclid(xi, m, (m + e - 1) / 2, m / 2, &lambda, &remainder, &steps)) {
        return -1;
    }
    const int errors = lambda.deg;
    if (errors == 0 && SamePoly(remainder, s))
        return -1;
    if (errors > m / 2 - e / 2)
        return -1;
    if (!Normalise(&lambda))
        return -1;

    int positions[kMaxCodewords + kMaxCheck];
    int count = 0;
    for (int x = 1; x < kPrime; ++x) {
        if (lambda.Eval(x) == 0) {
            if (count >= errors)
                return -1;
            positions[count++] = PDF417Field.log[x] + n - kPrime;
        }
    }
    if (count != errors)
        return -1;
    for (int i = 0; i < e; ++i)
        positions[count++] = erasurePositions[i];

    Poly errata, omega;
    Multiply(lambda, gamma, &errata, kMaxPoly - 1);
    Multiply(errata, s, &omega, m - 1);
    int outside = 0;
    int values[kMaxCodewords + kMaxCheck];
    for (int i = 0; i < count; ++i) {
        const int p = positions[i];
        if (p < 0 || p >= n) {
            ++outside;
            continue;
        }
        const int locator = PDF417Field.power[((n - 1 - p) % 928 + 928) % 928];
        if (!ForneyValue(omega, errata, Inv(locator), &values[i]))
            return -1;
    }
    for (int i = 0; i < count; ++i) {
        const int p = positions[i];
        if (p < 0 || p >= n)
            continue;
        codewords[p] = Sub(codewords[p], values[i]);
        ++correctedCodewords;
    }
    if (outside > 0)
        return outside;
    return AnySyndrome(codewords, n, k) ? 1 : 0;
}

namespace {

bool ErasuresAdmitted(int e, int k)
{
    if (e < 0)
        return false;
    return e <= k / 2 ? e < k - 1 : e < k - 2;
}

} // namespace

int ReaderPDF417::CorrectAndDecodeCodewords(int* codewords, ReadPDF417CodewordConfidence* confidenceTable,
                                            int* erasurePositions, int erasureCount, int columns, int rows,
                                            int ecLevel, PDF417DecodeResult* decodeArea)
{
    correctedCodewords = 0;
    if (!codewords || !decodeArea || ecLevel < 0 || ecLevel > 8 || columns < 1 || rows < 1 ||
        int64_t(columns) * rows > kMaxCodewords)
        return -1;
    const int n = columns * rows;
    const int k = 1 << (ecLevel + 1);
    if (n < k)
        return -1;
    int e = erasureCount;
    if (!ErasuresAdmitted(e, k) || (e > 0 && !erasurePositions)) {
        decodeArea->confidence = 30;
        return -1;
    }

    int copyA[kMaxCodewords + 1], copyB[kMaxCodewords + 1];
    std::memcpy(copyA, codewords, sizeof(int) * size_t(n));
    std::memcpy(copyB, codewords, sizeof(int) * size_t(n));

    int erasuresUsed = -1;
    if (CorrectErrorsGF929(codewords, n, k) == 0) {
        erasuresUsed = 0;
    } else if (e > 0 && CorrectErasuresGF929(copyA, n, k, e, erasurePositions) == 0) {
        std::memcpy(codewords, copyA, sizeof(int) * size_t(n));
        erasuresUsed = e;
    } else if (e < k / 2 && confidenceTable && erasurePositions) {
        // Least sure reads become extra erasures, up to half the check codewords.
        confidenceTable->SortByConfidence();
        int extended = e;
        for (int i = 0; extended < k / 2; ++i) {
            const CodewordConfidenceItem* item = confidenceTable->Item(i);
            if (!item || item->confidence == 100 || PDF417WordValue(item->word) == PDF417ValueNone)
                break;
            erasurePositions[extended++] = item->position;
        }
        // Guessed erasures can be wrong, so the correction must leave check codewords unused:
        // erasures plus twice the errors found reaching k would fit almost any damage, and a
        // pattern beyond the capacity would come out as another codeword.
        if (extended > e && ErasuresAdmitted(extended, k) &&
            CorrectErasuresGF929(copyB, n, k, extended, erasurePositions) == 0 &&
            extended + 2 * (correctedCodewords - extended) < k) {
            std::memcpy(codewords, copyB, sizeof(int) * size_t(n));
            erasuresUsed = extended;
        }
    }
    if (erasuresUsed < 0) {
        decodeArea->confidence = 30;
        return -1;
    }
    if (!DecodeCodewords(codewords, decodeArea, n - k)) {
        decodeArea->confidence = 30;
        return -1;
    }
    DecodeConfidence confidence(correctedCodewords, erasuresUsed, k);
    decodeArea->confidence = confidence.GetConfidence();
    return 0;
}
