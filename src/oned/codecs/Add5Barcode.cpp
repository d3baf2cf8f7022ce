// Five-digit add-on codec.
#include "oned/codecs/Add5Barcode.h"

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/EanUpcDigits.h"

#include <cstring>

namespace {

constexpr int kLength = 31;

// Check value of each parity pattern (digit 1 the highest bit, set B = 1); -1 for patterns
// that have none.
constexpr int CheckValueOfParity(int pattern)
{
    constexpr int kPatterns[10] = {24, 20, 18, 17, 12, 6, 3, 10, 9, 5};
    for (int value = 0; value < 10; ++value)
        if (kPatterns[value] == pattern)
            return value;
    return -1;
}

int DigitOffset(int k)  // k = 0..4
{
    return 3 + 6 * k;
}

}  // namespace

bool Add5Barcode::FrameMatches(const char* widths)
{
    if (!widths || std::strlen(widths) != static_cast<size_t>(kLength) || std::strncmp(widths, "112", 3) != 0)
        return false;
    for (int k = 0; k < 4; ++k)
        if (std::strncmp(widths + DigitOffset(k) + 4, "11", 2) != 0)
            return false;
    return true;
}

int Add5Barcode::ReadDigits(const eanupc::DigitReader& reader)
{
    int digits[5];
    int parity = 0;
    for (int k = 0; k < 5; ++k) {
        const eanupc::EitherSet digit = reader.ReadBothSets(DigitOffset(k));
        if (!digit.Found())
            return 0;
        digits[k] = digit.Value();
        parity = 2 * parity + (digit.TakesSetB() ? 1 : 0);
    }
    const int check = (3 * (digits[0] + digits[2] + digits[4]) + 9 * (digits[1] + digits[3])) % 10;
    // The parity is the symbol's only check: a pattern without a check value, or with
    // another one, is a failed read.
    if (CheckValueOfParity(parity) != check)
        return 0;
    char text5[5];
    for (int k = 0; k < 5; ++k)
        text5[k] = static_cast<char>('0' + digits[k]);
    SetText(text5, 5);
    checkCharacterCount = 1;
    checkVerified = 1;
    confidence = 100;
    return 100;
}

int Add5Barcode::Decode(const char* widths)
{
    ClearResult();
    if (!FrameMatches(widths))
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths));
}

int Add5Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    ClearResult();
    if (!AlternativesMatchWidths(widths, alternatives) || !FrameMatches(widths))
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths, alternatives));
}
