// Datalogic 2 of 5 codec.
#include "oned/codecs/DataLogic2of5Barcode.h"

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
constexpr int kElements[6] = {0, 1, 2, 3, 4, 5};
constexpr int kStartLength = 4;
}  // namespace

int DataLogic2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const char* start = nullptr;
    const int n = MatchGuards(widths, &start);
    ClearResult();
    if (n < 1)
        return 0;
    const char* data = start + kStartLength;
    const char* codes = twoof5::AlignedAlternatives(widths, alternatives, data);
    std::string digits;
    if (!twoof5::ReadDigits(*this, data, codes, n, 6, kElements, 6, twoof5::kDatalogicTree.data(), false,
                            digits))
        return 0;
    if (!SetText(digits.data(), static_cast<int>(digits.size())))
        return 0;
    checkCharacterCount = 0;
    checkVerified = 0;
    confidence = 100;
    return 100;
}

int DataLogic2of5Barcode::Decode(const char* widths)
{
    return DecodePass(widths, nullptr);
}

int DataLogic2of5Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, alternatives);
}
