// Reading EAN/UPC digits out of a width string, exactly or with per-element alternatives,
// for the EAN-13, UPC-A, EAN-8, UPC-E and add-on codecs.
#pragma once

#include "oned/codecs/Barcodes.h"
#include "oned/codecs/EanUpcTables.h"

#include <cstdint>

namespace eanupc {

// Alternatives codes of a doubtful element: it may be one module narrower, or one wider.
constexpr char kMayBeNarrower = 1;
constexpr char kMayBeWider = 3;

// One digit looked up in both number sets.
struct EitherSet {
    int scoreA = 0;
    int valueA = -1;
    int scoreB = 0;
    int valueB = -1;

    bool Found() const { return scoreA > 0 || scoreB > 0; }
    // The better reading; on equal scores set B, as the decoders require.
    bool TakesSetB() const { return scoreB >= scoreA; }
    int Value() const { return TakesSetB() ? valueB : valueA; }
    // Tree digit of the parity: '1' set A, '2' set B.
    char Parity() const { return TakesSetB() ? '2' : '1'; }
};

// Looks up 4-element digits at given offsets of one width string through the codec's lookups:
// exact ones for `Decode`, lookups with alternatives for `DecodeWithAlternatives`.
class DigitReader {
public:
    static constexpr int kMaxChangedElements = 2;

    DigitReader(Barcodes& codec, const char* widths) : codec_(codec), widths_(widths) {}
    DigitReader(Barcodes& codec, char* widths, char* alternatives)
        : codec_(codec), widths_(widths), mutableWidths_(widths), alternatives_(alternatives)
    {
    }

    // Score of the digit at `offset` in `tree` (0 = not found); its value goes to *value.
    int Read(int offset, const uint16_t* tree, int* value) const
    {
        int16_t found = -1;
        const int score =
            alternatives_ ? codec_.LookupPatternWithAlternatives(
                                mutableWidths_ + offset, tree, kDigitElements, alternatives_ + offset, &found)
                          : codec_.LookupPattern(widths_ + offset, tree, kDigitElements, &found);
        if (score <= 0 || found < 0 || found > 9)
            return 0;
        // A digit that needed three or four of its four elements changed was guessed, not
        // read: the check digit catches only one wrong digit in ten.
        if (100 - score > kMaxChangedElements)
            return 0;
        *value = found;
        return score;
    }

    EitherSet ReadBothSets(int offset) const
    {
        EitherSet digit;
        digit.scoreA = Read(offset, kSetATree.data(), &digit.valueA);
        digit.scoreB = Read(offset, kSetBTree.data(), &digit.valueB);
        return digit;
    }

    // Every value (bit v for digit v) that the digit at `offset` can take in `tree` when any
    // of its doubtful elements, up to kMaxChangedElements of them, is moved by its
    // alternative; the exact reading only without alternatives.
    int Readings(int offset, const uint16_t* tree) const
    {
        int16_t found = -1;
        if (!alternatives_)
            return codec_.LookupPattern(widths_ + offset, tree, kDigitElements, &found) > 0 && found >= 0 &&
                           found <= 9
                       ? 1 << found
                       : 0;
        int mask = 0;
        for (int changes = 0; changes < (1 << kDigitElements); ++changes) {
            char pattern[kDigitElements + 1] = {};
            int changed = 0;
            bool possible = true;
            for (int e = 0; e < kDigitElements; ++e) {
                pattern[e] = widths_[offset + e];
                if (!(changes & (1 << e)))
                    continue;
                ++changed;
                const char code = alternatives_[offset + e];
                if (code == kMayBeNarrower && pattern[e] > '1')
                    --pattern[e];
                else if (code == kMayBeWider)
                    ++pattern[e];
                else
                    possible = false;
            }
            if (!possible || changed > kMaxChangedElements)
                continue;
            found = -1;
            if (codec_.LookupPattern(pattern, tree, kDigitElements, &found) > 0 && found >= 0 && found <= 9)
                mask |= 1 << found;
        }
        return mask;
    }

private:
    Barcodes& codec_;
    const char* widths_;
    char* mutableWidths_ = nullptr;
    char* alternatives_ = nullptr;
};

// Number of digit values in a readings mask.
inline int ReadingCount(int readings)
{
    int count = 0;
    for (int v = 0; v < 10; ++v)
        count += (readings >> v) & 1;
    return count;
}

// Digits d[0 .. n) with bit d[i] set in readings[i] whose weighted sum (weights[i] x d[i])
// ends in `lastDigit`: 0, 1, or 2 for two or more. With exactly one, it goes to digits.
// A reading fitted with alternatives is taken only when it is the one fit that passes the
// check: the check digit tells one wrong digit in ten, not a search over many.
inline int CountWeightedFits(const int* readings, const int* weights, int n, int lastDigit, int* digits)
{
    constexpr int kMaxDigits = 13;
    if (n < 1 || n > kMaxDigits)
        return 0;
    // ways[i][s]: completions of digits i .. n - 1 after a partial sum of s (mod 10), capped at 2.
    int ways[kMaxDigits + 1][10] = {};
    for (int s = 0; s < 10; ++s)
        ways[n][s] = s == lastDigit ? 1 : 0;
    for (int i = n - 1; i >= 0; --i)
        for (int s = 0; s < 10; ++s) {
            int total = 0;
            for (int v = 0; v < 10; ++v)
                if (readings[i] & (1 << v))
                    total += ways[i + 1][(s + weights[i] * v) % 10];
            ways[i][s] = total < 2 ? total : 2;
        }
    const int count = ways[0][0];
    if (count == 1 && digits) {
        int s = 0;
        for (int i = 0; i < n; ++i)
            for (int v = 0; v < 10; ++v)
                if ((readings[i] & (1 << v)) && ways[i + 1][(s + weights[i] * v) % 10] > 0) {
                    digits[i] = v;
                    s = (s + weights[i] * v) % 10;
                    break;
                }
    }
    return count;
}

// Encoder side: adds 3 x the first, 1 x the second, 3 x the third ... of `count` digits to
// `initial` and returns the check digit as ASCII.
inline int EanCheckDigitOf(const TextString& digits, int count, int initial)
{
    int sum = initial;
    const int n = count < digits.Length() ? count : digits.Length();
    for (int i = 0; i < n; ++i)
        sum += (i % 2 == 0 ? 3 : 1) * (digits.CharAt(i) - '0');
    return '0' + CheckDigitOfSum(sum);
}

}  // namespace eanupc
