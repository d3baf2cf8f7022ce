// Matrix 2 of 5 codec.
#include "oned/codecs/Matrix2of5Barcode.h"

#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
// Reads the digits between the guards from five elements each and delivers them unless one is
// unreadable.
constexpr int kElements[5] = {0, 1, 2, 3, 4};
constexpr int kStartLength = 6;
}  // namespace

int Matrix2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    // The stride is 6 but only five elements are looked up, so the width of the sixth, the gap,
    // does not affect the digit.
    if (!twoof5::ReadDigits(*this, span.data, span.codes, span.count, 6, kElements, 5,
                            twoof5::kDigitTree.data(), false, digits))
        return 0;
    return DeliverDigits(digits, twoof5::LastDigitChecks(digits));
}
