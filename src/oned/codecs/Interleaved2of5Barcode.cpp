// Interleaved 2 of 5 codec.
#include "oned/codecs/Interleaved2of5Barcode.h"

#include "core/util/StatusCodes.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <cstring>
#include <string>

namespace {
// Reads digits two at a time from ten-element characters, one from the bars and one from the
// spaces, and supplies the encoder with patterns, padding and check digits. Both decode entry
// points lead into DecodePass, which finds the span through MatchDigits, looks up the two halves
// of each character and finishes in DeliverDigits. The encoder-side methods keep no state and use
// the same digit table that the decoder's tree is built from.
constexpr int kBars[5] = {0, 2, 4, 6, 8};
constexpr int kSpaces[5] = {1, 3, 5, 7, 9};
constexpr int kStartLength = 4;
}  // namespace

int Interleaved2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    for (int k = 0; k < span.count; ++k) {
        const char* pair = span.data + 10 * k;
        const char* pairCodes = span.codes ? span.codes + 10 * k : nullptr;
        const uint16_t* tree = twoof5::kDigitTree.data();
        // For the elements 2112111122 the even offsets gather 21112, digit 1, and the odd offsets
        // gather 12112, digit 2.
        const int first = twoof5::LookupGathered(*this, pair, pairCodes, kBars, 5, tree);
        const int second = twoof5::LookupGathered(*this, pair, pairCodes, kSpaces, 5, tree);
        if (first < 0 || second < 0)
            return 0;
        digits.push_back(static_cast<char>('0' + first));
        digits.push_back(static_cast<char>('0' + second));
    }
    // A failed check digit does not reject the symbol; it only leaves the check flag and count at
    // 0.
    return DeliverDigits(digits, twoof5::LastDigitChecks(digits));
}

int Interleaved2of5Barcode::Decode(const char* widths)
{
    // The guard comparison looks at three digits; the exact decode wants the whole start.
    if (!widths || std::strncmp(widths, "1111", 4) != 0) {
        // This path never reaches MatchDigits, so the previous result has to be cleared here.
        ClearResult();
        return 0;
    }
    return DecodePass(widths, nullptr);
}

TextString Interleaved2of5Barcode::CharacterPattern(int character)
{
    return twoof5::DigitPatternWithNarrowSpaces(character);
}

int Interleaved2of5Barcode::CharacterIndex(int character)
{
    return twoof5::DigitRow(character);
}

int Interleaved2of5Barcode::ValidateText(TextString text, int* characterCount)
{
    return ValidateText(text, characterCount, 0);
}

int Interleaved2of5Barcode::ValidateText(TextString& text, int* characterCount, int withCheckDigit)
{
    for (int i = 0; i < text.Length(); ++i)
        if (CharacterIndex(text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    // Without a check digit 123 becomes 0123; with one, 12 becomes 012, and the check digit fills
    // the fourth place.
    if ((text.Length() + (withCheckDigit ? 1 : 0)) % 2 == 1)
        text.Insert(0, "0");
    if (characterCount)
        *characterCount = text.Length();
    return StatusOk;
}

int Interleaved2of5Barcode::AddToCheckSum(int accumulator, int character, int position)
{
    return twoof5::AddWeightedDigit(accumulator, character, position);
}

int Interleaved2of5Barcode::CheckCharacterText(int value)
{
    return twoof5::CheckDigitCharacter(value);
}
