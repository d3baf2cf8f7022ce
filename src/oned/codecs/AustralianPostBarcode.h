// Australia Post 4-state customer barcode (37, 52 or 67 bars): Reed-Solomon correction over
// GF(64), then the format control code, the 8-digit sorting code and the customer field.
#pragma once

#include "oned/codecs/PostalBarcode.h"

class AustralianPostBarcode : public PostalBarcode {
public:
    AustralianPostBarcode() = default;
    ~AustralianPostBarcode() override = default;

    int Decode(const char* bars) override;
    int DecodeWithAlternatives(char* first, char* second) override;
    int CheckCharacterCount() override { return checkCharacterCount; }
    int TypeCode() override { return 0x10000000; }
    const char* Name() override { return "Australian Post 4 State"; }
    TextString StartPattern() override { return TextString("AT"); }
    TextString StopPattern() override { return TextString("AT"); }
    int StartPatternLength() override { return 2; }
    int StopPatternLength() override { return 2; }
    int TableSize() override { return 0; }
    TextString Encode(TextString) override { return TextString(); }
    virtual int ReservedFlag() { return 1; }

    // Value of a bar letter (F 0, A 1, D 2, T 3), -1 for any other letter.
    static int BarValue(char bar);
    // Digit of a bar pair by the two-bar table, -1 when the pair is no digit.
    static int PairDigit(const char* bars);
    // Character of a bar triple by the three-bar table, 0 when the triple has none.
    static char TripleCharacter(const char* bars);
    // Two-digit number of four bars, -1 when either pair is no digit.
    static int TwoDigitNumber(const char* bars);
};
