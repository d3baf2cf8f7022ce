// Postal bar grouping: clusters of blob groups, their direction, scored links and merging,
// and the cross profile of every surviving row.
#include "postal/BarGrouping.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "core/util/StatusCodes.h"
#include "oned/trace/BlobCalculator.h"

namespace {
// Process-wide and unguarded (one request at a time); unsigned so that it wraps.
uint32_t gNextLinkId = 0;

// The next link id, taken inline by the loops that make links one by one.
inline uint32_t TakeLinkId() { return gNextLinkId++; }

// The first of count consecutive link ids (wrapping as the counter does): the ids that count
// calls of TakeLinkId would give one by one, taken at once by a loop that numbers a whole list.
inline uint32_t TakeLinkIds(size_t count)
{
    const uint32_t first = gNextLinkId;
    gNextLinkId += static_cast<uint32_t>(count);
    return first;
}

// Direction of each bin of the angle histogram: bin 16 is along +x, bins 0 and 32 along -y
// and +y.
constexpr int kBinCount = 33;
constexpr int32_t kBinDx[kBinCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                       11, 12, 13, 14, 15, 16, 15, 14, 13, 12, 11,
                                       10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
constexpr int32_t kBinDy[kBinCount] = {-16, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6,
                                       -5,  -4,  -3,  -2,  -1,  0,   1,   2,  3,  4,  5,
                                       6,   7,   8,   9,   10,  11,  12,  13, 14, 15, 16};

// Shortest row kept, in L1 measure.
constexpr int32_t kMinRowLength = 62;
// Blobs with width + height below this are specks.
constexpr int32_t kMinBlobSize = 11;
// Partners a new group is linked to.
constexpr size_t kMaxCandidates = 16;

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// numerator / denominator < limit for numerator >= 0 and denominator > 0, the truncated
// quotient compared as the scores compare it; by a product where that cannot overflow, as a
// division costs several products.
bool QuotientBelow(int64_t numerator, int64_t denominator, int64_t limit)
{
    constexpr int64_t kSmall = int64_t{1} << 31;
    if (limit <= 0)
        return false;  // the quotient is never negative
    if (denominator > 0 && denominator < kSmall && limit < kSmall)
        return numerator < limit * denominator;  // the quotient is below a whole limit exactly then
    return numerator / denominator < limit;
}

// The bounds within which the products of NeitherWithinLimit stay below 2^62.
constexpr int64_t kRejectLength = int64_t{1} << 14;
constexpr int64_t kRejectThickness = int64_t{1} << 12;
constexpr int64_t kRejectAlong = int64_t{1} << 16;
constexpr int64_t kRejectAcross = int64_t{1} << 30;

// Whether a thickness lies within its bound.
inline bool ThicknessBounded(int64_t thickness) { return thickness >= 0 && thickness < kRejectThickness; }

// Whether a line's length and thickness lie within those bounds; link building asks it once
// for each group rather than once for each pair.
inline bool RejectBounded(int64_t length, int64_t thickness)
{
    return length > 0 && length < kRejectLength && ThicknessBounded(thickness);
}

// NeitherWithinLimit for two lines whose lengths and thicknesses are within the bounds.
inline bool NeitherWithinBoundedLimit(int64_t crossA, int64_t crossB, int64_t d, int64_t la, int64_t lb, int64_t ta,
                                      int64_t tb)
{
    if (d < 0 || d >= kRejectAlong)
        return false;
    const int64_t ea = std::max<int64_t>(0, crossA - d);
    const int64_t eb = std::max<int64_t>(0, crossB - d);
    if (ea >= kRejectAcross || eb >= kRejectAcross)
        return false;
    const int64_t l = la + lb;
    const int64_t limit = 3 * (la * ta + lb * tb) * (2 * l + d);
    // Both products are taken, without a branch between them: link building asks this of pairs
    // that go either way about as often.
    return (4 * l * l * ea >= limit * la) & (4 * l * l * eb >= limit * lb);
}

// NeitherWithinBoundedLimit for two lines that both run along one axis, the first no shorter
// than the second (la >= lb > 0), from w, the distance across that axis between the sums of
// the two lines' end coordinates: each cross product is then its line's length times w, so
// the excess across per length, e / l = max(0, w - d / l), is no smaller for the longer line.
// Whenever the shorter line lies beyond the limit the longer one does too, so both do exactly
// when the shorter one does; and the longer line's excess is the larger, so it alone decides
// the bound across.
inline bool AxisLinesBeyondBoundedLimit(int64_t w, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb)
{
    if (d < 0 || d >= kRejectAlong)
        return false;
    const int64_t ea = std::max<int64_t>(0, la * w - d);
    if (ea >= kRejectAcross)
        return false;
    const int64_t eb = std::max<int64_t>(0, lb * w - d);
    const int64_t l = la + lb;
    const int64_t limit = 3 * (la * ta + lb * tb) * (2 * l + d);
    return 4 * l * l * eb >= limit * lb;
}

// Whether neither of two lines lies within the limit k across that the link score computes
// (e / l < k for e = max(0, cross - d)): with S = la ta + lb tb and L = la + lb, the score's
// t = (3 S) / (2 L) is at most 3 S / 2 L and k = t + ((t d) / L) / 2 at most
// 3 S (2 L + d) / 4 L^2, so 4 L^2 e >= 3 S (2 L + d) l leaves e / l at or above k. A reject
// before the quotients of the limit, for values whose products stay below 2^62 only.
bool NeitherWithinLimit(int64_t crossA, int64_t crossB, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb)
{
    return RejectBounded(la, ta) && RejectBounded(lb, tb) &&
           NeitherWithinBoundedLimit(crossA, crossB, d, la, lb, ta, tb);
}

int AngleBin(double ex, double ey, double offset)
{
    if (ex < 0) {
        ex = -ex;
        ey = -ey;
    }
    const double v = 10.0 * std::atan2(ey, ex) + offset + 16.0;
    return static_cast<int>(std::trunc(v));
}

// The offsets of the angle histogram: 0 for centre lines, a little over a bin's three quarters
// for the vectors between linked groups.
constexpr double kAngleOffsets[2] = {0.0, 0.7852};

// AngleBin of whole-pixel vectors, remembered for those within kAngleMemoReach along either
// axis: a frame's tens of thousands of links between nearby groups repeat a few hundred
// vectors, each of which costs an arc tangent of over a hundred instructions. An entry holds
// the bin plus one, 0 while not yet asked; bins lie in 0 .. 33, and any other value is not
// kept. The entries are atomic, so that two requests at once only ever store the same value.
constexpr int64_t kAngleMemoReach = 64;
constexpr int64_t kAngleMemoSide = 2 * kAngleMemoReach + 1;
std::atomic<int8_t> gAngleMemo[2][kAngleMemoSide * kAngleMemoSide];

template <int kOffset>
int RememberedAngleBin(int64_t ex, int64_t ey)
{
    if (ex < -kAngleMemoReach || ex > kAngleMemoReach || ey < -kAngleMemoReach || ey > kAngleMemoReach)
        return AngleBin(static_cast<double>(ex), static_cast<double>(ey), kAngleOffsets[kOffset]);
    std::atomic<int8_t>& entry =
        gAngleMemo[kOffset][(ey + kAngleMemoReach) * kAngleMemoSide + (ex + kAngleMemoReach)];
    const int8_t known = entry.load(std::memory_order_relaxed);
    if (known != 0)
        return known - 1;
    const int bin = AngleBin(static_cast<double>(ex), static_cast<double>(ey), kAngleOffsets[kOffset]);
    if (bin >= 0 && bin <= 33)
        entry.store(static_cast<int8_t>(bin + 1), std::memory_order_relaxed);
    return bin;
}

// Asks for the memory of a group's box, line and blob count ahead of its use; no effect on
// any value.
inline void PrefetchGroup(const BlobGroup* g)
{
#if defined(__GNUC__) || defined(__clang__)
    const char* at = reinterpret_cast<const char*>(g);
    __builtin_prefetch(at);
    __builtin_prefetch(at + sizeof(BlobGroup) - 1);  // the line of its end, when it spans two
#else
    (void)g;
#endif
}

// The distance d along the direction between the centres of two centre lines and the cross
// products of each line with the vector between them, which the directed link score compares:
// of groups, or of anything else with a line x1, y1, x2, y2. Both products and d stay the same
// when a and b change places. kAlongAxis tells that the direction runs along an axis (its L1
// length is 1), where d takes no division: most clusters do, and a test of the divisor for 1
// at run time would be folded by the compiler into the division it is meant to spare (x / 1
// is x), so the callers choose the instance once for the cluster.
struct PairAcross {
    int64_t d, crossA, crossB;
};
template <bool kAlongAxis, typename A, typename B>
inline PairAcross Across(const A& a, const B& b, int64_t dx, int64_t dy, int64_t directionL1)
{
    const int64_t u = int64_t{a.x1} + a.x2 - b.x1 - b.x2;
    const int64_t v = int64_t{a.y1} + a.y2 - b.y1 - b.y2;
    const int64_t along = Abs64(dx * u) + Abs64(dy * v);
    return PairAcross{kAlongAxis ? along : along / directionL1,
                      Abs64((int64_t{a.x2} - a.x1) * v - (int64_t{a.y2} - a.y1) * u),
                      Abs64((int64_t{b.x2} - b.x1) * v - (int64_t{b.y2} - b.y1) * u)};
}

// The undirected score of two point lines from their common one-sided distance s (b's
// distance to a is a's to b): the product of the two distances.
inline int32_t PointLinkScore(int64_t s)
{
    return s <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(s * s, INT32_MAX));
}

// What DirectedPass asks for when a line must be refitted before the pair can be scored.
constexpr int64_t kRefitFirst = -1;
constexpr int64_t kRefitSecond = -2;

// The directed pass of a and b from its first reject on: the pair's products along the
// direction (across) are at hand, gap() gives their box gap and ratio() their area ratio
// (AreaRatio). The score, 0, or kRefitFirst / kRefitSecond as DirectedPass returns them. Of
// groups, or of anything else with their thickness and drift, such as the grid's copies.
template <typename A, typename B, typename Gap, typename Ratio>
inline int64_t DirectedPassAfterReject(const A& a, const B& b, int64_t la, int64_t lb, const PairAcross& across,
                                       Gap&& gap, Ratio&& ratio)
{
    const int64_t d = across.d;
    const int64_t ea = std::max<int64_t>(0, across.crossA - d);
    const int64_t eb = std::max<int64_t>(0, across.crossB - d);
    const int64_t t = (3 * (la * a.thickness + lb * b.thickness)) / (2 * (la + lb));
    const int64_t k = t + ((t * d) / (la + lb)) / 2;
    // Whether each line lies within k across (e / l < k), by the quotient.
    const bool aNear = QuotientBelow(ea, la, k), bNear = QuotientBelow(eb, lb, k);
    if (!(aNear && bNear)) {
        if (a.drift > 0)
            return kRefitFirst;
        if (b.drift > 0)
            return kRefitSecond;
        if (!aNear && !bNear)
            return 0;
        if (!QuotientBelow(ea + eb, la + lb + 4 * (int64_t{a.thickness} + b.thickness), k))
            return 0;
    }
    const int64_t g = gap();
    if (g > 8 * std::max(la, lb))
        return 0;
    const int64_t areaRatio = ratio();
    if (areaRatio == 0)
        return 0;
    const int64_t q = (ea + eb) / (la + lb);
    return std::min<int64_t>(g + (g * (areaRatio - 1)) / 8 + q + 1, INT32_MAX);
}

// One pass of the directed link score of a and b, whose centre lines have the L1 lengths la
// and lb, along the cluster direction (dx, dy) of L1 length directionL1: the score (0 = not
// linkable), or kRefitFirst / kRefitSecond when a line that has drifted is to be refitted
// along the direction and the pass repeated. Groups without drift are never refitted, so for
// them one pass is the whole score. kAlongAxis as Across takes it; areaOf(g) gives a group's
// AreaPerBlob, for a caller that holds it of one group for many pairs.
template <bool kAlongAxis, typename AreaOf>
inline int64_t DirectedPass(const BlobGroup& a, const BlobGroup& b, int64_t la, int64_t lb, int64_t dx,
                            int64_t dy, int64_t directionL1, AreaOf&& areaOf)
{
    if (la <= 0 || lb <= 0)
        return 0;
    const PairAcross across = Across<kAlongAxis>(a, b, dx, dy, directionL1);
    if (a.drift <= 0 && b.drift <= 0 &&
        NeitherWithinLimit(across.crossA, across.crossB, across.d, la, lb, a.thickness, b.thickness))
        return 0;  // neither line lies within the limit across, and neither is refitted
    return DirectedPassAfterReject(a, b, la, lb, across, [&] { return BoxGap(a, b); },
                                   [&] { return AreaRatioOf(areaOf(a), areaOf(b)); });
}

// A group's area per blob, computed each time it is asked.
inline int64_t OwnAreaPerBlob(const BlobGroup& g) { return g.AreaPerBlob(); }

template <bool kAlongAxis>
inline int64_t DirectedPass(const BlobGroup& a, const BlobGroup& b, int64_t la, int64_t lb, int64_t dx,
                            int64_t dy, int64_t directionL1)
{
    return DirectedPass<kAlongAxis>(a, b, la, lb, dx, dy, directionL1, OwnAreaPerBlob);
}

// The link score of a and b along the cluster direction (dx, dy) of L1 length directionL1:
// directed passes until neither line is to be refitted, each refit moving that group's line
// along the direction. kAlongAxis and areaOf as DirectedPass takes them; a refit changes no
// group's box or blobs, and so no area per blob.
template <bool kAlongAxis, typename AreaOf = decltype(&OwnAreaPerBlob)>
inline int32_t DirectedLinkScore(BlobGroup& a, BlobGroup& b, int64_t dx, int64_t dy, int64_t directionL1,
                                 AreaOf&& areaOf = OwnAreaPerBlob)
{
    for (;;) {
        const int64_t la = a.LineLength(), lb = b.LineLength();
        const int64_t score = DirectedPass<kAlongAxis>(a, b, la, lb, dx, dy, directionL1, areaOf);
        if (score == kRefitFirst)
            a.FitCentreLine(static_cast<int32_t>(1024 * dx), static_cast<int32_t>(1024 * dy));
        else if (score == kRefitSecond)
            b.FitCentreLine(static_cast<int32_t>(1024 * dx), static_cast<int32_t>(1024 * dy));
        else
            return static_cast<int32_t>(score);
    }
}


} // namespace

