// UPC-A: an EAN-13 symbol whose leading digit is 0; the text is the 12 digits without it.
#pragma once

#include "oned/codecs/EAN13Barcode.h"

class UPCABarcode : public EAN13Barcode {
public:
    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x4000; }
    const char* Name() override { return "UPC Version A Code"; }
    TextString CharacterPattern(int character) override;

protected:
    bool ValidTextLength(int length) override { return length == 11 || length == 12; }

private:
    // Keeps an EAN-13 reading only when its leading digit is 0, and drops that digit.
    int KeepUpcA(int ean13Result);
};
