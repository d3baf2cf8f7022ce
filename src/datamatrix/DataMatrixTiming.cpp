// Locating a symbol from a candidate edge: the traced L is refined to its outer corners, the
// far corner estimated, and the two dashed timing borders read for the module boundaries;
// every boundary set whose counts are an ECC 200 size becomes a size candidate.
#include "datamatrix/DataMatrixTiming.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/geometry/BresenhamLine.h"
#include "core/geometry/LineWalkers.h"
#include "datamatrix/ReaderDataMatrix.h"

namespace {

constexpr int kMinLineTransitions = 7;
constexpr int kMaxLineTransitions = 144;

tagPOINT Dense(const Bitmap* bitmap, tagPOINT p, Direction d, int tolerance)
{
    tagPOINT out = p;
    FollowInkLineDense(&out, p, d, bitmap, tolerance, 4);
    return out;
}

Direction FromPoints(tagPOINT a, tagPOINT b)
{
    Direction d;
    d.SetFromPoints(a, b);
    return d;
}

tagPOINT Cross(tagPOINT p1, Direction d1, tagPOINT p2, Direction d2)
{
    tagPOINT out{0, 0};
    IntersectLinesXY(&out, p1.x, p1.y, d1, p2.x, p2.y, d2);
    return out;
}

bool InsideOpen(tagPOINT p, int w, int h)
{
    return p.x >= 0 && p.x < w && p.y >= 0 && p.y < h;
}

bool InsideClosed(tagPOINT p, int w, int h)
{
    return p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h;
}

int InkOnSegment(const Bitmap* bitmap, tagPOINT a, tagPOINT b)
{
    std::vector<tagPOINT> points;
    BresenhamLine::LinePoints(a, b, &points);
    int count = 0;
    for (const tagPOINT& p : points)
        count += BitmapInkAt(bitmap, p.x, p.y);
    return count;
}

} // namespace

// The second arm's end is Cross(outer, cd, q, ac), q the end of a follow along cd from
// MovedPointEuclidean(MovePointAlong(e, ac, 1), ac, r), e the end of a follow along ac reversed
// from start and 0 <= r < 2^18 (the row pitch, half of it). True when that corner lies outside the
// closed bitmap [0, w] x [0, h] wherever e, r and q are, so the locate fails whatever the follows
// find.
//
// The corner is outer + t cd exactly, t = cross(q - outer, ac) / cross(cd, ac), before the
// rounding. Moves along ac leave t alone, and moves along cd only raise it, so only the deviations
// count, each as cross(deviation, ac): a follow's n-th point lies less than one pixel off its exact
// line, on its minor axis, at a distance that grows with n (less than M, the larger component of
// ac, for either follow), and the one-pixel step and the rounding of the Euclidean move shift each
// coordinate by less than 1 and 2 pixels. So t >= t(start) - slack / |cross(cd, ac)|, slack = 2 M +
// 3 (|ac.dx| + |ac.dy|), and each coordinate of the corner lies beyond its value at that bound in
// the sense of cd (or at it, for a zero component). A coordinate at least 2 pixels past a border
// there, with cd pointing outwards or along the border, is thus past it for every corner the
// follows can give; the crossing is formed exactly (with the bitmap and the two points within 2^16,
// every point the follows reach lies within 2^21, and direction components below 2^15 keep its
// products below 2^53), and the division and the rounding are monotonic, so the rounded corner lies
// outside too.
bool SecondArmCornerOutside(tagPOINT start, tagPOINT outer, Direction cd, Direction ac, int w,
                            int h)
{
    constexpr int kSizeLimit = 1 << 16;
    constexpr int kDirectionLimit = 1 << 15;
    if (w > kSizeLimit || h > kSizeLimit)
        return false;
    for (const tagPOINT p : {start, outer})
        if (std::abs(p.x) > kSizeLimit || std::abs(p.y) > kSizeLimit)
            return false;
    for (const int v : {cd.dx, cd.dy, ac.dx, ac.dy})
        if (v >= kDirectionLimit || v <= -kDirectionLimit)
            return false;
    auto cross = [](int64_t ux, int64_t uy, const Direction& v) { return ux * v.dy - uy * v.dx; };
    const int64_t across = cross(cd.dx, cd.dy, ac);
    if (across == 0)
        return false;
    const double acx = std::abs(double(ac.dx)), acy = std::abs(double(ac.dy));
    const double slack = 2.0 * std::max(acx, acy) + 3.0 * (acx + acy);
    const double sense = across > 0 ? 1.0 : -1.0;
    const double t = (double(cross(int64_t{start.x} - outer.x, int64_t{start.y} - outer.y, ac)) -
                      slack * sense) / double(across);
    const double x = outer.x + t * cd.dx, y = outer.y + t * cd.dy;
    return (cd.dx >= 0 && x >= w + 2.0) || (cd.dx <= 0 && x <= -2.0) ||
           (cd.dy >= 0 && y >= h + 2.0) || (cd.dy <= 0 && y <= -2.0);
}

