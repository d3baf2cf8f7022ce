// Datalogic 2 of 5: Matrix 2 of 5 characters between short guards; no check digit.
#pragma once

#include "oned/codecs/TwoOfFiveBarcode.h"

// The overrides describe the symbol's guards and sizes, and DecodePass turns the elements between
// the guards into digits.
class DataLogic2of5Barcode : public TwoOfFiveBarcode {
public:
    int TypeCode() override { return 0x8; }
    const char* Name() override { return "Code 2/5 Datalogic"; }
    int WidthClassCount() override { return 2; }
    TextString StartPattern() override { return TextString("1111"); }
    TextString StopPattern() override { return TextString("211"); }
    int StartCompareLength(int) override { return 4; }
    int TableSize() override { return 10; }
    // The shortest symbol has 13 elements: four for the start, six for one digit, three for the
    // stop.
    int MinimumLength() override { return 13; }
    int ElementsPerCharacter() override { return 6; }

private:
    int DecodePass(const char* widths, const char* alternatives) override;
};
