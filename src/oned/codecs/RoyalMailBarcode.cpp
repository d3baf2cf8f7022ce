// Royal Mail 4-state customer code decoding. The check character is mandatory: a symbol
// whose check fails is not delivered, a wrong start or stop bar only lowers the confidence.
#include "oned/codecs/RoyalMailBarcode.h"

#include <cstring>

namespace {

// Each character has two bars with an ascender and two with a descender; the row value
// follows the ascender pattern, the column value the descender pattern.
constexpr RoyalMailRow kTable[RoyalMailBarcode::kCharacterCount] = {
    {"TTFF", '0', 0, 1, 1},  {"TDAF", '1', 1, 1, 2},  {"TDFA", '2', 2, 1, 3},
    {"DTAF", '3', 3, 1, 4},  {"DTFA", '4', 4, 1, 5},  {"DDAA", '5', 5, 1, 0},
    {"TADF", '6', 6, 2, 1},  {"TFTF", '7', 7, 2, 2},  {"TFDA", '8', 8, 2, 3},
    {"DATF", '9', 9, 2, 4},  {"DADA", 'A', 10, 2, 5}, {"DFTA", 'B', 11, 2, 0},
    {"TAFD", 'C', 12, 3, 1}, {"TFAD", 'D', 13, 3, 2}, {"TFFT", 'E', 14, 3, 3},
    {"DAAD", 'F', 15, 3, 4}, {"DAFT", 'G', 16, 3, 5}, {"DFAT", 'H', 17, 3, 0},
    {"ATDF", 'I', 18, 4, 1}, {"ADTF", 'J', 19, 4, 2}, {"ADDA", 'K', 20, 4, 3},
    {"FTTF", 'L', 21, 4, 4}, {"FTDA", 'M', 22, 4, 5}, {"FDTA", 'N', 23, 4, 0},
    {"ATFD", 'O', 24, 5, 1}, {"ADAD", 'P', 25, 5, 2}, {"ADFT", 'Q', 26, 5, 3},
    {"FTAD", 'R', 27, 5, 4}, {"FTFT", 'S', 28, 5, 5}, {"FDAT", 'T', 29, 5, 0},
    {"AADD", 'U', 30, 0, 1}, {"AFTD", 'V', 31, 0, 2}, {"AFDT", 'W', 32, 0, 3},
    {"FATD", 'X', 33, 0, 4}, {"FADT", 'Y', 34, 0, 5}, {"FFTT", 'Z', 35, 0, 0},
};

constexpr int kBarsPerCharacter = 4;

bool IsSymbolLength(size_t length)
{
    return length == 30 || length == 34 || length == 38 || length == 42;
}

} // namespace

const RoyalMailRow* RoyalMailBarcode::Table() { return kTable; }

const RoyalMailRow* RoyalMailBarcode::FindRow(const char* bars)
{
    for (const RoyalMailRow& row : kTable)
        if (std::memcmp(row.bars, bars, kBarsPerCharacter) == 0)
            return &row;
    return nullptr;
}

char RoyalMailBarcode::CheckCharacter(int rowSum, int columnSum)
{
    int row = rowSum % 6;
    int column = columnSum % 6;
    if (row <= 0)
        row += 6;
    if (column <= 0)
        column += 6;
    const int index = 6 * (row - 1) + (column - 1);
    return index >= 0 && index < kCharacterCount ? kTable[index].character : 0;
}

int RoyalMailBarcode::Decode(const char* bars)
{
    if (!bars)
        return 0;
    const size_t length = std::strlen(bars);
    if (!IsSymbolLength(length))
        return 0;
    ClearResult();

    const bool guardsHold = bars[0] == 'A' && bars[length - 1] == 'F';
    const int groups = static_cast<int>((length - 2) / kBarsPerCharacter);
    char characters[16] = {};
    int rowSum = 0;
    int columnSum = 0;
    for (int g = 0; g < groups; ++g) {
        const RoyalMailRow* row = FindRow(bars + 1 + kBarsPerCharacter * g);
        if (!row)
            return 0;
        characters[g] = row->character;
        if (g + 1 < groups) {
            rowSum += row->rowValue;
            columnSum += row->columnValue;
        }
    }

    // A wrong check character is a misread, not a weak read: nothing is delivered.
    if (CheckCharacter(rowSum, columnSum) != characters[groups - 1]) {
        confidence = 30;
        return 0;
    }
    checkVerified = 1;
    confidence = guardsHold ? 100 : 30;
    if (outputOptions.appendCheckCharacters) {
        checkCharacterCount = 1;
        SetText(characters, groups);
    } else {
        SetText(characters, groups - 1);
    }
    return 100;
}

int RoyalMailBarcode::DecodeWithAlternatives(char* first, char* second)
{
    const int result = Decode(first);
    return result ? result : Decode(second);
}
