// Code 93 Extended decoder: expands the shift characters (values 43 to 46) of a Code 93
// decode; the data characters with the same texts stay data.
#include "oned/codecs/Code93ExtBarcode.h"

#include <cstring>
#include <string>

#include "oned/codecs/Code93Tables.h"

const ExtendedRow* Code93ExtBarcode::ExtendedTable() { return code93::kExtendedTable.data(); }

int Code93ExtBarcode::Expand(int result)
{
    std::string out;
    for (int i = 0; i < decodedCount; ++i) {
        const int v = decodedValues[i];
        if (v < code93::kFirstShift) {
            out += code93::kTable[v].text;
            continue;
        }
        // A shift without a partner in its range is dropped.
        if (i + 1 < decodedCount) {
            const int mapped = FullAsciiCharacter(code93::kTable[v].text[0], code93::kTable[decodedValues[i + 1]].text[0]);
            if (mapped >= 0) {
                out.push_back(static_cast<char>(mapped));
                ++i;
            }
        }
    }
    SetText(out.data(), static_cast<int>(out.size())); // never longer than the Code 93 text
    textLength = static_cast<int>(out.size());
    return result;
}

int Code93ExtBarcode::AddToCheckSum(int accumulator, int character)
{
    const int row = ExtendedRowOf(static_cast<char>(character));
    if (row < 0)
        return Code93Barcode::AddToCheckSum(accumulator, character);
    int first = -1, second = -1;
    if (!SplitExtendedCode(code93::kExtendedTable[static_cast<size_t>(row)], code93::kTable, code93::kTableSize,
                           &first, &second))
        return accumulator;
    // By value: a shift character has the text of a data character.
    accumulator = AddValueToCheckSum(accumulator, code93::kTable[first].value);
    return AddValueToCheckSum(accumulator, code93::kTable[second].value);
}
