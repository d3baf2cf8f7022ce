// Intelligent Mail barcode: 65 four-state bars carrying a 20-digit tracking code, a routing
// code of 0, 5, 9 or 11 digits and an 11-bit frame check sequence.
#pragma once

#include <cstdint>

#include "oned/codecs/PostalBarcode.h"

// Character and bit that a bar's descender sets, then those its ascender sets.
struct IntelligentMailBarBits {
    uint8_t descenderCharacter;
    uint8_t descenderBit;
    uint8_t ascenderCharacter;
    uint8_t ascenderBit;
};

class IntelligentMailBarcode : public PostalBarcode {
public:
    static constexpr int kBarCount = 65;
    static constexpr int kCharacterCount = 10;

    IntelligentMailBarcode() = default;
    ~IntelligentMailBarcode() override = default;

    int Decode(const char* bars) override;
    int DecodeWithAlternatives(char* first, char* second) override;
    int CheckCharacterCount() override { return checkCharacterCount; }
    int TypeCode() override { return 0x4000000; }
    const char* Name() override { return "IntelligentMail"; }
    int TableSize() override { return 0; }
    TextString Encode(TextString) override { return TextString(); }
    virtual int ReservedFlag() { return 1; }

    // Codeword of a 13-bit character (0..1286 from the 5-of-13 table, 1287..1364 from the
    // 2-of-13 table), -1 when it is in neither.
    static int CodewordOf(int character);
    // Frame check sequence of the 102-bit value given as 13 bytes, most significant first.
    static int FrameCheck(const uint8_t* bytes);
    // The 65 bars' entries, first bar first.
    static const IntelligentMailBarBits* BarTable();
    // Checks the arithmetic on the published example; 1 when it holds.
    static int SelfTest();
};
