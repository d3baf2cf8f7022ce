// Helpers shared by the 2 of 5 codecs.
#include "oned/codecs/TwoOfFive.h"

#include "oned/codecs/TwoOfFiveTables.h"

namespace twoof5 {

namespace {
// Turns runs of element widths into digits and answers the encoder's questions about single
// digits. ReadDigits steps through the characters and calls LookupGathered for each, which passes
// the selected elements to the codec's own tree lookup. The encoder helpers all start from a row
// of kDigitTable, and nothing here keeps state between calls.
constexpr int kMaxGathered = 10;  // the longest character any member looks up (Inverted)
}

int LookupGathered(Barcodes& codec, const char* character, const char* alternatives, const int* offsets,
                   int count, const uint16_t* tree)
{
    // The limit keeps the copies below inside their buffers and leaves a terminating zero after
    // the last element.
    if (count <= 0 || count > kMaxGathered)
        return -1;
    char widths[kMaxGathered + 1] = {};
    char codes[kMaxGathered + 1] = {};
    for (int i = 0; i < count; ++i) {
        // The lookup takes adjacent widths, so scattered elements are packed first, with their
        // codes kept at the same index.
        widths[i] = character[offsets[i]];
        if (alternatives)
            codes[i] = alternatives[offsets[i]];
    }
    int16_t value = -1;
    int score = alternatives ? codec.LookupPatternWithAlternatives(widths, tree, count, codes, &value)
                             : codec.LookupPattern(widths, tree, count, &value);
    if (score <= 0 || value < 0 || value > 9)
        return -1;
    return value;
}

bool InnerSpacesEqual(const char* character)
{
    // Offsets 1, 3, 5 and 7 lie between the five bars; a gap at offset 9 is not compared.
    return character[1] == character[3] && character[3] == character[5] && character[5] == character[7];
}

bool ReadDigits(Barcodes& codec, const char* data, const char* codes, int n, int stride, const int* offsets,
                int count, const uint16_t* tree, bool equalSpaces, std::string& digits)
{
    for (int k = 0; k < n; ++k) {
        const char* character = data + static_cast<size_t>(stride) * k;
        if (equalSpaces && !InnerSpacesEqual(character))
            return false;
        const int digit =
            LookupGathered(codec, character, codes ? codes + static_cast<size_t>(stride) * k : nullptr,
                           offsets, count, tree);
        // Digits appended before the failure stay in the string, so the caller must discard it on
        // false.
        if (digit < 0)
            return false;
        digits.push_back(static_cast<char>('0' + digit));
    }
    return true;
}

bool LastDigitChecks(const std::string& digits)
{
    if (digits.empty())
        return false;
    const int n = static_cast<int>(digits.size());
    // For 1236 the sum is 3*3 + 2*1 + 1*3 = 14, which expects 6, so it checks. A lone 0 also
    // checks, because an empty sum expects 0.
    return digits[n - 1] - '0' == CheckDigitWeightedFromRight(digits.data(), n - 1);
}

int DigitRow(int character)
{
    return Barcodes::FindText(kDigitTable, 10, static_cast<char>(character));
}

TextString DigitPatternWithNarrowSpaces(int character)
{
    const int row = DigitRow(character);
    if (row < 0)
        return TextString();
    return Barcodes::WithNarrowSpaces(Barcodes::RowPattern(kDigitTable[row]));
}

int AddWeightedDigit(int accumulator, int character, int position)
{
    const int row = DigitRow(character);
    // A non-digit adds nothing to the sum instead of reporting an error.
    const int value = row < 0 ? 0 : kDigitTable[row].value;
    return accumulator + value * (position % 2 == 1 ? 1 : 3);
}

int CheckDigitCharacter(int value)
{
    // The value indexes the ten-row table directly, so anything outside 0..9 must stop here.
    if (value < 0 || value > 9)
        return 0;
    return Barcodes::RowCharacter(kDigitTable[value]);
}

}  // namespace twoof5
