// Matrix 2 of 5: bar, space, bar, space, bar and a free gap per digit; optional mod-10
// check digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

class Matrix2of5Barcode : public TwoOfFiveBarcode {
public:
    int TypeCode() override { return 0x40; }
    const char* Name() override { return "Code 2/5 Matrix"; }
    int WidthClassCount() override { return 2; }
    TextString StartPattern() override { return TextString("211111"); }
    TextString StopPattern() override { return TextString("21111"); }
    int StartCompareLength(int) override { return 5; }
    int TableSize() override { return 10; }
    int MinimumLength() override { return 17; }
    int ElementsPerCharacter() override { return 6; }

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
