// Five-run groups in the proportion 1:1:3:1:1 that a line through a finder pattern's centre
// produces, and the iteration over the passing groups of one run list.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"
#include "core/geometry/PixelRun.h"

// One passing five-run group.
struct tagQRCandidateRun {
    int32_t colour;         // colour of the first run (1 or 2, as the run list codes it)
    int32_t runLengths[5];  // lengths of the five runs in order
    tagPOINT firstStart;    // start pixel of the first run
    tagPOINT firstEnd;      // end pixel of the first run
    tagPOINT lastStart;     // start pixel of the fifth run
    tagPOINT lastEnd;       // end pixel of the fifth run
    int32_t total;          // sum of the five lengths
    int32_t module;         // total / 7, truncated
    double moduleSize;      // total / 7.0
};

// The 1:1:3:1:1 test on runs p .. p + 4 (false when they are not all in the list).
bool IsFinderRunGroup(const PixelRunList& runs, int p);

// The 1:1:3:1:1 test on five run lengths as it is stated, in doubles: the module is a
// seventh of the total and at least 1.75, the centre run agrees with three modules, and the
// outer and inner pairs agree, or where one pair does not, both its runs lie within half a
// module of one.
bool IsFinderRunGroupInDoubles(const int32_t lengths[5]);

namespace finder_runs_detail {

// Two whole widths agree when 20 (lo + slack) >= 17 (hi + slack), the slack 8 below a larger
// width of 10 and 10 from there on.
inline bool WholePairAgrees(int64_t u, int64_t v)
{
    const int64_t lo = u < v ? u : v;
    const int64_t hi = u < v ? v : u;
    const int64_t slack = hi < 10 ? 8 : 10;
    return 20 * (lo + slack) >= 17 * (hi + slack);
}

// A run within half a module of one: total <= 14 a <= 3 total.
inline bool WholeWithinHalfModule(int64_t a, int64_t total) { return (14 * a >= total) & (14 * a <= 3 * total); }

// The outer and inner pairs of the test, in integers, given the total of the five lengths:
// both pairs agree, or one does and both runs of the other lie within half a module of one.
// Every part is evaluated and combined bitwise, since on noise each is a coin toss.
inline bool OuterPairsAgree(const int32_t lengths[5], int64_t total)
{
    const bool outer = WholePairAgrees(lengths[0], lengths[4]);
    const bool inner = WholePairAgrees(lengths[1], lengths[3]);
    const bool outerRuns = WholeWithinHalfModule(lengths[0], total) & WholeWithinHalfModule(lengths[4], total);
    const bool innerRuns = WholeWithinHalfModule(lengths[1], total) & WholeWithinHalfModule(lengths[3], total);
    return (outer & inner) | (inner & outerRuns) | (outer & innerRuns);
}

// The centre run against three modules, in sevenths of a pixel: the centre run is 7 a2 and
// three modules are 3 total, and the slack of 8 (10 from a width of 10 on) is 56 (70). The
// result is 20 (lo + slack) - 17 (hi + slack): the pair agrees when it is positive, fails
// when it is negative, and at 0 the rounded doubles decide.
inline int64_t CentreMargin(int32_t centre, int64_t total)
{
    const int64_t c = 7 * int64_t{centre};
    const int64_t threeModules = 3 * total;
    const int64_t lo = c < threeModules ? c : threeModules;
    const int64_t hi = c < threeModules ? threeModules : c;
    // The slack from a mask rather than a choice, which the compiler turns into a branch where
    // the test is inlined into a loop: on noise whether hi reaches 70 is a coin toss.
    const int64_t slack = 56 + (-static_cast<int64_t>(hi >= 70) & 14);
    return 20 * (lo + slack) - 17 * (hi + slack);
}

} // namespace finder_runs_detail

// The same test in integers, with the same outcome for every five lengths. Every bound is
// a whole number of sevenths of a pixel or of pixels: the module 1.75 is a total of 12.25,
// the pair test lo + s >= 0.85 (hi + s) is 20 (lo + s) >= 17 (hi + s), and a run within half
// a module of one is total <= 14 a <= 3 total. Where such a bound fails it fails by at least
// a twentieth of a seventh of a pixel, far beyond any rounding of the doubles, and where it
// holds with equality the doubles hold with equality too, except for the centre run against
// three modules, whose 3 (total / 7.0) is rounded: that tie is left to the doubles.
inline bool IsFinderRunGroup(const int32_t lengths[5])
{
    // A centre run of 3 pixels or less never passes: the total is at least 13, so three
    // modules are at least 39 sevenths and 20 (21 + 56) < 17 (39 + 56), and a larger total
    // only widens the gap. Noise makes most runs that short, so this one load settles most
    // windows before the total is summed.
    if (lengths[2] < 4)
        return false;
    const int64_t total = int64_t{lengths[0]} + lengths[1] + lengths[2] + lengths[3] + lengths[4];
    const int64_t margin = finder_runs_detail::CentreMargin(lengths[2], total);
    if ((margin == 0) & (total > 12))
        return IsFinderRunGroupInDoubles(lengths);
    // The size, the centre run and the pairs are combined without a branch between them:
    // on a noisy line each of them is a coin toss.
    return (total > 12) & (margin > 0) & finder_runs_detail::OuterPairsAgree(lengths, total);
}

// True wherever IsFinderRunGroup is: its size and centre run bounds alone, with the ties that
// the doubles decide let through and the pairs (most of the test's work) left to the full
// test. Of the groups with a long centre run about half fail here on noise and nearly all on
// text and on blob clutter, so a line's list of groups is cut before the full test.
inline bool CentreRunMayPass(const int32_t lengths[5])
{
    const int64_t total = int64_t{lengths[0]} + lengths[1] + lengths[2] + lengths[3] + lengths[4];
    return (lengths[2] >= 4) & (total > 12) & (finder_runs_detail::CentreMargin(lengths[2], total) >= 0);
}

// Builds the record of the group that starts at run p (runs p .. p + 4 must exist).
tagQRCandidateRun MakeCandidateRun(const PixelRunList& runs, int p);
// The record of a group of the given first colour and lengths from the ends of its first and
// fifth runs.
tagQRCandidateRun MakeCandidateRun(int32_t colour, const int32_t lengths[5], tagPOINT firstStart, tagPOINT firstEnd,
                                   tagPOINT lastStart, tagPOINT lastEnd);

struct FinderRunSequence;

struct FinderRunIterator {
    int32_t position;                    // index of the group's first run
    const FinderRunSequence* sequence;

    static void Next(FinderRunIterator& iterator);
    // Throws std::out_of_range("Already passed end()") outside the list.
    static tagQRCandidateRun Get(const FinderRunIterator& iterator);

    bool operator==(const FinderRunIterator& other) const { return position == other.position; }
    bool operator!=(const FinderRunIterator& other) const { return position != other.position; }
};

// The groups of one run list that may be finder crossings. colourFilter 0 takes any first
// colour; 1 or 2 only groups whose first run has that colour. Any other filter is refused
// at construction by callers (see IsValidFinderPolarity).
struct FinderRunSequence {
    FinderRunSequence(const PixelRunList* runs, int32_t colourFilter);

    const PixelRunList* runs;
    int32_t colourFilter;
    int32_t step;  // 1 without a filter, 2 with one

    static FinderRunIterator Begin(const FinderRunSequence& sequence);
    static FinderRunIterator End(const FinderRunSequence& sequence);
};

inline bool IsValidFinderPolarity(int32_t polarity) { return polarity >= 0 && polarity <= 2; }
