// BCD Matrix: four elements per digit (the 2 of 5 pattern without its parity element);
// optional check digit weighted from the first digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

class BCDMatrixBarcode : public TwoOfFiveBarcode {
public:
    int TypeCode() override { return 0x20; }
    const char* Name() override { return "Code BCD Matrix"; }
    int WidthClassCount() override { return 2; }
    TextString StartPattern() override { return TextString("112211"); }
    TextString StopPattern() override { return TextString("11221"); }
    int StartCompareLength(int) override { return 5; }
    int TableSize() override { return 10; }
    int MinimumLength() override { return 10; }
    int ElementsPerCharacter() override { return 4; }

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
