// Code 39 Extended (full ASCII): a Code 39 decode whose text is then expanded from the
// two-character shift codes.
#pragma once

#include "oned/codecs/Code39Barcode.h"

class Code39ExtBarcode : public Code39Barcode {
public:
    static constexpr int kExtendedCount = 89;

    Code39ExtBarcode() = default;
    ~Code39ExtBarcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x80000; }
    const char* Name() override { return "Code 39 Extended"; }
    int TableSize() override { return kExtendedCount; }
    // The expanded text may hold NUL bytes (from "%U"), so its length is kept explicitly.
    int TextLength() override { return textLength + 1; }
    TextString CharacterPattern(int character) override;
    int ValidateText(TextString text, int* characterCount) override;
    int AddToCheckSum(int accumulator, int character) override;
    static const ExtendedRow* ExtendedTable();

private:
    int Expand(int result);
    int textLength = 0;
};
