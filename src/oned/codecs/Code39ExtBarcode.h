// Code 39 Extended (full ASCII): a Code 39 decode whose text is then expanded from the
// two-character shift codes.
#pragma once

#include "oned/codecs/Code39Barcode.h"
#include "oned/codecs/FullAsciiBarcode.h"

class Code39ExtBarcode : public FullAsciiBarcode<Code39ExtBarcode, Code39Barcode> {
public:
    static constexpr int kExtendedCount = 89;

    Code39ExtBarcode() = default;
    ~Code39ExtBarcode() override = default;

    int TypeCode() override { return 0x80000; }
    const char* Name() override { return "Code 39 Extended"; }
    int AddToCheckSum(int accumulator, int character) override;
    static const ExtendedRow* ExtendedTable();

private:
    friend class FullAsciiBarcode<Code39ExtBarcode, Code39Barcode>;
    int Expand(int result);
};