uint32_t NextLinkId() { return TakeLinkId(); }

int DirectionAngleBin(int64_t ex, int64_t ey, bool betweenGroups)
{
    return betweenGroups ? RememberedAngleBin<1>(ex, ey) : RememberedAngleBin<0>(ex, ey);
}

int ComputedDirectionAngleBin(int64_t ex, int64_t ey, bool betweenGroups)
{
    return AngleBin(static_cast<double>(ex), static_cast<double>(ey), kAngleOffsets[betweenGroups ? 1 : 0]);
}

bool PairBeyondLinkLimit(int64_t crossA, int64_t crossB, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb)
{
    return NeitherWithinLimit(crossA, crossB, d, la, lb, ta, tb);
}

bool AxisPairBeyondLinkLimit(int64_t w, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb)
{
    return RejectBounded(la, ta) && ThicknessBounded(tb) && AxisLinesBeyondBoundedLimit(w, d, la, lb, ta, tb);
}

PostalDeadlineTime PostalDeadline() { return std::chrono::steady_clock::now() + std::chrono::seconds(15); }

void BlobGroupCluster::Widen(const BlobGroup& g, bool first)
{
    if (first) {
        top = g.top;
        bottom = g.bottom;
        left = g.left;
        right = g.right;
        return;
    }
    top = std::min(top, g.top);
    bottom = std::max(bottom, g.bottom);
    left = std::min(left, g.left);
    right = std::max(right, g.right);
}

void BlobGroupCluster::AddGroup(std::unique_ptr<BlobGroup> group)
{
    Widen(*group, groups.empty());
    groups.push_back(std::move(group));
}

void BlobGroupCluster::Absorb(BlobGroupCluster& other)
{
    top = std::min(top, other.top);
    bottom = std::max(bottom, other.bottom);
    left = std::min(left, other.left);
    right = std::max(right, other.right);
    groups.splice(groups.end(), other.groups);
    links.insert(links.end(), other.links.begin(), other.links.end());
    other.links.clear();
}

bool BlobGroupCluster::IsNear(const BlobGroup& g) const
{
    const int64_t hc = std::min(g.Height(), 4);
    const int64_t wc = std::min(g.Width(), 4);
    return !(int64_t{left} - g.right > 4 * hc || int64_t{g.left} - right > 4 * hc ||
             int64_t{g.top} - bottom > 4 * wc || int64_t{top} - g.bottom > 4 * wc);
}

