// One size candidate of a located symbol: the module boundaries measured along the two
// dashed timing borders and the pitches they imply.
#pragma once

#include <vector>

struct TimingInfo {
    std::vector<double> columnPositions; // from corner 0 towards corner 1, pixels
    std::vector<double> rowPositions;    // from corner 2 towards corner 1, pixels
    double columnPitch = 0.0;
    double rowPitch = 0.0;

    bool operator==(const TimingInfo& other) const
    {
        return columnPositions == other.columnPositions && rowPositions == other.rowPositions &&
               columnPitch == other.columnPitch && rowPitch == other.rowPitch;
    }
};
