// Reed-Solomon decoding over GF(2^m), 4 to 4096 elements, for the readers whose symbols carry
// Reed-Solomon check words (QR Code, Aztec, Australia Post).
//
// Codeword layout: symbol 0 is the coefficient of x^(n-1), symbol n-1 that of x^0, the check
// symbols are the last k. The code's roots are alpha^firstRoot .. alpha^(firstRoot+k-1) with
// alpha = 2; firstRoot is 1 unless the caller says otherwise (QR Code uses 0). Position p has
// the locator alpha^(n-1-p); erasures are given as positions.
//
// Both decoders correct every pattern of t errors and e erasures with 2t + e <= k (the caller
// may cap t lower), check the result against all k syndromes and report 0 only for a valid
// codeword. A decode that does not end in a codeword leaves the data as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ReedSolomon {
public:
    ReedSolomon(int fieldSize, int primitivePolynomial);
    virtual ~ReedSolomon();

    ReedSolomon(const ReedSolomon&) = delete;
    ReedSolomon& operator=(const ReedSolomon&) = delete;

    // Builds the exponent and logarithm tables. A field size other than 4, 8, ..., 4096 is
    // replaced by 256. The polynomial must have degree m (size <= polynomial < 2 * size); any
    // other leaves no usable field (GetFieldSize() 0, every decode -1) and returns false.
    bool BuildTables(int fieldSize, int primitivePolynomial);

    // Field arithmetic; operands outside the field give 0. Divide by 0 gives fieldSize - 1.
    int Multiply(int a, int b) const;
    int Divide(int a, int b) const;
    // p(x) by Horner's rule over degree + 1 coefficients, p[0] the highest.
    int EvaluateBytes(int degree, const uint8_t* p, int x) const;
    int Evaluate(int degree, const int32_t* p, int x) const;

    int GetFieldSize() const { return fieldSize; }
    int GetPrimitivePolynomial() const { return primitivePolynomial; }
    // Symbols changed by the last decode, erasures included; 0 when nothing was changed.
    int GetCorrectedCount() const { return correctedCount; }
    // alpha^i for i in 0 .. 2 * fieldSize - 2, and the logarithm of a non-zero element (the
    // logarithm of 1 is stored as fieldSize - 1, which is 0 modulo the group order).
    int ExpAt(int i) const;
    int LogAt(int value) const;

protected:
    // Scratch storage of one decode, sized for codewords of up to n symbols.
    struct Work {
        std::vector<int32_t> symbols;
        std::vector<int32_t> syndromes;
        std::vector<int32_t> erasureLocator;
        std::vector<int32_t> modifiedSyndromes;
        std::vector<int32_t> locator;
        std::vector<int32_t> previousLocator;
        std::vector<int32_t> scratch;
        std::vector<int32_t> evaluator;
        std::vector<int32_t> positions;
        std::vector<int32_t> magnitudes;
        // false when storage cannot be had
        bool Allocate(int n);
        void Free();
    };

    // Outcome of the shared decoder, mapped by each public decoder onto its return values.
    enum class Outcome { Valid, Corrected, Invalid, Uncorrectable, MissingRoots, NotACodeword };

    // Corrects work.symbols[0 .. n-1] in place. The arguments have been checked by the caller
    // except for the symbol values, erasure positions and firstRoot. *missingRoots receives
    // the number of locator roots not found for Outcome::MissingRoots.
    Outcome DecodeSymbols(Work& work, int n, int k, const int32_t* erasures, int e, int firstRoot,
                          int maxErrors, int* missingRoots);

    int correctedCount;

private:
    int Mul(int a, int b) const { return a && b ? expTable[logTable[a] + logTable[b]] : 0; }
    int Power(int64_t exponent) const;
    int EvaluateLow(const int32_t* p, int degree, int x) const;
    void ComputeSyndromes(const int32_t* symbols, int n, int k, int firstRoot, int32_t* out) const;

    std::unique_ptr<int32_t[]> expTable;  // 8192 entries, 2 * fieldSize - 1 of them filled
    std::unique_ptr<int32_t[]> logTable;  // 4096 entries
    int32_t fieldSize;
    int32_t primitivePolynomial;
};

// Decoder of byte symbols: the QR Code reader in GF(256), the Australia Post codec in GF(64).
class ReedSolomon8Bit : public ReedSolomon {
public:
    ReedSolomon8Bit(int fieldSize, int primitivePolynomial);

    // Corrects n (<= 255 and < fieldSize) bytes with k check symbols in place. 0 = valid
    // codeword (after correction); -1 = bad arguments or uncorrectable; a positive value = the
    // corrections found do not make a codeword. maxErrors caps the errors (not erasures);
    // below 0 the only limit is the capacity, (k - e) / 2 errors with e erasures.
    int Decode(uint8_t* data, int n, int k, int firstRoot = 1, int maxErrors = -1);
    // The same with e erasure positions.
    int DecodeWithErasures(uint8_t* data, int n, int k, const uint8_t* erasures, int e,
                           int firstRoot = 1, int maxErrors = -1);

private:
    int DecodeBytes(uint8_t* data, int n, int k, const int32_t* erasures, int e, int firstRoot,
                    int maxErrors);
};

// Decoder of int symbols with erasures: the Aztec reader (data words and mode message).
class ReedSolomonInt : public ReedSolomon {
public:
    ReedSolomonInt(int fieldSize, int primitivePolynomial);

    // Corrects n symbols (n < fieldSize, each symbol in the field) in place with k check
    // symbols and e erasure positions. 0 = valid codeword (after correction), 1 = still not a
    // codeword after correction, -1 = bad arguments, uncorrectable or no work storage.
    int Decode(int32_t* data, int n, int k, const int32_t* erasures, int e, int firstRoot = 1,
               int maxErrors = -1);

    // Work storage for codewords of n symbols; 0 (and nothing held) when it cannot be had.
    int AllocateWork(int n);
    void FreeWork();
    int GetSymbolCount() const { return symbolCount; }

private:
    int32_t symbolCount = 0;
    Work work;
};
