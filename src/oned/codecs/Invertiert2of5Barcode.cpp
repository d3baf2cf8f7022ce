// Inverted 2 of 5 codec.
#include "oned/codecs/Invertiert2of5Barcode.h"

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
constexpr int kElements[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kStartLength = 7;
}  // namespace

int Invertiert2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const char* start = nullptr;
    const int n = MatchGuards(widths, &start);
    ClearResult();
    if (n < 1)
        return 0;
    const char* data = start + kStartLength;
    const char* codes = twoof5::AlignedAlternatives(widths, alternatives, data);
    std::string digits;
    if (!twoof5::ReadDigits(*this, data, codes, n, 10, kElements, 10, twoof5::kInvertedTree.data(), false,
                            digits))
        return 0;
    if (!SetText(digits.data(), static_cast<int>(digits.size())))
        return 0;
    const bool checks = twoof5::LastDigitChecks(digits);
    checkVerified = checks ? 1 : 0;
    checkCharacterCount = checks ? 1 : 0;
    confidence = 100;
    return 100;
}

int Invertiert2of5Barcode::Decode(const char* widths)
{
    return DecodePass(widths, nullptr);
}

int Invertiert2of5Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, alternatives);
}
