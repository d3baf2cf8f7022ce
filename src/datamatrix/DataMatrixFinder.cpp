// Geometry on the 1-bit image around the finder: tracing the solid L from a candidate edge
// (vertex, arm ends, arm lengths and thickness), fitting a border line through its outermost
// ink pixels, and re-fitting one corner as the crossing of the two borders that meet there.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/geometry/BresenhamLine.h"
#include "core/geometry/LineWalkers.h"
#include "datamatrix/ReaderDataMatrix.h"

namespace {

tagPOINT Follow(const Bitmap* bitmap, tagPOINT p, Direction d, int tolerance)
{
    tagPOINT out = p;
    FollowInkLine(&out, p, d, bitmap, tolerance);
    return out;
}

Direction Turned(Direction d)
{
    Direction t;
    t.SetRotated90(d);
    return t;
}

Direction Reversed(Direction d)
{
    d.Reverse();
    return d;
}

Direction FromPoints(tagPOINT a, tagPOINT b)
{
    Direction d;
    d.SetFromPoints(a, b);
    return d;
}

// The walkers negate a backward direction in place, so each gets its own copy.
void UntilBackground(const Bitmap* bitmap, tagPOINT* p, Direction d, int forward, int count)
{
    WalkUntilBackground(bitmap, p, &d, forward, count);
}

void UntilInk(const Bitmap* bitmap, tagPOINT* p, Direction d, int forward, int count)
{
    WalkUntilInk(bitmap, p, &d, forward, count);
}

} // namespace

// One pass of the L trace up to the thickness measurement: grows the candidate edge P -> Q
// along the ink until its length settles (false when it stays shorter than the minimum arm),
// then finds the ends of the arms, ends = {a, b, c, dp}, with the vertex exchanged onto the
// end of the edge that carries the second arm. All of it depends on the points, the pass and
// the walk tolerance alone, not on how the thickness is measured afterwards, so within one
// candidate the second thickness variant reuses what the first traced.
bool ReaderDataMatrix::TraceArmEnds(const Bitmap* bitmap, tagPOINT* pIn, tagPOINT* qIn, int it,
                                    int tol, tagPOINT ends[4]) const
{
    ArmTrace* slot = nullptr;
    if (armTraces.active) {
        for (ArmTrace& t : armTraces.entries) {
            if (t.used && t.p.x == pIn->x && t.p.y == pIn->y && t.q.x == qIn->x &&
                t.q.y == qIn->y && t.iteration == it && t.tolerance == tol) {
                if (t.grown) {
                    *pIn = t.grownP;
                    *qIn = t.grownQ;
                    for (int i = 0; i < 4; ++i)
                        ends[i] = t.ends[i];
                }
                return t.grown;
            }
        }
        slot = &armTraces.entries[size_t(it) < armTraces.entries.size() ? size_t(it) : 0];
        *slot = ArmTrace{};
        slot->used = true;
        slot->p = *pIn;
        slot->q = *qIn;
        slot->iteration = it;
        slot->tolerance = tol;
    }
    tagPOINT P = *pIn;
    tagPOINT Q = *qIn;
    double previous = 0.0;
    for (int guard = 0; guard < 64; ++guard) {
        const Direction d1 = FromPoints(P, Q);
        const Direction d2 = Turned(d1);
        const Direction d3 = Reversed(d1);
        P = MovedPointEuclidean(P, d2, it);
        UntilBackground(bitmap, &P, d3, 1, 1);
        P = MovePointAlong(P, d1, it + 1);
        UntilBackground(bitmap, &P, d2, 0, tol);
        P = MovePointAlong(P, d2, it + 1);
        Q = MovedPointEuclidean(Q, d2, it);
        Q = Follow(bitmap, Q, d1, tol);
        Q = MovePointAlong(Q, d3, it + 1);
        UntilBackground(bitmap, &Q, d2, 0, tol);
        Q = MovePointAlong(Q, d2, it + 1);
        const double length = DistanceEuclidean(P, Q);
        if (length < minimumArm)
            return false;
        if (length > previous * 1.125) {
            previous = length;
            continue;
        }
        break;
    }
    const Direction d1 = FromPoints(P, Q);
    const Direction d2 = Turned(d1);
    const Direction d4 = Reversed(d2);
    tagPOINT a = MovedPointEuclidean(P, d2, it);
    tagPOINT b = a;
    a = MovePointAlong(Follow(bitmap, a, d4, 1), d2, 1);
    b = MovePointAlong(Follow(bitmap, b, d2, 1), d4, 1);
    tagPOINT c = MovedPointEuclidean(Q, d1, -(it + 1));
    tagPOINT dp = c;
    {
        Direction walk = d2;
        WalkInkWithSideSteps(bitmap, &dp, &walk, 1, tol);
    }
    dp = MovePointAlong(dp, d4, 1);
    c = MovePointAlong(Follow(bitmap, c, d4, tol), d2, 1);

    // The end of the edge that carries the second arm becomes the vertex.
    const double eA = DistanceEuclidean(a, P), eB = DistanceEuclidean(P, b), eC = DistanceEuclidean(c, Q), eD = DistanceEuclidean(Q, dp);
    const double m1 = eA > eB ? eA : eB;
    const double m2 = eC > eD ? eC : eD;
    if (m1 > m2) {
        const tagPOINT oa = a, ob = b, oc = c, od = dp;
        if (eA > eB) {
            a = od;
            dp = oa;
            c = ob;
        } else {
            a = ob;
            dp = oc;
            c = oa;
        }
        a = MovedPointEuclidean(a, d2, -(it + 1));
    } else if (eC > eD) {
        const tagPOINT ob = b, oc = c, od = dp;
        a = oc;
        c = od;
        dp = ob;
    }
    *pIn = P;
    *qIn = Q;
    ends[0] = a;
    ends[1] = b;
    ends[2] = c;
    ends[3] = dp;
    if (slot != nullptr) {
        slot->grown = true;
        slot->grownP = P;
        slot->grownQ = Q;
        for (int i = 0; i < 4; ++i)
            slot->ends[i] = ends[i];
    }
    return true;
}