size_t ReaderDataMatrix::TracedLHash::operator()(const TracedL& t) const
{
    size_t h = 0;
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (const tagPOINT& p : t.corners) {
        mix(std::hash<int32_t>()(p.x));
        mix(std::hash<int32_t>()(p.y));
    }
    mix(std::hash<double>()(t.lengthCD));
    mix(std::hash<double>()(t.lengthAC));
    mix(std::hash<double>()(t.thickness));
    mix(std::hash<int32_t>()(t.iteration * 4 + t.tolerance));
    return h;
}

bool ReaderDataMatrix::TracedL::operator==(const TracedL& other) const
{
    for (int i = 0; i < 4; ++i)
        if (corners[i].x != other.corners[i].x || corners[i].y != other.corners[i].y)
            return false;
    return lengthCD == other.lengthCD && lengthAC == other.lengthAC &&
           thickness == other.thickness && iteration == other.iteration &&
           tolerance == other.tolerance;
}

namespace {

// The sample lines of one border, i pixels inside it for i = 0 .. count - 1, each holding
// the pixels of its colour changes as pairs (CollectTransitionPixels).
void CollectBorderPixels(const Bitmap* bitmap, std::vector<std::vector<double>>* lines,
                         tagPOINT start, Direction along, Direction across, double length,
                         double moduleSize, int count)
{
    lines->resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const tagPOINT origin = MovedPointEuclidean(start, across, i);
        Direction d = along;
        TransitionWalk walk{1, length, moduleSize, &(*lines)[size_t(i)]};
        CollectTransitionPixels(bitmap, origin.x, origin.y, &d, walk);
    }
}

// The choice of ChooseTransitionCount, made on the number of distances of each line alone:
// the chosen number (0 when no line is usable) and, in *averaged, the lines whose distances
// are averaged, in line order.
int ChooseTransitionLines(const std::vector<size_t>& counts, std::vector<size_t>* averaged)
{
    averaged->clear();
    int histogram[kMaxLineTransitions + 1] = {};
    int smallest = kMaxLineTransitions + 1;
    int largest = -1;
    for (const size_t size : counts) {
        const int n = int(size);
        if (size > size_t(kMaxLineTransitions) || n < kMinLineTransitions)
            continue;
        ++histogram[n];
        smallest = std::min(smallest, n);
        largest = std::max(largest, n);
    }
    if (largest < 0)
        return 0;
    int chosen = smallest;
    int best = 0;
    for (int n = smallest; n <= largest; ++n) {
        if (histogram[n] > 0 && histogram[n] >= best) {
            best = histogram[n];
            chosen = n;
        }
    }
    if (best == 1)
        chosen = largest;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == size_t(chosen))
            averaged->push_back(i);
    }
    // With three or more such lines the first and the last are left out.
    if (averaged->size() >= 3) {
        averaged->pop_back();
        averaged->erase(averaged->begin());
    }
    return chosen;
}

// The mean of the chosen lines' distances, position by position, in line order.
void AverageLines(const std::vector<std::vector<double>>& lines,
                  const std::vector<size_t>& averaged, int chosen, std::vector<double>* positions)
{
    positions->assign(size_t(chosen), 0.0);
    for (const size_t k : averaged)
        for (int j = 0; j < chosen; ++j)
            (*positions)[j] += lines[k][j];
    const double lineCount = double(averaged.size());
    for (double& p : *positions)
        p /= lineCount;
}

} // namespace

