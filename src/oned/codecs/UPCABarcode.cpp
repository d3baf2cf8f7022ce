// UPC-A codec: the EAN-13 decoding restricted to leading digit 0.
#include "oned/codecs/UPCABarcode.h"

#include "oned/codecs/EanUpcTables.h"

#include <cstring>

// Runs the inherited EAN-13 decoders and filters what they return: a positive result survives only
// if the text starts with 0, and the 12 digits after it become the new text.
int UPCABarcode::KeepUpcA(int ean13Result)
{
    if (ean13Result <= 0)
        return 0;
    if (text[0] != '0') {
        ClearResult();
        return 0;
    }
    // Holds no terminator, so SetText gets the length 12 explicitly.
    char digits[12];
    std::memcpy(digits, text + 1, sizeof(digits));
    SetText(digits, 12);
    return ean13Result;
}

int UPCABarcode::Decode(const char* widths)
{
    return KeepUpcA(EAN13Barcode::Decode(widths));
}

int UPCABarcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    return KeepUpcA(EAN13Barcode::DecodeWithAlternatives(widths, alternatives));
}

TextString UPCABarcode::CharacterPattern(int character)
{
    const int row = FindText(eanupc::kDigitTable, 10, static_cast<char>(character));
    return row < 0 ? TextString() : RowPattern(eanupc::kDigitTable[row]);
}
