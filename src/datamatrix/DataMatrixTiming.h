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
// The number of equal parts FillMissingTransitions splits a gap wider than 1.5 pitches into:
// of o - 1, o + 1 and o + 3 (o the integer part of gap / pitch - 0.5 with its lowest bit
// cleared), the positive one whose part lies nearest the pitch, the first on a tie; 0 when
// none is positive.
int GapParts(double gap, double pitch);
int AddTimingInfo(std::vector<TimingInfo>* infos, const std::vector<double>& columnPositions,
                  const std::vector<double>& rowPositions, double columnPitch, double rowPitch);
// True when the second arm's corner, Cross(outer, cd, q, ac), must lie outside the closed
// bitmap [0, w] x [0, h] for every end q of the follows that would place it (an inner follow
// along ac reversed from start, a step and a move along ac, a follow along cd), before any of
// them is walked; false when that is not certain.
bool SecondArmCornerOutside(tagPOINT start, tagPOINT outer, Direction cd, Direction ac, int w,
                            int h);
