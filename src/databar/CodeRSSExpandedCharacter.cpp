// Character level of the GS1 DataBar Expanded decoder: finder shapes, data characters,
// the finder sequences and the mod-211 checksum.
#include <algorithm>

#include "databar/CharacterRank.h"
#include "databar/CodeRSSExpanded.h"

namespace veltro {
namespace {

// First three module widths of the finders A..F.
constexpr int kFinderCodes[6] = {184, 364, 346, 328, 265, 229};

// The sum of the four odd-place widths picks the row, and the even-place widths take the rest of
// the 17 modules.
struct CharacterGroup {
    int oddSum;
    int firstValue;
    int oddWidest;
    int evenWidest;
    int evenCombinations;
};

// In rising order of the first value, as the checksum's group search needs.
constexpr CharacterGroup kGroups[5] = {
    {12, 0, 7, 2, 4}, {10, 348, 5, 4, 20}, {8, 1388, 4, 5, 52}, {6, 2948, 3, 6, 104}, {4, 3988, 1, 8, 204},
};

// Finder values (A = 0 .. F = 5) of the chains of 2 to 11 finders.
constexpr int kSequences[10][11] = {
    {0, 0},
    {0, 1, 1},
    {0, 2, 1, 3},
    {0, 4, 1, 3, 2},
    {0, 4, 1, 3, 3, 5},
    {0, 4, 1, 3, 4, 5, 5},
    {0, 0, 1, 1, 2, 2, 3, 3},
    {0, 0, 1, 1, 2, 2, 3, 4, 4},
    {0, 0, 1, 1, 2, 2, 3, 4, 5, 5},
    {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5},
};

// Row r, element k: 3^(8r + k) mod 211.
struct WeightTable {
    int w[23][8];
    constexpr WeightTable() : w()
    {
        int v = 1;
        for (int r = 0; r < 23; ++r)
            for (int k = 0; k < 8; ++k) {
                // v runs on across rows and is reduced at each step: row 0 is 1, 3, 9, 27, 81, 32,
                // 96, 77 and row 1 starts at 20.
                w[r][k] = v;
                v = v * 3 % 211;
            }
    }
};
constexpr WeightTable kWeights;

}  // namespace

int CodeRSSExpanded::MatchFinder(const int* runs, int index, uint8_t orientation)
{
    return FinderOfCode(FinderCode(runs, index, orientation));
}

const FinderCodeIndex& CodeRSSExpanded::FinderIndex()
{
    // A constant in static storage, so the reference handed out stays valid between calls.
    static constexpr FinderCodeIndex kIndex(kFinderCodes);
    return kIndex;
}

int CodeRSSExpanded::FinderOfCode(int code) { return FinderIndex()(code); }

int CodeRSSExpanded::RSSValue(const int* widths, int widest, bool noNarrow)
{
    return RankWidths(widths, 4, widest, noNarrow);
}

bool CodeRSSExpanded::RSSWidths(int value, int modules, int widest, bool noNarrow, int* widths)
{
    return WidthsOfRank(value, modules, 4, widest, noNarrow, widths);
}

int CodeRSSExpanded::SequenceFinder(int finders, int position)
{
    // The shorter rows of kSequences are padded with zeros, which would read as finder A; the
    // bound on position keeps them out.
    if (finders < 2 || finders > 11 || position < 0 || position >= finders)
        return -1;
    return kSequences[finders - 2][position];
}

int CodeRSSExpanded::DecodeCharacter(const int* widths)
{
    int m[8];
    if (!WidthsFromPairSums(widths, 8, 17, m))
        return -1;
    // Moving modules between odd and even places leaves every sum of two neighbours unchanged, so
    // the pair sums alone cannot settle the split. It is fixed by raising the narrowest odd-place
    // width to 1: with e = -1, each odd place gains 2 and each even place loses 2.
    const int e = std::min(1, std::min(m[2], std::min(m[4], m[6])));
    if (e != 1) {
        for (int i = 0; i < 8; i += 2) {
            m[i] += 1 - e;
            m[i + 1] -= 1 - e;
        }
    }
    // Every group has an even oddSum, and the shift above adds a multiple of 4, so it cannot mend
    // an odd sum; the widths are rounded afresh from the pixels once.
    if ((m[0] + m[2] + m[4] + m[6]) % 2 != 0) {
        int total = 0;
        for (int i = 0; i < 8; ++i)
            total += widths[i];
        RoundWithCarry(widths, 8, total, 17, m);
        if ((m[0] + m[2] + m[4] + m[6]) % 2 != 0)
            return -1;
    }
    const int odd[4] = {m[0], m[2], m[4], m[6]};
    const int even[4] = {m[1], m[3], m[5], m[7]};
    const int oddSum = odd[0] + odd[1] + odd[2] + odd[3];
    for (const CharacterGroup& g : kGroups) {
        if (g.oddSum != oddSum)
            continue;
        const int vOdd = RSSValue(odd, g.oddWidest, false);
        const int vEven = RSSValue(even, g.evenWidest, true);
        // An even rank at or past evenCombinations would run into the values of the next odd rank.
        if (vOdd < 0 || vEven < 0 || vEven >= g.evenCombinations)
            return -1;
        // With oddSum 10, odd rank 3 and even rank 7 this gives 348 + 20 * 3 + 7 = 415;
        // VerifyChecksum undoes it by division and remainder.
        return g.firstValue + g.evenCombinations * vOdd + vEven;
    }
    return -1;
}

bool CodeRSSExpanded::VerifyChecksum(const int* values, int count, int checksum)
{
    if (count < 1)
        return checksum == 0;
    // The longest chain, 11 finders, has 22 characters, one of them the check character.
    if (count > 21)
        return false;
    int sum = 0;
    for (int j = 1; j <= count; ++j) {
        const int v = values[j - 1];
        const CharacterGroup* group = nullptr;
        // The last group starting at or below v wins: 1400 passes 0 and 348 and stays with 1388.
        for (const CharacterGroup& g : kGroups)
            if (g.firstValue <= v)
                group = &g;
        if (v < 0 || group == nullptr)
            return false;
        int odd[4], even[4];
        const int rank = v - group->firstValue;
        if (!RSSWidths(rank / group->evenCombinations, group->oddSum, group->oddWidest, false, odd) ||
            !RSSWidths(rank % group->evenCombinations, 17 - group->oddSum, group->evenWidest, true, even))
            return false;
        // Two or three data characters use the row for 2 finders, four or five the row for 3.
        const int row = (count - 2) / 2;
        const int finder = kSequences[row < 0 ? 0 : row][j >> 1];
        // j counts from 1 because place 0 is the check character, which has no weights. For four
        // values, j = 3 lies at finder place 1, value 1, so r = 4 + 2 + 1 - 1 = 6.
        const int r = 4 * finder + (((j >> 1) & 1) ? 2 : 0) + ((j & 1) ? 1 : 0) - 1;
        if (r < 0 || r >= 23)
            return false;
        for (int k = 0; k < 4; ++k)
            sum += odd[k] * kWeights.w[r][2 * k] + even[k] * kWeights.w[r][2 * k + 1];
    }
    return sum % 211 == checksum;
}

}  // namespace veltro
