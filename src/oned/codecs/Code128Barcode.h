// Code 128 codec: code sets A, B and C, SHIFT, FNC1 to FNC4, the modulo-103 check symbol
// and recovery of one unreadable symbol through it.
#pragma once

#include "oned/codecs/Barcodes.h"

// One symbol value of Code 128 with its texts in code sets A, B and C. Set A value 64 is
// the NUL character (empty text); values 96 to 102 have the special texts below.
struct Code128Row {
    char pattern[7];
    char textA[4];
    char textB[4];
    char textC[4];
    int value;
};

class Code128Barcode : public Barcodes {
public:
    static constexpr int kStartA = 103;
    static constexpr int kStartB = 104;
    static constexpr int kStartC = 105;
    static constexpr int kSymbolCount = 103;

    Code128Barcode();
    ~Code128Barcode() override = default;

    int Decode(const char* widths) override;
    int DecodeWithAlternatives(char* widths, char* alternatives) override;
    int CheckCharacterCount() override { return 1; }
    int TypeCode() override { return 0x800; }
    const char* Name() override { return "Code 128"; }
    int TextLength() override { return textLength + 1; }
    int WidthClassCount() override { return 4; }
    int TableSize() override { return kSymbolCount; }
    TextString Encode(TextString text) override;
    int ValidateText(TextString text, int* characterCount) override;
    virtual const Code128Row* CharacterTable();

    // Decodes the n symbols after the start (the check symbol included) that begin at data.
    int DecodeSymbols(const char* data, const char* alternatives, int n, int startValue);

    int32_t textLength;

protected:
    // Start value of the first six digits, -1 when they are no start.
    static int StartValue(const char* widths);
    // Locates the stop; on success sets *count to the symbols between start and stop.
    // Strict mode (the decoders with alternatives and EAN-128) refuses junk that does not
    // read as a space symbol and a stop without its last bar.
    int FindStop(const char* widths, int length, bool strict, int* count);
    int Fail();
};
