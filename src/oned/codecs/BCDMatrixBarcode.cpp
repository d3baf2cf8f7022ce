// BCD Matrix codec.
#include "oned/codecs/BCDMatrixBarcode.h"

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
constexpr int kElements[4] = {0, 1, 2, 3};
constexpr int kStartLength = 6;
}  // namespace

int BCDMatrixBarcode::DecodePass(const char* widths, const char* alternatives)
{
    const char* start = nullptr;
    const int n = MatchGuards(widths, &start);
    ClearResult();
    if (n < 1)
        return 0;
    const char* data = start + kStartLength;
    const char* codes = twoof5::AlignedAlternatives(widths, alternatives, data);
    std::string digits;
    if (!twoof5::ReadDigits(*this, data, codes, n, 4, kElements, 4, twoof5::kBcdTree.data(), false, digits))
        return 0;
    if (!SetText(digits.data(), static_cast<int>(digits.size())))
        return 0;
    // Weights counted from the first digit, unlike the rest of the family.
    const int count = static_cast<int>(digits.size());
    const bool checks =
        digits[count - 1] - '0' == twoof5::CheckDigitWeightedFromLeft(digits.data(), count - 1);
    checkVerified = checks ? 1 : 0;
    checkCharacterCount = checks ? 1 : 0;
    confidence = 100;
    return 100;
}

int BCDMatrixBarcode::Decode(const char* widths)
{
    return DecodePass(widths, nullptr);
}

int BCDMatrixBarcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, alternatives);
}
