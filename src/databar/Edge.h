// One half-symbol pattern of a GS1 DataBar symbol tracked over many scan lines: one
// rectangle per line that found it, least-squares sums of their reference points, the
// fitted line and segment, and the partner edges it may pair with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "databar/Geometry.h"
#include "databar/Rectangle.h"

namespace veltro {

// The rectangles of one edge, in order. Most edges of a frame hold one or two, which are kept
// inside the edge; from the third on they all live on the heap.
class EdgeRectangleList {
public:
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    const Rectangle& operator[](size_t i) const { return data()[i]; }
    const Rectangle& back() const { return data()[count - 1]; }
    void push_back(const Rectangle& r) {
        if (heap.empty() && count < kInline) {
            inlined[count++] = r;
            return;
        }
        if (heap.empty()) heap.assign(inlined, inlined + count);
        heap.push_back(r);
        ++count;
    }
    void erase(size_t i) {
        if (heap.empty()) {
            for (size_t k = i + 1; k < count; ++k) inlined[k - 1] = inlined[k];
        } else {
            heap.erase(heap.begin() + static_cast<std::ptrdiff_t>(i));
        }
        --count;
    }
    void clear() {
        heap.clear();
        count = 0;
    }
    std::vector<Rectangle> ToVector() const { return std::vector<Rectangle>(data(), data() + count); }

private:
    static constexpr size_t kInline = 2;
    const Rectangle* data() const { return heap.empty() ? inlined : heap.data(); }

    size_t count = 0;
    Rectangle inlined[kInline];
    std::vector<Rectangle> heap;
};

class Edge {
public:
    Edge(int angle, int pattern, const Rectangle& first, uint8_t orientation, double offset, int elementCount,
         int threshold);
    // Copies the identity and every rectangle; sums, segment and partners start empty.
    Edge(const Edge& other);
    Edge& operator=(const Edge&) = delete;
    ~Edge();

    // A rectangle at the same x and y as the last one is ignored (and freed when owned).
    void AddRectangle(Rectangle* r, bool owned);
    void AddRectangle(const Rectangle& r);
    // Inline: the scan asks every open edge for these on every line.
    int MeanWidth() const {
        if (rectangles.empty()) return 0;
        if (frozenMeanWidth != -1) return frozenMeanWidth;
        return widthSum / static_cast<int>(rectangles.size());
    }
    void FreezeMeanWidth();
    bool ReachesLine(int line) const {
        if (rectangles.empty()) return false;
        const Rectangle& last = rectangles.back();
        const int p = IsRowAngle(angle) ? last.y : last.x;
        const int distance = p > line ? p - line : line - p;
        return distance < MeanWidth();
    }
    bool Continues(const Rectangle& r, bool tight, int divisor) const;
    // Continues for an edge whose only rectangle is `first`, of the given angle: the test
    // the scan makes of a hit that no later hit has joined yet, before it is made an edge.
    // Inline, as are the parts it shares with Continues: a noisy frame asks it some twenty
    // thousand times, and each test was a call that made two more.
    static bool ContinuesAlone(const Rectangle& first, int angle, const Rectangle& r, bool tight, int divisor) {
        if (divisor == 0) return false;
        // The mean width of an edge of one rectangle is that rectangle's width across the line.
        const int q = GapShare(IsRowAngle(angle) ? first.width : first.height, divisor);
        return NearLast(first, angle, q, r) & MeetsLast(first, angle, q, r, tight);
    }
    // width / divisor for the gap divisor of a continuation test. The decoders' divisors are
    // 2 and 6 (CodeAbstract::GapDivisor), which are divided by as constants, a multiply
    // rather than a division on every test; any other divisor is divided by as it is.
    static int GapShare(int width, int divisor) {
        return divisor == 2 ? width / 2 : divisor == 6 ? width / 6 : width / divisor;
    }
    bool Fit(int symbologyId = 0);
    bool IsPartner(const Edge* other, int symbologyId, int pass) const;
    void LinkPartner(Edge* other);
    void ClearPartners();
    void ClearRectangles();
    const Rectangle& GetBoundingRectangle();
    Segment* GetSegment() const { return segment.get(); }
    const PointDouble* GetFirstPoint() const { return segment ? &segment->GetFirst() : nullptr; }
    const PointDouble* GetSecondPoint() const { return segment ? &segment->GetSecond() : nullptr; }
    Rectangle GetSegmentRectangle() const { return segment ? segment->GetBoundingRectangle() : Rectangle(); }
    void Translate(int dx, int dy);
    bool MatchesProfile(int mode, double* sums, int runCount, const int* runs, int width) const;
    void AddReference() { ++referenceCount; }
    void ReleaseReference() { --referenceCount; }

