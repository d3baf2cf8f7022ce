// Decode frame of the 2 of 5 codecs.
#include "oned/codecs/TwoOfFiveBarcode.h"

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/TwoOfFive.h"

// Frames a decode pass: the alternatives must match the widths before DecodePass runs, because
// MatchDigits applies one offset to both strings.
int TwoOfFiveBarcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodePass(widths, alternatives);
}

TwoOfFiveBarcode::GuardedDigits TwoOfFiveBarcode::MatchDigits(const char* widths, const char* alternatives,
                                                              int startLength)
{
    const char* start = nullptr;
    const int n = MatchGuards(widths, &start);
    // Clearing before the count is tested means that a guard mismatch also leaves no old result
    // behind.
    ClearResult();
    if (n < 1)
        return {nullptr, nullptr, 0};
    const char* data = start + startLength;
    return {data, twoof5::AlignedAlternatives(widths, alternatives, data), n};
}

int TwoOfFiveBarcode::DeliverDigits(const std::string& digits, bool lastDigitChecks)
{
    // The check fields and confidence are set only after the text is accepted, so a failure never
    // reports a verified check digit.
    if (digits.empty() || !SetText(digits.data(), static_cast<int>(digits.size())))
        return 0;
    checkVerified = lastDigitChecks ? 1 : 0;
    checkCharacterCount = lastDigitChecks ? 1 : 0;
    confidence = 100;
    return 100;
}