int32_t ReaderDataMatrix::TraceFinderL(const Bitmap* bitmap, tagPOINT P, tagPOINT Q, tagPOINT* A,
                                       tagPOINT* B, tagPOINT* Dp, tagPOINT* C, double* lengthCD,
                                       double* lengthAC, double* thickness, int32_t* iteration,
                                       int32_t* tolerance, int32_t variant,
                                       bool rejectUnlocatable) const
{
    *iteration = -1;
    *tolerance = 0;
    for (int pass = 0; pass < 2; ++pass) {
        *iteration += 1;
        *tolerance += 1;
        const int it = *iteration;
        const int tol = *tolerance;
        *lengthAC = 0.0;
        tagPOINT ends[4];
        if (!TraceArmEnds(bitmap, &P, &Q, it, tol, ends))
            return 0;
        const Direction d1 = FromPoints(P, Q);
        tagPOINT a = ends[0], b = ends[1], c = ends[2], dp = ends[3];
        const Direction e2 = FromPoints(c, dp);
        const Direction e4 = FromPoints(dp, c);
        // The measurement leaves c and dp alone, so the length of arm C-Dp is known before it.
        const double armCD = DistanceEuclidean(c, dp);
        // For a caller that only locates, some outcomes are decided before the thickness is
        // fully known. The first pass is the last when its thickness or arm C-Dp is at most 5
        // pixels; the last pass's L is of no use to locating when arm C-Dp is shorter than the
        // minimum arm or 10 pixels, or the arm C-A thicker than an eighth of it plus one pixel.
        // A first pass with arm C-Dp longer than 5 pixels thus only needs to know whether the
        // thickness exceeds 5 pixels, and a last pass only whether it exceeds the eighth.
        const bool lastPass = it == 1 || armCD <= 5.0;
        if (rejectUnlocatable && lastPass && (minimumArm > armCD || armCD < 10.0))
            return -1;
        const double decisive = lastPass ? armCD * 0.125 + 1.0 : 5.0;
        // The two follows of a measurement start at the same point and walk opposite ways
        // along one line (e4 is e2 reversed, so they step on the same major axis): ends na
        // and nb major-axis steps out lie na + nb apart on that axis, and the one-pixel steps
        // back move each end exactly one pixel back on it (a move by one always moves the
        // larger component), which leaves them na + nb - 2 apart. Follows of stepLimit steps
        // or more between them thus leave the ends at least stepLimit - 2 apart: the
        // thickness (distance + 1) exceeds `decisive`, and the width reaches tolerance + 1,
        // which ends the walk of variant 1. So the second follow is bounded by what the
        // first left of stepLimit.
        const int stepLimit = std::max(int(decisive) + 2, tol + 3);
        const bool alongX = std::abs(int64_t{e2.dy}) < std::abs(int64_t{e2.dx});
        bool thick = false;
        auto measure = [&]() {
            b = a;
            if (rejectUnlocatable) {
                tagPOINT end;
                if (!FollowInkLineWithin(&end, a, e4, bitmap, 1, stepLimit)) {
                    thick = true;
                    return;
                }
                // Fewer than stepLimit, so at least one step is left for the second follow.
                const int64_t na = alongX ? std::abs(int64_t{end.x} - a.x)
                                          : std::abs(int64_t{end.y} - a.y);
                if (!FollowInkLineWithin(&b, b, e2, bitmap, 1, int(stepLimit - na))) {
                    thick = true;
                    return;
                }
                a = MovePointAlong(end, e2, 1);
                b = MovePointAlong(b, e4, 1);
            } else {
                a = MovePointAlong(Follow(bitmap, a, e4, 1), e2, 1);
                b = MovePointAlong(Follow(bitmap, b, e2, 1), e4, 1);
            }
            *thickness = DistanceEuclidean(a, b) + 1.0;
        };
        if (variant == 0) {
            measure();
        } else {
            int steps = 0;
            *thickness = DistanceEuclidean(a, b) + 1.0;
            // A measurement found too thick is the last of the walk (see stepLimit).
            while (!thick) {
                const double w = DistanceEuclidean(a, b);
                if (steps > 0 && (w >= tol + 1 || steps > tol + 1))
                    break;
                const Direction s = steps == 0 ? d1 : FromPoints(a, c);
                a = MovePointAlong(a, s, tol + 1);
                measure();
                ++steps;
            }
        }
        if (thick) {
            if (lastPass)
                return -1;
            continue;
        }
        *lengthAC = DistanceEuclidean(a, c);
        *lengthCD = armCD;
        *A = a;
        *B = b;
        *C = c;
        *Dp = dp;
        const double smaller = *lengthCD < *thickness ? *lengthCD : *thickness;
        if (!(it == 0 && smaller > 5.0))
            return 1;
    }
    return 1;
}

