// Datalogic 2 of 5 codec.
#include "oned/codecs/DataLogic2of5Barcode.h"

#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
// All six positions are listed, so bars and spaces alike take part in the digit lookup.
constexpr int kElements[6] = {0, 1, 2, 3, 4, 5};
// Length of the start pattern "1111" that StartPattern and StartCompareLength give in the header;
// the three must change together.
constexpr int kStartLength = 4;
}  // namespace

int DataLogic2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    if (!twoof5::ReadDigits(*this, span.data, span.codes, span.count, 6, kElements, 6,
                            twoof5::kDatalogicTree.data(), false, digits))
        return 0;
    return DeliverDigits(digits, false);  // Datalogic has no check digit
}
