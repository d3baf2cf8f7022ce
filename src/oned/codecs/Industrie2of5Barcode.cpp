// Industrial 2 of 5 codec.
#include "oned/codecs/Industrie2of5Barcode.h"

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <cstring>
#include <string>

namespace {
constexpr int kBars[5] = {0, 2, 4, 6, 8};
constexpr int kStartLength = 6;
constexpr int kStopLength = 5;
}  // namespace

int Industrie2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const char* start = nullptr;
    const int n = MatchGuards(widths, &start);
    ClearResult();
    if (n < 1)
        return 0;
    const char* data = start + kStartLength;
    const char* codes = twoof5::AlignedAlternatives(widths, alternatives, data);
    std::string digits;
    if (!twoof5::ReadDigits(*this, data, codes, n, 10, kBars, 5, twoof5::kDigitTree.data(), true, digits))
        return 0;
    if (!SetText(digits.data(), static_cast<int>(digits.size())))
        return 0;
    const bool checks = twoof5::LastDigitChecks(digits);
    checkVerified = checks ? 1 : 0;
    checkCharacterCount = checks ? 1 : 0;
    confidence = 100;
    return 100;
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
    const int length = static_cast<int>(copy.size());
    for (int i = kStartLength; i < length - kStopLength; ++i)
        if (copy[i] > '2' && copy[i] <= '9')
            copy[i] = '2';
    return DecodePass(copy.c_str(), nullptr);
}

int Industrie2of5Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, alternatives);
}

TextString Industrie2of5Barcode::CharacterPattern(int character)
{
    const int row = CharacterIndex(character);
    if (row < 0)
        return TextString();
    return WithNarrowSpaces(RowPattern(twoof5::kDigitTable[row]));
}

int Industrie2of5Barcode::CharacterIndex(int character)
{
    return FindText(twoof5::kDigitTable, 10, static_cast<char>(character));
}

int Industrie2of5Barcode::ValidateText(TextString text, int* characterCount)
{
    if (characterCount)
        *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (CharacterIndex(text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    return StatusOk;
}

int Industrie2of5Barcode::AddToCheckSum(int accumulator, int character, int position)
{
    const int row = CharacterIndex(character);
    const int value = row < 0 ? 0 : twoof5::kDigitTable[row].value;
    return accumulator + value * (position % 2 == 1 ? 1 : 3);
}

int Industrie2of5Barcode::CheckCharacterText(int value)
{
    if (value < 0 || value > 9)
        return 0;
    return RowCharacter(twoof5::kDigitTable[value]);
}
