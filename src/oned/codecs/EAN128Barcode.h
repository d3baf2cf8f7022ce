// EAN-128 (GS1-128) codec: Code 128 whose first data symbol is FNC1; that mark is removed
// from the text and later FNC1 symbols read as group separators.
#pragma once

#include "oned/codecs/Code128Barcode.h"

class EAN128Barcode : public Code128Barcode {
public:
    EAN128Barcode() = default;
    ~EAN128Barcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x40000; }
    const char* Name() override { return "EAN 128"; }
    TextString Encode(TextString text) override;

private:
    int DecodeChecked(const char* widths, const char* alternatives);
};
