// Character level of the GS1 DataBar omnidirectional decoder: finder shapes, data
// characters with their checksum parts, the checksum-to-finder mapping and the result text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "databar/CharacterRank.h"
#include "databar/CodeRSS14.h"

namespace veltro {
namespace {

// First three module widths of the nine finders, in finder-value order.
constexpr int kFinderCodes[9] = {382, 355, 337, 319, 274, 256, 238, 157, 139};

// The sum of the odd elements picks the row. `combinations` is the radix of the part that varies
// fastest, so the two ranks of a character pack into one value without overlap.
struct CharacterGroup {
    int oddSum;       // module sum of the odd elements
    int firstValue;   // value of the group's first character
    int oddWidest;
    int evenWidest;
    int combinations;  // even combinations (outer) or odd combinations (inner)
};

constexpr CharacterGroup kOuterGroups[5] = {
    {12, 0, 8, 1, 1}, {10, 161, 6, 3, 10}, {8, 961, 4, 5, 34}, {6, 2015, 3, 6, 70}, {4, 2715, 1, 8, 126},
};
constexpr CharacterGroup kInnerGroups[4] = {
    {5, 0, 2, 7, 4}, {7, 336, 4, 5, 20}, {9, 1036, 6, 3, 48}, {11, 1516, 8, 1, 81},
};

// Weight of element k of data character c (1..4): 3^(8*(c-1)+k) mod 79.
constexpr int kWeights[4][8] = {
    {1, 3, 9, 27, 2, 6, 18, 54},
    {4, 12, 36, 29, 8, 24, 72, 58},
    {16, 48, 65, 37, 32, 17, 51, 74},
    {64, 34, 23, 69, 49, 68, 46, 59},
};

// The even elements must sum to an even number for both sizes, so the odd ones sum to an even
// number out of 16 modules and to an odd number out of 15.
bool Parities(const int* m, int modules)
{
    const int odd = m[0] + m[2] + m[4] + m[6];
    const int even = m[1] + m[3] + m[5] + m[7];
    if (even % 2 != 0)
        return false;
    return modules == 16 ? odd % 2 == 0 : odd % 2 == 1;
}

}  // namespace

int CodeRSS14::MatchFinder(const int* runs, int index, uint8_t orientation)
{
    return FinderOfCode(FinderCode(runs, index, orientation));
}

const FinderCodeIndex& CodeRSS14::FinderIndex()
{
    static constexpr FinderCodeIndex kIndex(kFinderCodes);
    return kIndex;
}

int CodeRSS14::FinderOfCode(int code) { return FinderIndex()(code); }

int CodeRSS14::RSSValue(const int* widths, int widest, bool noNarrow)
{
    return RankWidths(widths, 4, widest, noNarrow);
}

int CodeRSS14::DecodeCharacter(int modules, int variant, const int* widths)
{
    if ((modules != 15 && modules != 16) || variant < 1 || variant > 4)
        return -1;
    int m[8];
    if (!WidthsFromPairSums(widths, 8, modules, m))
        return -1;
    // Moving one module from every even element to its odd neighbour keeps all adjacent pair sums,
    // so those sums alone leave this shift open. An outer character settles it by making its
    // narrowest even element 1: evens 2, 3, 2, 4 give d = 2 and become 1, 2, 1, 3.
    if (modules == 16) {
        int d = 10;
        for (int i = 1; i < 8; i += 2)
            d = std::min(d, m[i]);
        if (d != 1) {
            for (int i = 0; i < 8; i += 2) {
                m[i] += d - 1;
                m[i + 1] -= d - 1;
            }
        }
    } else {
        // The cap at 1 lets this shift only widen the odd elements: a 0 among them gives e = 0,
        // and each odd element gains a module from its even neighbour.
        int e = std::min(1, std::min(m[2], std::min(m[4], m[6])));
        if (e != 1) {
            for (int i = 0; i < 8; i += 2) {
                m[i] += 1 - e;
                m[i + 1] -= 1 - e;
            }
        }
    }
    // The shifts above change each sum by a multiple of 4 and cannot alter parity, so a failure
    // here comes from the estimated widths. The second attempt rounds the raw pixel widths instead
    // and is not shifted again.
    if (!Parities(m, modules)) {
        int total = 0;
        for (int i = 0; i < 8; ++i)
            total += widths[i];
        RoundWithCarry(widths, 8, total, modules, m);
        if (!Parities(m, modules))
            return -1;
    }
    const int odd[4] = {m[0], m[2], m[4], m[6]};
    const int even[4] = {m[1], m[3], m[5], m[7]};
    const int oddSum = odd[0] + odd[1] + odd[2] + odd[3];
    int value = -1;
    if (modules == 16) {
        for (const CharacterGroup& g : kOuterGroups) {
            if (g.oddSum != oddSum)
                continue;
            const int vOdd = RSSValue(odd, g.oddWidest, true);
            const int vEven = RSSValue(even, g.evenWidest, false);
            // An even rank at or above the radix would run into the values of the next odd rank.
            // With odd sum 10, ranks 3 and 4 give 161 + 10 * 3 + 4 = 195.
            if (vOdd < 0 || vEven < 0 || vEven >= g.combinations)
                return -1;
            value = g.firstValue + g.combinations * vOdd + vEven;
        }
    } else {
        for (const CharacterGroup& g : kInnerGroups) {
            if (g.oddSum != oddSum)
                continue;
            // The roles swap for inner characters: the odd rank varies fastest and is the one
            // bounded by the radix.
            const int vOdd = RSSValue(odd, g.oddWidest, false);
            const int vEven = RSSValue(even, g.evenWidest, true);
            if (vOdd < 0 || vEven < 0 || vOdd >= g.combinations)
                return -1;
            value = g.firstValue + vOdd + g.combinations * vEven;
        }
    }
    if (value < 0)
        return -1;
    int checksum = 0;
    for (int k = 0; k < 8; ++k)
        checksum += m[k] * kWeights[variant - 1][k];
    // The checksum part is at most 78, so two decimal digits hold it and CombineEdges can split
    // the number with / 100 and % 100.
    return value * 100 + checksum % 79;
}

void CodeRSS14::FinderPairOfChecksum(int checksum, int* left, int* right)
{
    // Checksums 0 to 78 keep both indexes within 0 to 8: 7 gives (0, 7), 8 becomes 9 and gives (1,
    // 0), 78 becomes 80 and gives (8, 8).
    int c = checksum;
    // The standard leaves out the finder pairs (0, 8) and (8, 0).
    if (c > 70)
        c += 2;
    else if (c > 7)
        c += 1;
    *left = c / 9;
    *right = c % 9;
}

int64_t CodeRSS14::CombineValues(int leftValue, int rightValue, bool* linkage)
{
    // The factor is 2841 * 1597, the numbers of outer and inner values the group tables span. The
    // product needs 64 bits.
    int64_t v = static_cast<int64_t>(leftValue) * 4537077 + rightValue;
    *linkage = false;
    if (v >= 10000000000000LL) {
        *linkage = true;
        v -= 10000000000000LL;
    }
    // Pairs of half values reach past twice 10^13; no symbol encodes those.
    return v >= 10000000000000LL ? -1 : v;
}

std::string CodeRSS14::GtinText(const std::string& digits, bool linkage)
{
    std::string text = digits;
    while (text.size() < 13)
        text.insert(text.begin(), '0');
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const int digit = text[i] - '0';
        sum += (i % 2 == 0) ? 3 * digit : digit;
    }
    // The outer % 10 turns a 10 into 0. For digits "1" the padded sum is 3, the check digit 7 and
    // the text 0100000000000017.
    text.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
    text.insert(0, "01");
    if (linkage)
        text.insert(text.begin(), static_cast<char>(254));
    return text;
}

}  // namespace veltro
