// BCD Matrix codec.
#include "oned/codecs/BCDMatrixBarcode.h"

#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
// Reads the digits found between the guards through one pattern tree, computes a check digit over
// all but the last of them, and passes the digits and the comparison result on to DeliverDigits.
constexpr int kElements[4] = {0, 1, 2, 3};
constexpr int kStartLength = 6;
}  // namespace

int BCDMatrixBarcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    if (!twoof5::ReadDigits(*this, span.data, span.codes, span.count, 4, kElements, 4,
                            twoof5::kBcdTree.data(), false, digits))
        return 0;
    // Weights counted from the first digit, unlike the rest of the family.
    const int count = static_cast<int>(digits.size());
    const int check = twoof5::CheckDigitWeightedFromLeft(digits.data(), count - 1);
    // A mismatch does not end the pass here; it only reaches DeliverDigits as a false flag.
    return DeliverDigits(digits, digits[count - 1] - '0' == check);
}
