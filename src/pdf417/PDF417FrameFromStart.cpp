// Framing a symbol from a start-pattern hit: left edge direction, the wide bar's height, the
// right edge (stop pattern, stop template or the last bar of a truncated symbol) and the row
// indicators.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf417/PDF417Codewords.h"
#include "pdf417/PDF417FramingCommon.h"
#include "pdf417/ReaderPDF417.h"

using namespace pdf417_framing;

namespace {

// Turns a start-pattern hit into a complete symbol frame. The guard direction is traced once, then
// up to three attempts measure the wide bar and the left corners, look for the right edge and read
// the row indicators. The right edge comes from the stop pattern, else from a stop template placed
// by the left indicators, else from the last bar before a quiet zone. An attempt that fails on a
// height or on the indicators can leave its right edge in TR and rightHeight, which limit the bar
// height accepted by the next one.
constexpr int kRotations[14][2] = {{0, 64}, {0, -64}, {16, 32}, {16, -32}, {16, 16},
                                   {16, -16}, {16, 8}, {16, -8}, {16, 4}, {16, -4},
                                   {16, 2}, {16, -2}, {16, 1}, {16, -1}};

}  // namespace

// Shared with the framing from the stop pattern: the guard direction found by reading the
// pattern (wanted = 998 or 999) along slightly rotated rays from a.
bool PDF417GuardByRotation(const Bitmap* bitmap, tagPOINT a, tagPOINT b, int wanted,
                           Direction* guard)
{
    Direction dAB;
    dAB.SetFromPoints(a, b);
    // The turns go from a quarter turn down to about 3.6 degrees, each tried to both sides; the
    // first one that passes decides.
    for (const auto& r : kRotations) {
        Direction rot;
        rot.dx = r[0];
        rot.dy = r[1];
        Direction dir;
        ComposeDirections(&dir, dAB, rot);
        tagPOINT p = a;
        int confidence = 0;
        const int word = ReaderPDF417::ReadCodeword(bitmap, &p, dir, 999, &confidence, 0, nullptr);
        // Reading the wanted word is not enough: the end point must lie in the bitmap and be
        // joined to b by a dark ray, which ties both to the same bar.
        if (PDF417WordValue(word) == wanted && BitmapContains(bitmap, p) &&
            ReaderPDF417::IsDarkRay(bitmap, b.x, b.y, p.x, p.y)) {
            guard->SetFromPoints(b, p);
            // Rays turned to opposite sides end on opposite sides of b, so one group is reversed
            // to give the guard the same sense in both cases.
            if (r[1] <= 0)
                guard->Reverse();
            return guard->IsNonZero();
        }
    }
    return false;
}

