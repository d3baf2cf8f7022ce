// Industrial 2 of 5: the digit is carried by the five bars of each character, the spaces are
// all narrow; optional mod-10 check digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

class Industrie2of5Barcode : public TwoOfFiveBarcode {
public:
    using Barcodes::AddToCheckSum;

    int Decode(const char* widths) override;
    int CheckCharacterCount() override { return 1; }
    int IsCheckMandatory() override { return 0; }
    int TypeCode() override { return 0x1; }
    const char* Name() override { return "Code 2/5 Industry"; }
    int WidthClassCount() override { return 2; }
    TextString CharacterPattern(int character) override;
    TextString StartPattern() override { return TextString("212111"); }
    TextString StopPattern() override { return TextString("21112"); }
    int StartCompareLength(int) override { return 5; }
    int CharacterIndex(int character) override;
    int TableSize() override { return 10; }
    int ValidateText(TextString text, int* characterCount) override;
    int FinishCheckSum(int accumulator) override { return (10 - accumulator % 10) % 10; }
    int CheckCharacterText(int value) override;
    int MinimumLength() override { return 21; }
    int ElementsPerCharacter() override { return 10; }

    // Check accumulator of the encoder side: weight 1 at odd positions, 3 at even ones.
    int AddToCheckSum(int accumulator, int character, int position);

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
