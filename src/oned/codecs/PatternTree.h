// Compile-time builder of the prefix trees that the 1D codecs use to look up character
// patterns one width digit at a time.
//
// Layout: node n owns the entries n .. n + widthClasses - 1, one per width digit; entry 0
// means "no pattern continues here", any other entry is the next node, except after a
// pattern's last digit, where it is the row value + 1. The root is node 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace patterntree {

// Entries a tree can need at most: the root plus one node per digit of every row except
// its last, each node holding widthClasses entries.
constexpr size_t Capacity(size_t rows, size_t digits, size_t widthClasses)
{
    return (1 + rows * (digits - 1)) * widthClasses;
}

// Builds the tree of the first `digits` digits of every row's pattern. Table is a C array
// or std::array of rows with the members `pattern` (digit string) and `value`. A pattern
// digit outside 1..widthClasses, a duplicate prefix or an overflow of the array stops
// constant evaluation (the build fails), so a wrong table cannot compile into a wrong tree.
template <size_t Size, typename Table>
constexpr std::array<uint16_t, Size> Build(const Table& table, int digits, int widthClasses)
{
    std::array<uint16_t, Size> tree{};
    size_t used = static_cast<size_t>(widthClasses); // the root
    for (const auto& row : table) {
        size_t node = 0;
        for (int i = 0; i < digits; ++i) {
            int d = row.pattern[i] - '0';
            if (d < 1 || d > widthClasses)
                throw "pattern digit out of range";
            size_t slot = node + static_cast<size_t>(d) - 1;
            if (i == digits - 1) {
                if (tree[slot] != 0)
                    throw "duplicate pattern";
                tree[slot] = static_cast<uint16_t>(row.value + 1);
            } else {
                if (tree[slot] == 0) {
                    if (used + static_cast<size_t>(widthClasses) > Size)
                        throw "tree capacity exceeded";
                    tree[slot] = static_cast<uint16_t>(used);
                    used += static_cast<size_t>(widthClasses);
                }
                node = tree[slot];
            }
        }
    }
    return tree;
}

} // namespace patterntree