int32_t BlobGroupCluster::LinkScore(BlobGroup& a, BlobGroup& b) const
{
    if (!direction.IsNonZero()) {
        if (a.LineIsPoint() && b.LineIsPoint())
            return PointLinkScore(a.PointLinkDistance(b));
        const int64_t s = a.UndirectedLinkDistance(b);
        if (s <= 0)
            return 0;
        const int64_t t = b.UndirectedLinkDistance(a);
        if (t <= 0)
            return 0;
        return static_cast<int32_t>(std::min<int64_t>(s * t, INT32_MAX));
    }
    const int64_t dx = direction.dx, dy = direction.dy;
    // Most clusters run along an axis, where the divisor is 1.
    const int64_t directionL1 = Abs64(dx) + Abs64(dy);
    return directionL1 == 1 ? DirectedLinkScore<true>(a, b, dx, dy, directionL1)
                            : DirectedLinkScore<false>(a, b, dx, dy, directionL1);
}

int32_t BlobGroupCluster::FindDirection()
{
    direction.Clear();
    if (groups.empty())
        return StatusOk;
    Histogram angles;
    if (angles.Create(kBinCount) != StatusOk)
        return ErrorOutOfMemory;
    auto count = [&](int bin) {
        if (bin >= 0 && bin < kBinCount)
            angles.bins[bin] += 1;
    };
    for (const auto& g : groups) {
        if (!g->LineIsPoint())
            count(RememberedAngleBin<0>(int64_t{g->x1} - g->x2, int64_t{g->y1} - g->y2));
        if (watch.Passed())
            return ErrorTimeLimit;
    }
    for (const BlobGroupLink& link : links) {
        const BlobGroup& f = *link.first;
        const BlobGroup& s = *link.second;
        // Box centres are whole pixels, as the integer halves give them.
        count(RememberedAngleBin<1>((int64_t{f.left} + f.right) / 2 - (int64_t{s.left} + s.right) / 2,
                                    (int64_t{f.top} + f.bottom) / 2 - (int64_t{s.top} + s.bottom) / 2));
        if (watch.Passed())
            return ErrorTimeLimit;
    }
    if (angles.FindPeaks(1, 1) == StatusOk && angles.peakCount > 0) {
        const int k = angles.peaks[0].plateauEnd;
        if (k >= 0 && k < kBinCount)
            direction.Set(kBinDx[k], kBinDy[k]);
    }
    if (direction.IsNonZero())
        for (auto& g : groups)
            g->SetDirection(direction);
    return StatusOk;
}

