// Moves the four corners of a 1D candidate onto its symbol before it is measured again:
// ink profiles near each corner find the bar ends, the shorter side along the bars is
// stretched, both sides are fitted to the bar ends, and the region is extended over bars
// left out at either end (or pulled in from a mark that is no bar).
//
// Corners: P1-P2 and P4-P3 run across the bars (P1-P2 on top), P1-P4 and P2-P3 along them.
// Every distance is an L1 distance and every threshold scales with `height`.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"
#include "core/geometry/Histogram.h"
#include "core/image/Bitmap.h"

struct ScanlineWidths;

// Sub-pixel element widths of the quadrilateral in line->corners: one ink profile along the
// P4-P3 side integrated over the symbol's height; edges lie where the profile crosses half
// height. 1 when measured (also with no element), 0 when the line would need 1000 or more
// elements or the quadrilateral is degenerate. Throws std::bad_alloc when memory runs out.
int MeasureScanline(const Bitmap* image, ScanlineWidths* line);

class RegionRefiner {
public:
    RegionRefiner() = default;
    RegionRefiner(const RegionRefiner&) = delete;
    RegionRefiner& operator=(const RegionRefiner&) = delete;

    void Reset();
    // Moves corners P1..P4 in place; 0, 9000 (no memory) or 9014 (a profile that counts
    // peaks without holding them).
    int Refine(const Bitmap* image, tagPOINT corners[4]);

    void SetAxes(const tagPOINT corners[4]);
    void Analyse(const Bitmap* image, const tagPOINT corners[4]);
    bool FindBarEnds(const Bitmap* image, tagPOINT start, Direction along, Direction out,
                     tagPOINT ends[4], Histogram& profile);
    int FitSideExtent(const Bitmap* image, tagPOINT& pa, tagPOINT& pb);
    bool SideHeightsConsistent(const tagPOINT a[4], const tagPOINT b[4]) const;
    bool CentreSideOnBars(tagPOINT& pa, tagPOINT& pb, const tagPOINT a[4], const tagPOINT b[4]) const;

    // End extension of the P1-P4 and of the P2-P3 side; 0 or 9000.
    int ExtendSideP1P4(const Bitmap* image, tagPOINT corners[4]);
    int ExtendSideP2P3(const Bitmap* image, tagPOINT corners[4]);
    bool IsSymbolBar(const Bitmap* image, Direction up, tagPOINT q0, tagPOINT q1, tagPOINT q2) const;

    tagPOINT barEndsP1[4] = {};
    tagPOINT barEndsP2[4] = {};
    tagPOINT barEndsP3[4] = {};
    tagPOINT barEndsP4[4] = {};
    uint8_t validP1 = 0;
    uint8_t validP2 = 0;
    uint8_t validP3 = 0;
    uint8_t validP4 = 0;
    uint8_t agreeP1P4 = 0;
    uint8_t agreeP2P3 = 0;
    int32_t length = 0;
    int32_t height = 0;
    Direction towardsP1;
    Direction towardsP2;
    Direction upward;
    Direction downward;

    // The bar profiles next to each corner, kept from the last analysis.
    Histogram profileP1;
    Histogram profileP2;
    Histogram profileP3;
    Histogram profileP4;
};

// Whether the first `count` peaks of two profiles lie at about the same bins.
bool PeakPositionsAgree(const Histogram& a, const Histogram& b, int count);
