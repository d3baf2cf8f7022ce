// Test-side Reed-Solomon reference: field arithmetic by carry-less multiplication (independent
// of the decoder's tables), a systematic encoder and a codeword check.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace rstest {

// `size` is a power of two, 2^m, and `polynomial` includes the x^m term, so XORing it in also
// clears the bit that overflowed.
struct FieldSpec {
    int size;
    int polynomial;
};

// The fields and polynomials the readers use.
constexpr FieldSpec kReaderFields[] = {
    {16, 0x13}, {64, 0x43}, {256, 0x11D}, {256, 0x12D}, {1024, 0x409}, {4096, 0x1069},
};

class ReferenceField {
public:
    explicit ReferenceField(FieldSpec spec) : size(spec.size), polynomial(spec.polynomial) {}

    // Shift-and-add product without carries. Both operands must lie in 0 .. size - 1, since a
    // single reduction per shift is enough only then.
    int Mul(int a, int b) const
    {
        int r = 0;
        while (b) {
            if (b & 1)
                r ^= a;
            b >>= 1;
            a <<= 1;
            // With {16, 0x13}, doubling 8 gives 16, which reduces to 16 ^ 0x13 = 3.
            if (a & size)
                a ^= polynomial;
        }
        return r;
    }
    int Pow(int a, long long e) const
    {
        // A nonzero element raised to size - 1 is 1, so exponents count modulo that order;
        // negative ones wrap, -1 becoming size - 2.
        const long long order = size - 1;
        e %= order;
        if (e < 0)
            e += order;
        int r = 1;
        while (e) {
            if (e & 1)
                r = Mul(r, a);
            a = Mul(a, a);
            e >>= 1;
        }
        return r;
    }
    int Alpha(long long e) const { return Pow(2, e); }
    // a^(size - 2) * a = a^(size - 1) = 1 for nonzero a; zero has no inverse and yields 0.
    int Inverse(int a) const { return Pow(a, size - 2); }
    // Discrete logarithm base 2 by search; fine for test sizes.
    int Log(int a) const
    {
        // v runs through the powers of 2 and never becomes 0, so a = 0 returns -1.
        int v = 1;
        for (int i = 0; i < size - 1; ++i, v = Mul(v, 2))
            if (v == a)
                return i;
        return -1;
    }

    // Polynomial with c[0] the highest coefficient, evaluated at x.
    int Evaluate(const std::vector<int>& c, int x) const
    {
        // Horner's rule; an empty vector evaluates to 0.
        int r = 0;
        for (int v : c)
            r = Mul(r, x) ^ v;
        return r;
    }

    // Systematic codeword: data followed by k check symbols, roots alpha^firstRoot onwards.
    std::vector<int> Encode(const std::vector<int>& data, int k, int firstRoot) const
    {
        std::vector<int> g{1};  // generator, highest coefficient first
        for (int j = 0; j < k; ++j) {
            const int root = Alpha(firstRoot + j);
            std::vector<int> next(g.size() + 1, 0);
            for (size_t i = 0; i < g.size(); ++i) {
                // Multiplies g by (x + root): g[i] moves up one degree here, and its product with
                // the root is added one place later. The leading coefficient stays 1.
                next[i] ^= g[i];
                next[i + 1] ^= Mul(g[i], root);
            }
            g = next;
        }
        std::vector<int> work(data);
        work.resize(data.size() + k, 0);
        for (size_t i = 0; i < data.size(); ++i) {
            const int coefficient = work[i];
            // Long division by g. As g[0] is 1, the coefficient is itself the quotient digit; its
            // own place is not cleared because only the last k entries, the remainder, are read
            // afterwards.
            if (coefficient)
                for (int j = 1; j <= k; ++j)
                    work[i + j] ^= Mul(coefficient, g[j]);
        }
        std::vector<int> codeword(data);
        codeword.insert(codeword.end(), work.begin() + data.size(), work.end());
        return codeword;
    }

    std::vector<int> Syndromes(const std::vector<int>& c, int k, int firstRoot) const
    {
        std::vector<int> s(k);
        for (int j = 0; j < k; ++j)
            s[j] = Evaluate(c, Alpha(firstRoot + j));
        return s;
    }

    bool IsCodeword(const std::vector<int>& c, int k, int firstRoot) const
    {
        for (int s : Syndromes(c, k, firstRoot))
            if (s)
                return false;
        return true;
    }

    // Requires n >= k; n == k leaves no data and gives the all-zero codeword.
    std::vector<int> RandomCodeword(std::mt19937& rng, int n, int k, int firstRoot) const
    {
        std::vector<int> data(n - k);
        for (int& v : data)
            v = int(rng() % unsigned(size));
        return Encode(data, k, firstRoot);
    }

    const int size;
    const int polynomial;
};

} // namespace rstest
