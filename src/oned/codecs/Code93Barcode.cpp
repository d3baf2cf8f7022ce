// Code 93 decoder: guards through the shared guard check, six-element lookups, the C and K
// checks with the correction of one character, and the encoder-side check accumulator.
#include "oned/codecs/Code93Barcode.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/Code93Tables.h"
#include "oned/codecs/PatternTree.h"

namespace {

constexpr auto kTree = patterntree::Build<patterntree::Capacity(code93::kTableSize, 6, 4)>(code93::kTable, 6, 4);

constexpr std::array<int, 47> BuildInverses()
{
    std::array<int, 47> inv{};
    for (int k = 1; k < 47; ++k)
        for (int x = 1; x < 47; ++x)
            if (k * x % 47 == 1)
                inv[static_cast<size_t>(k)] = x;
    return inv;
}
constexpr auto kInverse = BuildInverses();

int Mod47(long long x)
{
    const long long r = x % 47;
    return static_cast<int>(r < 0 ? r + 47 : r);
}

} // namespace

Code93Barcode::Code93Barcode() : checkCounter(0), decodedValues{}, decodedCount(0) {}

const CharacterRow* Code93Barcode::CharacterTable() { return code93::kTable; }

TextString Code93Barcode::CharacterPattern(int character)
{
    const int row = FindText(code93::kTable, kCharacterCount, static_cast<char>(character));
    return row < 0 ? TextString() : TextString(code93::kTable[row].pattern);
}

int Code93Barcode::CorrectOneCharacter(int* values, int n, long long* cSum, long long* kSum, int onlyPosition)
{
    const int c = values[n - 2];
    const int k = values[n - 1];
    const int dC = Mod47(c - *cSum);
    const int dK = Mod47(k - *kSum);
    const int dCK = Mod47(k - (*kSum + *cSum - c));
    for (int j = n - 3; j >= 0; --j) {
        if (onlyPosition >= 0 && j != onlyPosition)
            continue;
        const int cWeight = (n - 3 - j) % 20 + 1;
        const int kWeight = (n - 2 - j) % 15 + 1;
        const int e = values[j];
        const int fC = Mod47(e + kInverse[static_cast<size_t>(cWeight)] * dC);
        const int fK = Mod47(e + kInverse[static_cast<size_t>(kWeight)] * dK);
        const int fCK = Mod47(e + kInverse[static_cast<size_t>(cWeight + kWeight)] * dCK);
        if (fC == fK && fK == fCK) {
            *cSum += static_cast<long long>(cWeight) * (fC - e);
            *kSum += static_cast<long long>(kWeight) * (fC - e);
            values[j] = fC;
            return 1;
        }
    }
    return 0;
}

