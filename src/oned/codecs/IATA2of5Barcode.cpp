// IATA 2 of 5 codec.
#include "oned/codecs/IATA2of5Barcode.h"

#include "oned/codecs/TwoOfFive.h"
#include "oned/codecs/TwoOfFiveTables.h"

#include <string>

namespace {
constexpr int kElements[5] = {0, 2, 4, 6, 8};
constexpr int kStartLength = 4;
}  // namespace

int IATA2of5Barcode::DecodePass(const char* widths, const char* alternatives)
{
    const GuardedDigits span = MatchDigits(widths, alternatives, kStartLength);
    if (span.count < 1)
        return 0;
    std::string digits;
    if (!twoof5::ReadDigits(*this, span.data, span.codes, span.count, 10, kElements, 5,
                            twoof5::kDigitTree.data(), true, digits))
        return 0;
    // The last digit is the check digit, and it is mandatory: a text whose check fails is not
    // a read (one misread digit would otherwise be delivered as data).
    if (!twoof5::LastDigitChecks(digits))
        return 0;
    // The text keeps the check digit only when asked to.
    const int textLength = static_cast<int>(digits.size()) - (outputOptions.appendCheckCharacters ? 0 : 1);
    if (!SetText(digits.data(), textLength))
        return 0;
    checkCharacterCount = 1;
    checkVerified = 1;
    confidence = 100;
    return confidence;
}