int32_t BlobGroupCluster::BuildLinks()
{
    // Groups are not merged yet, so scoring changes no group, and a pair scores only when its
    // box gap is at most 8 times the longer centre line, that is within 8 line lengths of one
    // of the two. Pairs are scored as they are found, since no score depends on another, and
    // only the links that score are put into list order: by the earlier group, then by the
    // later one.
    //
    // The groups search, through one grid, from the shortest line to the longest, and each
    // goes into the grid after its own search: a search then meets only groups whose lines
    // are no longer than its own, and within its reach lie exactly the pairs it takes, the
    // partner's reach being no longer. Each pair is met once, from its longer line, rather
    // than from both of its groups. A line with drift may be refitted by its score, which
    // then depends on the order in which its pairs are scored; with any such line, and in a
    // cluster without a direction, every group is in the grid from the start and searches in
    // list order, a pair both find being taken from the earlier group.
    std::vector<BlobGroup*> order;
    std::vector<int64_t> lengths;
    // Each group's area per blob, which scoring never changes (a refit moves only a line and
    // clears its drift; the box and the blobs stay): a pair scored from the grid's copies
    // takes it from here rather than from the partner.
    std::vector<int64_t> areas;
    order.reserve(groups.size());
    lengths.reserve(groups.size());
    areas.reserve(groups.size());
    bool drifted = false;
    size_t withLine = 0;
    for (const auto& g : groups) {
        order.push_back(g.get());
        lengths.push_back(g->LineLength());
        areas.push_back(g->AreaPerBlob());
        drifted |= g->drift > 0;
        withLine += static_cast<size_t>(lengths.back() > 0);
    }
    const size_t n = order.size();
    GroupGrid grid(left, top, right, bottom);
    // The order of the searches: by line length, shortest first (groups without a line
    // search nothing and are never inserted), when every pair takes one directed pass.
    const bool byLength = !drifted && direction.IsNonZero();
    std::vector<uint32_t> searches;
    if (!byLength) {
        for (size_t i = 0; i < n; ++i)
            if (lengths[i] > 0)  // a group without a line links to nothing
                grid.Insert(order[i], static_cast<uint32_t>(i));
    } else {
        searches.resize(n);
        for (size_t i = 0; i < n; ++i)
            searches[i] = static_cast<uint32_t>(i);
        std::stable_sort(searches.begin(), searches.end(),
                         [&](uint32_t a, uint32_t b) { return lengths[a] < lengths[b]; });
    }
    struct Scored {
        uint32_t earlier, later;
        int32_t score;
    };
    // Unmerged groups have no drift, so along the cluster direction a pair's score is one
    // directed pass; any other pair takes the whole score.
    const bool directed = direction.IsNonZero();
    const int64_t dx = direction.dx, dy = direction.dy;
    const int64_t directionL1 = Abs64(dx) + Abs64(dy);
    // The pairs that score: the first scoredCount entries of room for scoredRoom, whose
    // entries past the count are not set (room is made without clearing it, as each entry is
    // written before it is counted).
    std::unique_ptr<Scored[]> scored;
    size_t scoredRoom = 0, scoredCount = 0;
    struct Near {
        const GroupGrid::Held* held;
        int64_t gap;
        PairAcross across;  // the pair's products, once its first reject has left it
    };
    std::vector<Near> near(withLine);  // a search finds every group at most once
    // A direction along an axis lays every group's line along that axis (SetDirection), and no
    // group changes here. When every line with a length does, the pairs found by length are
    // judged by AxisLinesBeyondBoundedLimit.
    const bool alongX = dy == 0;
    bool axisLines = byLength && directionL1 == 1;
    for (size_t i = 0; axisLines && i < n; ++i)
        axisLines = lengths[i] <= 0 || (alongX ? order[i]->y1 == order[i]->y2 : order[i]->x1 == order[i]->x2);
    // One instance for clusters along an axis and one for the others (see Across), each for
    // searches by line length (kByLength) or in list order; searching by length along an axis,
    // one more for lines that all run along x and one for lines that all run along y
    // (kAxisLines 1 and 2).
    auto scorePairs = [&](auto alongAxis, auto byLength, auto linesAlongAxis) -> int32_t {
        constexpr bool kAlongAxis = decltype(alongAxis)::value;
        constexpr bool kByLength = decltype(byLength)::value;
        constexpr int kAxisLines = decltype(linesAlongAxis)::value;
        static_assert(kAxisLines == 0 || (kAlongAxis && kByLength), "lines along an axis are judged by length");
        for (size_t step = 0; step < n; ++step) {
            const size_t i = kByLength ? searches[step] : step;
            if (watch.Passed())
                return ErrorTimeLimit;
            if (lengths[i] <= 0)
                continue;
            const int64_t reach = 8 * lengths[i];
            // Most pairs found lie beyond the limit across and score 0. A line without drift is
            // never refitted, so for two such groups the grid's copy of the partner's line is its
            // line still, and the pair's first reject of the directed pass (the same products, in
            // either order of the two) is taken from it before the partner itself is read.
            const BlobGroup& own = *order[i];
            const bool ownSettled = directed && own.drift <= 0;
            const struct {
                int64_t x1, y1, x2, y2;
            } ownLine{own.x1, own.y1, own.x2, own.y2};
            const int64_t ownThickness = own.thickness, ownLength = lengths[i];
            const bool ownBounded = RejectBounded(ownLength, ownThickness);
            // First the partners within reach. Searching by length, the grid holds only the
            // groups that searched before, none of them the group itself, and each pair within
            // reach is taken here. In list order the partners are also not the group itself,
            // and not found from an earlier group, which takes the pair; the grid's copy of a
            // partner's length is lengths[j], as no group changes here. These tests go either
            // way about as often, so each entry is written and kept by a count rather than by
            // a branch.
            size_t found = 0;
            grid.ForEachRunNear(own, reach, [&](const GroupGrid::Held* from, const GroupGrid::Held* to) {
                for (; from != to; ++from) {
                    const int64_t gap = BoxGap(own, *from);
                    near[found].held = from;
                    near[found].gap = gap;
                    if constexpr (kByLength) {
                        found += static_cast<size_t>(gap <= reach);
                    } else {
                        const size_t j = from->tag;
                        const bool takenThere = (gap <= 8 * int64_t{from->length}) & (j < i);
                        found += static_cast<size_t>((gap <= reach) & (j != i) & !takenThere);
                    }
                }
            });
            // Each pair found is scored once, and whether it scores goes either way about as
            // often: with room for every pair found, each is written and kept by a count.
            if (scoredRoom < scoredCount + found) {
                const size_t room = std::max(2 * scoredRoom, scoredCount + found);
                std::unique_ptr<Scored[]> grown(new Scored[room]);
                std::copy_n(scored.get(), scoredCount, grown.get());
                scored = std::move(grown);
                scoredRoom = room;
            }
            auto keep = [&](size_t j, int32_t score) {
                scored[scoredCount] =
                    Scored{static_cast<uint32_t>(std::min(i, j)), static_cast<uint32_t>(std::max(i, j)), score};
                scoredCount += static_cast<size_t>(score >= 1);
            };
            // Then the first reject of each pair of two settled lines, from the grid's copies,
            // which again goes either way about as often: the products of the pairs it leaves
            // are kept by a count, in the room of the entries already read, and those pairs are
            // scored after. A pair with a line that may be refitted takes the whole score at
            // once; no settled line is ever refitted, so the order between the two kinds
            // changes no score.
            size_t left = 0;
            for (size_t k = 0; k < found; ++k) {
                const Near entry = near[k];
                const GroupGrid::Held& held = *entry.held;
                const size_t j = held.tag;
                // Searching by length, every line is settled.
                if (!kByLength && (!ownSettled || held.drift > 0)) {
                    BlobGroup& p = *order[std::min(i, j)];
                    BlobGroup& r = *order[std::max(i, j)];
                    keep(j, directed && p.drift <= 0 && r.drift <= 0
                                ? static_cast<int32_t>(DirectedPass<kAlongAxis>(
                                      p, r, lengths[std::min(i, j)], lengths[std::max(i, j)], dx, dy, directionL1))
                                : LinkScore(p, r));
                    continue;
                }
                const int64_t partnerLength = held.length;
                if constexpr (kAxisLines != 0) {
                    // Both lines run along the axis, so each cross product is its line's length
                    // times the distance w across between the two lines' coordinate sums, and d
                    // is the distance along it; the partner's line is no longer than the own.
                    // The two ends of each line share their coordinate across the axis, whose
                    // sum is then twice the first end's.
                    const int64_t u = kAxisLines == 2 ? 2 * (ownLine.x1 - held.x1)
                                                      : ownLine.x1 + ownLine.x2 - held.x1 - held.x2;
                    const int64_t v = kAxisLines == 1 ? 2 * (ownLine.y1 - held.y1)
                                                      : ownLine.y1 + ownLine.y2 - held.y1 - held.y2;
                    const int64_t d = kAxisLines == 1 ? Abs64(u) : Abs64(v);
                    const int64_t w = kAxisLines == 1 ? Abs64(v) : Abs64(u);
                    const bool rejected = ownBounded && ThicknessBounded(held.thickness) &&
                                          AxisLinesBeyondBoundedLimit(w, d, ownLength, partnerLength, ownThickness,
                                                                      held.thickness);
                    const PairAcross across{d, ownLength * w, partnerLength * w};
                    near[left] = Near{entry.held, entry.gap, across};
                    left += static_cast<size_t>(!rejected);
                    continue;
                }
                const PairAcross across = Across<kAlongAxis>(ownLine, held, dx, dy, directionL1);
                // Searching by length, the partner's line is no longer than the group's own and
                // not empty (it searched before, and a group without a line is never inserted),
                // so with the own line within the bounds only the partner's thickness is left
                // to test.
                const bool partnerBounded = kByLength ? ThicknessBounded(held.thickness)
                                                      : RejectBounded(partnerLength, held.thickness);
                const bool rejected =
                    ownBounded && partnerBounded
                        ? NeitherWithinBoundedLimit(across.crossA, across.crossB, across.d, ownLength, partnerLength,
                                                    ownThickness, held.thickness)
                        : NeitherWithinLimit(across.crossA, across.crossB, across.d, ownLength, partnerLength,
                                             ownThickness, held.thickness);
                near[left] = Near{entry.held, entry.gap, across};
                left += static_cast<size_t>(!rejected);
            }
            // The rest of each pair's one directed pass, from the same products (the two cross
            // products change places when the partner is the earlier group), the box gap the
            // grid found, as the boxes of unmerged groups stay as inserted, and the grid's copy
            // of the partner's thickness and drift, which a settled line keeps: the partner
            // itself is not read.
            const int64_t ownArea = areas[i];
            for (size_t k = 0; k < left; ++k) {
                const Near& pair = near[k];
                const GroupGrid::Held& held = *pair.held;
                const size_t j = held.tag;
                const int64_t gap = pair.gap;
                const int64_t partnerArea = areas[j];
                if (j > i)
                    keep(j, static_cast<int32_t>(DirectedPassAfterReject(
                                own, held, ownLength, held.length, pair.across, [gap] { return gap; },
                                [&] { return AreaRatioOf(ownArea, partnerArea); })));
                else
                    keep(j, static_cast<int32_t>(DirectedPassAfterReject(
                                held, own, held.length, ownLength,
                                PairAcross{pair.across.d, pair.across.crossB, pair.across.crossA},
                                [gap] { return gap; }, [&] { return AreaRatioOf(partnerArea, ownArea); })));
            }
            if constexpr (kByLength)
                grid.Insert(order[i], static_cast<uint32_t>(i));
        }
        return StatusOk;
    };
    const std::false_type no;
    const std::true_type yes;
    const std::integral_constant<int, 0> anyLines;
    const int32_t status = !byLength ? (directionL1 == 1 ? scorePairs(yes, no, anyLines) : scorePairs(no, no, anyLines))
                           : axisLines ? (alongX ? scorePairs(yes, yes, std::integral_constant<int, 1>{})
                                                 : scorePairs(yes, yes, std::integral_constant<int, 2>{}))
                           : directionL1 == 1 ? scorePairs(yes, yes, anyLines)
                                              : scorePairs(no, yes, anyLines);
    if (status != StatusOk)
        return status;
    // Into list order by two counting passes: by the later group, then, keeping that order
    // within each group, by the earlier one. A pair is found once, so no two are equal. Each
    // pass writes every entry of its target once.
    std::vector<uint32_t> start(n + 1, 0);
    std::unique_ptr<Scored[]> byLater(new Scored[scoredCount]);
    auto distribute = [&](const Scored* from, Scored* to, auto key) {
        std::fill(start.begin(), start.end(), 0);
        for (size_t k = 0; k < scoredCount; ++k)
            ++start[key(from[k]) + 1];
        for (size_t i = 0; i < n; ++i)
            start[i + 1] += start[i];
        for (size_t k = 0; k < scoredCount; ++k)
            to[start[key(from[k])]++] = from[k];
    };
    distribute(scored.get(), byLater.get(), [](const Scored& s) { return s.later; });
    const Scored* ordered = scored.get();
    distribute(byLater.get(), scored.get(), [](const Scored& s) { return s.earlier; });
    // Room for every link is made once, and each is written into its place.
    const size_t before = links.size();
    links.resize(before + scoredCount);
    BlobGroupLink* out = links.data() + before;
    const uint32_t firstLinkId = TakeLinkIds(scoredCount);
    for (size_t k = 0; k < scoredCount; ++k)
        *out++ = BlobGroupLink{order[ordered[k].earlier], order[ordered[k].later], ordered[k].score,
                               firstLinkId + static_cast<uint32_t>(k)};
    return StatusOk;
}

