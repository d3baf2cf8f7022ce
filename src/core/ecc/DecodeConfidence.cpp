// Confidence of a Reed-Solomon decode from the counts of check symbols, erasures and
// corrected symbols.
#include "core/ecc/DecodeConfidence.h"

DecodeConfidence::DecodeConfidence() : checkSymbols(0), erasures(0), corrected(0), reserve(0) {}

DecodeConfidence::DecodeConfidence(int corrected_, int erasures_, int checkSymbols_)
    : checkSymbols(checkSymbols_), erasures(erasures_), corrected(corrected_), reserve(0) {}

DecodeConfidence::~DecodeConfidence() = default;

int DecodeConfidence::ComputeReserve()
{
    if (checkSymbols > 0 && erasures >= 0 && corrected >= erasures && checkSymbols >= corrected) {
        // 64-bit so that absurd counts cannot overflow; the quotient lies in -100 .. 100.
        const int64_t unused = int64_t(checkSymbols) - erasures - 2 * (int64_t(corrected) - erasures);
        reserve = int32_t(unused * 100 / checkSymbols);
    } else {
        reserve = -1;
    }
    return reserve;
}

int DecodeConfidence::GetConfidence()
{
    const int p = ComputeReserve();
    if (p < 0) {
        reserve = 0;
        return 50;
    }
    if (p >= 62)
        return (10 * p - 620) / 38 + 90;
    if (p >= 50)
        return (10 * p - 500) / 12 + 80;
    if (p >= 37)
        return (10 * p - 370) / 13 + 70;
    if (p >= 25)
        return (10 * p - 250) / 12 + 60;
    return 10 * p / 25 + 50;
}
