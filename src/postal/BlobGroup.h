// A group of ink blobs believed to be the bars of one postal row: its box, the centre line
// along the row, its thickness across it, and the merges that grow it. All integer arithmetic
// except the least-squares fit of the centre line.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/geometry/Geometry.h"
#include "oned/trace/Blob.h"

class BlobGroup {
public:
    // Takes ownership of the blob.
    explicit BlobGroup(Blob* blob);
    BlobGroup(const BlobGroup&) = delete;
    BlobGroup& operator=(const BlobGroup&) = delete;
    ~BlobGroup();

    // Thickness and centre line for a row direction; (0, 0) makes the line the box centre.
    void SetDirection(const Direction& d);
    // Centre line through (px, py) along (dx, dy), from box edge to box edge.
    void SetCentreLine(int32_t px, int32_t py, int32_t dx, int32_t dy);
    // Weighted least-squares centre line over the blobs; (pdx, pdy) acts as a prior slope.
    void FitCentreLine(int32_t pdx, int32_t pdy);
    // One-sided distance from this group to other; 0 = not linkable.
    int32_t UndirectedLinkDistance(const BlobGroup& other) const;
    // For two groups whose centre lines are points, where both one-sided distances count
    // the same box differences and area ratio: their common value when it is within both
    // groups' bounds, else 0.
    int32_t PointLinkDistance(const BlobGroup& other) const;
    // Merges other into this group along the row direction (d non-zero); other loses its blobs.
    void Merge(BlobGroup& other, const Direction& d);
    void MergeUndirected(BlobGroup& other);

    int32_t BlobCount() const { return static_cast<int32_t>(blobs.Count()); }
    void DeleteBlobs() { blobs.Clear(); }

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool LineIsPoint() const { return x1 == x2 && y1 == y2; }
    // L1 length of the centre line.
    int32_t LineLength() const { return (x2 >= x1 ? x2 - x1 : x1 - x2) + (y2 >= y1 ? y2 - y1 : y1 - y2); }
    // Box area per blob, at least 1.
    int64_t AreaPerBlob() const
    {
        const int64_t count = std::max<int64_t>(1, BlobCount());
        const int64_t area = int64_t{Height()} * Width();
        // Most groups that are scored hold one blob, whose quotient needs no division.
        return std::max<int64_t>(1, count == 1 ? area : area / count);
    }

    // The next id a group will take; the counter is process-wide and never reset.
    static uint32_t NextId();

    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t drift = 0;
    int32_t thickness = 0;
    BlobList blobs;
    uint32_t id;

private:
    void ClipCentreLine(int32_t px, int32_t py, int32_t dx, int32_t dy);
    void TakeBlobs(BlobGroup& other);
};

// Area-per-blob factor of two link scores, from the two areas per blob: 0 when one is more
// than 32 times the other (a bar next to a smudge), else the whole ratio larger / smaller.
inline int64_t AreaRatioOf(int64_t pa, int64_t pb)
{
    const int64_t larger = std::max(pa, pb);
    const int64_t smaller = std::min(pa, pb);
    if (larger > 32 * smaller)
        return 0;
    // Boxes of near one size are common, and below twice the smaller the whole ratio is 1.
    return larger < 2 * smaller ? 1 : larger / smaller;
}

// The same factor of two groups.
inline int64_t AreaRatio(const BlobGroup& a, const BlobGroup& b)
{
    return AreaRatioOf(a.AreaPerBlob(), b.AreaPerBlob());
}

// The one-sided distance of a group whose centre line is a point: how much the two boxes
// differ in size, plus 1, plus the gaps between them. Symmetric in the two groups. Of groups,
// or of anything else with top, bottom, left and right.
template <typename A, typename B>
inline int64_t PointDistance(const A& a, const B& b)
{
    const int64_t aw = int64_t{a.right} - a.left, ah = int64_t{a.bottom} - a.top;
    const int64_t bw = int64_t{b.right} - b.left, bh = int64_t{b.bottom} - b.top;
    int64_t q = (aw >= bw ? aw - bw : bw - aw) + (ah >= bh ? ah - bh : bh - ah) + 1;
    for (int64_t gap : {int64_t{a.left} - b.right, int64_t{b.left} - a.right, int64_t{b.top} - a.bottom,
                        int64_t{a.top} - b.bottom})
        if (gap > 0)
            q += gap;
    return q;
}

// PointDistance of two boxes with left <= right and top <= bottom, as groups' boxes are,
// whose L1 gap (BoxGap) is at hand: of the two gaps along an axis at most one is positive,
// and it is that axis's part of the box gap, so the sum of the positive gaps is the box gap.
template <typename A, typename B>
inline int64_t PointDistanceOfOrderedBoxes(const A& a, const B& b, int64_t boxGap)
{
    const int64_t aw = int64_t{a.right} - a.left, ah = int64_t{a.bottom} - a.top;
    const int64_t bw = int64_t{b.right} - b.left, bh = int64_t{b.bottom} - b.top;
    return (aw >= bw ? aw - bw : bw - aw) + (ah >= bh ? ah - bh : bh - ah) + 1 + boxGap;
}

// The link distance of two point lines from their one-sided distance q, thicknesses and areas
// per blob.
inline int32_t PointLinkDistanceOfQ(int64_t q, int32_t aThickness, int64_t aAreaPerBlob, int32_t bThickness,
                                    int64_t bAreaPerBlob)
{
    if (aThickness <= 0 || bThickness <= 0)
        return 0;
    if (q > 8 * int64_t{std::min(aThickness, bThickness)})
        return 0;
    const int64_t ratio = AreaRatioOf(aAreaPerBlob, bAreaPerBlob);
    if (ratio == 0)
        return 0;
    return static_cast<int32_t>(q + (q * (ratio - 1)) / 8);
}

// BlobGroup::PointLinkDistance of two groups given by their boxes, thicknesses and areas per
// blob, for a caller that holds these of one group for many pairs.
template <typename A, typename B>
inline int32_t PointLinkDistanceOf(const A& a, int32_t aThickness, int64_t aAreaPerBlob, const B& b,
                                   int32_t bThickness, int64_t bAreaPerBlob)
{
    return PointLinkDistanceOfQ(PointDistance(a, b), aThickness, aAreaPerBlob, bThickness, bAreaPerBlob);
}
