// The decode frame the seven 2 of 5 codecs share: both entry points lead to one pass over the
// guarded digits, and the members whose last digit is an optional check digit deliver their
// digits alike.
#pragma once

#include <string>

#include "oned/codecs/Barcodes.h"

class TwoOfFiveBarcode : public Barcodes {
public:
    int Decode(const char* widths) override { return DecodePass(widths, nullptr); }
    int DecodeWithAlternatives(char* widths, char* alternatives) override;

protected:
    // The characters between the guards: where their elements (and their alternative codes)
    // start and how many there are; count < 1 when the guards do not match.
    struct GuardedDigits {
        const char* data;
        const char* codes;
        int count;
    };

    // One decode, exact when alternatives is null.
    virtual int DecodePass(const char* widths, const char* alternatives) = 0;
    // Matches the guards and clears the previous result.
    GuardedDigits MatchDigits(const char* widths, const char* alternatives, int startLength);
    // Sets the digits as text; the check flag and count are 1 when the last digit checks.
    // Confidence 100, or 0 when the text does not fit.
    int DeliverDigits(const std::string& digits, bool lastDigitChecks);
};
