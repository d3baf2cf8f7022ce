// UPC-E codec.
#include "oned/codecs/UPCEBarcode.h"

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/EanUpcDigits.h"

// Decodes six-digit symbols into 12-digit UPC-A text and tests whether a given text can be
// compressed to six digits. Both decoders match the guards, clear the old result and, for exactly
// six characters, pass a DigitReader to the shared digit reading. There the set A/B sequence of
// the digits yields a check digit that must equal the one computed from the expanded number.
int UPCEBarcode::ReadDigits(const eanupc::DigitReader& reader)
{
    char six[7] = {};
    char parity[7] = {};
    for (int i = 0; i < 6; ++i) {
        // The start guard takes elements 0 to 2 and each digit four, so digit 2 starts at element
        // 11.
        const eanupc::EitherSet digit = reader.ReadBothSets(3 + 4 * i);
        if (!digit.Found())
            return 0;
        six[i] = static_cast<char>('0' + digit.Value());
        parity[i] = digit.Parity();
    }
    int16_t parityCheck = -1;
    if (LookupPattern(parity, eanupc::kUpcEParityTree.data(), 6, &parityCheck) <= 0 || parityCheck < 0 ||
        parityCheck > 9)
        return 0;

    // Number system 0, then the 10-digit body, then the UPC-A check digit.
    char upcA[12] = {'0'};
    if (!ExpandUpcE(six, upcA + 1, nullptr))
        return 0;
    // Even indices weigh 3, odd ones 1: 01234500006 gives 3 * 12 + 9 = 45, hence check digit 5.
    int sum = 0;
    for (int i = 0; i < 11; ++i)
        sum += (i % 2 == 0 ? 3 : 1) * (upcA[i] - '0');
    const int check = eanupc::CheckDigitOfSum(sum);
    // The parity is the symbol's only check: a mismatch is no reading.
    if (check != parityCheck)
        return 0;
    upcA[11] = static_cast<char>('0' + check);
    SetText(upcA, 12);
    checkCharacterCount = 1;
    checkVerified = 1;
    confidence = 100;
    return 100;
}

int UPCEBarcode::Decode(const char* widths)
{
    const int characters = MatchGuards(widths, nullptr);
    // Cleared before the count is tested, so a failed match leaves no earlier reading behind.
    ClearResult();
    if (characters != 6)
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths));
}

int UPCEBarcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    const int characters = MatchGuards(widths, nullptr);
    ClearResult();
    if (characters != 6)
        return 0;
    return ReadDigits(eanupc::DigitReader(*this, widths, alternatives));
}

TextString UPCEBarcode::ParityPattern(int character, int paritySet, int position)
{
    const int row = FindText(eanupc::kDigitTable, 10, static_cast<char>(character));
    if (row < 0)
        return TextString();
    TextString pattern = RowPattern(eanupc::kDigitTable[row]);
    // Set B is the mirrored pattern; a position or paritySet out of range falls back to the
    // unmirrored one.
    if (position >= 0 && position < 6 && paritySet >= 0 && paritySet <= 9 &&
        eanupc::kUpcEParityRows[paritySet][position] == 'B')
        return Reversed(pattern);
    return pattern;
}

int UPCEBarcode::EanCheckDigit(TextString digits, int count, int initial)
{
    return eanupc::EanCheckDigitOf(digits, count, initial);
}

int UPCEBarcode::ValidateText(TextString text, int* characterCount)
{
    // Set before any test, so the caller gets the length even when the text is rejected.
    if (characterCount)
        *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (FindText(eanupc::kDigitTable, 10, text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    const int length = text.Length();
    if (!IsAllDigits(text) || (length != 6 && length != 10 && length != 11 && length != 12))
        return ErrorInvalidCharacter;
    if (length == 6)
        return StatusOk;
    if (length >= 11 && text.CharAt(0) != '0')
        return ErrorNotCompressible;
    const char* body = text.CStr() + (length >= 11 ? 1 : 0);
    // Body digit k (1-based) is body[k - 1].
    auto zeros = [body](int from, int to) {
        for (int k = from; k <= to; ++k)
            if (body[k - 1] != '0')
                return false;
        return true;
    };
    // One alternative per zero-suppression form: 1234500006 passes by the last, while 1234500004
    // fails all four because its final digit is below 5.
    const bool compressible =
        (body[2] <= '2' && zeros(4, 7)) || zeros(4, 8) || zeros(5, 9) || (zeros(6, 9) && body[9] >= '5');
    return compressible ? StatusOk : ErrorNotCompressible;
}
