// Code 32 (Italian pharmacode): six base-32 characters drawn as Code 39 characters, read
// as "A" plus nine decimal digits with a modulo-10 check digit.
#pragma once

#include "oned/codecs/Barcodes.h"

class Code32Barcode : public Barcodes {
public:
    static constexpr int kCharacterCount = 32;

    Code32Barcode() = default;
    ~Code32Barcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x80; }
    const char* Name() override { return "Code 32"; }
    int WidthClassCount() override { return 2; }
    TextString StartPattern() override { return TextString("1211212111"); }
    TextString StopPattern() override { return TextString("121121211"); }
    int StartCompareLength(int) override { return 9; }
    int AllowsGuardSearch() override { return 1; }
    int MinimumLength() override { return 29; }
    int ElementsPerCharacter() override { return 10; }
    int CharacterCompareLength() override { return 9; }
    int TableSize() override { return kCharacterCount; }
    // Turns the six base-32 characters in text into "A" and nine digits and checks the last.
    // 0 when the number does not fit nine digits (the symbol is then no Code 32).
    virtual int ConvertBase32();

private:
    int DecodeCharacters(const char* widths, const char* alternatives);
};