void CollectBorderTransitions(const Bitmap* bitmap, std::vector<std::vector<double>>* lines,
                              tagPOINT start, Direction along, Direction across, double length,
                              double moduleSize, int /*extra*/, int count)
{
    lines->clear();
    CollectBorderPixels(bitmap, lines, start, along, across, length, moduleSize, count);
    for (int i = 0; i < count; ++i) {
        const tagPOINT origin = MovedPointEuclidean(start, across, i);
        TransitionDistances(origin.x, origin.y, &(*lines)[size_t(i)]);
    }
}

int ChooseTransitionCount(const std::vector<std::vector<double>>& lines,
                          std::vector<double>* positions)
{
    positions->clear();
    std::vector<size_t> counts;
    for (const auto& line : lines)
        counts.push_back(line.size());
    std::vector<size_t> averaged;
    const int chosen = ChooseTransitionLines(counts, &averaged);
    if (chosen == 0)
        return 0;
    AverageLines(lines, averaged, chosen, positions);
    return chosen;
}

int ReadBorderPositions(const Bitmap* bitmap, BorderScratch* scratch, tagPOINT start,
                        Direction along, Direction across, double length, double moduleSize,
                        int count, std::vector<double>* positions)
{
    positions->clear();
    std::vector<std::vector<double>>& lines = scratch->lines;
    CollectBorderPixels(bitmap, &lines, start, along, across, length, moduleSize, count);
    scratch->counts.clear();
    for (const auto& line : lines)
        scratch->counts.push_back(line.size() / 2);
    const int chosen = ChooseTransitionLines(scratch->counts, &scratch->averaged);
    if (chosen == 0)
        return 0;
    // Only the averaged lines' distances are used; the others are never worked out.
    for (const size_t k : scratch->averaged) {
        const tagPOINT origin = MovedPointEuclidean(start, across, int(k));
        TransitionDistances(origin.x, origin.y, &lines[k]);
    }
    AverageLines(lines, scratch->averaged, chosen, positions);
    return chosen;
}

double TrimmedMeanSpacing(const std::vector<double>& positions)
{
    if (positions.size() < 2)
        return -1.0;
    std::vector<double> spacings;
    spacings.reserve(positions.size() - 1);
    for (size_t i = 1; i < positions.size(); ++i)
        spacings.push_back(positions[i] - positions[i - 1]);
    const size_t m = spacings.size();
    const size_t lo = m / 4;
    const size_t hi = 3 * m / 4;
    if (lo == hi)
        return -1.0;
    // Only the middle half is summed, in ascending order: the spacings of ranks lo .. hi - 1
    // are moved into place by two selections and sorted among themselves, which gives them
    // the order a full sort would (spacings that compare equal are equal values, up to the
    // sign of a zero, which leaves a sum begun at +0 unchanged), so the sum is the same.
    const auto first = spacings.begin() + std::ptrdiff_t(lo);
    const auto last = spacings.begin() + std::ptrdiff_t(hi);
    std::nth_element(spacings.begin(), first, spacings.end());
    std::nth_element(first, last, spacings.end());
    std::sort(first, last);
    double sum = 0.0;
    for (size_t i = lo; i < hi; ++i)
        sum += spacings[i];
    return sum / double(hi - lo);
}

int GapParts(double gap, double p)
{
    const double q = gap / p;
    const int t = int(q - 0.5);
    const int o = t & ~1;
    int divisor = 0;
    double bestError = 0.0;
    for (int candidate : {o - 1, o + 1, o + 3}) {
        if (candidate <= 0)
            continue;
        const double error = std::fabs(p - gap / candidate);
        if (divisor == 0 || error < bestError) {
            divisor = candidate;
            bestError = error;
        }
    }
    return divisor;
}