LineFit* ReaderDataMatrix::FitBorderLine(const DataMatrixSymbol& symbol, const Bitmap* bitmap,
                                         tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT start,
                                         int32_t dashed) const
{
    std::unique_ptr<LineFit> fit(new LineFit());
    std::map<CPoint, bool, PointLT> visited;
    const Direction da = FromPoints(a, b);
    const Direction db = FromPoints(a, c);
    const bool alongX = std::abs(a.x - b.x) > std::abs(a.y - b.y);
    const int mid = alongX ? (a.x + b.x) / 2 : (a.y + b.y) / 2;
    const int component = alongX ? da.dx : da.dy;
    const int side = component < 0 ? 1 : (component > 0 ? -1 : 0);
    const size_t pointLimit =
        size_t(bitmap->width > std::abs(bitmap->height) ? bitmap->width : std::abs(bitmap->height));
    const double pitch = symbol.rowPitch > symbol.columnPitch ? symbol.rowPitch : symbol.columnPitch;
    const double jumpLimit = 4.0 * pitch;

    tagPOINT p = start;
    tagPOINT previous = start;
    while (true) {
        const int offset = (alongX ? p.x : p.y) - mid;
        const int sign = offset > 0 ? 1 : (offset < 0 ? -1 : 0);
        if (sign != 0 && sign != side)
            break;
        if (!BitmapInkAt(bitmap, p.x, p.y))
            UntilInk(bitmap, &p, db, 0, gapTolerance);
        UntilBackground(bitmap, &p, db, 0, gapTolerance);
        if (!BitmapContains(bitmap, p))
            break;
        const CPoint key{p.x, p.y};
        if (visited.count(key) != 0 || visited.size() > pointLimit)
            break;
        if (DistanceL1(previous, p) > jumpLimit)
            break;
        visited[key] = true;
        fit->AddPoint(FPixel{double(p.x), double(p.y)});
        previous = p;
        p = MovedPointEuclidean(p, db, symbol.rowPitch * 0.5);
        if (dashed) {
            UntilBackground(bitmap, &p, da, 1, gapTolerance);
            UntilInk(bitmap, &p, da, 1, gapTolerance);
        }
        p = MovedPointEuclidean(p, da, symbol.columnPitch * 0.5);
        if (!BitmapContains(bitmap, p))
            break;
    }
    return fit.release();
}