int32_t BlobGroupCluster::RescoreLinks(std::vector<BlobGroupLink>& list)
{
    // The partners of a merged group lie scattered in memory and each score reads two of
    // them: asking for all of them first overlaps their loads rather than waiting for each.
    for (const BlobGroupLink& link : list) {
        PrefetchGroup(link.first);
        PrefetchGroup(link.second);
    }
    // Scoring changes groups' lines only, never the cluster direction: along a direction, the
    // directed score of each link is taken with the direction's values read once for the list.
    // Nor does it change a box or a blob count: the links after a merge all touch the merged
    // group, whose area per blob (a division) is taken once for the list, not once per link.
    auto rescore = [&](auto&& score) {
        size_t kept = 0;
        int32_t status = StatusOk;
        for (size_t i = 0; i < list.size(); ++i) {
            BlobGroupLink& link = list[i];
            link.score = score(*link.first, *link.second);
            if (link.score >= 1)
                list[kept++] = link;
            if (watch.Passed()) {
                // The links not reached keep their places and scores.
                for (size_t j = i + 1; j < list.size(); ++j)
                    list[kept++] = list[j];
                status = ErrorTimeLimit;
                break;
            }
        }
        list.resize(kept);
        return status;
    };
    if (!direction.IsNonZero())
        return rescore([&](BlobGroup& a, BlobGroup& b) { return LinkScore(a, b); });
    const int64_t dx = direction.dx, dy = direction.dy;
    const int64_t directionL1 = Abs64(dx) + Abs64(dy);
    // The group that the first two links share, the merged group of a list after a merge;
    // otherwise the first link's first group, whose area is then only taken once more.
    const BlobGroup* shared = nullptr;
    if (!list.empty()) {
        const BlobGroupLink& front = list.front();
        shared = list.size() >= 2 && (front.second == list[1].first || front.second == list[1].second)
                     ? front.second
                     : front.first;
    }
    const int64_t sharedArea = shared != nullptr ? shared->AreaPerBlob() : 0;
    auto areaOf = [&](const BlobGroup& g) { return &g == shared ? sharedArea : g.AreaPerBlob(); };
    if (directionL1 == 1)
        return rescore(
            [&](BlobGroup& a, BlobGroup& b) { return DirectedLinkScore<true>(a, b, dx, dy, directionL1, areaOf); });
    return rescore(
        [&](BlobGroup& a, BlobGroup& b) { return DirectedLinkScore<false>(a, b, dx, dy, directionL1, areaOf); });
}

int32_t BlobGroupCluster::MergeLink(const BlobGroupLink& link)
{
    if (direction.IsNonZero())
        link.first->Merge(*link.second, direction);
    else
        link.first->MergeUndirected(*link.second);
    return StatusOk;
}

int32_t BlobGroupCluster::MoveGroup(const BlobGroup* group, BlobGroupCluster& target)
{
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if ((*it)->id == group->id) {
            target.Widen(**it, target.groups.empty());
            target.groups.splice(target.groups.end(), groups, it);
            UpdateBox();
            return StatusOk;
        }
        if (watch.Passed())
            return ErrorTimeLimit;
    }
    return StatusOk;
}

void BlobGroupCluster::UpdateBox()
{
    bool first = true;
    for (const auto& g : groups) {
        Widen(*g, first);
        first = false;
    }
}

void BlobGroupCluster::DeleteGroups()
{
    links.clear();
    groups.clear();
}

GroupGrid::GroupGrid(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    originX = std::min(left, right);
    originY = std::min(top, bottom);
    const int64_t width = std::max(left, right) - originX + 1, height = std::max(top, bottom) - originY + 1;
    cellWidth = std::max<int64_t>(kCell, (width + kMaxCells - 1) / kMaxCells);
    cellHeight = std::max<int64_t>(kCell, (height + kMaxCells - 1) / kMaxCells);
    columns = (width + cellWidth - 1) / cellWidth;
    rows = (height + cellHeight - 1) / cellHeight;
    rowItems.resize(static_cast<size_t>(rows));
    columnStart.assign(static_cast<size_t>(rows * (columns + 1)), 0);
}

void GroupGrid::Insert(BlobGroup* g, uint32_t tag)
{
    const int64_t half = std::max<int64_t>(g->Width(), g->Height()) / 2 + 1;
    const Held entry{g->left,      g->top,   g->right, g->bottom, g->x1, g->y1, g->x2, g->y2,
                     g->thickness, g->drift, g,        tag,       g->LineLength()};
    if (half > kMaxHalfExtent) {
        wide.push_back(entry);
        return;
    }
    // A centre (the truncated half of left + right) lies at most W / 2 + 1 from either side
    // of the box, and at most H / 2 + 1 from its top and bottom.
    marginX = std::max<int64_t>(marginX, g->Width() / 2 + 1);
    marginY = std::max<int64_t>(marginY, g->Height() / 2 + 1);
    const int64_t cx = (int64_t{g->left} + g->right) / 2, cy = (int64_t{g->top} + g->bottom) / 2;
    const size_t row = static_cast<size_t>(CellRow(cy));
    const size_t column = static_cast<size_t>(CellColumn(cx));
    uint32_t* starts = columnStart.data() + row * static_cast<size_t>(columns + 1);
    std::vector<Held>& items = rowItems[row];
    // At the end of its cell; the cells after it in the row start one later. The groups come
    // in about in raster order, so most land near their row's end and shift little of it.
    items.insert(items.begin() + starts[column + 1], entry);
    for (size_t c = column + 1; c <= static_cast<size_t>(columns); ++c)
        ++starts[c];
    ++inCells;
}

void GroupGrid::Near(const BlobGroup& g, int64_t reach, std::vector<Item>& out) const
{
    ForEachNear(g, reach, [&](BlobGroup* group, uint32_t tag, int64_t gap) { out.push_back(Item{group, tag, gap}); });
}

int32_t GroupPlacer::Place(std::unique_ptr<BlobGroup> group)
{
    if (!group->LineIsPoint() || nextGroupOrder > kGroupOrderEnd)
        exhaustive = true;
    if (exhaustive)
        return AddGroupToClusters(clusters, std::move(group), deadline);

    // The groups that may link to the new one, by cluster. A point line links only within
    // 8 thicknesses of the new group's box (its one-sided distance counts the box gaps).
    // Placing changes no group, so the grid's copies of a partner's box, line and thickness
    // and its entry's area per blob are the partner's own: two point lines in a cluster
    // without a direction, the score LinkScore gives, are scored from those copies and the new
    // group's values, taken once, without reading the partner.
    // The gap test and the score go either way about as often, so the groups within reach
    // are kept by a count rather than a branch, and so are the partners that score.
    const BlobGroup& own = *group;
    const int32_t ownThickness = own.thickness;
    const int64_t ownAreaPerBlob = own.AreaPerBlob();
    const int64_t reach = 8 * int64_t{ownThickness};
    if (near.size() < grid.HeldCount()) {
        near.resize(grid.HeldCount());  // a search finds every group at most once
        nearGaps.resize(grid.HeldCount());
    }
    size_t found = 0;
    grid.ForEachRunNear(own, reach, [&](const GroupGrid::Held* from, const GroupGrid::Held* to) {
        for (; from != to; ++from) {
            const int64_t gap = BoxGap(own, *from);
            near[found] = from;
            nearGaps[found] = gap;
            found += static_cast<size_t>(gap <= reach);
        }
    });
    // The partners that score are the first `kept` entries; the room past them is kept between
    // calls rather than cleared again.
    if (scored.size() < found)
        scored.resize(found);
    size_t kept = 0;
    for (size_t k = 0; k < found; ++k) {
        const GroupGrid::Held& held = *near[k];
        const GroupEntry& entry = groupEntries[held.tag];
        const int32_t score = !entry.cluster->direction.IsNonZero() && held.x1 == held.x2 && held.y1 == held.y2
                                  ? PointLinkScore(PointLinkDistanceOfQ(
                                        PointDistanceOfOrderedBoxes(own, held, nearGaps[k]), ownThickness,
                                        ownAreaPerBlob, held.thickness, entry.areaPerBlob))
                                  : entry.cluster->LinkScore(*group, *held.group);
        scored[kept] = Scored{entry.clusterOrder, (uint64_t{static_cast<uint32_t>(score)} << 32) | entry.order,
                              held.group, entry.cluster};
        kept += static_cast<size_t>(score >= 1);
    }
    // Clusters in list order, and within each its partners by score, ties in group order:
    // the order of the walk over every cluster and group.
    const auto partners = scored.begin() + static_cast<ptrdiff_t>(kept);
    // Every group order is below kGroupOrderEnd here, and the scores kept are positive, so
    // the ranks order as the scores and then the group orders do.
    std::sort(scored.begin(), partners, [](const Scored& a, const Scored& b) {
        return a.clusterOrder != b.clusterOrder ? a.clusterOrder < b.clusterOrder : a.rank < b.rank;
    });
    BlobGroupCluster* accepting = nullptr;
    for (size_t first = 0; first < kept;) {
        size_t last = first;
        while (last < kept && scored[last].cluster == scored[first].cluster)
            ++last;
        BlobGroupCluster& cluster = *scored[first].cluster;
        if (cluster.IsNear(*group)) {
            const size_t count = std::min(last - first, kMaxCandidates);
            for (size_t k = first; k < first + count; ++k)
                cluster.links.push_back(
                    BlobGroupLink{group.get(), scored[k].partner, scored[k].Score(), TakeLinkId()});
            if (accepting != nullptr) {
                // The absorbed groups join the end of the accepting cluster's list, in the
                // order of their own list.
                ClusterEntry& into = clusterEntries[accepting];
                auto entry = clusterEntries.find(&cluster);
                for (const uint32_t tag : entry->second.tags) {
                    GroupEntry& moved = groupEntries[tag];
                    moved.cluster = accepting;
                    moved.clusterOrder = into.order;
                    moved.order = nextGroupOrder++;
                }
                into.tags.insert(into.tags.end(), entry->second.tags.begin(), entry->second.tags.end());
                accepting->Absorb(cluster);
                clusters.erase(entry->second.at);
                clusterEntries.erase(entry);
            } else {
                accepting = &cluster;
            }
        }
        first = last;
    }
    BlobGroup* placed = group.get();
    if (accepting != nullptr) {
        accepting->AddGroup(std::move(group));
    } else {
        std::unique_ptr<BlobGroupCluster> cluster(new (std::nothrow) BlobGroupCluster(deadline));
        if (!cluster)
            return ErrorOutOfMemory;
        accepting = cluster.get();
        cluster->AddGroup(std::move(group));
        clusters.push_back(std::move(cluster));
        clusterEntries[accepting] = ClusterEntry{std::prev(clusters.end()), nextClusterOrder++, {}};
    }
    const uint32_t tag = static_cast<uint32_t>(groupEntries.size());
    ClusterEntry& home = clusterEntries[accepting];
    home.tags.push_back(tag);
    groupEntries.push_back(GroupEntry{accepting, home.order, nextGroupOrder++, placed->AreaPerBlob()});
    grid.Insert(placed, tag);
    return StatusOk;
}

