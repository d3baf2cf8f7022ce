// EAN-13 codec.
#include "oned/codecs/EAN13Barcode.h"

#include <algorithm>

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/EanUpcDigits.h"

namespace {

constexpr int kLeftOffset = 3;    // after the start guard
constexpr int kRightOffset = 32;  // after the centre guard
constexpr int kDigitCount = 13;
// The check digit passes a wrong text one time in ten: it vouches for a reading fitted with
// alternatives only while those leave no more than this many candidate texts.
constexpr int kMaxCandidates = 2;

// Weight of digit i (0 = the leading digit, 12 = the check digit) in the check sum.
constexpr int Weight(int i)
{
    return i % 2 == 1 ? 3 : 1;
}

int WeightedSum(const int* digits, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += Weight(i) * digits[i];
    return sum;
}

int LeftOffset(int leftDigit)  // leftDigit 1..6
{
    return kLeftOffset + 4 * (leftDigit - 1);
}

int RightOffset(int rightDigit)  // rightDigit 1..6
{
    return kRightOffset + 4 * (rightDigit - 1);
}

// Leading digit of a parity string ('1' set A, '2' set B for the six left digits), or -1.
int LeadingDigit(Barcodes& codec, const char* parity)
{
    int16_t value = -1;
    if (codec.LookupPattern(parity, eanupc::kEan13ParityTree.data(), 6, &value) <= 0 || value < 0 ||
        value > 9)
        return -1;
    return value;
}

// The number of texts that the alternatives allow (before the check digit), counted over
// every leading digit, whose parity row decides the number set of each left digit; capped
// just above kMaxCandidates.
int CandidateReadings(const eanupc::DigitReader& reader)
{
    int setA[kDigitCount] = {};
    int setB[kDigitCount] = {};
    for (int d = 1; d <= 6; ++d) {
        setA[d] = reader.Readings(LeftOffset(d), eanupc::kSetATree.data());
        setB[d] = reader.Readings(LeftOffset(d), eanupc::kSetBTree.data());
        setA[6 + d] = reader.Readings(RightOffset(d), eanupc::kSetATree.data());
    }
    int candidates = 0;
    for (int leading = 0; leading <= 9 && candidates <= kMaxCandidates; ++leading) {
        int product = 1;
        for (int d = 1; d < kDigitCount && product > 0; ++d) {
            const bool setBDigit = d >= 2 && d <= 6 && eanupc::kEan13ParityRows[leading][d - 1] == 'B';
            product = std::min(product * eanupc::ReadingCount(setBDigit ? setB[d] : setA[d]), kMaxCandidates + 1);
        }
        candidates += product;
    }
    return candidates;
}

}  // namespace

void EAN13Barcode::SetDigitText(const int* digits)
{
    char textDigits[kDigitCount];
    for (int i = 0; i < kDigitCount; ++i)
        textDigits[i] = static_cast<char>('0' + digits[i]);
    SetText(textDigits, kDigitCount);
}

int EAN13Barcode::Decode(const char* widths)
{
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 12)
        return 0;
    const eanupc::DigitReader reader(*this, widths);

    int digits[kDigitCount] = {};
    int missing = -1;
    char parity[7] = "111111";
    // Left digit 1 is always set A, so it may be restored; digits 2..6 carry the parity.
    if (!reader.Read(LeftOffset(1), eanupc::kSetATree.data(), &digits[1]))
        missing = 1;
    for (int d = 2; d <= 6; ++d) {
        const eanupc::EitherSet digit = reader.ReadBothSets(LeftOffset(d));
        if (!digit.Found())
            return 0;
        digits[d] = digit.Value();
        parity[d - 1] = digit.Parity();
    }
    digits[0] = LeadingDigit(*this, parity);
    if (digits[0] < 0)
        return 0;
    for (int d = 1; d <= 6; ++d) {
        if (reader.Read(RightOffset(d), eanupc::kSetATree.data(), &digits[6 + d]))
            continue;
        if (missing >= 0)
            return 0;  // two unreadable digits are more than one check digit can restore
        missing = 6 + d;
    }

    bool verified = false;
    if (missing >= 0) {
        digits[missing] = 0;
        const int c = eanupc::CheckDigitOfSum(WeightedSum(digits, kDigitCount));
        // 7 is the inverse of 3 modulo 10.
        digits[missing] = Weight(missing) == 1 ? c : (7 * c) % 10;
    } else {
        verified = digits[12] == eanupc::CheckDigitOfSum(WeightedSum(digits, 12));
        // The check digit is mandatory: a text that fails it is no reading.
        if (!verified)
            return 0;
    }

    SetDigitText(digits);
    checkCharacterCount = 1;
    // A restored digit passes the check by construction, so the check proves nothing then.
    checkVerified = verified ? 1 : 0;
    confidence = verified ? 100 : 50;
    return confidence;
}

