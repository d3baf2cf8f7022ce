// Element-width arithmetic shared by the GS1 DataBar character decoders: the rank of a
// combination of module widths among all combinations of the same sum and widest element,
// its inverse, and the rounding of pixel widths to module widths.
#pragma once

#include <cstdint>

namespace veltro {

// Rank of `count` module widths (count 2..8) among all combinations with the same sum whose
// elements are 1..widest and, when `noNarrow` is false, of which at least one is 1.
// A combination outside that set has no rank: -1.
int RankWidths(const int* widths, int count, int widest, bool noNarrow);

// Inverse of RankWidths: the `count` widths of sum `modules` with the given rank.
// False when no combination has that rank.
bool WidthsOfRank(int rank, int modules, int count, int widest, bool noNarrow, int* widths);

// Rounds `count` pixel widths of total `total` to module widths of total `modules`,
// carrying each remainder to the next element; an element never rounds to 0.
void RoundWithCarry(const int* pixels, int count, int total, int modules, int* widths);

// Module widths of a data character from its pair sums: P(k) = round(modules*(w(k)+w(k+1))/T)
// must lie in 2..9. Fills `widths` from m(0) = 1; false when a pair sum is out of range.
bool WidthsFromPairSums(const int* pixels, int count, int modules, int* widths);

}  // namespace veltro

namespace veltro {

// First three module widths of a 15-module finder (13 modules in its first three elements)
// as the code 100*e1 + 10*e2 + e3; the runs are read from `index` for orientation 1 and
// mirrored from index+2 for orientation 0. -1 when they round to no finder shape.
int FinderCode(const int* runs, int index, uint8_t orientation);

// Whether wide / narrow (integer division) lies in 4..9, the ratio of a finder's two wide
// elements to its two narrow outer ones; written without the division the scan would do
// for every window of every line.
inline bool FinderRatio(int wide, int narrow) { return narrow > 0 && wide >= 4 * narrow && wide < 10 * narrow; }

}  // namespace veltro
