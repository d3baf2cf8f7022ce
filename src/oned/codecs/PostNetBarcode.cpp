// PostNet decoding. The bar count and both frame bars are checked before any digit is read,
// and the check digit is mandatory: a symbol whose digit sum is no multiple of 10 is not
// delivered.
#include "oned/codecs/PostNetBarcode.h"

#include <cstring>

namespace {

constexpr int kBarsPerDigit = 5;
constexpr int kWeights[kBarsPerDigit] = {7, 4, 2, 1, 0};

// 6, 10 or 12 digits (ZIP, ZIP + 4, ZIP + 4 + delivery point, each with its check digit)
// between the two frame bars.
int DigitCountOf(size_t length)
{
    for (int digits : {6, 10, 12})
        if (length == static_cast<size_t>(kBarsPerDigit * digits + 2))
            return digits;
    return 0;
}

} // namespace

int PostNetBarcode::GroupDigit(const char* bars)
{
    int full = 0;
    int sum = 0;
    for (int i = 0; i < kBarsPerDigit; ++i)
        if (bars[i] == 'F') {
            ++full;
            sum += kWeights[i];
        }
    if (full != 2)
        return -1;
    return sum == 11 ? 0 : sum;  // 7 + 4 stands for 0
}

int PostNetBarcode::Decode(const char* bars)
{
    if (!bars)
        return 0;
    const size_t length = std::strlen(bars);
    if (length <= 6) {
        // Too short for any digit: the empty number, trivially checked, and no read.
        ClearResult();
        text[0] = '0';
        checkVerified = 1;
        return 0;
    }
    const int digitCount = DigitCountOf(length);
    if (digitCount == 0 || bars[0] != 'F' || bars[length - 1] != 'F')
        return 0;

    char digits[12];
    int sum = 0;
    for (int d = 0; d < digitCount; ++d) {
        const int digit = GroupDigit(bars + 1 + kBarsPerDigit * d);
        if (digit < 0)
            return 0;
        digits[d] = static_cast<char>('0' + digit);
        sum += digit;
    }
    const int savedConfidence = confidence;  // this codec leaves the confidence as it was
    ClearResult();
    confidence = savedConfidence;
    if (sum % 10 != 0)
        return 0;
    checkVerified = 1;
    // The check digit never enters the text; leading zeros of a ZIP code are kept.
    SetText(digits, digitCount - 1);
    return 1;
}

int PostNetBarcode::DecodeWithAlternatives(char* first, char* second)
{
    const int result = Decode(first);
    return result ? result : Decode(second);
}