    int GetPattern() const { return pattern; }
    int GetReferenceCount() const { return referenceCount; }
    int GetAngle() const { return angle; }
    uint8_t GetOrientation() const { return orientation; }
    double GetOffset() const { return offset; }
    int GetElementCount() const { return elementCount; }
    int GetThreshold() const { return threshold; }
    double GetSlope() const { return slope; }
    double GetIntercept() const { return intercept; }
    void SetSlope(double v) { slope = v; }
    void SetIntercept(double v) { intercept = v; }
    bool IsFitted() const { return fitted != 0; }
    bool IsRefined() const { return refined != 0; }
    void SetRefined(bool v) { refined = v ? 1 : 0; }
    int GetFirstValue() const { return firstValue; }
    int GetSecondValue() const { return secondValue; }
    void SetFirstValue(int v) { firstValue = v; }
    void SetSecondValue(int v) { secondValue = v; }
    int RectangleCount() const { return static_cast<int>(rectangles.size()); }
    // Valid until the next rectangle is added.
    const Rectangle* RectangleAt(int i) const { return &rectangles[static_cast<size_t>(i)]; }
    std::vector<Rectangle> GetRectangles() const;
    const std::vector<Edge*>& GetPartners() const { return partners; }

    // Row angles (90, 270) scan along x; every other code is a column or diagonal scan.
    static bool IsRowAngle(int angle) { return angle == 90 || angle == 270; }
    // Rows, and the diagonal codes, fit c on d; columns fit d on c.
    static bool FitsAlongRows(int angle) { return angle != 180 && angle != 360; }

private:
    // The parts of Continues that read the last rectangle alone, with q the mean width over
    // the gap divisor: the hit close enough across the lines, and (without a fitted line)
    // overlapping the last rectangle along the line or, when tight, near it in place and size.
    static bool NearLast(const Rectangle& last, int angle, int q, const Rectangle& r) {
        const bool rows = FitsAlongRows(angle);
        const int g = rows ? std::abs(r.y - last.y) : std::abs(r.x - last.x);
        const int s = rows ? std::abs(r.x - last.x) : std::abs(r.y - last.y);
        // Tested without a branch, as is MeetsLast: on a noisy frame the hits a held hit is
        // tested against pass and fail at random.
        return (g <= q) & !((g > 5) & (4 * g < 3 * s));
    }
    static bool MeetsLast(const Rectangle& last, int angle, int q, const Rectangle& r, bool tight) {
        const bool rows = FitsAlongRows(angle);
        if (!tight) {
            if (rows) return (r.x < last.x + last.width) & (last.x < r.x + r.width);
            return (r.y < last.y + last.height) & (last.y < r.y + r.height);
        }
        const int s = rows ? std::abs(r.x - last.x) : std::abs(r.y - last.y);
        const int sizeGap = rows ? std::abs(r.width - last.width) : std::abs(r.height - last.height);
        return s < q && sizeGap < q;
    }
    void ReferencePoint(const Rectangle& r, double* c, double* d) const;
    void AddToSums(const Rectangle& r, int sign);
    // Least-squares slope and intercept from the sums; false for a zero denominator.
    bool SolveFit(double* outSlope, double* outIntercept) const;

    // What the scan and the edge assembly read of every edge, many thousands of them on a
    // noisy frame, comes first, so that one cache line answers them.
    int pattern;
    int angle;
    int threshold;
    uint8_t orientation;
    uint8_t fitted = 0;
    int frozenMeanWidth = -1;
    int widthSum = 0;
    EdgeRectangleList rectangles;
    int referenceCount = 1;
    int firstValue = 0;
    int secondValue = 0;
    int unusedMarker = -1;
    double slope = 0.0;
    double intercept = 0.0;
    double offset;
    int elementCount;
    std::unique_ptr<Rectangle> bounds;
    std::unique_ptr<Segment> segment;
    uint8_t refined = 0;
    double sumC = 0.0, sumD = 0.0, sumCD = 0.0, sumCC = 0.0, sumDD = 0.0;
    int runningSum = 0;
    int runningCount = 0;
    uint8_t spareFlag = 0;
    int spareValue = -1;
    std::vector<Edge*> partners;
};

}  // namespace veltro
