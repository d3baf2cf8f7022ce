// Grey histogram: finalising, threshold adjustment and candidate thresholds.
#include "databar/Rainbow.h"

namespace veltro {

// Samples accumulate in counts, and Finalise turns them once into the mean and levels that
// AdjustThreshold and CandidateThresholds use. Merging or counting must come before it, since
// later samples leave those figures unchanged.
void Rainbow::Merge(const Rainbow& other) {
    for (int v = 0; v < 256; ++v) counts[v] += other.counts[v];
}

void Rainbow::Finalise() {
    if (finalised) return;
    levelCount = 0;
    // An empty histogram keeps -1 here and its initial mean of 128, so CandidateThresholds returns
    // nothing.
    maxCount = -1;
    int64_t sum = 0;
    int64_t weighted = 0;
    for (int v = 0; v < 256; ++v) {
        const int64_t c = counts[v];
        if (c == 0) continue;
        if (levelCount == 0) firstLevel = v;
        if (levelCount == 1) secondLevel = v;
        ++levelCount;
        if (c > maxCount) maxCount = c;
        sum += c;
        weighted += c * v;
    }
    if (sum > 0) mean = static_cast<int>(weighted / sum);
    finalised = 1;
}

int Rainbow::AdjustThreshold(int t) const {
    if (!IsTwoLevel()) return t;
    // A threshold must lie strictly between the two levels; with 0 and 255, t = 0 becomes 127.
    if (t <= firstLevel || t >= secondLevel) return (firstLevel + secondLevel) / 2;
    return t;
}

std::vector<int> Rainbow::CandidateThresholds() {
    Finalise();
    // Ignores sparse levels: with a peak of 5000 the limit is 4, so a level needs 5 samples.
    const int64_t limit = maxCount / 1024;
    auto anyCounts = [&](int from, int to) {
        for (int v = from; v <= to; ++v) {
            if (v >= 0 && v < 256 && counts[v] > limit) return true;
        }
        return false;
    };
    std::vector<int> out;
    if ((mean > 128 && anyCounts(129, mean)) || (mean < 128 && anyCounts(mean, 127))) out.push_back(mean);
    // Works outwards from 128: k = 1 tests 129..144 for 144, then 112..127 for 112.
    for (int k = 1; k <= 7; ++k) {
        if (anyCounts(128 + 16 * (k - 1) + 1, 128 + 16 * k)) out.push_back(128 + 16 * k);
        if (anyCounts(128 - 16 * k, 128 - 16 * (k - 1) - 1)) out.push_back(128 - 16 * k);
    }
    return out;
}

void Rainbow::CountAll(const int* levels, int length) {
    // The sources of a 1-bit image give only 0 and 255: those two are tallied apart, so the
    // line does not wait on one counter per sample.
    int64_t ink = 0, paper = 0;
    for (int k = 0; k < length; ++k) {
        const int v = levels[k];
        ink += v == 0;
        paper += v == 255;
        // Count drops values outside 0..255.
        if (v != 0 && v != 255) Count(v);
    }
    counts[0] += ink;
    counts[255] += paper;
}

}  // namespace veltro