int Code93Barcode::DecodeCharacters(const char* widths, const char* alternatives)
{
    decodedCount = 0;
    const char* dataStart = nullptr;
    const int n = MatchGuards(widths, &dataStart);
    if (n < 3) {
        ClearResult();
        return 0;
    }
    const int guardConfidence = confidence;
    const size_t offset = static_cast<size_t>(dataStart - widths);
    std::vector<int> values(static_cast<size_t>(n), 0);
    int unreadable = -1;
    for (int i = 0; i < n; ++i) {
        const size_t pos = offset + 6 + 6 * static_cast<size_t>(i);
        int16_t value = -1;
        const int found = alternatives
            ? LookupPatternWithAlternatives(const_cast<char*>(widths + pos), kTree.data(), 6,
                                            const_cast<char*>(alternatives + pos), &value)
            : LookupPattern(widths + pos, kTree.data(), 6, &value);
        if (found <= 0) {
            if (unreadable >= 0) {
                ClearResult();
                return 0;
            }
            unreadable = i;
            value = 0;
        }
        values[static_cast<size_t>(i)] = value;
    }

    long long cSum = 0, kSum = 0;
    for (int j = n - 3; j >= 0; --j)
        cSum += static_cast<long long>(values[static_cast<size_t>(j)]) * ((n - 3 - j) % 20 + 1);
    for (int j = n - 2; j >= 0; --j)
        kSum += static_cast<long long>(values[static_cast<size_t>(j)]) * ((n - 2 - j) % 15 + 1);

    int& cChar = values[static_cast<size_t>(n - 2)];
    int& kChar = values[static_cast<size_t>(n - 1)];
    const int c = Mod47(cSum);
    // Strings read with alternatives were already fitted to the table element by element:
    // the two checks must hold on them as read, or that fitting could pass wrong characters
    // which a correction then makes consistent.
    const bool checksHold = c == cChar && Mod47(kSum) == kChar;
    if (alternatives && (unreadable >= 0 || !checksHold)) {
        ClearResult();
        return 0;
    }
    bool corrected = unreadable >= 0;
    if (c == cChar) {
        // C holds. K is then the only check left on the data: a K that reads as another
        // character may be what caught errors that C let through, so it is no read. Only a K
        // that could not be read at all is restored from its sum.
        if (Mod47(kSum) != kChar) {
            if (unreadable != n - 1) {
                ClearResult();
                return 0;
            }
            kChar = Mod47(kSum);
        }
    } else if (Mod47(kSum + c - cChar) == kChar && (unreadable < 0 || unreadable == n - 2)) {
        // Only C was misread.
        kSum += c - cChar;
        cChar = c;
        corrected = true;
    } else {
        CorrectOneCharacter(values.data(), n, &cSum, &kSum, unreadable >= 0 ? unreadable : -1);
        corrected = true;
    }

    // Both checks are mandatory: a string that fails them after the correction is no read.
    if (Mod47(cSum) != cChar || Mod47(kSum) != kChar) {
        ClearResult();
        return 0;
    }

    const int shown = outputOptions.appendCheckCharacters ? n : n - 2;
    std::string out;
    for (int i = 0; i < shown; ++i)
        out += code93::kTable[values[static_cast<size_t>(i)]].text;
    if (!SetText(out.data(), static_cast<int>(out.size()))) {
        ClearResult();
        return 0;
    }
    for (int i = 0; i < shown; ++i)
        decodedValues[i] = values[static_cast<size_t>(i)];
    decodedCount = shown;
    checkCharacterCount = outputOptions.appendCheckCharacters ? 2 : 0;
    // A corrected character satisfies the checks by construction: not a verified read.
    checkVerified = corrected ? 0 : 1;
    confidence = corrected ? guardConfidence * 50 / 100 : guardConfidence;
    return confidence;
}

int Code93Barcode::Decode(const char* widths)
{
    if (!widths) {
        ClearResult();
        return 0;
    }
    return DecodeCharacters(widths, nullptr);
}

int Code93Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodeCharacters(widths, alternatives);
}

int Code93Barcode::CharacterIndex(int character)
{
    return FindText(code93::kTable, kCharacterCount, static_cast<char>(character));
}

int Code93Barcode::ValidateText(TextString text, int* characterCount)
{
    *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (CharacterIndex(static_cast<unsigned char>(text.CharAt(i))) < 0)
            return ErrorInvalidCharacter;
    return 0;
}

int Code93Barcode::CheckCharacterText(int value)
{
    return value >= 0 && value < kCharacterCount ? code93::kTable[value].text[0] : 0;
}

int Code93Barcode::BeginCheckSum(int characterCount)
{
    checkCounter = 1;
    return characterCount << 24;
}

// Accumulator layout: C sum mod 47 in the low byte, K sum mod 47 in the second byte, the
// character count in the top byte. A character's weights follow from its distance to the
// end of the text.
int Code93Barcode::AddToCheckSum(int accumulator, int character)
{
    const int row = CharacterIndex(character);
    if (row < 0)
        return accumulator;
    return AddValueToCheckSum(accumulator, code93::kTable[row].value);
}

int Code93Barcode::AddValueToCheckSum(int accumulator, int value)
{
    const int count = (accumulator >> 24) & 0xff;
    const int position = count - checkCounter;
    int cSum = accumulator & 0xff;
    int kSum = (accumulator >> 8) & 0xff;
    cSum = (cSum + value * (position % 20 + 1)) % 47;
    kSum = (kSum + value * ((position + 1) % 15 + 1)) % 47;
    ++checkCounter;
    return (accumulator & ~0xffff) | (kSum << 8) | cSum;
}
