// Industrial 2 of 5 codec.
#include "oned/codecs/Industrie2of5Barcode.h"

#include "core/util/StatusCodes.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <cstring>
#include <string>

namespace {
// Offsets of the bars in a ten-element character; the odd offsets between them are the spaces.
constexpr int kBars[5] = {0, 2, 4, 6, 8};
// Both lengths follow StartPattern() "212111" and StopPattern() "21112"; change them together with
// those strings.
constexpr int kStartLength = 6;
constexpr int kStopLength = 5;
}  // namespace

int Industrie2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    if (!twoof5::ReadDigits(*this, span.data, span.codes, span.count, 10, kBars, 5,
                            twoof5::kDigitTree.data(), true, digits))
        return 0;
    // The check result is passed on rather than ending the read here, because the check digit is
    // optional (IsCheckMandatory() is 0).
    return DeliverDigits(digits, twoof5::LastDigitChecks(digits));
}

int Industrie2of5Barcode::Decode(const char* widths)
{
    if (!widths)
        return 0;
    int result = DecodePass(widths, nullptr);
    if (result > 0)
        return result;
    // Second pass: wide elements measured as 3 or more modules count as wide. Only width
    // digits are widened; an unreadable element stays unreadable.
    std::string copy(widths);
    // Kept signed so that a string shorter than both guards makes the loop bound negative and
    // skips the loop; an unsigned subtraction would wrap.
    const int length = static_cast<int>(copy.size());
    // The guard elements keep their measured widths. Between them "1413" becomes "1212", which
    // fits the two width classes.
    for (int i = kStartLength; i < length - kStopLength; ++i)
        if (copy[i] > '2' && copy[i] <= '9')
            copy[i] = '2';
    return DecodePass(copy.c_str(), nullptr);
}

TextString Industrie2of5Barcode::CharacterPattern(int character)
{
    return twoof5::DigitPatternWithNarrowSpaces(character);
}

int Industrie2of5Barcode::CharacterIndex(int character)
{
    return twoof5::DigitRow(character);
}

int Industrie2of5Barcode::ValidateText(TextString text, int* characterCount)
{
    // Stored before the characters are examined, so the caller gets the length for rejected text
    // too.
    if (characterCount)
        *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (CharacterIndex(text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    return StatusOk;
}

int Industrie2of5Barcode::AddToCheckSum(int accumulator, int character, int position)
{
    return twoof5::AddWeightedDigit(accumulator, character, position);
}

int Industrie2of5Barcode::CheckCharacterText(int value)
{
    return twoof5::CheckDigitCharacter(value);
}
