// Interleaved 2 of 5 codec.
#include "oned/codecs/Interleaved2of5Barcode.h"

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <cstring>
#include <string>

namespace {
constexpr int kBars[5] = {0, 2, 4, 6, 8};
constexpr int kSpaces[5] = {1, 3, 5, 7, 9};
constexpr int kStartLength = 4;
}  // namespace

int Interleaved2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const char* start = nullptr;
    const int n = MatchGuards(widths, &start);
    ClearResult();
    if (n < 1)
        return 0;
    const char* data = start + kStartLength;
    const char* codes = twoof5::AlignedAlternatives(widths, alternatives, data);
    std::string digits;
    for (int k = 0; k < n; ++k) {
        const char* pair = data + 10 * k;
        const char* pairCodes = codes ? codes + 10 * k : nullptr;
        const uint16_t* tree = twoof5::kDigitTree.data();
        const int first = twoof5::LookupGathered(*this, pair, pairCodes, kBars, 5, tree);
        const int second = twoof5::LookupGathered(*this, pair, pairCodes, kSpaces, 5, tree);
        if (first < 0 || second < 0)
            return 0;
        digits.push_back(static_cast<char>('0' + first));
        digits.push_back(static_cast<char>('0' + second));
    }
    if (!SetText(digits.data(), static_cast<int>(digits.size())))
        return 0;
    const bool checks = twoof5::LastDigitChecks(digits);
    checkVerified = checks ? 1 : 0;
    checkCharacterCount = checks ? 1 : 0;
    confidence = 100;
    return 100;
}

int Interleaved2of5Barcode::Decode(const char* widths)
{
    // The guard comparison looks at three digits; the exact decode wants the whole start.
    if (!widths || std::strncmp(widths, "1111", 4) != 0) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, nullptr);
}

int Interleaved2of5Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, alternatives);
}

TextString Interleaved2of5Barcode::CharacterPattern(int character)
{
    const int row = CharacterIndex(character);
    if (row < 0)
        return TextString();
    return WithNarrowSpaces(RowPattern(twoof5::kDigitTable[row]));
}

int Interleaved2of5Barcode::CharacterIndex(int character)
{
    return FindText(twoof5::kDigitTable, 10, static_cast<char>(character));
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
    if ((text.Length() + (withCheckDigit ? 1 : 0)) % 2 == 1)
        text.Insert(0, "0");
    if (characterCount)
        *characterCount = text.Length();
    return StatusOk;
}

int Interleaved2of5Barcode::AddToCheckSum(int accumulator, int character, int position)
{
    const int row = CharacterIndex(character);
    const int value = row < 0 ? 0 : twoof5::kDigitTable[row].value;
    return accumulator + value * (position % 2 == 1 ? 1 : 3);
}

int Interleaved2of5Barcode::CheckCharacterText(int value)
{
    if (value < 0 || value > 9)
        return 0;
    return RowCharacter(twoof5::kDigitTable[value]);
}
