// Character tables of Code 93 and its full-ASCII extension.
#pragma once

#include <array>

#include "oned/codecs/Barcodes.h"
#include "oned/codecs/Code39Tables.h"

namespace code93 {

// Six elements per character, bar first, widths 1 to 4 modules, nine modules in all.
// Values 43 to 46 are the shift characters ($), (%), (/) and (+).
inline constexpr CharacterRow kTable[] = {
    {"131112", "0", 0},  {"111213", "1", 1},  {"111312", "2", 2},  {"111411", "3", 3},
    {"121113", "4", 4},  {"121212", "5", 5},  {"121311", "6", 6},  {"111114", "7", 7},
    {"131211", "8", 8},  {"141111", "9", 9},  {"211113", "A", 10}, {"211212", "B", 11},
    {"211311", "C", 12}, {"221112", "D", 13}, {"221211", "E", 14}, {"231111", "F", 15},
    {"112113", "G", 16}, {"112212", "H", 17}, {"112311", "I", 18}, {"122112", "J", 19},
    {"132111", "K", 20}, {"111123", "L", 21}, {"111222", "M", 22}, {"111321", "N", 23},
    {"121122", "O", 24}, {"131121", "P", 25}, {"212112", "Q", 26}, {"212211", "R", 27},
    {"211122", "S", 28}, {"211221", "T", 29}, {"221121", "U", 30}, {"222111", "V", 31},
    {"112122", "W", 32}, {"112221", "X", 33}, {"122121", "Y", 34}, {"123111", "Z", 35},
    {"121131", "-", 36}, {"311112", ".", 37}, {"311211", " ", 38}, {"321111", "$", 39},
    {"112131", "/", 40}, {"113121", "+", 41}, {"211131", "%", 42}, {"121221", "$", 43},
    {"312111", "%", 44}, {"311121", "/", 45}, {"122211", "+", 46},
};
inline constexpr int kTableSize = 47;
inline constexpr int kFirstShift = 43;

// Value of the shift character for a full-ASCII shift symbol.
constexpr int ShiftValue(char shift)
{
    return shift == '$' ? 43 : shift == '%' ? 44 : shift == '/' ? 45 : 46;
}

constexpr const char* PatternOfValue(int value) { return kTable[value].pattern; }

constexpr int ValueOf(char c)
{
    for (const auto& row : kTable)
        if (row.text[0] == c)
            return row.value;
    throw "character missing from the Code 93 table";
}

// Code 93 sends '$', '%' and '/' as data characters; every other character outside its
// 43-character set goes as a shift character and a partner, as in full-ASCII Code 39.
constexpr std::array<char, 2> FullAsciiCode(int c)
{
    if (c == '$' || c == '%' || c == '/')
        return {0, 0};
    if (c == '+')
        return {'/', 'K'};
    return code39::FullAsciiCode(c);
}

constexpr std::array<ExtendedRow, 86> BuildExtendedTable()
{
    std::array<ExtendedRow, 86> table{};
    size_t r = 0;
    for (int c = 0; c < 128; ++c) {
        const auto code = FullAsciiCode(c);
        if (code[0] == 0)
            continue;
        const char* first = PatternOfValue(ShiftValue(code[0]));
        const char* second = PatternOfValue(ValueOf(code[1]));
        for (int i = 0; i < 6; ++i) {
            table[r].pattern[i] = first[i];
            table[r].pattern[6 + i] = second[i];
        }
        table[r].character = static_cast<char>(c);
        ++r;
    }
    if (r != 86)
        throw "full-ASCII table must have 86 rows";
    return table;
}

inline constexpr auto kExtendedTable = BuildExtendedTable();

} // namespace code93
