// Grey histogram: finalising, threshold adjustment and candidate thresholds.
#include "databar/Rainbow.h"

namespace veltro {

void Rainbow::Merge(const Rainbow& other) {
    for (int v = 0; v < 256; ++v) counts[v] += other.counts[v];
}

void Rainbow::Finalise() {
    if (finalised) return;
    levelCount = 0;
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
    if (t <= firstLevel || t >= secondLevel) return (firstLevel + secondLevel) / 2;
    return t;
}

std::vector<int> Rainbow::CandidateThresholds() {
    Finalise();
    const int64_t limit = maxCount / 1024;
    auto anyCounts = [&](int from, int to) {
        for (int v = from; v <= to; ++v) {
            if (v >= 0 && v < 256 && counts[v] > limit) return true;
        }
        return false;
    };
    std::vector<int> out;
    if ((mean > 128 && anyCounts(129, mean)) || (mean < 128 && anyCounts(mean, 127))) out.push_back(mean);
    for (int k = 1; k <= 7; ++k) {
        if (anyCounts(128 + 16 * (k - 1) + 1, 128 + 16 * k)) out.push_back(128 + 16 * k);
        if (anyCounts(128 - 16 * k, 128 - 16 * (k - 1) - 1)) out.push_back(128 - 16 * k);
    }
    return out;
}

}  // namespace veltro
