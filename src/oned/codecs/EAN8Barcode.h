// EAN-8: eight digits in number set A around a centre guard; mandatory mod-10 check digit.
#pragma once

#include "oned/codecs/Barcodes.h"

namespace eanupc {
class DigitReader;
}

class EAN8Barcode : public Barcodes {
public:
    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int CheckCharacterCount() override { return 1; }
    int TypeCode() override { return 0x2000; }
    const char* Name() override { return "EAN 8"; }
    int WidthClassCount() override { return 4; }
    TextString CharacterPattern(int character) override;
    TextString StartPattern() override { return TextString("111"); }
    TextString CentrePattern() override { return TextString("11111"); }
    TextString StopPattern() override { return TextString("111"); }
    int TableSize() override { return 10; }
    int ValidateText(TextString text, int* characterCount) override;
    int EanCheckDigit(TextString digits, int count, int initial) override;
    int MinimumLength() override { return 43; }
    int ElementsPerCharacter() override { return 4; }

private:
    // Reads the eight digits once the guards matched, and applies the check.
    int ReadDigits(const eanupc::DigitReader& reader);
};
