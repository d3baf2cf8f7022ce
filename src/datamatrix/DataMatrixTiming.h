// Helpers of the timing-border analysis: sample lines along a dashed border, the choice of
// the transition count, and the regularisation of measured module boundaries.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "datamatrix/TimingInfo.h"

void CollectBorderTransitions(const Bitmap* bitmap, std::vector<std::vector<double>>* lines,
                              tagPOINT start, Direction along, Direction across, double length,
                              double moduleSize, int extra, int count);
int ChooseTransitionCount(const std::vector<std::vector<double>>& lines,
                          std::vector<double>* positions);
// CollectBorderTransitions followed by ChooseTransitionCount, giving the same count and
// positions; the distances are worked out only for the lines that are averaged. The scratch
// keeps its storage from one border to the next.
struct BorderScratch {
    std::vector<std::vector<double>> lines;
    std::vector<size_t> counts;
    std::vector<size_t> averaged;
};
int ReadBorderPositions(const Bitmap* bitmap, BorderScratch* scratch, tagPOINT start,
                        Direction along, Direction across, double length, double moduleSize,
                        int count, std::vector<double>* positions);
double TrimmedMeanSpacing(const std::vector<double>& positions);
int RegularizeTransitions(std::vector<double>* positions, double* pitch, double length);
void FillMissingTransitions(std::vector<double>* positions, int expected, double pitch,
                            double length);
int AddTimingInfo(std::vector<TimingInfo>* infos, const std::vector<double>& columnPositions,
                  const std::vector<double>& rowPositions, double columnPitch, double rowPitch);
