// EAN-8 codec.
#include "oned/codecs/EAN8Barcode.h"

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/EanUpcDigits.h"

namespace {
// Element offsets of the eight digits: four after the start guard, four after the centre guard.
constexpr int kDigitOffsets[8] = {3, 7, 11, 15, 24, 28, 32, 36};
}  // namespace

int EAN8Barcode::ReadDigits(const eanupc::DigitReader& reader)
{
    // Exact readings give one value per digit; with alternatives a digit may have several,
    // and exactly one combination may pass the check digit.
    static constexpr int kWeights[8] = {3, 1, 3, 1, 3, 1, 3, 1};
    int readings[8];
    for (int i = 0; i < 8; ++i)
        readings[i] = reader.Readings(kDigitOffsets[i], eanupc::kSetATree.data());
    int digits[8] = {};
    // The check digit is mandatory: a text that fails it is no reading.
    if (eanupc::CountWeightedFits(readings, kWeights, 8, 0, digits) != 1)
        return 0;
    char textDigits[8];
    for (int i = 0; i < 8; ++i)
        textDigits[i] = static_cast<char>('0' + digits[i]);
    SetText(textDigits, 8);
    checkCharacterCount = 1;
    checkVerified = 1;
    confidence = 100;
    return 100;
}

int EAN8Barcode::Decode(const char* widths)
{
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 8)
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths));
}

int EAN8Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 8)
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths, alternatives));
}

TextString EAN8Barcode::CharacterPattern(int character)
{
    const int row = FindText(eanupc::kDigitTable, 10, static_cast<char>(character));
    return row < 0 ? TextString() : RowPattern(eanupc::kDigitTable[row]);
}

int EAN8Barcode::EanCheckDigit(TextString digits, int count, int initial)
{
    return eanupc::EanCheckDigitOf(digits, count, initial);
}

int EAN8Barcode::ValidateText(TextString text, int* characterCount)
{
    if (characterCount)
        *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (FindText(eanupc::kDigitTable, 10, text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    if (!IsAllDigits(text) || (text.Length() != 7 && text.Length() != 8))
        return ErrorInvalidCharacter;
    return StatusOk;
}
