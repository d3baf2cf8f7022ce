// Element-width arithmetic shared by the GS1 DataBar character decoders: the rank of a
// combination of module widths among all combinations of the same sum and widest element,
// its inverse, and the rounding of pixel widths to module widths.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// The place of a finder code in a decoder's list of finder codes, -1 for a code not in it:
// one table entry per code FinderCode can answer (e1 at most 3, e2 at most 9, so below
// 400) instead of a search through the list for every coded window.
class FinderCodeIndex {
public:
    static constexpr int kCodes = 400;
    template <size_t N>
    constexpr explicit FinderCodeIndex(const int (&codes)[N]) : index{}
    {
        for (int8_t& i : index)
            i = -1;
        // The first place of a code listed twice, as a search from the front finds it.
        for (size_t k = N; k-- > 0;)
            if (codes[k] >= 0 && codes[k] < kCodes)
                index[codes[k] + 1] = static_cast<int8_t>(k);
    }
    constexpr int operator()(int code) const
    {
        // Entry 0 answers for the code -1 and the last entry for every code out of range, so
        // the scans' windows (most of them -1 or no finder, at random) take no branch.
        const unsigned place = static_cast<unsigned>(code) + 1U;
        return index[place < kCodes + 1U ? place : kCodes + 1U];
    }

private:
    int8_t index[kCodes + 2];
};

// Whether wide / narrow (integer division) lies in 4..9, the ratio of a finder's two wide
// elements to its two narrow outer ones; written without the division the scan would do
// for every window of every line.
inline bool FinderRatio(int wide, int narrow) { return (narrow > 0) & (wide >= 4 * narrow) & (wide < 10 * narrow); }

// Finder codes of every five-run window of one profile, each window read in its own order
// (the code of its first three runs, when the ratio of runs 1+2 to runs 3+4 holds) and
// mirrored (the code of runs 4, 3, 2, when the ratio of runs 2+3 to runs 0+1 holds), -1
// where the ratio fails or the runs round to no finder shape. The omnidirectional and the
// Expanded scans test exactly these windows, and the profile read backwards holds the same
// windows mirrored, so one table serves both decoders on a profile and on its reverse; the
// scans visit only the windows listed with a code.
class FinderWindows {
public:
    FinderWindows() = default;
    // Not copied: the windows may read their own sums through a pointer.
    FinderWindows(const FinderWindows&) = delete;
    FinderWindows& operator=(const FinderWindows&) = delete;

    // `sums`, when given, holds the profile's pixel sums (sums[k] the pixels of runs[0..k),
    // k = 0..runCount), which the windows then read in place of their own: it must stay as
    // it is while the windows are read.
    void Build(const int* runs, int runCount, const int* sums = nullptr);

    // The windows of the profile, or of the profile read backwards when `reversed` is set
    // (its window i is window count - 5 - i of this one, mirrored).
    struct View {
        const FinderWindows* windows;
        bool reversed;
        // Windows with a code either way, in line order: Coded(0) .. Coded(CodedCount() - 1).
        int CodedCount() const { return windows->codedCount; }
        int Coded(int k) const
        {
            const int* coded = windows->coded.data();
            return reversed ? windows->count - 5 - coded[windows->codedCount - 1 - k] : coded[k];
        }
        int InOrder(int i) const
        {
            return reversed ? windows->mirrored[windows->count - 5 - i] : windows->inOrder[i];
        }
        int Mirrored(int i) const
        {
            return reversed ? windows->inOrder[windows->count - 5 - i] : windows->mirrored[i];
        }
        // Visits the coded windows from window `from` on in line order a batch at a time, for
        // scans that record few of them, at random: keep(i, noted) notes in noted[0..1] what
        // window i holds and answers whether it is recorded, computed without a branch;
        // record(i, noted) then follows for the kept windows of the batch, in their order.
        // The coded windows ascend, so those before `from` are a leading few, passed over
        // once rather than tested one by one.
        template <class Keep, class Record>
        void SortCoded(int from, const Keep& keep, const Record& record) const
        {
            constexpr int kBatch = 64;
            int windowOf[kBatch];
            int noted[kBatch][2];
            const int coded = CodedCount();
            int skipped = 0;
            while (skipped < coded && Coded(skipped) < from)
                ++skipped;
            for (int first = skipped; first < coded; first += kBatch) {
                const int end = std::min(coded, first + kBatch);
                int found = 0;
                for (int k = first; k < end; ++k) {
                    const int i = Coded(k);
                    windowOf[found] = i;
                    found += keep(i, noted[found]) ? 1 : 0;
                }
                for (int f = 0; f < found; ++f)
                    record(windowOf[f], noted[f]);
            }
        }
        // The runs of the profile the windows were coded from, and that profile's pixel sums:
        // Sums()[k] the pixels of its runs[0..k) (read forwards whichever way the view reads).
        int RunCount() const { return windows->count; }
        const int* Sums() const { return windows->sumsOf; }
        // The pixels of the runs before run i.
        int Offset(int i) const
        {
            const int* sums = windows->sumsOf;
            return reversed ? sums[windows->count] - sums[windows->count - i] : sums[i];
        }
    };
    View Forward() const { return {this, false}; }
    View Backward() const { return {this, true}; }

private:
    std::vector<int> inOrder;
    std::vector<int> mirrored;
    std::vector<int> coded;  // the windows with a code, ascending
    std::vector<int> passes; // Build's flags: 1 where a window passes a ratio test, else 0
    std::vector<int> sums;   // sums[k]: the pixels of runs[0..k), unless the caller gave them
    const int* sumsOf = nullptr;  // the sums read: sums, or the caller's
    int count = 0;
    int codedCount = 0;
};

}  // namespace veltro
