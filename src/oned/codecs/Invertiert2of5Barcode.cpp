// Inverted 2 of 5 codec.
#include "oned/codecs/Invertiert2of5Barcode.h"

#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
// Reads each character as ten consecutive elements and delivers the digits found between the
// guards, giving up at the first unreadable one.
constexpr int kElements[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kStartLength = 7;
}  // namespace

int Invertiert2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    // The tree's patterns include the narrow bars, so all ten elements are looked up and no
    // separate spacing test is requested.
    if (!twoof5::ReadDigits(*this, span.data, span.codes, span.count, 10, kElements, 10,
                            twoof5::kInvertedTree.data(), false, digits))
        return 0;
    return DeliverDigits(digits, twoof5::LastDigitChecks(digits));
}