// Returns 1 with the record filled, or 0, in which case rowsAscending is the one field written.
// Each way back to the top of the loop raises attempt, and none is open once it is 2, so the loop
// ends.
int ReaderPDF417::FrameFromStartPattern(const Bitmap* bitmap, int ax, int ay, int bx, int by,
                                        int angle, int kind, double moduleWidth,
                                        PDF417FrameRecord* frameRecord, int mode)
{
    const tagPOINT a{ax, ay}, b{bx, by};
    frameRecord->rowsAscending = 1;
    // Selects how the wide bar is measured: 0 takes one extent, 1 the better of two, 2 the best of
    // seven.
    int attempt = 0;
    // On the last attempt a truncated symbol's bar may disagree in height, unless a stop bar has
    // already disagreed in that attempt.
    bool allowanceUsed = false;
    double traceWidth = 1.0;
    // The top of the right edge as far as an earlier attempt found it; it bounds the wide bar's
    // height and gives the direction of the probes beside it. Until one is known neither holds.
    tagPOINT TR = a;
    bool haveTR = false;
    // The height of that right edge: a symbol taller than wide has a wide bar longer than
    // |T TR|, which must not count as merged with something.
    double rightHeight = 0;
    auto inside = [bitmap](tagPOINT p) { return BitmapContains(bitmap, p); };

    // Guard direction. It depends on the hit alone, so it is traced once for every attempt:
    // each attempt starts again from it and only the steps after it differ.
    Direction tracedGuard;
    if (!TraceGuardEdge(bitmap, a, b, angle, kind, moduleWidth, &traceWidth, &tracedGuard) &&
        !PDF417GuardByRotation(bitmap, a, b, PDF417ValueStart, &tracedGuard))
        return 0;

    while (true) {
        bool restart = false;
        Direction guard = tracedGuard;
        // Module width.
        tagPOINT P;
        ProjectPointOnLine(&P, a.x, a.y, b.x, b.y, guard);
        if (!inside(P))
            return 0;
        Direction row;
        row.SetFromPoints(a, P);
        // From a to P is the whole start pattern, 17 modules wide: 51 pixels give w = 3.
        double w = DistanceEuclidean(a, P) / 17.0;
        if (w < 1.0)
            w = traceWidth;
        // Written as a negation so that a NaN width is refused too.
        if (!(w >= 1.0))
            return 0;
        const int cnt = TruncToInt(2.5 * w + 0.5);
        // The start pattern opens with a bar 8 modules wide, so 4 modules in is its middle.
        tagPOINT T = MovedPointEuclidean(a, row, 4 * w);
        tagPOINT Bt = T;
        double L = 0;
        // Height of the wide bar.
        Direction dTS = row;
        double limit = std::numeric_limits<double>::infinity();
        if (haveTR) {
            dTS.SetFromPoints(T, TR);
            // With TR 300 pixels away and a right edge 400 high, extents up to 440 are accepted.
            limit = std::max(DistanceEuclidean(T, TR), 1.1 * rightHeight);
        }
        if (attempt == 0) {
            if (!inside(T))
                return 0;
            BarExtent(bitmap, T, guard, cnt, true, &T, &Bt);
            L = DistanceEuclidean(T, Bt);
        } else if (attempt == 1) {
            // The probes lie 4 and 6 modules in, both inside the wide bar, so a flaw at one place
            // need not spoil the other.
            const tagPOINT probes[2] = {T, MovedPointEuclidean(T, dTS, 2 * w)};
            double best = -1;
            for (const tagPOINT& q : probes) {
                if (!inside(q))
                    return 0;
                tagPOINT top, bottom;
                BarExtent(bitmap, q, guard, cnt, false, &top, &bottom);
                double h = DistanceEuclidean(top, bottom);
                // An extent beyond the limit counts as 0. Since best starts at -1, T and Bt are
                // still set when both extents are refused.
                if (h > limit)
                    h = 0;
                if (h > best) {
                    best = h;
                    T = top;
                    Bt = bottom;
                }
            }
            L = best;
        } else {
            const tagPOINT s1 = T, s2 = MovedPointEuclidean(T, dTS, 2 * w), s3 = MovedPointEuclidean(T, dTS, w);
            if (!inside(s1) || !inside(s2) || !inside(s3))
                return 0;
            const tagPOINT top1 = SeekBackground(bitmap, s1, guard, true);
            const tagPOINT top2 = SeekBackground(bitmap, s2, guard, true);
            if (!inside(top1) || !inside(top2))
                return 0;
            // Crosses the gap above a probe: from its background point to the next ink, then to
            // where that ink ends. This lets a broken bar offer its upper piece as well.
            auto upper = [&](tagPOINT top) {
                return SeekBackground(bitmap, SeekInk(bitmap, top, guard, true), guard, true);
            };
            const tagPOINT u1 = upper(top1), u2 = upper(top2);
            struct Probe {
                tagPOINT top, bottom;
            };
            // In the order that breaks ties: p1, p2, p4, p6, p3, p5, p7.
            const Probe probes[7] = {
                {top1, SeekBackground(bitmap, s1, guard, false)},
                {top2, SeekBackground(bitmap, s2, guard, false)},
                {u1, SeekBackground(bitmap, top1, guard, false)},
                {u2, SeekBackground(bitmap, top2, guard, false)},
                {SeekBackground(bitmap, s3, guard, true), SeekBackground(bitmap, s3, guard, false)},
                {u1, top1},
                {u2, top2},
            };
            double best = -1;
            for (const Probe& p : probes) {
                double h = DistanceEuclidean(p.top, p.bottom);
                if (h > limit)
                    h = 0;
                if (h > best) {
                    best = h;
                    T = p.top;
                    Bt = p.bottom;
                }
            }
            L = best;
        }
        // Rows and the left corners.
        const int rows0 = std::max(3, TruncToInt(L / (2 * w) + 0.5));
        const double rowH = L > 0 ? L / rows0 : 2 * w;
        const int maxW = TruncToInt(18 * w + 0.5);
        Direction outward;
        // Despite its name this is the direction later given to row; the false flag walks it
        // backwards to the left edge. SeekBackground uses its flag the other way round: true goes
        // backwards.
        outward.SetRotated90(guard);
        tagPOINT Q = WalkToBackground(bitmap, MovedPointEuclidean(T, guard, rowH), outward, false, cnt);
        // Until here T lies inside the wide bar; the intersection slides it along the row onto the
        // left edge, and Bt follows in the same way.
        T = Intersect(Q, guard, T, row);
        Q = WalkToBackground(bitmap, MovedPointEuclidean(Bt, guard, -rowH), outward, false, cnt);
        Bt = Intersect(Q, guard, Bt, row);
        const double Lguard = DistanceEuclidean(T, Bt);
        // The measured corners replace the traced direction for the rest of this attempt, and row
        // is made perpendicular to it.
        guard.SetFromPoints(T, Bt);
        if (!guard.IsNonZero())
            return 0;
        row.SetRotated90(guard);

        // Right edge by the stop pattern.
        int quiet = 0;
        uint8_t truncated = 0;
        bool haveRight = false;
        tagPOINT BR = T, lastSample = T;
        for (int k = 1; k <= 20 && !haveRight && !restart; ++k) {
            // Fractions of the golden ratio spread the sample heights evenly however early the
            // loop ends: 0.618, 0.236, 0.854 and so on.
            double f = k * 0.6180339887;
            f -= std::floor(f);
            // 34 modules skip the start pattern and the left indicator, so the search begins at
            // the first data column.
            Q = MovedPointEuclidean(MovedPointEuclidean(T, row, 34 * w), guard, f * Lguard);
            uint8_t quietFlag = 0;
            const int found = FindStopOrQuietZone(bitmap, &Q, row, w, &quietFlag);
            if (!found)
                continue;
            if (quietFlag) {
                // The last bar before the quiet zone as this sample met it; a sample that met
                // nothing leaves Q in the data and says nothing about the right edge.
                lastSample = Q;
                ++quiet;
                continue;
            }
            if (!inside(Q))
                return 0;
            // The stop pattern is 18 modules wide and opens with a 7-module bar. Going back 14
            // from its right end leaves 4, which is inside that bar.
            const tagPOINT S = MovedPointEuclidean(Q, row, -14 * w);
            if (!inside(S))
                return 0;
            tagPOINT top, bottom;
            BarExtent(bitmap, S, guard, cnt, mode == 0, &top, &bottom);
            const double ratio = Lguard > 0 ? DistanceEuclidean(top, bottom) / Lguard : 0.0;
            if (!InRange(ratio)) {
                // In mode 1 a stop bar of the wrong height starts a new attempt limited by that
                // height; on the last attempt it uses up the allowance instead. In other modes the
                // next sample is simply tried.
                if (mode == 1) {
                    if (attempt < 2) {
                        // The stop bar is the right edge even when its height disagrees.
                        TR = top;
                        rightHeight = DistanceEuclidean(top, bottom);
                        haveTR = true;
                        restart = true;
                    } else {
                        allowanceUsed = true;
                    }
                }
                continue;
            }
            BarExtent(bitmap, S, guard, cnt, true, &TR, &BR);
            // Q becomes the last ink pixel of the row, and both corners are then moved from the
            // stop pattern's wide bar out to the line through it.
            Q = MovedPointEuclidean(SeekBackground(bitmap, Q, row, false), row, -1.0);
            TR = Intersect(TR, row, Q, guard);
            BR = Intersect(BR, row, Q, guard);
            truncated = 0;
            haveRight = true;
            haveTR = true;
            rightHeight = DistanceEuclidean(TR, BR);
        }
        if (restart) {
            ++attempt;
            continue;
        }
        if (!haveRight) {
            // The stop template where the left indicators say the stop pattern must be.
            int rowsL = 0, columnsL = 0, levelL = 0, confL = 0;
            uint8_t ascL = 1;
            if (ReadLeftRowIndicators(bitmap, T.x, T.y, guard, row, maxW, Lguard, rowH, &rowsL,
                                      &columnsL, &levelL, &confL, &ascL)) {
                int score = 0;
                tagPOINT A, B;
                // The stop pattern begins 17 x columns + 51 modules from the left edge, so
                // matching starts 3 modules before it: at 116 instead of 119 for 4 columns.
                const tagPOINT start = MovedPointEuclidean(T, row, (17.0 * columnsL + 48) * w);
                if (MatchStopTemplate(bitmap, start, row, guard, Lguard, rowH, w, &score, &A, &B) >=
                        0 &&
                    score > 66) {
                    tagPOINT top = MovedPointEuclidean(WalkToBackground(bitmap, A, guard, false, cnt), guard, 1.0);
                    tagPOINT bottom = WalkToBackground(bitmap, B, guard, true, cnt);
                    if (Lguard > 0 && InRange(DistanceEuclidean(top, bottom) / Lguard)) {
                        TR = MovedPointEuclidean(top, row, 18.5 * w);
                        BR = MovedPointEuclidean(bottom, row, 18.5 * w);
                        if (!inside(MovedPointEuclidean(A, row, 3 * w)))
                            return 0;
                        truncated = 0;
                        haveRight = true;
                        haveTR = true;
                        rightHeight = DistanceEuclidean(TR, BR);
                    }
                }
            }
        }
        if (!haveRight) {
            // The last bar before the quiet zone: a truncated symbol.
            if (quiet == 0)
                return 0;
            // With no quiet zone met there is no last bar to use, hence the return above;
            // otherwise the latest such sample stands for the right edge.
            const tagPOINT S = lastSample;
            if (!inside(S))
                return 0;
            tagPOINT top, bottom;
            BarExtent(bitmap, S, guard, cnt, false, &top, &bottom);
            if (!(Lguard > 0 && InRange(DistanceEuclidean(top, bottom) / Lguard))) {
                // The first two attempts hand this bar's height on as a limit and start again; the
                // last one may accept the mismatch once.
                if (attempt < 2) {
                    TR = top;
                    rightHeight = DistanceEuclidean(top, bottom);
                    haveTR = true;
                    ++attempt;
                    continue;
                }
                if (allowanceUsed)
                    return 0;
                allowanceUsed = true;
            }
            truncated = 1;
            BarExtent(bitmap, S, guard, cnt, true, &TR, &BR);
            // Each end is taken to the right edge on its own, so a slanted bar keeps its slant.
            TR = MovedPointEuclidean(SeekBackground(bitmap, TR, row, false), row, -1.0);
            BR = MovedPointEuclidean(SeekBackground(bitmap, BR, row, false), row, -1.0);
            haveTR = true;
            rightHeight = DistanceEuclidean(TR, BR);
        }
        // Geometry from the four corners.
        if (!inside(T) || !inside(TR) || !inside(BR) || !inside(Bt))
            return 0;
        const double H = (Lguard + DistanceEuclidean(TR, BR)) / 2;
        const double W = (DistanceEuclidean(T, TR) + DistanceEuclidean(Bt, BR)) / 2;
        // A full symbol has 17(c + 4) + 1 modules and a truncated one 17(c + 2) + 1, so n is c + 4
        // or c + 2. For 4 columns, 137 modules give 136 / 17 = 8.
        const int n = TruncToInt((W - w) / (17 * w) + 0.5);
        w = W / (17.0 * n + 1);
        // Lines between the midpoints of opposite sides average the two edges, so perspective does
        // not favour one of them.
        row.SetFromPoints(Mid(T, Bt), Mid(TR, BR));
        guard.SetFromPoints(Mid(T, TR), Mid(Bt, BR));
        if (!row.IsNonZero() || !guard.IsNonZero())
            return 0;

        // Row indicators.
        int rowsL = 0, columnsL = 0, levelL = 0, confL = 0;
        uint8_t ascL = 1;
        const bool left = ReadLeftRowIndicators(bitmap, T.x, T.y, guard, row, maxW, H, rowH, &rowsL,
                                                &columnsL, &levelL, &confL, &ascL) != 0;
        bool useLeft = false, useRight = false;
        int rowsR = 0, columnsR = 0, levelR = 0, confR = 0;
        uint8_t ascR = 1;
        // A left reading of 90 or more settles the matter without reading the right side; a
        // truncated symbol has no right indicator to compare.
        if (left && confL > 89) {
            useLeft = true;
        } else if (truncated) {
            useLeft = left;
        } else {
            // 14.5 modules back from the right edge is 3.5 into the stop pattern, the middle of
            // its 7-module bar.
            const tagPOINT R = MovedPointEuclidean(TR, row, -14.5 * w);
            Direction guardCopy = guard, rowCopy = row;
            const bool right = ReadRightRowIndicators(bitmap, R.x, R.y, guardCopy, rowCopy, maxW, H,
                                                      rowH, &rowsR, &columnsR, &levelR, &confR,
                                                      &ascR) != 0;
            // The right side needs at least 50 and must beat the left: 60 against 60 keeps the
            // left, 75 against 60 takes the right.
            if (!right || confR <= 49)
                useLeft = left;
            else if (!left || confR > confL)
                useRight = true;
            else
                useLeft = true;
        }
        if (!useLeft && !useRight) {
            if (attempt == 2)
                return 0;
            ++attempt;
            continue;
        }
        const int rows = useLeft ? rowsL : rowsR;
        const int c = useLeft ? columnsL : columnsR;
        const int ecLevel = useLeft ? levelL : levelR;
        const uint8_t ascending = useLeft ? ascL : ascR;
        // When the measured width suggests another column count, the indicators win and w is
        // fitted to them: 5 columns in a full symbol give W / 154.
        if ((truncated ? n - 2 : n - 4) != c)
            w = W / (17.0 * c + (truncated ? 35 : 69));
        if (ecLevel > 8)
            return 0;
        // The outer corners are filled with the plain corners for the moment; SetOuterCorners
        // reads the stored corners and replaces them, so it has to come after this call.
        PDF417SymbolFrame::Set(&frameRecord->frame, c, rows, ecLevel, H / rows, w, T, TR, BR, Bt, T,
                               TR, BR, Bt, row, guard, truncated);
        SetOuterCorners(&frameRecord->frame);
        PDF417SetRowOrder(frameRecord, rows, ascending != 0);
        return 1;
    }
}
