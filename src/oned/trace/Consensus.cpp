// Consensus of stacked scans: when no single scan across a candidate decodes, the kept scans
// of equal element count vote element by element on class centres, and their averaged widths
// give a second reading with module-based quality marks.
#include "oned/trace/Consensus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "oned/trace/Reader1D.h"

namespace {

// Centre k (0 = peak, 1..3 = further classes) of a sample's bars or spaces.
uint16_t CentreOf(const ScanSample& s, bool bar, int k)
{
    // Class k above 0 sits at index k - 1 of the centre arrays, so callers must keep k within 0 to
    // 3.
    if (k == 0)
        return bar ? s.barPeak : s.spacePeak;
    return bar ? s.barCentres[static_cast<size_t>(k - 1)] : s.spaceCentres[static_cast<size_t>(k - 1)];
}

uint16_t WidthAt(const ScanSample& s, int i)
{
    // An element without a stored width counts as 0, which keeps the read in bounds but pulls the
    // group's sum down.
    return static_cast<size_t>(i) < s.widths.size() ? s.widths[static_cast<size_t>(i)] : 0;
}

// Median of the non-zero values of centre k over the group; 0 when every scan lacks it.
uint16_t GroupCentre(const ScanSample* group, int g, bool bar, int k, std::vector<uint16_t>& scratch)
{
    scratch.clear();
    for (int j = 0; j < g; ++j)
        scratch.push_back(CentreOf(group[j], bar, k));
    std::sort(scratch.begin(), scratch.end());
    const int zeros = static_cast<int>(std::count(scratch.begin(), scratch.end(), 0));
    // Zeros sort to the front, so this index is the middle of the non-zero part: five scans with
    // two zeros give (5 + 2) / 2 = 3, the middle of positions 2 to 4. An even number of values
    // yields the upper of the two middle ones. When every value is zero the index equals g and the
    // function falls back to 0.
    const int index = (g + zeros) / 2;
    return index < g ? scratch[static_cast<size_t>(index)] : 0;
}

// Module width of one side of the averaged widths: the most frequent width up to a third of
// the way from the narrowest to the widest.
int32_t ModuleOf(const std::vector<int32_t>& averaged, bool bar)
{
    int32_t lo = 0x7fffffff;
    int32_t hi = -1;
    // Bars are the even elements and spaces the odd ones, so each side is measured separately.
    for (size_t i = bar ? 0 : 1; i < averaged.size(); i += 2) {
        lo = std::min(lo, averaged[i]);
        hi = std::max(hi, averaged[i]);
    }
    if (hi < 0)
        return 0;  // a side without elements
    std::vector<int32_t> hist(static_cast<size_t>(hi) + 1, 0);
    for (size_t i = bar ? 0 : 1; i < averaged.size(); i += 2)
        ++hist[static_cast<size_t>(averaged[i])];
    // With widths from 4 to 16 the limit is (16 + 8) / 3 + 1 = 9, so wider elements cannot outvote
    // the narrow ones. Capping at hi keeps the index inside the histogram.
    const int32_t limit = std::min((hi + 2 * lo) / 3 + 1, hi);
    int32_t module = 1;
    int32_t best = 0;
    for (int32_t i = limit; i >= 1; --i) {
        // Counting down with >= lets the smaller width win a tie. Widths of 0 never take part,
        // since the loop ends at 1.
        if (hist[static_cast<size_t>(i)] >= best) {
            best = hist[static_cast<size_t>(i)];
            module = i;
        }
    }
    // A side with elements thus gets at least 2, so the division by the module in
    // BuildAveragedPattern never meets a zero.
    return module == 1 ? 2 : module;
}

} // namespace

