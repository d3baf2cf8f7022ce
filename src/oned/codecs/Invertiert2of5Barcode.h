// Inverted 2 of 5: the digit is carried by the five spaces of each character, the bars are
// narrow; optional mod-10 check digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

class Invertiert2of5Barcode : public TwoOfFiveBarcode {
public:
    int TypeCode() override { return 0x10; }
    const char* Name() override { return "Code 2/5 Inverted"; }
    int WidthClassCount() override { return 2; }
    TextString StartPattern() override { return TextString("1212111"); }
    TextString StopPattern() override { return TextString("211121"); }
    int StartCompareLength(int) override { return 7; }
    int TableSize() override { return 10; }
    int MinimumLength() override { return 23; }
    int ElementsPerCharacter() override { return 10; }

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
