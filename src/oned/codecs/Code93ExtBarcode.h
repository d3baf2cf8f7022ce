// Code 93 Extended (full ASCII): the Code 93 decode with the four shift characters
// expanded; the data characters '$', '%', '/' and '+' stay as they are.
#pragma once

#include "oned/codecs/Code93Barcode.h"
#include "oned/codecs/FullAsciiBarcode.h"

class Code93ExtBarcode : public FullAsciiBarcode<Code93ExtBarcode, Code93Barcode> {
public:
    static constexpr int kExtendedCount = 86;

    Code93ExtBarcode() = default;
    ~Code93ExtBarcode() override = default;

    int TypeCode() override { return 0x100000; }
    const char* Name() override { return "Code 93 Extended"; }
    int AddToCheckSum(int accumulator, int character) override;
    static const ExtendedRow* ExtendedTable();

private:
    friend class FullAsciiBarcode<Code93ExtBarcode, Code93Barcode>;
    int Expand(int result);
};
