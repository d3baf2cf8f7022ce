// Code 93 Extended (full ASCII): the Code 93 decode with the four shift characters
// expanded; the data characters '$', '%', '/' and '+' stay as they are.
#pragma once

#include "oned/codecs/Code93Barcode.h"

class Code93ExtBarcode : public Code93Barcode {
public:
    static constexpr int kExtendedCount = 86;

    Code93ExtBarcode() = default;
    ~Code93ExtBarcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x100000; }
    const char* Name() override { return "Code 93 Extended"; }
    int TableSize() override { return kExtendedCount; }
    // The expanded text may hold NUL bytes, so its length is kept explicitly.
    int TextLength() override { return textLength + 1; }
    TextString CharacterPattern(int character) override;
    int ValidateText(TextString text, int* characterCount) override;
    int AddToCheckSum(int accumulator, int character) override;
    static const ExtendedRow* ExtendedTable();

private:
    int Expand(int result);
    int textLength = 0;
};