// The first sample sets the length for the whole group, so the samples must be adjacent and share
// its element count. Its own widths are overwritten, and anything that needs the measured ones has
// to run before this call.
int32_t BuildAveragedPattern(ScanSample* first, ConsensusEntry& entry, int32_t groupSize)
{
    const int32_t length = first->count;
    const int32_t g = std::max(groupSize, 1);
    std::vector<int32_t> averaged(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        int64_t sum = 0;
        for (int32_t j = 0; j < g; ++j)
            sum += WidthAt(first[j], i);
        // Adding 0.75 before truncation rounds up from a fraction of a quarter: a sum of 17 over 4
        // scans is 4.25 and becomes 5, while 4.2 stays 4.
        averaged[static_cast<size_t>(i)] = static_cast<int32_t>(static_cast<double>(sum) / g + 0.75);
    }
    // The averages replace the first sample's widths.
    if (first->widths.size() < static_cast<size_t>(length))
        first->widths.resize(static_cast<size_t>(length), 0);
    for (int32_t i = 0; i < length; ++i)
        first->widths[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min(averaged[static_cast<size_t>(i)], 0xFFFF));

    const int32_t barModule = ModuleOf(averaged, true);
    const int32_t spaceModule = ModuleOf(averaged, false);
    entry.averagedPattern.assign(static_cast<size_t>(length), '1');
    entry.averagedMarks.assign(static_cast<size_t>(length), kMarkExact);
    for (int32_t i = 0; i < length; ++i) {
        const int32_t a = averaged[static_cast<size_t>(i)];
        const int32_t m = i % 2 == 0 ? barModule : spaceModule;
        // With a module of 4, a width of 5 gives digit 1, and 6 lies midway between 4 and 8 and
        // gives 2. Widths under one module still count as 1, and those of 16 or more are capped at
        // 4.
        const int32_t h = a / m;
        int32_t digit;
        if (h > 3)
            digit = 4;
        else if (h == 0)
            digit = 1;
        else if (a - h * m < (h + 1) * m - a)
            digit = h;
        else
            digit = h + 1;  // ties go to the wider class
        // The mark compares the width with the chosen digit's ideal: width 5 at module 4 has digit
        // 1 and nominal 4, so it is marked wider.
        const int32_t nominal = digit * m;
        entry.averagedPattern[static_cast<size_t>(i)] = static_cast<char>('0' + digit);
        entry.averagedMarks[static_cast<size_t>(i)] =
            a < nominal ? kMarkNarrower : (a > nominal ? kMarkWider : kMarkExact);
    }
    return 0;
}

