// Five-digit EAN/UPC add-on: the parities of the five digits encode a check value computed
// from the digits, the symbol's only check.
#pragma once

#include "oned/codecs/Barcodes.h"

namespace eanupc {
class DigitReader;
}

class Add5Barcode : public Barcodes {
public:
    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x10000; }
    const char* Name() override { return "Additional 5 Digit Code"; }
    int WidthClassCount() override { return 4; }
    TextString StartPattern() override { return TextString("112"); }
    // The separator between two digits.
    TextString StopPattern() override { return TextString("11"); }
    int MinimumLength() override { return 31; }
    int ElementsPerCharacter() override { return 6; }

private:
    // Length, start and separators; true when the frame of a 5-digit add-on is in place.
    bool FrameMatches(const char* widths);
    int ReadDigits(const eanupc::DigitReader& reader);
};
