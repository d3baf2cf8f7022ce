// The 1:1:3:1:1 test on five consecutive runs and the iteration over the passing groups.
#include "qr/QRFinderRuns.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Two widths agree when the smaller, plus a slack of 8 (10 for widths of 10 and more),
// reaches 85 % of the larger plus the same slack; the slack lets small runs of a few pixels
// differ by one or two.
bool PairAgrees(double u, double v)
{
    // Widths 4 and 6 agree, since 4 + 8 = 12 reaches 0.85 * 14 = 11.9, while 3 and 5 do not, since
    // 11 stays below 11.05.
    const double lo = std::min(u, v);
    const double hi = std::max(u, v);
    const double slack = hi < 10 ? 8.0 : 10.0;
    return lo + slack >= 0.85 * (hi + slack);
}

bool WithinHalfModule(double a, double m) { return a >= 0.5 * m && a <= 1.5 * m; }

} // namespace

bool IsFinderRunGroup(const PixelRunList& runs, int p)
{
    if (p < 0 || p + 4 >= runs.count)
        return false;
    const PixelRun* r = runs.runs.get() + p;
    const int32_t lengths[5] = {r[0].length, r[1].length, r[2].length, r[3].length, r[4].length};
    return IsFinderRunGroup(lengths);
}

bool IsFinderRunGroupInDoubles(const int32_t lengths[5])
{
    const double a0 = lengths[0], a1 = lengths[1], a2 = lengths[2], a3 = lengths[3], a4 = lengths[4];
    const double m = (a0 + a1 + a2 + a3 + a4) / 7.0;
    // Whole lengths therefore have to add up to 13 or more: a total of 12 gives a module of about
    // 1.71 and fails, 13 gives about 1.86.
    if (m < 1.75)
        return false;
    if (!PairAgrees(a2, 3 * m))
        return false;
    const bool outer = PairAgrees(a0, a4);
    const bool inner = PairAgrees(a1, a3);
    if (outer && inner)
        return true;
    if (!outer && !inner)
        return false;
    // For 3, 4, 12, 4, 6 the module is 29 / 7, about 4.14. The outer runs 3 and 6 disagree, but
    // both lie within 2.07 .. 6.21, so the group still passes.
    if (!outer)
        return WithinHalfModule(a0, m) && WithinHalfModule(a4, m);
    return WithinHalfModule(a1, m) && WithinHalfModule(a3, m);
}

tagQRCandidateRun MakeCandidateRun(const PixelRunList& runs, int p)
{
    const PixelRun* r = runs.runs.get() + p;
    const int32_t lengths[5] = {r[0].length, r[1].length, r[2].length, r[3].length, r[4].length};
    return MakeCandidateRun(r[0].colour, lengths, {r[0].startX, r[0].startY}, {r[0].endX, r[0].endY},
                            {r[4].startX, r[4].startY}, {r[4].endX, r[4].endY});
}

tagQRCandidateRun MakeCandidateRun(int32_t colour, const int32_t lengths[5], tagPOINT firstStart, tagPOINT firstEnd,
                                   tagPOINT lastStart, tagPOINT lastEnd)
{
    tagQRCandidateRun c{};
    c.colour = colour;
    c.total = 0;
    for (int i = 0; i < 5; ++i) {
        c.runLengths[i] = lengths[i];
        c.total += lengths[i];
    }
    c.firstStart = firstStart;
    c.firstEnd = firstEnd;
    c.lastStart = lastStart;
    c.lastEnd = lastEnd;
    // The truncated value serves as a whole-number key for ThinFinderCandidates: a total of 20
    // gives 2 here and about 2.86 in moduleSize.
    c.module = c.total / 7;
    c.moduleSize = c.total / 7.0;
    return c;
}

// Only the pointer is kept, so the list must outlive the sequence, and the sequence its iterators.
// A step of 2 stays on the filter's colour as long as neighbouring runs alternate.
FinderRunSequence::FinderRunSequence(const PixelRunList* list, int32_t filter)
    : runs(list), colourFilter(filter), step(filter == 0 ? 1 : 2)
{
}

FinderRunIterator FinderRunSequence::Begin(const FinderRunSequence& s)
{
    const int n = s.runs->count;
    FinderRunIterator it{0, &s};
    if (n < 5)
        return it;
    if (s.colourFilter != 0) {
        int i = 0;
        while (i <= n - 5 && s.runs->runs[i].colour != s.colourFilter)
            ++i;
        // With alternating colours and a filter of 1 or 2, only a list of exactly five runs can
        // miss here; the position is then 1, which End returns too.
        it.position = i <= n - 5 ? i : n - 4;
    }
    while (it.position + 4 < n && !IsFinderRunGroup(*s.runs, it.position))
        it.position += s.step;
    return it;
}

// Iterators compare by position alone, so this must be the exact index on which stepping stops.
// With 10 runs and the filter's colour on the even ones, the last possible start is 4 and End is
// 6, where Begin and Next stop because 6 + 4 is not below 10.
FinderRunIterator FinderRunSequence::End(const FinderRunSequence& s)
{
    const int n = s.runs->count;
    if (n < 5)
        return {0, &s};
    int e = n - 5;
    if (s.colourFilter != 0) {
        while (e >= 0 && s.runs->runs[e].colour != s.colourFilter)
            --e;
    }
    return {e + s.step, &s};
}

// Must not be called at End: the position would move beyond it and never compare equal again.
void FinderRunIterator::Next(FinderRunIterator& it)
{
    const int n = it.sequence->runs->count;
    it.position += it.sequence->step;
    while (it.position + 4 < n && !IsFinderRunGroup(*it.sequence->runs, it.position))
        it.position += it.sequence->step;
}

tagQRCandidateRun FinderRunIterator::Get(const FinderRunIterator& it)
{
    // Only the range is checked, not whether the group passes; the position of End fails it, also
    // for lists of fewer than five runs.
    if (it.position < 0 || it.position + 4 >= it.sequence->runs->count)
        throw std::out_of_range("Already passed end()");
    return MakeCandidateRun(*it.sequence->runs, it.position);
}
