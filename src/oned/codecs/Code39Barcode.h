// Code 39 codec: 43 characters of nine narrow/wide elements plus a narrow gap, with the
// optional modulo-43 check character.
#pragma once

#include "oned/codecs/Barcodes.h"

// Both decode entry points end in DecodeCharacters, which finds the guards, looks up each
// character and sums the values before the last. A matching check character stays in the text and
// is only flagged. On the encoding side AddToCheckSum, FinishCheckSum and CheckCharacterText build
// on each other in that order.
class Code39Barcode : public Barcodes {
public:
    static constexpr int kCharacterCount = 43;

    Code39Barcode() = default;
    ~Code39Barcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int CheckCharacterCount() override { return 1; }
    int IsCheckMandatory() override { return 0; }
    int TypeCode() override { return 0x100; }
    const char* Name() override { return "Code 39"; }
    int WidthClassCount() override { return 2; }
    TextString CharacterPattern(int character) override;
    TextString StartPattern() override { return TextString("1211212111"); }
    TextString StopPattern() override { return TextString("121121211"); }
    // Nine of the ten start elements, leaving out the narrow gap.
    int StartCompareLength(int) override { return 9; }
    int AllowsGuardSearch() override { return 1; }
    // Start with gap 10, one character with gap 10, stop without gap 9.
    int MinimumLength() override { return 29; }
    int ElementsPerCharacter() override { return 10; }
    int CharacterCompareLength() override { return 9; }
    int TableSize() override { return kCharacterCount; }
    int CharacterIndex(int character) override;
    int ValidateText(TextString text, int* characterCount) override;
    int AddToCheckSum(int accumulator, int character) override;
    // "AB" sums to 10 + 11 = 21, which CheckCharacterText turns into 'L'.
    int FinishCheckSum(int accumulator) override { return accumulator % 43; }
    int CheckCharacterText(int value) override;
    virtual const CharacterRow* CharacterTable();

protected:
    // The decode shared by both entry points; alternatives may be null.
    int DecodeCharacters(const char* widths, const char* alternatives);
};
