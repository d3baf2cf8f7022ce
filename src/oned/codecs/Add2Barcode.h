// Two-digit EAN/UPC add-on: the parities of the two digits carry the value modulo 4, the
// symbol's only check.
#pragma once

#include "oned/codecs/Barcodes.h"

namespace eanupc {
class DigitReader;
}

class Add2Barcode : public Barcodes {
public:
    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x20000; }
    const char* Name() override { return "Additional 2 Digit Code"; }
    int WidthClassCount() override { return 4; }
    TextString StartPattern() override { return TextString("112"); }
    TextString CentrePattern() override { return TextString("11"); }
    int MinimumLength() override { return 13; }
    int ElementsPerCharacter() override { return 4; }

private:
    int ReadDigits(const eanupc::DigitReader& reader);
};
