// Confidence of a Reed-Solomon decode: how much of the correction capacity is left unused,
// mapped piecewise-linearly onto 50 .. 100.
#pragma once

#include <cstdint>

class DecodeConfidence {
public:
    DecodeConfidence();
    DecodeConfidence(int corrected, int erasures, int checkSymbols);
    ~DecodeConfidence();

    // Unused share of the capacity in percent (each erasure costs one check symbol, every
    // other corrected symbol two); -1 when the counts are inconsistent. Stored in reserve.
    int ComputeReserve();
    // 100 for a clean decode down to 50 when the capacity was used up or the counts are
    // inconsistent (the stored reserve is then 0).
    int GetConfidence();

    void SetCheckSymbols(int value) { checkSymbols = value; }
    int GetCheckSymbols() const { return checkSymbols; }
    void SetErasures(int value) { erasures = value; }
    int GetErasures() const { return erasures; }
    void SetCorrected(int value) { corrected = value; }
    int GetCorrected() const { return corrected; }

private:
    int32_t checkSymbols;
    int32_t erasures;
    int32_t corrected;
    int32_t reserve;
};