void FillMissingTransitions(std::vector<double>* positions, int expected, double p, double L)
{
    std::vector<double>& pos = *positions;
    if (!(p > 0.0))
        return;
    const double upperGap = 1.5 * p;
    const double lowerGap = p - std::max(p / 2.0, 3.0);
    // The positions are visited in order, each gap from the last one kept to the next one
    // ahead: a wide gap puts its split points ahead, a narrow one drops the position ahead,
    // and any other keeps it. The positions ahead are held in reverse, so that the next one
    // is the last element and each of these steps takes one push or pop, where inserting
    // into and erasing from the middle of the list moved everything after the gap.
    std::vector<double> ahead(pos.rbegin(), pos.rend());
    pos.clear();
    if (!ahead.empty()) {
        pos.push_back(ahead.back());
        ahead.pop_back();
    }
    while (!ahead.empty()) {
        double gap = ahead.back() - pos.back();
        if (gap > upperGap) {
            const int divisor = GapParts(gap, p);
            if (divisor > 0) {
                gap /= divisor;
                const double base = pos.back();
                for (int j = divisor - 1; j >= 1; --j)
                    ahead.push_back(base + j * gap);
            }
        }
        if (gap < lowerGap) {
            // The last position kept survives.
            ahead.pop_back();
            continue;
        }
        pos.push_back(ahead.back());
        ahead.pop_back();
    }
    const int n = int(pos.size());
    if (n < expected) {
        const double last = n > 0 ? pos[n - 1] : 0.0;
        double rest = L - last - p;
        if (rest >= p) {
            int missing = expected - n;
            if (missing % 2 != 0) {
                pos.push_back(last + p);
                rest -= p;
                --missing;
            }
            int k = (int(rest / p + 0.5) + 1) & ~1;
            k = std::min(k, missing);
            if (k > 0) {
                const double from = pos.empty() ? 0.0 : pos.back();
                const double step = rest / k;
                for (int j = 1; j <= k; ++j)
                    pos.push_back(from + j * step);
            }
        }
    }
}

int RegularizeTransitions(std::vector<double>* positions, double* pitch, double length)
{
    if (!(*pitch > 0.0) || !(length > 0.0) || !std::isfinite(length / *pitch) ||
        length / *pitch > 1000.0)
        return int(positions->size());
    const int expected = (int(length / *pitch) + 1) & ~1;
    if (expected <= 0)
        return int(positions->size());
    *pitch = length / expected;
    FillMissingTransitions(positions, expected, *pitch, length);
    if (!positions->empty())
        *pitch = length / double(positions->size());
    return int(positions->size());
}

int AddTimingInfo(std::vector<TimingInfo>* infos, const std::vector<double>& columnPositions,
                  const std::vector<double>& rowPositions, double columnPitch, double rowPitch)
{
    for (const TimingInfo& info : *infos) {
        if (info.columnPositions.size() == columnPositions.size() &&
            info.rowPositions.size() == rowPositions.size())
            return 0;
    }
    TimingInfo info;
    info.columnPositions = columnPositions;
    info.rowPositions = rowPositions;
    info.columnPitch = columnPitch;
    info.rowPitch = rowPitch;
    infos->push_back(std::move(info));
    return 1;
}

