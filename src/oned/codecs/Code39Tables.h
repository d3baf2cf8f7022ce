// Character tables of Code 39 and its full-ASCII extension, shared by the Code 39,
// Code 39 Extended and Code 32 codecs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "oned/codecs/Barcodes.h"

namespace code39 {

// Patterns: nine elements, bar first, 1 narrow and 2 wide, plus the narrow gap.
inline constexpr CharacterRow kTable[] = {
    {"1112212111", "0", 0},  {"2112111121", "1", 1},  {"1122111121", "2", 2},  {"2122111111", "3", 3},
    {"1112211121", "4", 4},  {"2112211111", "5", 5},  {"1122211111", "6", 6},  {"1112112121", "7", 7},
    {"2112112111", "8", 8},  {"1122112111", "9", 9},  {"2111121121", "A", 10}, {"1121121121", "B", 11},
    {"2121121111", "C", 12}, {"1111221121", "D", 13}, {"2111221111", "E", 14}, {"1121221111", "F", 15},
    {"1111122121", "G", 16}, {"2111122111", "H", 17}, {"1121122111", "I", 18}, {"1111222111", "J", 19},
    {"2111111221", "K", 20}, {"1121111221", "L", 21}, {"2121111211", "M", 22}, {"1111211221", "N", 23},
    {"2111211211", "O", 24}, {"1121211211", "P", 25}, {"1111112221", "Q", 26}, {"2111112211", "R", 27},
    {"1121112211", "S", 28}, {"1111212211", "T", 29}, {"2211111121", "U", 30}, {"1221111121", "V", 31},
    {"2221111111", "W", 32}, {"1211211121", "X", 33}, {"2211211111", "Y", 34}, {"1221211111", "Z", 35},
    {"1211112121", "-", 36}, {"2211112111", ".", 37}, {"1221112111", " ", 38}, {"1212121111", "$", 39},
    {"1212111211", "/", 40}, {"1211121211", "+", 41}, {"1112121211", "%", 42},
};
inline constexpr int kTableSize = 43;

// Two-character code of an ASCII character in full-ASCII Code 39: shift character and
// partner, or {0, 0} for a character Code 39 sends as itself.
constexpr std::array<char, 2> FullAsciiCode(int c)
{
    if (c == 0)
        return {'%', 'U'};
    if (c >= 1 && c <= 26)
        return {'$', static_cast<char>('A' + c - 1)};
    if (c >= 27 && c <= 31)
        return {'%', static_cast<char>('A' + c - 27)};
    if (c >= 33 && c <= 44)
        return {'/', static_cast<char>('A' + c - 33)};
    if (c == 47)
        return {'/', 'O'};
    if (c == 58)
        return {'/', 'Z'};
    if (c >= 59 && c <= 63)
        return {'%', static_cast<char>('F' + c - 59)};
    if (c == 64)
        return {'%', 'V'};
    if (c >= 91 && c <= 95)
        return {'%', static_cast<char>('K' + c - 91)};
    if (c == 96)
        return {'%', 'W'};
    if (c >= 97 && c <= 122)
        return {'+', static_cast<char>('A' + c - 97)};
    if (c >= 123 && c <= 126)
        return {'%', static_cast<char>('P' + c - 123)};
    if (c == 127)
        return {'%', 'T'};
    return {0, 0};
}

constexpr const char* PatternOf(char c)
{
    for (const auto& row : kTable)
        if (row.text[0] == c)
            return row.pattern;
    throw "character missing from the Code 39 table";
}

constexpr std::array<ExtendedRow, 89> BuildExtendedTable()
{
    std::array<ExtendedRow, 89> table{};
    size_t r = 0;
    for (int c = 0; c < 128; ++c) {
        const auto code = FullAsciiCode(c);
        if (code[0] == 0)
            continue;
        const char* first = PatternOf(code[0]);
        const char* second = PatternOf(code[1]);
        for (int i = 0; i < 10; ++i) {
            table[r].pattern[i] = first[i];
            table[r].pattern[10 + i] = second[i];
        }
        table[r].character = static_cast<char>(c);
        ++r;
    }
    if (r != 89)
        throw "full-ASCII table must have 89 rows";
    return table;
}

inline constexpr auto kExtendedTable = BuildExtendedTable();

// Reads the nine-element character at widths + pos through tree (with the alternatives when
// given): the table row, or -1 when the elements spell no character. Code 39 and Code 32
// share it, their characters being drawn alike.
inline int LookupCharacter(Barcodes& codec, const char* widths, const char* alternatives, size_t pos,
                           const uint16_t* tree)
{
    int16_t value = -1;
    const int found = alternatives
        ? codec.LookupPatternWithAlternatives(const_cast<char*>(widths + pos), tree, 9,
                                              const_cast<char*>(alternatives + pos), &value)
        : codec.LookupPattern(widths + pos, tree, 9, &value);
    return found > 0 ? value : -1;
}

} // namespace code39
