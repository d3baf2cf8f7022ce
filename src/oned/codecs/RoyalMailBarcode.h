// Royal Mail 4-state customer code: a start ascender, groups of four bars that each encode
// one of '0'..'9', 'A'..'Z', a row/column check character and a full stop bar.
#pragma once

#include "oned/codecs/PostalBarcode.h"

// One character of the 4-state customer code table.
struct RoyalMailRow {
    const char* bars;  // four bar letters
    char character;
    int index;         // position in table order
    int rowValue;
    int columnValue;
};

class RoyalMailBarcode : public PostalBarcode {
public:
    static constexpr int kCharacterCount = 36;

    RoyalMailBarcode() = default;
    ~RoyalMailBarcode() override = default;

    int Decode(const char* bars) override;
    int DecodeWithAlternatives(char* first, char* second) override;
    int CheckCharacterCount() override { return checkCharacterCount; }
    int TypeCode() override { return 0x8000000; }
    const char* Name() override { return "Royal Post 4 State"; }
    TextString StartPattern() override { return TextString("A"); }
    TextString StopPattern() override { return TextString("F"); }
    int StartPatternLength() override { return 1; }
    int StopPatternLength() override { return 1; }
    int TableSize() override { return 0; }
    TextString Encode(TextString) override { return TextString(); }
    virtual int ReservedFlag() { return 1; }

    // Table row of the four bar letters at bars, or null.
    static const RoyalMailRow* FindRow(const char* bars);
    // Check character of the sums of the data characters' row and column values; 0 when the
    // sums give no table index.
    static char CheckCharacter(int rowSum, int columnSum);
    static const RoyalMailRow* Table();
};
