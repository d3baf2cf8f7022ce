// IATA 2 of 5: Industrial 2 of 5 characters between short guards; the last digit is the
// check digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

class IATA2of5Barcode : public TwoOfFiveBarcode {
public:
    int TypeCode() override { return 0x4; }
    const char* Name() override { return "Code 2/5 IATA"; }
    int WidthClassCount() override { return 2; }
    TextString StartPattern() override { return TextString("1111"); }
    TextString StopPattern() override { return TextString("211"); }
    int StartCompareLength(int) override { return 3; }
    int TableSize() override { return 10; }
    int MinimumLength() override { return 17; }
    int ElementsPerCharacter() override { return 10; }

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
