// Codabar decoder: start/stop recognition, fixed character pitch, seven-element lookups;
// the caller's options choose whether start and stop appear in the text.
#include "oned/codecs/Codabar2Barcode.h"

#include <cstring>
#include <string>

#include "core/util/StatusCodes.h"
#include "oned/codecs/AlternativesString.h"
#include "oned/codecs/PatternTree.h"

namespace {

// Seven elements, bar first, 1 narrow and 2 wide, plus the narrow gap.
constexpr CharacterRow kTable[] = {
    {"11111221", "0", 0},  {"11112211", "1", 1},  {"11121121", "2", 2},  {"22111111", "3", 3},
    {"11211211", "4", 4},  {"21111211", "5", 5},  {"12111121", "6", 6},  {"12112111", "7", 7},
    {"12211111", "8", 8},  {"21121111", "9", 9},  {"11122111", "-", 10}, {"11221111", "$", 11},
    {"21112121", ":", 12}, {"21211121", "/", 13}, {"21212111", ".", 14}, {"11212121", "+", 15},
    {"11221211", "A", 16}, {"12121121", "B", 17}, {"11121221", "C", 18}, {"11122211", "D", 19},
};
// Values equal row indices here, so one comparison with 16 separates A to D from the data
// characters.
constexpr int kFirstStartStop = 16;
constexpr auto kTree = patterntree::Build<patterntree::Capacity(20, 7, 2)>(kTable, 7, 2);

// The patterns of A to D as in the table, but without the gap, because the last character of a
// symbol has none behind it.
constexpr const char* kStartStop[4] = {"1122121", "1212112", "1112122", "1112221"};

bool IsStartStop(const char* widths)
{
    for (const char* pattern : kStartStop)
        if (std::memcmp(widths, pattern, 7) == 0)
            return true;
    return false;
}

} // namespace

TextString Codabar2Barcode::CharacterPattern(int character)
{
    const int row = FindText(kTable, kCharacterCount, static_cast<char>(character));
    return row < 0 ? TextString() : TextString(kTable[row].pattern);
}

int Codabar2Barcode::Fail()
{
    ClearResult();
    return 0;
}

// A symbol with n data characters has 8 * (n + 2) - 1 = 8n + 15 elements, so 31 widths hold 2.
// Passing null alternatives selects the plain lookup.
int Codabar2Barcode::DecodeCharacters(const char* widths, const char* alternatives)
{
    const int length = static_cast<int>(std::strlen(widths));
    // 23 elements are the shortest symbol with one data character. The test also keeps both
    // seven-element compares below inside the string.
    if (length < 23)
        return Fail();
    if (!IsStartStop(widths) || !IsStartStop(widths + length - 7))
        return Fail();
    if ((length - 15) % 8 != 0)
        return Fail();
    const int dataCount = (length - 15) / 8;
    const bool keep = outputOptions.keepCodabarStartStop != 0;
    // Index 0 is the start character and dataCount + 1 the stop; without the option the loop skips
    // both.
    const int first = keep ? 0 : 1;
    const int last = keep ? dataCount + 1 : dataCount;
    std::string out;
    for (int i = first; i <= last; ++i) {
        // The step is 8 but only 7 elements are looked up, so the width of the gap is not
        // examined.
        const size_t pos = 8 * static_cast<size_t>(i);
        int16_t value = -1;
        // The casts only satisfy the signature; the base lookup searches on copies and leaves both
        // strings unchanged.
        const int found = alternatives
            ? LookupPatternWithAlternatives(const_cast<char*>(widths + pos), kTree.data(), 7,
                                            const_cast<char*>(alternatives + pos), &value)
            : LookupPattern(widths + pos, kTree.data(), 7, &value);
        if (found <= 0)
            return Fail();
        // A to D only start and stop a symbol; inside it they are no data.
        const bool dataPosition = i >= 1 && i <= dataCount;
        if (dataPosition && value >= kFirstStartStop)
            return Fail();
        out += kTable[value].text;
    }
    if (!SetText(out.data(), static_cast<int>(out.size())))
        return Fail();
    checkCharacterCount = 0;
    checkVerified = 0;
    // The result is 100 even when the lookups had to change elements; their individual scores are
    // not carried over.
    confidence = 100;
    return 100;
}

// Null is tested here because DecodeCharacters measures the string at once.
int Codabar2Barcode::Decode(const char* widths)
{
    if (!widths)
        return Fail();
    return DecodeCharacters(widths, nullptr);
}

int Codabar2Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    if (!AlternativesMatchWidths(widths, alternatives))
        return Fail();
    return DecodeCharacters(widths, alternatives);
}

// Tests only that each character is in the table, not where A to D occur. The count is set even
// when an invalid character is reported.
int Codabar2Barcode::ValidateText(TextString text, int* characterCount)
{
    *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i)
        if (FindText(kTable, kCharacterCount, text.CharAt(i)) < 0)
            return ErrorInvalidCharacter;
    return 0;
}
