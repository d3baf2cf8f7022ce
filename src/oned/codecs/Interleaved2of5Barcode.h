// Interleaved 2 of 5: digits in pairs, the first in the five bars and the second in the five
// spaces of a character; optional mod-10 check digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

class Interleaved2of5Barcode : public TwoOfFiveBarcode {
public:
    using Barcodes::AddToCheckSum;
    using Barcodes::ValidateText;

    int Decode(const char* widths) override;
    int CheckCharacterCount() override { return 1; }
    int IsCheckMandatory() override { return 0; }
    int TypeCode() override { return 0x2; }
    const char* Name() override { return "Code 2/5 Interleaved"; }
    int WidthClassCount() override { return 2; }
    TextString CharacterPattern(int character) override;
    TextString StartPattern() override { return TextString("1111"); }
    TextString StopPattern() override { return TextString("211"); }
    int StartCompareLength(int) override { return 3; }
    int CharacterIndex(int character) override;
    int TableSize() override { return 10; }
    int ValidateText(TextString text, int* characterCount) override;
    int FinishCheckSum(int accumulator) override { return (10 - accumulator % 10) % 10; }
    int CheckCharacterText(int value) override;
    int MinimumLength() override { return 17; }
    int ElementsPerCharacter() override { return 10; }

    // Encoder side: validates `text` and, when its digit count (with a check digit when
    // withCheckDigit is set) would be odd, puts a leading "0" in front so the pairs fill up.
    int ValidateText(TextString& text, int* characterCount, int withCheckDigit);
    // Check accumulator of the encoder side: weight 1 at odd positions, 3 at even ones.
    int AddToCheckSum(int accumulator, int character, int position);

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
