// Code 39 Extended decoder: the Code 39 decode followed by the full-ASCII expansion, with
// the expanded length kept so a NUL character survives.
#include "oned/codecs/Code39ExtBarcode.h"

#include <cstring>

#include "core/util/StatusCodes.h"
#include "oned/codecs/Code39Tables.h"

const ExtendedRow* Code39ExtBarcode::ExtendedTable() { return code39::kExtendedTable.data(); }

int Code39ExtBarcode::Expand(int result)
{
    if (result <= 0) {
        textLength = 0;
        return result;
    }
    int count = static_cast<int>(std::strlen(text)) + 1;
    ExpandFullAscii(text, &count);
    textLength = count - 1;
    std::memset(text + count, 0, static_cast<size_t>(kTextCapacity - count));
    return result;
}

int Code39ExtBarcode::Decode(const char* widths) { return Expand(Code39Barcode::Decode(widths)); }

int Code39ExtBarcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    return Expand(Code39Barcode::DecodeWithAlternatives(widths, alternatives));
}

TextString Code39ExtBarcode::CharacterPattern(int character)
{
    const int row = FindExtendedText(code39::kExtendedTable.data(), kExtendedCount, static_cast<char>(character));
    if (row >= 0)
        return TextString(code39::kExtendedTable[static_cast<size_t>(row)].pattern);
    return Code39Barcode::CharacterPattern(character);
}

int Code39ExtBarcode::ValidateText(TextString text, int* characterCount)
{
    *characterCount = 0;
    for (int i = 0; i < text.Length(); ++i) {
        const char c = text.CharAt(i);
        if (FindExtendedText(code39::kExtendedTable.data(), kExtendedCount, c) >= 0)
            *characterCount += 2;
        else if (CharacterIndex(static_cast<unsigned char>(c)) >= 0)
            *characterCount += 1;
        else
            return ErrorInvalidCharacter;
    }
    return 0;
}

int Code39ExtBarcode::AddToCheckSum(int accumulator, int character)
{
    const int row = FindExtendedText(code39::kExtendedTable.data(), kExtendedCount, static_cast<char>(character));
    if (row < 0)
        return Code39Barcode::AddToCheckSum(accumulator, character);
    int first = -1, second = -1;
    if (SplitExtendedCode(code39::kExtendedTable[static_cast<size_t>(row)], code39::kTable, code39::kTableSize,
                          &first, &second))
        accumulator += code39::kTable[first].value + code39::kTable[second].value;
    return accumulator;
}
