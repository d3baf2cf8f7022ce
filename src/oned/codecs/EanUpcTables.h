// Number sets and parity tables shared by the EAN-13, UPC-A, EAN-8, UPC-E and add-on codecs,
// with the prefix trees their decoders look digits up in.
#pragma once

#include "oned/codecs/Barcodes.h"
#include "oned/codecs/PatternTree.h"

#include <array>
#include <cstdint>

namespace eanupc {

constexpr int kDigitElements = 4;  // every EAN/UPC digit is two bars and two spaces, 7 modules
constexpr int kWidthClasses = 4;

struct PatternRow {
    const char* pattern;
    int value;
};

// Number set A (odd parity), first element a space; the right-hand digits (set C) have the
// same widths beginning with a bar.
constexpr CharacterRow kDigitTable[10] = {
    {"3211", "0", 0}, {"2221", "1", 1}, {"2122", "2", 2}, {"1411", "3", 3}, {"1132", "4", 4},
    {"1231", "5", 5}, {"1114", "6", 6}, {"1312", "7", 7}, {"1213", "8", 8}, {"3112", "9", 9},
};
// Number set B (even parity): each set A pattern reversed.
constexpr PatternRow kSetB[10] = {
    {"1123", 0}, {"1222", 1}, {"2212", 2}, {"1141", 3}, {"2311", 4},
    {"1321", 5}, {"4111", 6}, {"2131", 7}, {"3121", 8}, {"2113", 9},
};

// Parity of the six left-hand EAN-13 digits for leading digit 0..9, as the published rows and
// as tree digits ('1' set A, '2' set B).
constexpr const char* kEan13ParityRows[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                              "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
constexpr PatternRow kEan13Parity[10] = {
    {"111111", 0}, {"112122", 1}, {"112212", 2}, {"112221", 3}, {"121122", 4},
    {"122112", 5}, {"122211", 6}, {"121212", 7}, {"121221", 8}, {"122121", 9},
};

// Parity of the six UPC-E digits (number system 0) for check digit 0..9.
constexpr const char* kUpcEParityRows[10] = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                             "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};
constexpr PatternRow kUpcEParity[10] = {
    {"222111", 0}, {"221211", 1}, {"221121", 2}, {"221112", 3}, {"212211", 4},
    {"211221", 5}, {"211122", 6}, {"212121", 7}, {"212112", 8}, {"211212", 9},
};

constexpr size_t kDigitTreeSize = patterntree::Capacity(10, kDigitElements, kWidthClasses);
// The parity trees hold only the digits '1' and '2' but are walked by four-class codecs, whose
// lookups accept '3' and '4' too, so their nodes have four entries like every other tree.
constexpr size_t kParityTreeSize = patterntree::Capacity(10, 6, kWidthClasses);

inline constexpr std::array<uint16_t, kDigitTreeSize> kSetATree =
    patterntree::Build<kDigitTreeSize>(kDigitTable, kDigitElements, kWidthClasses);
inline constexpr std::array<uint16_t, kDigitTreeSize> kSetBTree =
    patterntree::Build<kDigitTreeSize>(kSetB, kDigitElements, kWidthClasses);
inline constexpr std::array<uint16_t, kParityTreeSize> kEan13ParityTree =
    patterntree::Build<kParityTreeSize>(kEan13Parity, 6, kWidthClasses);
inline constexpr std::array<uint16_t, kParityTreeSize> kUpcEParityTree =
    patterntree::Build<kParityTreeSize>(kUpcEParity, 6, kWidthClasses);

// Check digit (0..9) that makes sum + 1 x check a multiple of 10.
constexpr int CheckDigitOfSum(int sum)
{
    return (10 - sum % 10) % 10;
}

}  // namespace eanupc