// Works on the caller's list in place: the samples are reordered, and the first of each kept group
// ends up holding averaged widths. A second call on the same list would therefore vote on altered
// data.
int32_t BuildConsensus(ScanSampleList& samples, WidthSequence** sequences, ConsensusEntry** entries,
                       uint16_t* groupCount)
{
    const int32_t n = std::min<int32_t>(samples.count, static_cast<int32_t>(samples.entries.size()));
    ScanSample* list = samples.entries.data();
    // Stable, so scans of equal count and direction keep their order.
    std::stable_sort(list, list + n, [](const ScanSample& a, const ScanSample& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return a.directionFlag < b.directionFlag;
    });

    // The most frequent element count; the earlier (larger) count wins a tie.
    int32_t mode = 0;
    int32_t bestRun = 0;
    // Direction is ignored here, so forward and backward scans of one length add up towards the
    // same run.
    for (int32_t i = 0; i < n;) {
        int32_t j = i + 1;
        while (j < n && list[j].count == list[i].count)
            ++j;
        if (j - i > bestRun) {
            bestRun = j - i;
            mode = list[i].count;
        }
        i = j;
    }

    struct Group {
        int32_t first;
        int32_t size;
    };
    std::vector<Group> groups;
    for (int32_t i = 0; i < n;) {
        int32_t j = i + 1;
        while (j < n && list[j].count == list[i].count && list[j].directionFlag == list[i].directionFlag)
            ++j;
        // With a most frequent count of 31, counts from 26 to 36 stay, each count and direction as
        // its own group.
        if (std::abs(list[i].count - mode) <= 5)
            groups.push_back({i, j - i});
        i = j;
    }

    const size_t groupTotal = groups.size();
    *groupCount = static_cast<uint16_t>(groupTotal);
    *sequences = new WidthSequence[groupTotal];
    *entries = new ConsensusEntry[groupTotal];

    std::vector<uint16_t> scratch;
    for (size_t gi = 0; gi < groupTotal; ++gi) {
        const ScanSample* group = list + groups[gi].first;
        const int32_t g = groups[gi].size;
        const int32_t length = group[0].count;
        std::array<uint16_t, 4> barCentres{};
        std::array<uint16_t, 4> spaceCentres{};
        for (int k = 0; k < 4; ++k) {
            barCentres[static_cast<size_t>(k)] = GroupCentre(group, g, true, k, scratch);
            spaceCentres[static_cast<size_t>(k)] = GroupCentre(group, g, false, k, scratch);
        }

        WidthSequence& seq = (*sequences)[gi];
        seq.count = static_cast<uint16_t>(length);
        seq.capacity = length;
        seq.flag = group[0].directionFlag;
        seq.widths.assign(static_cast<size_t>(length), 0);
        // The loop below fills only the first length marks, so the extra last one stays 0.
        seq.marks.assign(static_cast<size_t>(length) + 1, 0);
        for (int32_t i = 0; i < length; ++i) {
            const std::array<uint16_t, 4>& centre = i % 2 == 0 ? barCentres : spaceCentres;
            std::array<int32_t, 4> votes{};
            int64_t sum = 0;
            for (int32_t j = 0; j < g; ++j) {
                const int32_t x = WidthAt(group[j], i);
                sum += x;
                // Without a peak for this side there is nothing to compare with, so every scan
                // votes for class 0 and the voted width becomes 0.
                if (centre[0] == 0) {
                    votes[0] += 1;
                    continue;
                }
                int32_t nearest = 0;
                int32_t nearestDistance = 0x7fffffff;
                bool exact = false;
                // Classes end at the first missing centre; one after a gap is not considered.
                for (int c = 0; c < 4 && centre[static_cast<size_t>(c)] != 0; ++c) {
                    const int32_t distance = std::abs(x - centre[static_cast<size_t>(c)]);
                    if (distance == 0) {
                        // A scan that measured exactly a class centre outweighs any number
                        // of near misses.
                        votes[static_cast<size_t>(c)] += 100;
                        exact = true;
                        break;
                    }
                    // A width midway between two centres goes to the lower class: 6 between 4 and
                    // 8 votes for 4.
                    if (distance < nearestDistance) {
                        nearestDistance = distance;
                        nearest = c;
                    }
                }
                if (!exact)
                    votes[static_cast<size_t>(nearest)] += 1;
            }
            // For centres 4 and 8 and scans of 5, 5 and 8, class 0 gets 2 votes and class 1 gets
            // 100, so the width is 8. The mean of 6 lies below it, which gives the narrower mark.
            // Equal votes leave the lower class as winner.
            int winner = 0;
            for (int c = 1; c < 4; ++c)
                if (votes[static_cast<size_t>(c)] > votes[static_cast<size_t>(winner)])
                    winner = c;
            const uint16_t width = centre[static_cast<size_t>(winner)];
            seq.widths[static_cast<size_t>(i)] = width;
            const double mean = static_cast<double>(sum) / g;
            // A mean within 0.2 of the voted width counts as exact.
            seq.marks[static_cast<size_t>(i)] =
                mean - 0.2 > width ? kMarkWider : (width > mean + 0.2 ? kMarkNarrower : kMarkExact);
        }
        seq.UpdateMinMax();

        ConsensusEntry& entry = (*entries)[gi];
        entry.count = static_cast<uint16_t>(length);
        // Must follow the vote, which still reads the first sample's measured widths.
        BuildAveragedPattern(list + groups[gi].first, entry, g);
    }
    return 0;
}

void Reader1D::FreeConsensus(WidthSequence** sequences, ConsensusEntry** entries, int32_t groupCount)
{
    (void)groupCount;  // the arrays know their own size
    // Both arrays come from new[] in BuildConsensus, even when there are no groups. Clearing the
    // pointers afterwards makes a repeated call delete only null.
    delete[] *sequences;
    delete[] *entries;
    *sequences = nullptr;
    *entries = nullptr;
}