int EAN13Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 12)
        return 0;
    const eanupc::DigitReader reader(*this, widths, alternatives);
    if (CandidateReadings(reader) > kMaxCandidates)
        return 0;

    int digits[kDigitCount] = {};
    char parity[7] = "111111";
    if (!reader.Read(LeftOffset(1), eanupc::kSetATree.data(), &digits[1]))
        return 0;
    // Left digits that read equally well in both sets: set B first, set A as the alternative.
    int ambiguous[5];
    int setAValue[kDigitCount] = {};
    int ambiguousCount = 0;
    for (int d = 2; d <= 6; ++d) {
        const eanupc::EitherSet digit = reader.ReadBothSets(LeftOffset(d));
        if (!digit.Found())
            return 0;
        digits[d] = digit.Value();
        parity[d - 1] = digit.Parity();
        if (digit.scoreA == digit.scoreB) {
            ambiguous[ambiguousCount++] = d;
            setAValue[d] = digit.valueA;
        }
    }
    for (int d = 1; d <= 6; ++d)
        if (!reader.Read(RightOffset(d), eanupc::kSetATree.data(), &digits[6 + d]))
            return 0;
    if (LeadingDigit(*this, parity) < 0)
        return 0;

    // Odometer over the ambiguous digits, the last one turning fastest: ambiguous digit k
    // takes its set A reading when bit (ambiguousCount - 1 - k) of the combination is set.
    for (int combination = 0; combination < (1 << ambiguousCount); ++combination) {
        int trial[kDigitCount];
        char trialParity[7] = "111111";
        for (int i = 0; i < kDigitCount; ++i)
            trial[i] = digits[i];
        for (int i = 1; i < 6; ++i)
            trialParity[i] = parity[i];
        for (int k = 0; k < ambiguousCount; ++k) {
            if (combination & (1 << (ambiguousCount - 1 - k))) {
                trial[ambiguous[k]] = setAValue[ambiguous[k]];
                trialParity[ambiguous[k] - 1] = '1';
            }
        }
        trial[0] = LeadingDigit(*this, trialParity);
        if (trial[0] < 0)
            continue;
        if (trial[12] != eanupc::CheckDigitOfSum(WeightedSum(trial, 12)))
            continue;
        SetDigitText(trial);
        checkCharacterCount = 1;
        checkVerified = 1;
        confidence = 100;
        return 100;
    }
    // No parity choice passes the mandatory check digit: not a reading.
    return 0;
}

TextString EAN13Barcode::ParityPattern(int character, int paritySet, int position)
{
    const int row = FindText(eanupc::kDigitTable, 10, static_cast<char>(character));
    if (row < 0)
        return TextString();
    TextString pattern = RowPattern(eanupc::kDigitTable[row]);
    if (position >= 0 && position < 6 && paritySet >= 0 && paritySet <= 9 &&
        eanupc::kEan13ParityRows[paritySet][position] == 'B')
        return Reversed(pattern);
    return pattern;
}

int EAN13Barcode::EanCheckDigit(TextString digits, int count, int initial)
{
    return eanupc::EanCheckDigitOf(digits, count, initial);
}

int EAN13Barcode::ValidateText(TextString text, int* characterCount)
{
    if (characterCount)
        *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (FindText(eanupc::kDigitTable, 10, text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    if (!IsAllDigits(text) || !ValidTextLength(text.Length()))
        return ErrorInvalidCharacter;
    return StatusOk;
}

const CharacterRow* EAN13Barcode::CharacterTable()
{
    return eanupc::kDigitTable;
}