namespace {

// One border's boundaries as the timing infos pair them up: those beyond the reach of the
// symbol left out, then regularised once with the pitch of their own spacing (the given
// pitch when they are too few to have one) and once with the given pitch.
struct RegularizedBorder {
    std::vector<double> own;
    std::vector<double> given;
    double ownPitch = 0.0;
    double givenPitch = 0.0;
};

double BorderLimit(double lengthTop, double lengthRight)
{
    return std::max(lengthTop, lengthRight) + 10.0;
}

void RegularizeBorder(const std::vector<double>& positions, double length, double limit,
                      double pitch, RegularizedBorder* out)
{
    out->own = positions;
    while (out->own.size() > 1 && out->own.back() > limit)
        out->own.pop_back();
    const double spacing = TrimmedMeanSpacing(out->own);
    out->ownPitch = spacing < 0.0 ? pitch : spacing;
    out->given = out->own;
    out->givenPitch = pitch;
    RegularizeTransitions(&out->own, &out->ownPitch, length);
    RegularizeTransitions(&out->given, &out->givenPitch, length);
}

bool IsColumnCountOfASize(size_t columns)
{
    for (const DataMatrixSizeInfo& info : kDataMatrixSizes)
        if (size_t(info.columns) == columns)
            return true;
    return false;
}

// Whether any timing info can come of the columns, whatever rows are read: a size is found
// by its column count together with its row count, and the column counts on offer are the
// measured one and those of its two regularisations.
bool ColumnsCanMakeASize(const std::vector<double>& columnsIn, const RegularizedBorder& columns)
{
    return IsColumnCountOfASize(columnsIn.size()) || IsColumnCountOfASize(columns.own.size()) ||
           IsColumnCountOfASize(columns.given.size());
}

// The timing infos of the measured boundaries, the columns already regularised.
void PairTimingInfos(std::vector<TimingInfo>* infos, const std::vector<double>& columnsIn,
                     const std::vector<double>& rowsIn, const RegularizedBorder& cols,
                     double lengthTop, double lengthRight, double rowPitch)
{
    infos->clear();
    if (columnsIn.empty() && rowsIn.empty())
        return;
    const int columns = int(columnsIn.size());
    const int rows = int(rowsIn.size());
    if (FindDataMatrixSize(rows, columns) != nullptr)
        AddTimingInfo(infos, columnsIn, rowsIn, lengthTop / columns, lengthRight / rows);
    // The regularised rows pair with the regularised columns alone: when no size has either
    // of those column counts, no pair is a size whatever the rows, so they are left as read.
    if (!IsColumnCountOfASize(cols.own.size()) && !IsColumnCountOfASize(cols.given.size()))
        return;
    RegularizedBorder rws;
    RegularizeBorder(rowsIn, lengthRight, BorderLimit(lengthTop, lengthRight), rowPitch, &rws);
    const struct {
        const std::vector<double>* c;
        const std::vector<double>* r;
        double pc;
        double pr;
    } pairs[4] = {{&cols.own, &rws.own, cols.ownPitch, rws.ownPitch},
                  {&cols.own, &rws.given, cols.ownPitch, rws.givenPitch},
                  {&cols.given, &rws.own, cols.givenPitch, rws.ownPitch},
                  {&cols.given, &rws.given, cols.givenPitch, rws.givenPitch}};
    for (const auto& pair : pairs) {
        if (FindDataMatrixSize(int(pair.r->size()), int(pair.c->size())) != nullptr)
            AddTimingInfo(infos, *pair.c, *pair.r, pair.pc, pair.pr);
    }
}

} // namespace

void ReaderDataMatrix::BuildTimingInfos(std::vector<TimingInfo>* infos,
                                        const std::vector<double>& columnsIn,
                                        const std::vector<double>& rowsIn, double lengthTop,
                                        double lengthRight, double columnPitch, double rowPitch)
{
    infos->clear();
    if (columnsIn.empty() && rowsIn.empty())
        return;
    RegularizedBorder cols;
    RegularizeBorder(columnsIn, lengthTop, BorderLimit(lengthTop, lengthRight), columnPitch,
                     &cols);
    PairTimingInfos(infos, columnsIn, rowsIn, cols, lengthTop, lengthRight, rowPitch);
}

int32_t ReaderDataMatrix::LocateSymbol(const Bitmap* bitmap, tagPOINT P, tagPOINT Q,
                                       DataMatrixSymbol* symbol, int32_t variant)
{
    TracedL traced;
    tagPOINT* k = traced.corners;
    timingInfos.clear();
    const int32_t trace =
        TraceFinderL(bitmap, P, Q, &k[0], &k[1], &k[2], &k[3], &traced.lengthCD,
                     &traced.lengthAC, &traced.thickness, &traced.iteration, &traced.tolerance,
                     variant, true);
    if (trace == 0)
        return 0;
    gapTolerance = traced.tolerance;
    if (trace < 0)
        return 0;
    // Everything after the trace depends on the traced L and the bitmap alone, so an L that
    // failed to locate once in this scan fails again, whichever candidate edge or thickness
    // variant traced it (other edges of the same mark often trace the same L).
    const bool remember = armTraces.active;
    if (remember) {
        if (unlocatedBitmap != bitmap) {
            unlocatedTraces.clear();
            unlocatedBitmap = bitmap;
        }
        if (unlocatedTraces.count(traced) != 0)
            return 0;
    }
    if (LocateFromTrace(bitmap, traced, symbol))
        return 1;
    // Bounded, so a long scan of a busy frame keeps its memory small.
    if (remember && unlocatedTraces.size() < 65536)
        unlocatedTraces.insert(traced);
    return 0;
}

