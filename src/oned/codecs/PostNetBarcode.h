// PostNet: two-state bars, a full frame bar at each end and five bars per digit, two of them
// full, weighted 7-4-2-1-0; the last digit is a check digit that makes the sum a multiple
// of 10.
#pragma once

#include "oned/codecs/PostalBarcode.h"

class PostNetBarcode : public PostalBarcode {
public:
    static constexpr int kDigitCount = 10;

    PostNetBarcode() = default;
    ~PostNetBarcode() override = default;

    int Decode(const char* bars) override;
    int DecodeWithAlternatives(char* first, char* second) override;
    int CheckCharacterCount() override { return 1; }
    int TypeCode() override { return 0x400000; }
    const char* Name() override { return "PostNet"; }
    int TableSize() override { return kDigitCount; }
    int ValidateText(TextString, int*) override { return 0; }
    TextString Encode(TextString) override { return TextString(); }
    int BarStateCount() override { return 2; }
    double ShortBarRatio() override { return 0.5; }
    virtual int ReservedFlag() { return 1; }

    // Digit of five bars ('F' full, anything else half), -1 unless exactly two are full.
    static int GroupDigit(const char* bars);
};
