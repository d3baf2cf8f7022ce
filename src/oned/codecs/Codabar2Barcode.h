// Codabar codec: start and stop characters A to D around digits and six punctuation
// characters, seven narrow/wide elements per character, no check character.
#pragma once

#include "oned/codecs/Barcodes.h"

class Codabar2Barcode : public Barcodes {
public:
    static constexpr int kCharacterCount = 20;

    Codabar2Barcode() = default;
    ~Codabar2Barcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int TypeCode() override { return 0x200; }
    const char* Name() override { return "Codabar 2 / ABC-Codabar"; }
    int WidthClassCount() override { return 2; }
    int TableSize() override { return kCharacterCount; }
    TextString CharacterPattern(int character) override;
    int ValidateText(TextString text, int* characterCount) override;

private:
    int DecodeCharacters(const char* widths, const char* alternatives);
    int Fail();
};