int32_t AddGroupToClusters(ClusterList& clusters, std::unique_ptr<BlobGroup> group,
                           PostalDeadlineTime deadline)
{
    BlobGroupCluster* accepting = nullptr;
    struct Candidate {
        int32_t score;
        BlobGroup* partner;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(kMaxCandidates + 1);
    for (auto it = clusters.begin(); it != clusters.end();) {
        BlobGroupCluster& cluster = **it;
        if (!cluster.IsNear(*group)) {
            ++it;
            continue;
        }
        // Each nearby cluster offers its own best partners.
        candidates.clear();
        for (auto& partner : cluster.groups) {
            const int32_t score = cluster.LinkScore(*group, *partner);
            if (score < 1)
                continue;
            auto at = std::upper_bound(candidates.begin(), candidates.end(), score,
                                       [](int32_t s, const Candidate& c) { return s < c.score; });
            candidates.insert(at, Candidate{score, partner.get()});
            if (candidates.size() > kMaxCandidates)
                candidates.pop_back();
        }
        if (candidates.empty()) {
            ++it;
            continue;
        }
        for (const Candidate& c : candidates)
            cluster.links.push_back(BlobGroupLink{group.get(), c.partner, c.score, TakeLinkId()});
        if (accepting != nullptr) {
            accepting->Absorb(cluster);
            it = clusters.erase(it);
        } else {
            accepting = &cluster;
            ++it;
        }
    }
    if (accepting != nullptr) {
        accepting->AddGroup(std::move(group));
        return StatusOk;
    }
    std::unique_ptr<BlobGroupCluster> cluster(new (std::nothrow) BlobGroupCluster(deadline));
    if (!cluster)
        return ErrorOutOfMemory;
    cluster->AddGroup(std::move(group));
    clusters.push_back(std::move(cluster));
    return StatusOk;
}

LinkQueue::LinkQueue(std::vector<BlobGroupLink>& links)
{
    if (!links.empty()) {
        uint32_t lastId = links.front().id;
        firstId = lastId;
        uint32_t lowGroup = links.front().first->id, highGroup = lowGroup;
        for (const BlobGroupLink& link : links) {
            firstId = std::min(firstId, link.id);
            lastId = std::max(lastId, link.id);
            for (const BlobGroup* g : {link.first, link.second}) {
                lowGroup = std::min(lowGroup, g->id);
                highGroup = std::max(highGroup, g->id);
            }
        }
        slots.resize(size_t{lastId} - firstId + 1);
        heldGeneration.assign(slots.size(), 0);
        // The groups of one run have consecutive ids; a sparse range falls back to the map.
        const size_t range = size_t{highGroup} - lowGroup + 1;
        if (range <= 4 * links.size() + 64) {
            firstGroupId = lowGroup;
            numberById.assign(range, kNoGroup);
        }
        // The groups get at most one number per link end, and no more than the range of ids
        // holds: room for them all, so that numbering moves no vector.
        const size_t groupBound = std::min(2 * links.size(), range);
        groupOfNumber.reserve(groupBound);
        byGroup.reserve(groupBound);
        partnerPick.reserve(groupBound);
        // Each group's list holds its links from the start, side by side in the shared array.
        // The links' groups are numbered here, once, and each list's room counted in its span.
        // Each bucket gets room for its links of the start at once, rather than growing by
        // doubling as they come (with rising ids, as link building numbers them, they all join
        // its run): the same pass counts the links of each score, and the buckets are as many
        // as the highest of their scores asks, as many as the links would make one by one.
        std::vector<uint32_t> perScore;
        for (const BlobGroupLink& link : links) {
            Slot& slot = SlotOf(link.id);
            slot.firstGroup = GroupNumber(link.first);
            slot.secondGroup = GroupNumber(link.second);
            ++byGroup[slot.firstGroup].capacity;
            ++byGroup[slot.secondGroup].capacity;
            if (link.score >= 0 && static_cast<size_t>(link.score) < kBucketCount) {
                const size_t score = static_cast<size_t>(link.score);
                if (perScore.size() <= score)
                    perScore.resize(score + 1, 0);
                ++perScore[score];
            }
        }
        uint32_t room = 0;
        for (ListSpan& list : byGroup) {
            list.start = room;
            room += list.capacity;
        }
        listPool.resize(room);
        buckets.resize(perScore.size());
        for (size_t score = 0; score < perScore.size(); ++score)
            buckets[score].run.reserve(perScore[score]);
    }
    for (const BlobGroupLink& link : links)
        Enqueue(link, 0);
    links.clear();
}

uint32_t LinkQueue::GroupNumberElse(const BlobGroup* g, uint32_t offset)
{
    uint32_t* byId = offset < numberById.size() ? &numberById[offset] : nullptr;
    if (byId == nullptr || *byId != kNoGroup) {
        auto at = numberByAddress.find(g);
        if (at != numberByAddress.end())
            return at->second;
    }
    const uint32_t number = static_cast<uint32_t>(groupOfNumber.size());
    groupOfNumber.push_back(g);
    byGroup.emplace_back();
    partnerPick.emplace_back();
    if (byId != nullptr && *byId == kNoGroup)
        *byId = number;
    else
        numberByAddress.emplace(g, number);
    return number;
}

void LinkQueue::Insert(const BlobGroupLink& link)
{
    Slot& slot = SlotOf(link.id);
    const uint8_t relistEnd = slot.relistEnd != 0 && slot.relistStep == step &&
                                      groupOfNumber[slot.firstGroup] == link.first &&
                                      groupOfNumber[slot.secondGroup] == link.second
                                  ? slot.relistEnd
                                  : 0;
    slot.relistEnd = 0;
    if (relistEnd == 0) {
        slot.firstGroup = GroupNumber(link.first);
        slot.secondGroup = GroupNumber(link.second);
    }
    Enqueue(link, relistEnd);
}

inline void LinkQueue::Enqueue(const BlobGroupLink& link, uint8_t relistEnd)
{
    Slot& slot = SlotOf(link.id);
    if (slot.held)
        CountStale(slot.score);  // the entry it had is left behind
    else
        ++heldCount;
    slot.held = true;
    slot.score = link.score;
    if (++slot.generation == 0)
        slot.generation = 1;  // 0 marks a link out of the queue
    heldGeneration[link.id - firstId] = slot.generation;
    // A link's score is at least 1; anything else would not be in the queue.
    const size_t score = link.score >= 0 ? static_cast<size_t>(link.score) : kBucketCount;
    if (score < kBucketCount) {
        if (buckets.size() <= score)
            buckets.resize(score + 1);
        buckets[score].Push(Waiting{link.id, slot.generation});
        // The buckets below `lowest` are empty, so a lower score is the front now; one at
        // `lowest` keeps a held entry at the bucket's top.
        lowest = std::min(lowest, score);
    } else {
        overflow.push_back(Entry{link.score, link.id, slot.generation});
        std::push_heap(overflow.begin(), overflow.end());
    }
    if (relistEnd != 2)
        ListPush(slot.firstGroup, link.id);
    if (relistEnd != 1)
        ListPush(slot.secondGroup, link.id);
}

void LinkQueue::ListGrow(ListSpan& list)
{
    const uint32_t capacity = std::max<uint32_t>(4, 2 * list.capacity);
    if (size_t{list.start} + list.capacity == listPool.size()) {
        listPool.resize(size_t{list.start} + capacity);
    } else {
        const size_t start = listPool.size();
        listPool.resize(start + capacity);
        std::copy_n(listPool.begin() + list.start, list.size, listPool.begin() + static_cast<ptrdiff_t>(start));
        list.start = static_cast<uint32_t>(start);
    }
    list.capacity = capacity;
}

void LinkQueue::Settle()
{
    // Dropping the stale entries in one pass costs a step each, against a sift through the
    // heap each when they come to the front one by one; the pass waits until they are the
    // most of the bucket, so that it costs no more than the entries it drops.
    constexpr size_t kCompactAt = 16;
    for (; lowest < buckets.size(); ++lowest) {
        Bucket& bucket = buckets[lowest];
        if (bucket.stale >= kCompactAt && 2 * bucket.stale > bucket.Size())
            bucket.Compact([&](const Waiting& w) { return Live(w.id, w.generation); });
        while (!bucket.Empty()) {
            const Waiting& front = bucket.Front();
            if (Live(front.id, front.generation))
                return;
            bucket.PopFront();
            if (bucket.stale > 0)
                --bucket.stale;
        }
    }
    lowest = kBucketCount;
    while (!overflow.empty()) {
        if (Live(overflow.front().id, overflow.front().generation))
            return;
        std::pop_heap(overflow.begin(), overflow.end());
        overflow.pop_back();
    }
}

void LinkQueue::PopFront()
{
    TakeOut(FrontId());
    Settle();
}

void LinkQueue::Redirect(std::vector<BlobGroupLink>& touched, const BlobGroup* a, const BlobGroup* b)
{
    const uint32_t na = GroupNumber(a), nb = GroupNumber(b);
    // Far ends of the links in touched are blocked for this step.
    if (++step == 0) {
        std::fill(partnerPick.begin(), partnerPick.end(), PartnerPick{});
        step = 1;
    }
    for (const BlobGroupLink& t : touched)
        partnerPick[GroupNumber(t.first == a ? t.second : t.first)] = PartnerPick{step, kBlocked};
    // The links that still touch a or b: every held link is listed under both its groups, so
    // the lists of a and b hold them all, and each is taken out where it is first met (a link
    // listed twice is not held the second time). They leave in link order, the order a walk
    // over the whole sorted list would meet them, which also decides which of two duplicates
    // survives: of the links that join a to one far end, only the first in link order does.
    // Each far end keeps its least link as the links come, and only the kept ones, about half
    // of them, are put in link order, which is the order a sort of every link met would give
    // them.
    std::vector<Touching>& kept = scratchKept;
    kept.clear();
    for (const uint32_t n : {na, nb}) {
        ListSpan& list = byGroup[n];
        const uint32_t* ids = listPool.data() + list.start;
        for (uint32_t k = 0; k < list.size; ++k) {
            const uint32_t id = ids[k];
            Slot& slot = SlotOf(id);
            if (!slot.held || (slot.firstGroup != n && slot.secondGroup != n))
                continue;
            const Touching t{slot.score, id};
            TakeOut(id);
            if ((slot.firstGroup == na && slot.secondGroup == nb) ||
                (slot.firstGroup == nb && slot.secondGroup == na))
                continue;
            if (slot.firstGroup == nb)
                slot.firstGroup = na;
            if (slot.secondGroup == nb)
                slot.secondGroup = na;
            // Every redirected link has a at one end, so its far end tells duplicates apart.
            const uint32_t partner = slot.firstGroup == na ? slot.secondGroup : slot.firstGroup;
            PartnerPick& pick = partnerPick[partner];
            if (pick.step != step) {
                pick = PartnerPick{step, static_cast<uint32_t>(kept.size())};
                kept.push_back(t);
            } else if (pick.at != kBlocked && t < kept[pick.at]) {
                kept[pick.at] = t;
            }
        }
        list.size = 0;
    }
    std::sort(kept.begin(), kept.end());
    // Room for the redirected links is made once, and each is written into its place.
    const size_t before = touched.size();
    touched.resize(before + kept.size());
    BlobGroupLink* out = touched.data() + before;
    for (const Touching& t : kept) {
        Slot& slot = SlotOf(t.Id());
        slot.relistEnd = slot.firstGroup == na ? 1 : 2;
        slot.relistStep = step;
        *out++ = LinkOf(t.Id());
    }
    Settle();
}

int32_t SplitClustersPerGroup(ClusterList& clusters)
{
    for (auto it = clusters.begin(); it != clusters.end(); ++it) {
        BlobGroupCluster& cluster = **it;
        while (cluster.groups.size() >= 2) {
            std::unique_ptr<BlobGroupCluster> single(new (std::nothrow)
                                                         BlobGroupCluster(cluster.deadline));
            if (!single)
                return ErrorOutOfMemory;
            single->direction = cluster.direction;
            const int32_t status = cluster.MoveGroup(cluster.groups.front().get(), *single);
            clusters.push_front(std::move(single));
            if (status != StatusOk)
                return status;
        }
    }
    return StatusOk;
}

void DeleteBlobGroupClusters(ClusterList& clusters)
{
    for (auto& cluster : clusters)
        cluster->DeleteGroups();
    clusters.clear();
}

namespace {

// Cross profile of one row and its bands, handed to the reader's step. With a shared set, a
// row kept there that starts from the group's line takes its fit from there, and its profile
// when the walk asked is the same; a row walked here is kept there for the other reader.
int32_t ProfileBands(PostalDeadlineTime deadline, const Bitmap* bitmap, BlobGroup& group, bool postNet,
                     BandStep* step, bool* ended, BarGroupSet* shared)
{
    const BarGroupSet::RowProfile* kept = shared != nullptr ? shared->FindRow(&group) : nullptr;
    const BarGroupSet::RowLine from{group.x1, group.y1, group.x2, group.y2, group.drift};
    if (kept != nullptr && kept->from == from) {
        group.x1 = kept->fitted.x1;
        group.y1 = kept->fitted.y1;
        group.x2 = kept->fitted.x2;
        group.y2 = kept->fitted.y2;
        group.drift = kept->fitted.drift;
    } else {
        kept = nullptr;
        group.FitCentreLine(0, 0);
    }
    const int64_t ddx = int64_t{group.x2} - group.x1;
    const int64_t ddy = int64_t{group.y2} - group.y1;
    const int64_t length = Abs64(ddx) + Abs64(ddy);
    if (length <= 0 || length > INT32_MAX)
        return StatusOk;
    Direction across(static_cast<int32_t>(-ddy), static_cast<int32_t>(ddx));
    const int64_t u = (4 * int64_t{group.thickness} * ddy) / length;
    const int64_t v = (4 * int64_t{group.thickness} * ddx) / length;
    const int64_t sx = group.x1 + u / 2;
    const int64_t sy = group.y1 - v / 2;
    const int64_t bins = std::max(Abs64(u), Abs64(v));
    if (bins <= 0 || bins > INT32_MAX)
        return StatusOk;
    Histogram profile;
    const BarGroupSet::RowWalk walk{static_cast<int32_t>(sx), static_cast<int32_t>(sy), across.dx, across.dy,
                                    static_cast<int32_t>(bins), static_cast<int32_t>(length)};
    int32_t status;
    if (kept != nullptr && kept->walk == walk) {
        // The walk's own first step, which fails here as it would there.
        status = profile.Create(walk.bins);
        if (status == StatusOk)
            std::copy(kept->bins.begin(), kept->bins.end(), profile.bins.get());
    } else {
        status = profile.ProfileAlong(bitmap, walk.x, walk.y, across, walk.bins, walk.width);
        if (shared != nullptr && status == StatusOk)
            shared->KeepRow(&group, BarGroupSet::RowProfile{
                                        from, BarGroupSet::RowLine{group.x1, group.y1, group.x2, group.y2, group.drift},
                                        walk, std::vector<int32_t>(profile.bins.get(), profile.bins.get() + walk.bins)});
    }
    if (status == ErrorOutOfMemory)
        return status;
    if (status != StatusOk)
        return StatusOk;
    const int32_t height = profile.GetMax() / 4;
    const int32_t found = postNet ? profile.FindPeaks(0, height) : profile.FindPeaksAbove(0, height);
    if (found == ErrorOutOfMemory)
        return found;
    if (found != StatusOk)
        return StatusOk;
    const int32_t b = static_cast<int32_t>(bins);
    step->BeginRow();
    for (int i = 0; i < profile.peakCount; ++i) {
        const HistogramPeak peak = profile.peaks[i];
        if (!(peak.start < (3 * b) / 4 && peak.end > b / 4))
            continue;
        bool produced = false;
        const int32_t result = step->OnBand(bitmap, group, profile, peak, &produced);
        if (result != StatusOk)
            return result;
        if (postNet && produced)
            break;
    }
    if (DeadlinePassed(deadline))
        *ended = true;
    return StatusOk;
}

// The first part of the front end, up to one group per cluster; *finished tells that the
// deadline did not cut it short.
int32_t BuildGroups(PostalDeadlineTime deadline, const RecognizerOptions* options, const Bitmap* bitmap,
                    ClusterList& clusters, bool* finished)
{
    *finished = false;
    const IntRect& region = options->region;
    BlobList blobs;
    BlobCalculator calculator;
    // Specks are deleted below as soon as they are met; the labeller leaves them out.
    calculator.SetSmallestBlob(kMinBlobSize);
    if (region.top < region.bottom && region.left < region.right)
        calculator.FindBlobsInRect(bitmap, region.left, region.top, region.right, region.bottom, &blobs);
    else
        calculator.FindBlobs(bitmap, &blobs);
    if (DeadlinePassed(deadline))
        return StatusOk;

    Direction start;
    if (options->direction == 1)
        start.Set(1, 0);
    else if (options->direction == 2)
        start.Set(0, 1);

    // Blobs pass one by one from the list to their groups; what the loop does not reach is
    // deleted with the list.
    std::vector<Blob*> pending(blobs.begin(), blobs.end());
    blobs.ReleaseNodes();
    size_t next = 0;
    int32_t status = StatusOk;
    DeadlineWatch watch(deadline);
    // The groups of this run take consecutive ids from here.
    const uint32_t firstGroupId = BlobGroup::NextId();
    const IntRect area = region.top < region.bottom && region.left < region.right
                             ? region
                             : IntRect{0, 0, bitmap->width, bitmap->height};
    GroupPlacer placer(clusters, deadline, area);
    for (; next < pending.size(); ++next) {
        Blob* blob = pending[next];
        if ((blob->bottom - blob->top) + (blob->right - blob->left) < kMinBlobSize) {
            delete blob;
            pending[next] = nullptr;
        } else {
            std::unique_ptr<BlobGroup> group(new (std::nothrow) BlobGroup(blob));
            pending[next] = nullptr;
            if (!group) {
                delete blob;
                status = ErrorOutOfMemory;
                ++next;
                break;
            }
            group->SetDirection(start);
            if (placer.Place(std::move(group)) != StatusOk) {
                ++next;
                break;
            }
        }
        if (watch.Passed()) {
            ++next;
            break;
        }
    }
    const uint32_t groupCount = BlobGroup::NextId() - firstGroupId;
    for (; next < pending.size(); ++next)
        delete pending[next];
    if (status != StatusOk)
        return status;

    for (auto& cluster : clusters) {
        cluster->FindDirection();
        if (cluster->direction.IsNonZero()) {
            cluster->links.clear();
            if (cluster->BuildLinks() != StatusOk)
                return StatusOk;
        }
        if (DeadlinePassed(deadline))
            return StatusOk;
    }
    if (DeadlinePassed(deadline))
        return StatusOk;

    // Where each group stands in its cluster's list, by id, so that a merged-away group is
    // removed without a search through the list.
    using GroupPlace = std::list<std::unique_ptr<BlobGroup>>::iterator;
    std::vector<GroupPlace> places(groupCount);
    std::vector<BlobGroupLink> touched;
    for (auto& cluster : clusters) {
        LinkQueue queue(cluster->links);
        for (auto it = cluster->groups.begin(); it != cluster->groups.end(); ++it)
            places[(*it)->id - firstGroupId] = it;
        if (watch.Passed())
            return StatusOk;
        while (!queue.Empty()) {
            const BlobGroupLink link = queue.Front();
            cluster->MergeLink(link);
            if (watch.Passed())
                return StatusOk;
            queue.PopFront();
            touched.clear();
            queue.Redirect(touched, link.first, link.second);
            cluster->groups.erase(places[link.second->id - firstGroupId]);
            if (watch.Passed())
                return StatusOk;
            cluster->RescoreLinks(touched);
            if (watch.Passed())
                return StatusOk;
            for (const BlobGroupLink& t : touched)
                queue.Insert(t);
            if (watch.Passed())
                return StatusOk;
        }
    }

    status = SplitClustersPerGroup(clusters);
    if (status == ErrorTimeLimit)
        return StatusOk;
    if (status != StatusOk)
        return status;
    if (DeadlinePassed(deadline))
        return StatusOk;
    *finished = true;
    return StatusOk;
}

// The reader's part of the front end: its row rule over the groups, then the cross profile
// of every row kept, each band handed to the step. Leaves the clusters in place, so that a
// set kept for another reader stays whole.
int32_t ProfileGroups(PostalDeadlineTime deadline, const Bitmap* bitmap, bool postNet, BandStep* step,
                      const ClusterList& clusters, BarGroupSet* shared)
{
    std::vector<BlobGroup*> rows;
    for (const auto& cluster : clusters) {
        if (cluster->groups.empty())
            continue;
        BlobGroup& g = *cluster->groups.front();
        const int64_t length = g.LineLength();
        if (g.BlobCount() < 2 || length < kMinRowLength || (postNet && length < 8 * int64_t{g.thickness}))
            continue;
        rows.push_back(&g);
        if (DeadlinePassed(deadline))
            return StatusOk;
    }

    for (BlobGroup* group : rows) {
        bool ended = false;
        const int32_t status = ProfileBands(deadline, bitmap, *group, postNet, step, &ended, shared);
        if (status != StatusOk)
            return status;
        if (ended)
            return StatusOk;
    }
    return StatusOk;
}

} // namespace

void BarGroupSet::Finish()
{
    lines.clear();
    for (const auto& cluster : clusters)
        for (const auto& g : cluster->groups)
            lines.push_back(GroupLine{g.get(), g->x1, g->y1, g->x2, g->y2, g->drift, g->thickness});
}

void BarGroupSet::Restore()
{
    for (const GroupLine& line : lines) {
        BlobGroup& g = *line.group;
        g.x1 = line.x1;
        g.y1 = line.y1;
        g.x2 = line.x2;
        g.y2 = line.y2;
        g.drift = line.drift;
        g.thickness = line.thickness;
    }
}

const BarGroupSet::RowProfile* BarGroupSet::FindRow(const BlobGroup* group) const
{
    const auto at = rows.find(group);
    return at != rows.end() ? &at->second : nullptr;
}

void BarGroupSet::KeepRow(const BlobGroup* group, RowProfile row) { rows[group] = std::move(row); }

PostalGroupShare::PostalGroupShare() = default;
PostalGroupShare::~PostalGroupShare() = default;

BarGroupSet* PostalGroupShare::Find(const Bitmap* b, const IntRect& r, int32_t d) const
{
    if (!kept || b == nullptr)
        return nullptr;
    const bool same = b->flags == bitmap.flags && b->width == bitmap.width && b->height == bitmap.height &&
                      b->stride == bitmap.stride && b->planes == bitmap.planes &&
                      b->bitsPerPixel == bitmap.bitsPerPixel && b->rows == bitmap.rows &&
                      r.left == region.left && r.top == region.top && r.right == region.right &&
                      r.bottom == region.bottom && d == direction;
    return same ? kept.get() : nullptr;
}

void PostalGroupShare::Keep(std::unique_ptr<BarGroupSet> set, const Bitmap* b, const IntRect& r, int32_t d)
{
    kept = std::move(set);
    bitmap = *b;
    region = r;
    direction = d;
}

int32_t CollectBarGroups(PostalDeadlineTime deadline, const RecognizerOptions* options,
                         const Bitmap* bitmap, bool postNet, BandStep* step, PostalGroupShare* share)
{
    if (options == nullptr || bitmap == nullptr || step == nullptr)
        return ErrorInvalidArgument;
    BarGroupSet* groups = share != nullptr ? share->Find(bitmap, options->region, options->direction) : nullptr;
    std::unique_ptr<BarGroupSet> own;
    if (groups != nullptr) {
        groups->Restore();
    } else {
        own.reset(new BarGroupSet());
        bool finished = false;
        if (share != nullptr)
            share->CountBuild();
        const int32_t status = BuildGroups(deadline, options, bitmap, own->clusters, &finished);
        if (status != StatusOk || !finished)
            return status;
        groups = own.get();
        if (share != nullptr) {
            groups->Finish();
            share->Keep(std::move(own), bitmap, options->region, options->direction);
        }
    }
    return ProfileGroups(deadline, bitmap, postNet, step, groups->clusters, share != nullptr ? groups : nullptr);
}
