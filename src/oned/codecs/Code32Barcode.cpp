// Code 32 decoder: six Code 39 characters of the base-32 alphabet, converted to the
// nine-digit number with its modulo-10 check digit.
#include "oned/codecs/Code32Barcode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/Code39Tables.h"
#include "oned/codecs/PatternTree.h"

namespace {

constexpr char kAlphabet[] = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";

struct Code32Row {
    const char* pattern;
    char character;
    int value;
};

constexpr std::array<Code32Row, Code32Barcode::kCharacterCount> BuildTable()
{
    std::array<Code32Row, Code32Barcode::kCharacterCount> table{};
    for (int v = 0; v < Code32Barcode::kCharacterCount; ++v)
        table[static_cast<size_t>(v)] = {code39::PatternOf(kAlphabet[v]), kAlphabet[v], v};
    return table;
}

constexpr auto kTable = BuildTable();
constexpr auto kTree = patterntree::Build<patterntree::Capacity(Code32Barcode::kCharacterCount, 9, 2)>(kTable, 9, 2);

int AlphabetValue(char c)
{
    for (int v = 0; v < Code32Barcode::kCharacterCount; ++v)
        if (kAlphabet[v] == c)
            return v;
    return -1;
}

} // namespace

int Code32Barcode::DecodeCharacters(const char* widths, const char* alternatives)
{
    const char* dataStart = nullptr;
    const int n = MatchGuards(widths, &dataStart);
    // Exactly six characters; anything else is no Code 32.
    if (n != 6) {
        ClearResult();
        return 0;
    }
    const size_t offset = static_cast<size_t>(dataStart - widths);
    char characters[7] = {};
    for (int i = 0; i < n; ++i) {
        const size_t pos = offset + 10 + 10 * static_cast<size_t>(i);
        const int value = code39::LookupCharacter(*this, widths, alternatives, pos, kTree.data());
        if (value < 0) {
            ClearResult();
            return 0;
        }
        characters[i] = kTable[static_cast<size_t>(value)].character;
    }
    const int guardConfidence = confidence;
    SetText(characters, 6);
    confidence = guardConfidence;
    if (!ConvertBase32()) {
        ClearResult();
        return 0;
    }
    return confidence;
}

int Code32Barcode::Decode(const char* widths)
{
    if (!widths) {
        ClearResult();
        return 0;
    }
    return DecodeCharacters(widths, nullptr);
}

int Code32Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives)) {
        ClearResult();
        return 0;
    }
    return DecodeCharacters(widths, alternatives);
}

int Code32Barcode::ConvertBase32()
{
    long long number = 0;
    for (int i = 0; i < 6; ++i) {
        const int v = AlphabetValue(text[i]);
        if (v < 0)
            return 0;
        number = number * 32 + v;
    }
    // Six base-32 characters reach 2^30 - 1; a number of ten digits is no Code 32 and is
    // refused rather than cut to nine.
    if (number >= 1000000000LL)
        return 0;
    char digits[24];  // room for any long long, so the format cannot truncate
    std::snprintf(digits, sizeof(digits), "%09lld", number);
    int t = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = digits[i] - '0';
        t += i % 2 == 0 ? d : (2 * d) % 10 + d / 5;
    }
    std::string out = "A";
    out.append(digits, 9);
    SetText(out.data(), static_cast<int>(out.size()));
    checkCharacterCount = 1;
    // The check digit is part of the number: a number that fails it is a misread.
    if (t % 10 != digits[8] - '0') {
        checkVerified = 0;
        return 0;
    }
    checkVerified = 1;
    return 1;
}
