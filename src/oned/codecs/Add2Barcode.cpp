// Two-digit add-on codec.
#include "oned/codecs/Add2Barcode.h"

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/EanUpcDigits.h"

namespace {
constexpr int kDigitOffsets[2] = {3, 9};  // after the start "112" and after the separator "11"
}

int Add2Barcode::ReadDigits(const eanupc::DigitReader& reader)
{
    int digits[2];
    int parityB[2];
    for (int i = 0; i < 2; ++i) {
        const eanupc::EitherSet digit = reader.ReadBothSets(kDigitOffsets[i]);
        if (!digit.Found())
            return 0;
        digits[i] = digit.Value();
        parityB[i] = digit.TakesSetB() ? 1 : 0;
    }
    // AA, AB, BA, BB stand for the value modulo 4 = 0, 1, 2, 3. A failed parity is a failed
    // read: it is the only check the symbol has.
    if ((10 * digits[0] + digits[1]) % 4 != 2 * parityB[0] + parityB[1])
        return 0;
    const char text2[2] = {static_cast<char>('0' + digits[0]), static_cast<char>('0' + digits[1])};
    SetText(text2, 2);
    checkCharacterCount = 0;
    checkVerified = 0;
    confidence = 100;
    return 100;
}

int Add2Barcode::Decode(const char* widths)
{
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 2)
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths));
}

int Add2Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 2)
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths, alternatives));
}
