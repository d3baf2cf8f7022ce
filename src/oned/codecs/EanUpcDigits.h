// Reading EAN/UPC digits out of a width string, exactly or with per-element alternatives,
// for the EAN-13, UPC-A, EAN-8, UPC-E and add-on codecs.
#pragma once

#include "oned/codecs/Barcodes.h"
#include "oned/codecs/EanUpcTables.h"

#include <cstdint>

namespace eanupc {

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

private:
    Barcodes& codec_;
    const char* widths_;
    char* mutableWidths_ = nullptr;
    char* alternatives_ = nullptr;
};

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