tagPOINT ReaderDataMatrix::RefineCorner(const DataMatrixSymbol& symbol, const Bitmap* bitmap,
                                        int32_t variant) const
{
    static constexpr int kNeighbours[4][3] = {{0, 1, 3}, {1, 0, 2}, {2, 3, 1}, {3, 2, 0}};
    static constexpr int kDashed[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    if (variant < 0 || variant > 3)
        return symbol.corners[0];
    const tagPOINT K = symbol.corners[kNeighbours[variant][0]];
    const tagPOINT N1 = symbol.corners[kNeighbours[variant][1]];
    const tagPOINT N2 = symbol.corners[kNeighbours[variant][2]];
    const Direction k1 = FromPoints(K, N1);
    const Direction k2 = FromPoints(K, N2);
    const double cp = symbol.columnPitch;
    const double rp = symbol.rowPitch;
    tagPOINT s1 = K;
    tagPOINT s2 = K;
    switch (variant) {
    case 0:
        UntilBackground(bitmap, &s1, k1, 1, gapTolerance);
        UntilInk(bitmap, &s1, k1, 1, gapTolerance);
        s1 = MovedPointEuclidean(MovedPointEuclidean(s1, k1, cp / 2), k2, rp);
        UntilBackground(bitmap, &s2, k1, 1, gapTolerance);
        s2 = MovedPointEuclidean(s2, k2, rp / 2);
        break;
    case 1:
        UntilInk(bitmap, &s1, k1, 1, gapTolerance);
        s1 = MovedPointEuclidean(MovedPointEuclidean(s1, k1, cp / 2), k2, rp);
        UntilInk(bitmap, &s2, k2, 1, gapTolerance);
        s2 = MovedPointEuclidean(MovedPointEuclidean(s2, k2, rp / 2), k1, cp);
        break;
    case 2:
        break;
    default:
        s1 = MovedPointEuclidean(MovedPointEuclidean(s1, k1, cp / 2), k2, rp / 2);
        s2 = s1;
        break;
    }
    if (!BitmapContains(bitmap, s1) || !BitmapContains(bitmap, s2))
        return K;
    std::unique_ptr<LineFit> line1(
        FitBorderLine(symbol, bitmap, K, N1, N2, s1, kDashed[variant][0]));
    std::unique_ptr<LineFit> line2(
        FitBorderLine(symbol, bitmap, K, N2, N1, s2, kDashed[variant][1]));
    if (!line1->Fit() || !line2->Fit())
        return K;
    tagPOINT corner{0, 0};
    if (!line2->Intersect(*line1, &corner) || !BitmapContains(bitmap, corner))
        return K;
    return corner;
}
