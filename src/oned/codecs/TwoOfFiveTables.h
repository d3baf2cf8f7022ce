// The 2 of 5 digit table (weights 1-2-4-7 plus a parity element) and the layouts of it that
// the seven 2 of 5 codecs look their characters up in, with the family's check-digit rules.
#pragma once

#include "oned/codecs/Barcodes.h"
#include "oned/codecs/PatternTree.h"

#include <array>
#include <cstdint>

namespace twoof5 {

constexpr int kWidthClasses = 2;

struct PatternRow {
    const char* pattern;
    int value;
};

// N narrow '1', W wide '2': 0 NNWWN, 1 WNNNW, 2 NWNNW, 3 WWNNN, 4 NNWNW, 5 WNWNN, 6 NWWNN,
// 7 NNNWW, 8 WNNWN, 9 NWNWN.
constexpr CharacterRow kDigitTable[10] = {
    {"11221", "0", 0}, {"21112", "1", 1}, {"12112", "2", 2}, {"22111", "3", 3}, {"11212", "4", 4},
    {"21211", "5", 5}, {"12211", "6", 6}, {"11122", "7", 7}, {"21121", "8", 8}, {"12121", "9", 9},
};

// Datalogic: the five widths followed by the narrow inter-character gap.
constexpr PatternRow kDatalogic[10] = {
    {"112211", 0}, {"211121", 1}, {"121121", 2}, {"221111", 3}, {"112121", 4},
    {"212111", 5}, {"122111", 6}, {"111221", 7}, {"211211", 8}, {"121211", 9},
};

// Inverted: the pattern is carried by the five spaces, each followed by a narrow bar.
constexpr PatternRow kInverted[10] = {
    {"1111212111", 0}, {"2111111121", 1}, {"1121111121", 2}, {"2121111111", 3}, {"1111211121", 4},
    {"2111211111", 5}, {"1121211111", 6}, {"1111112121", 7}, {"2111112111", 8}, {"1121112111", 9},
};

// BCD Matrix: the first four widths (the parity element dropped).
constexpr PatternRow kBcd[10] = {
    {"1122", 0}, {"2111", 1}, {"1211", 2}, {"2211", 3}, {"1121", 4},
    {"2121", 5}, {"1221", 6}, {"1112", 7}, {"2112", 8}, {"1212", 9},
};

constexpr size_t kDigitTreeSize = patterntree::Capacity(10, 5, kWidthClasses);
constexpr size_t kDatalogicTreeSize = patterntree::Capacity(10, 6, kWidthClasses);
constexpr size_t kInvertedTreeSize = patterntree::Capacity(10, 10, kWidthClasses);
constexpr size_t kBcdTreeSize = patterntree::Capacity(10, 4, kWidthClasses);

inline constexpr std::array<uint16_t, kDigitTreeSize> kDigitTree =
    patterntree::Build<kDigitTreeSize>(kDigitTable, 5, kWidthClasses);
inline constexpr std::array<uint16_t, kDatalogicTreeSize> kDatalogicTree =
    patterntree::Build<kDatalogicTreeSize>(kDatalogic, 6, kWidthClasses);
inline constexpr std::array<uint16_t, kInvertedTreeSize> kInvertedTree =
    patterntree::Build<kInvertedTreeSize>(kInverted, 10, kWidthClasses);
inline constexpr std::array<uint16_t, kBcdTreeSize> kBcdTree =
    patterntree::Build<kBcdTreeSize>(kBcd, 4, kWidthClasses);

// Expected check digit of digits[0..count-1] when it follows them: weight 3 on the digit just
// before it, alternating leftwards. An empty sum expects 0.
constexpr int CheckDigitWeightedFromRight(const char* digits, int count)
{
    int sum = 0;
    int weight = 3;
    for (int i = count - 1; i >= 0; --i) {
        sum += weight * (digits[i] - '0');
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

// BCD Matrix counts its weights from the first digit: 3, 1, 3, ...
constexpr int CheckDigitWeightedFromLeft(const char* digits, int count)
{
    int sum = 0;
    int weight = 3;
    for (int i = 0; i < count; ++i) {
        sum += weight * (digits[i] - '0');
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

}  // namespace twoof5
