// Code 39 Extended decoder: the Code 39 decode followed by the full-ASCII expansion, with
// the expanded length kept so a NUL character survives.
#include "oned/codecs/Code39ExtBarcode.h"

#include <cstring>

#include "oned/codecs/Code39Tables.h"

const ExtendedRow* Code39ExtBarcode::ExtendedTable() { return code39::kExtendedTable.data(); }

int Code39ExtBarcode::Expand(int result)
{
    int count = static_cast<int>(std::strlen(text)) + 1;
    ExpandFullAscii(text, &count);
    textLength = count - 1;
    std::memset(text + count, 0, static_cast<size_t>(kTextCapacity - count));
    return result;
}

int Code39ExtBarcode::AddToCheckSum(int accumulator, int character)
{
    const int row = ExtendedRowOf(static_cast<char>(character));
    if (row < 0)
        return Code39Barcode::AddToCheckSum(accumulator, character);
    int first = -1, second = -1;
    if (SplitExtendedCode(code39::kExtendedTable[static_cast<size_t>(row)], code39::kTable, code39::kTableSize,
                          &first, &second))
        accumulator += code39::kTable[first].value + code39::kTable[second].value;
    return accumulator;
}