int32_t ReaderDataMatrix::LocateFromTrace(const Bitmap* bitmap, const TracedL& traced,
                                          DataMatrixSymbol* symbol)
{
    const int W = bitmap->width;
    const int H = bitmap->height;
    tagPOINT A = traced.corners[0], B = traced.corners[1], Dp = traced.corners[2],
             C = traced.corners[3];
    double lengthCD = traced.lengthCD, lengthAC = traced.lengthAC;
    const double thickness = traced.thickness;
    const int32_t iteration = traced.iteration;
    double columnPitch = thickness;
    if (minimumArm > lengthCD || lengthCD < 10.0 || lengthAC < 10.0 || columnPitch == 0.0 ||
        columnPitch > lengthCD * 0.125 + 1.0)
        return 0;

    const Direction cd = FromPoints(C, Dp);
    const Direction dc = FromPoints(Dp, C);
    Direction ac = FromPoints(A, C);
    Direction ca = FromPoints(C, A);
    const int g = int((columnPitch - 1 - iteration) * 0.5);

    // Corners A, Dp and C keep the places worked out here for the rest of the locate, and
    // one outside the bitmap fails the first pass's test, after which nothing else can
    // succeed. So each is tested as soon as it is known, cheapest first: the first arm's end
    // needs one walk and none of the others' results, while the second arm's end needs four
    // (those that run furthest on a noisy frame, out to its border).

    // End of the first arm.
    tagPOINT Z = MovePointAlong(A, cd, int(columnPitch * 0.5));
    Z = MovePointAlong(Dense(bitmap, Z, ca, gapTolerance), ac, 1);
    A = Cross(Z, cd, A, ac);
    if (!InsideOpen(A, W, H))
        return 0;

    // End of the second arm.
    Dp = Dense(bitmap, Dp, cd, g);
    const tagPOINT armEnd = MovePointAlong(Dp, dc, iteration + 1);
    // The outer follow goes first: with it alone the corner below may already be known to lie
    // outside, and the inner follow, the longest on a noisy frame, is then left out.
    tagPOINT X = Dense(bitmap, armEnd, ac, g);
    if (SecondArmCornerOutside(armEnd, X, cd, ac, W, H))
        return 0;
    tagPOINT Y = MovePointAlong(Dense(bitmap, armEnd, ca, g), ac, 1);
    double rowPitch = DistanceEuclidean(Y, X);
    if (rowPitch > 6.0 && rowPitch > 2.0 * columnPitch)
        rowPitch = columnPitch;
    Y = MovedPointEuclidean(Y, ac, rowPitch * 0.5);
    Y = Dense(bitmap, Y, cd, gapTolerance);
    Dp = Cross(X, cd, Y, ac);
    if (!InsideClosed(Dp, W, H))
        return 0;

    // Vertex.
    tagPOINT V = MovePointAlong(C, cd, int(columnPitch * 0.5));
    V = Dense(bitmap, V, ac, gapTolerance);
    Z = MovePointAlong(V, ca, int(rowPitch * 0.5));
    Z = MovePointAlong(Dense(bitmap, Z, dc, gapTolerance), cd, 1);
    C = Cross(V, cd, Z, ac);

    ac = FromPoints(A, C);
    ca = FromPoints(C, A);
    lengthCD = DistanceEuclidean(C, Dp);
    lengthAC = DistanceEuclidean(A, C);
    if (!(lengthCD > 0.0) || !(lengthAC > 0.0))
        return 0;

    const tagPOINT B1 = MovedPointEuclidean(A, cd, lengthCD);
    const tagPOINT B2 = MovedPointEuclidean(Dp, ca, lengthAC);
    B = tagPOINT{(B1.x + B2.x) / 2, (B1.y + B2.y) / 2};
    columnPositions.clear();
    rowPositions.clear();
    const double keptColumnPitch = columnPitch;
    const double keptRowPitch = rowPitch;

    BorderScratch scratch;
    std::vector<double> columnsFound;
    std::vector<double> rowsFound;
    RegularizedBorder regularColumns;
    tagPOINT farCorners[6];
    for (int k = 0; k < 6; ++k) {
        columnPitch = keptColumnPitch;
        rowPitch = keptRowPitch;
        if (!InsideOpen(A, W, H) || !InsideClosed(B, W, H) || !InsideClosed(Dp, W, H) ||
            !InsideClosed(C, W, H))
            return 0;
        // Only the far corner changes from one pass to the next, and each pass starts from
        // the same pitches: a pass whose far corner an earlier pass has measured finds no
        // size, as that one found none (it would have returned), and goes straight on to
        // the next move.
        bool measuredBefore = false;
        for (int j = 0; j < k; ++j)
            measuredBefore = measuredBefore || (farCorners[j].x == B.x && farCorners[j].y == B.y);
        farCorners[k] = B;
        const Direction ab = FromPoints(A, B);
        const Direction bd = FromPoints(B, Dp);
        const Direction db = FromPoints(Dp, B);
        const Direction ba = FromPoints(B, A);
        const int m = int(std::max(columnPitch, rowPitch) + 0.5);
        const int n = m <= 6 ? m : 7;
        if (!measuredBefore) {
            ReadBorderPositions(bitmap, &scratch, A, ab, bd, lengthCD, columnPitch, n, &columnsFound);
            const double lengthTop = DistanceEuclidean(A, B);
            const double lengthRight = DistanceEuclidean(Dp, B);
            RegularizeBorder(columnsFound, lengthTop, BorderLimit(lengthTop, lengthRight),
                             columnPitch, &regularColumns);
            // Columns that no size can have leave the pass without a size, whatever the
            // other border reads, so that border is read only when they might.
            timingInfos.clear();
            if (ColumnsCanMakeASize(columnsFound, regularColumns)) {
                ReadBorderPositions(bitmap, &scratch, Dp, db, ba, lengthAC, rowPitch, n, &rowsFound);
                PairTimingInfos(&timingInfos, columnsFound, rowsFound, regularColumns, lengthTop,
                                lengthRight, rowPitch);
            }
        }
        if (!timingInfos.empty()) {
            const TimingInfo& first = timingInfos.front();
            columnPitch = first.columnPitch;
            rowPitch = first.rowPitch;
            const int count1 =
                InkOnSegment(bitmap, MovedPointEuclidean(A, ab, columnPitch / 2), MovedPointEuclidean(C, cd, columnPitch / 2));
            const int count2 = InkOnSegment(bitmap, MovedPointEuclidean(C, ca, columnPitch / 2),
                                            MovedPointEuclidean(Dp, bd, -columnPitch / 2));
            if (double(count1 + count2) / (DistanceEuclidean(A, C) + DistanceEuclidean(C, Dp)) < 0.5)
                return 0;
            const int rows = int(first.rowPositions.size());
            const int columns = int(first.columnPositions.size());
            if (!symbol->BuildModuleMap(rows, columns))
                return 0;
            symbol->corners[0] = A;
            symbol->corners[1] = B;
            symbol->corners[2] = Dp;
            symbol->corners[3] = C;
            symbol->columns = columns;
            symbol->rows = rows;
            symbol->rowPitch = ((DistanceEuclidean(B, Dp) + lengthAC) / 2) / rows;
            symbol->columnPitch = ((DistanceEuclidean(A, B) + lengthCD) / 2) / columns;
            return 1;
        }
        // No size yet: move the far corner and measure again.
        B = MovedPointEuclidean(A, cd, lengthCD);
        if (k % 2 == 0) {
            B = MovedPointEuclidean(B, ac, (k + 2) * rowPitch * 0.25);
            Direction along = cd;
            if (!InsideOpen(B, W, H) || !SkipRunAlong(bitmap, &B, &along, 0))
                return 0;
            B = MovePointAlong(B, cd, int(columnPitch - 1));
        }
        tagPOINT Yc = MovedPointEuclidean(Dp, ac, -lengthAC);
        if (k % 2 == 1) {
            Yc = MovedPointEuclidean(Yc, cd, -(k + 1) * columnPitch * 0.25);
            Direction along = ac;
            if (!InsideOpen(Yc, W, H) || !SkipRunAlong(bitmap, &Yc, &along, 1))
                return 0;
            Yc = MovePointAlong(Yc, ac, int(1 - rowPitch));
        }
        B = Cross(Yc, cd, B, ac);
    }
    return 0;
}
