// 256-level grey histogram of the GS1 DataBar reader: decides whether the scanned lines
// met two levels, the threshold of later scans, and the candidate thresholds of re-scans.
#pragma once

#include <cstdint>
#include <vector>

namespace veltro {

class Rainbow {
public:
    Rainbow() = default;
    virtual ~Rainbow() = default;

    virtual void Merge(const Rainbow& other);
    virtual bool IsFinalised() const { return finalised != 0; }
    virtual bool IsTwoLevel() const { return finalised != 0 && levelCount == 2; }
    virtual int AdjustThreshold(int t) const;
    virtual void Finalise();
    virtual std::vector<int> CandidateThresholds();

    // Counts one sample; values outside 0..255 are not counted.
    void Count(int level) {
        if (level >= 0 && level < 256) ++counts[level];
    }
    // Counts a line of samples.
    void CountAll(const int* levels, int length);
    // Counts the samples of a line of the 1-bit image, which are all 0 (ink) or 255 (paper).
    void CountInkAndPaper(int64_t ink, int64_t paper) {
        counts[0] += ink;
        counts[255] += paper;
    }
    int64_t CountAt(int level) const { return counts[level]; }
    int Mean() const { return mean; }
    int FirstLevel() const { return firstLevel; }
    int SecondLevel() const { return secondLevel; }
    int LevelCount() const { return levelCount; }

private:
    uint8_t finalised = 0;
    int64_t counts[256] = {};
    int64_t maxCount = 0;
    int levelCount = 0;
    int firstLevel = 0;
    int secondLevel = 0;
    int mean = 128;
};

}  // namespace veltro
