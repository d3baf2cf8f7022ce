// Base of the 4-state and PostNet codecs: a codec whose input is one letter per bar
// ('F' full, 'A' ascender, 'D' descender, 'T' tracker) instead of module widths.
#pragma once

#include "oned/codecs/Barcodes.h"

class PostalBarcode : public Barcodes {
public:
    PostalBarcode() = default;
    ~PostalBarcode() override = default;

    virtual int BarStateCount();
    // Height of a short bar relative to a full bar.
    virtual double ShortBarRatio();
    virtual int LookupBars(const char* widths, const uint16_t* tree, int count, int16_t* value);
    virtual int LookupBarsWithAlternatives(char* widths, const uint16_t* tree, int count,
                                           char* alternatives, int16_t* value);
};
