// Code 93 codec: 47 characters of six elements (nine modules), the two modulo-47 check
// characters C and K, and the correction of one wrong or unreadable character with them.
#pragma once

#include <cstdint>

#include "oned/codecs/Barcodes.h"

class Code93Barcode : public Barcodes {
public:
    static constexpr int kCharacterCount = 47;

    Code93Barcode();
    ~Code93Barcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int CheckCharacterCount() override { return 2; }
    int TypeCode() override { return 0x400; }
    const char* Name() override { return "Code 93"; }
    int WidthClassCount() override { return 4; }
    TextString CharacterPattern(int character) override;
    TextString StartPattern() override { return TextString("111141"); }
    TextString StopPattern() override { return TextString("1111411"); }
    int AllowsGuardSearch() override { return 1; }
    int MinimumLength() override { return 31; }
    int ElementsPerCharacter() override { return 6; }
    int CharacterCompareLength() override { return 6; }
    int TableSize() override { return kCharacterCount; }
    int CharacterIndex(int character) override;
    int ValidateText(TextString text, int* characterCount) override;
    int CheckCharacterText(int value) override;
    int BeginCheckSum(int characterCount) override;
    int AddToCheckSum(int accumulator, int character) override;
    virtual const CharacterRow* CharacterTable();

    // Corrects one data character of values[0 .. n - 3] so that both checks hold; cSum and
    // kSum are the plain check sums and are brought up to date. With onlyPosition >= 0 the
    // correction may touch only that position (a character that could not be read).
    // 1 when a position was corrected.
    int CorrectOneCharacter(int* values, int n, long long* cSum, long long* kSum, int onlyPosition = -1);

    int32_t checkCounter;

protected:
    int DecodeCharacters(const char* widths, const char* alternatives);
    int AddValueToCheckSum(int accumulator, int value);
    // Values of the characters now in text (data, and C and K when they are appended).
    int decodedValues[kTextCapacity];
    int decodedCount;
};
