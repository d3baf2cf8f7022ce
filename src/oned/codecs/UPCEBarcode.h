// UPC-E: six digits of a zero-suppressed UPC-A number (number system 0) whose set A / set B
// parity carries the check digit; delivered as the 12-digit UPC-A text.
#pragma once

#include "oned/codecs/Barcodes.h"

namespace eanupc {
class DigitReader;
}

class UPCEBarcode : public Barcodes {
public:
    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int CheckCharacterCount() override { return 1; }
    int TypeCode() override { return 0x8000; }
    const char* Name() override { return "UPC Version E Code"; }
    int WidthClassCount() override { return 4; }
    // Pattern of an ASCII digit in the number set that check digit paritySet (0..9) selects for
    // position 0..5.
    TextString ParityPattern(int character, int paritySet, int position) override;
    TextString StartPattern() override { return TextString("111"); }
    TextString StopPattern() override { return TextString("111111"); }
    int TableSize() override { return 10; }
    int ValidateText(TextString text, int* characterCount) override;
    int EanCheckDigit(TextString digits, int count, int initial) override;
    int MinimumLength() override { return 33; }
    int ElementsPerCharacter() override { return 4; }

private:
    // Reads the six digits once the guards matched, expands them and applies the check.
    int ReadDigits(const eanupc::DigitReader& reader);
};
