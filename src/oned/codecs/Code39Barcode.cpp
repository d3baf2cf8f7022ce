// Code 39 decoder: guards through the shared guard check, nine-element character lookup,
// and the optional modulo-43 check character; plus the encoder-side helpers.
#include "oned/codecs/Code39Barcode.h"

#include <cstring>
#include <string>

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/Code39Tables.h"
#include "oned/codecs/PatternTree.h"

namespace {

constexpr auto kTree = patterntree::Build<patterntree::Capacity(code39::kTableSize, 9, 2)>(code39::kTable, 9, 2);

} // namespace

const CharacterRow* Code39Barcode::CharacterTable() { return code39::kTable; }

TextString Code39Barcode::CharacterPattern(int character)
{
    const int row = FindText(code39::kTable, kCharacterCount, static_cast<char>(character));
    return row < 0 ? TextString() : TextString(code39::kTable[row].pattern);
}

int Code39Barcode::DecodeCharacters(const char* widths, const char* alternatives)
{
    const char* dataStart = nullptr;
    const int n = MatchGuards(widths, &dataStart);
    if (n < 1) {
        ClearResult();
        return 0;
    }
    const int guardConfidence = confidence;
    const size_t offset = static_cast<size_t>(dataStart - widths);
    std::string out;
    int sum = 0;
    int lastValue = 0;
    for (int i = 0; i < n; ++i) {
        const size_t pos = offset + 10 + 10 * static_cast<size_t>(i);
        const int value = code39::LookupCharacter(*this, widths, alternatives, pos, kTree.data());
        if (value < 0) {
            ClearResult();
            return 0;
        }
        out += code39::kTable[value].text;
        if (i < n - 1)
            sum += value;
        lastValue = value;
    }
    if (!SetText(out.data(), static_cast<int>(out.size()))) {
        ClearResult();
        return 0;
    }
    // The check character is optional: a last character that does not match the sum is
    // taken as data. A lone character has no data before it to check, so it is data too
    // (a single '0' would otherwise match the empty sum).
    const bool checked = n >= 2 && sum % 43 == lastValue;
    checkVerified = checked ? 1 : 0;
    checkCharacterCount = checked ? 1 : 0;
    confidence = guardConfidence;
    return confidence;
}

int Code39Barcode::Decode(const char* widths)
{
    if (!widths) {
        ClearResult();
        return 0;
    }
    return DecodeCharacters(widths, nullptr);
}

int Code39Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodeCharacters(widths, alternatives);
}

int Code39Barcode::CharacterIndex(int character)
{
    return FindText(code39::kTable, kCharacterCount, static_cast<char>(character));
}

int Code39Barcode::ValidateText(TextString text, int* characterCount)
{
    *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (CharacterIndex(static_cast<unsigned char>(text.CharAt(i))) < 0)
            return ErrorInvalidCharacter;
    return 0;
}

int Code39Barcode::AddToCheckSum(int accumulator, int character)
{
    const int row = CharacterIndex(character);
    return row < 0 ? accumulator : accumulator + code39::kTable[row].value;
}

int Code39Barcode::CheckCharacterText(int value)
{
    return value >= 0 && value < kCharacterCount ? code39::kTable[value].text[0] : 0;
}
