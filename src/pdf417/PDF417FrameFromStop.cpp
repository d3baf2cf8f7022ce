// Framing a symbol from a stop-pattern hit: the right edge and right row indicators first, then
// the start pattern where the number of columns puts it, or an extrapolated left edge when that
// lies outside the image.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf417/PDF417Codewords.h"
#include "pdf417/PDF417FramingCommon.h"
#include "pdf417/ReaderPDF417.h"

using namespace pdf417_framing;

// Turns one stop-pattern hit into a symbol frame by dead reckoning in module widths. A guard
// direction along the pattern, a row direction across it and a module width w come first, and the
// points after that are offsets along these two, corrected by short pixel walks. The right row
// indicators must be read before the left side is attempted, because the column count C sets the
// distance to it. Both ways of finding the left edge end in the same frame, which is then given
// its outer corners and row order.
bool PDF417GuardByRotation(const Bitmap* bitmap, tagPOINT a, tagPOINT b, int wanted,
                           Direction* guard);

// Returns 1 with the frame filled, or 0. The frame is written only after the last check of either
// branch, so a failed call leaves frameRecord as it was.
int ReaderPDF417::FrameFromStopPattern(const Bitmap* bitmap, int ax, int ay, int bx, int by,
                                       int angle, double moduleWidth, int kind,
                                       PDF417FrameRecord* frameRecord)
{
    if (kind != PDF417KindStop)
        return 0;
    const tagPOINT a{ax, ay}, b{bx, by};
    auto inside = [bitmap](tagPOINT p) { return BitmapContains(bitmap, p); };

    // Guard direction and width.
    Direction guard;
    double traceWidth = 0, w = 0;
    bool traced = TraceGuardEdge(bitmap, a, b, angle, kind, moduleWidth, &traceWidth, &guard) != 0;
    tagPOINT P;
    if (traced) {
        // On a diagonal scan the trace's mean width counts two units a pixel step, which is no
        // pixel width: there the width across the pattern is measured, as the start framing does.
        ProjectPointOnLine(&P, a.x, a.y, b.x, b.y, guard);
        w = traceWidth;
        if (angle % 90 != 0) {
            // From a to P the hit spans 17 modules, the stop pattern without its final one-module
            // bar.
            w = DistanceEuclidean(a, P) / 17.0;
            if (w < 1.0)
                w = traceWidth;
        }
    } else {
        if (!PDF417GuardByRotation(bitmap, a, b, PDF417ValueStop, &guard))
            return 0;
        ProjectPointOnLine(&P, a.x, a.y, b.x, b.y, guard);
        w = DistanceEuclidean(a, P) / 17.0;
    }
    // Written as a negation so that NaN fails too; the offsets below are multiples of w.
    if (!(w > 0) || !std::isfinite(w))
        return 0;
    Direction row;
    row.SetFromPoints(a, P);
    if (!row.IsNonZero())
        return 0;
    // Background pixels a walk may meet before it stops, about two and a half modules: w = 2 gives
    // 5.
    const int cnt = TruncToInt(2.5 * w + 0.5);
    const int maxW = TruncToInt(18 * w + 0.5);

    // The stop pattern's wide bar.
    tagPOINT Q = MovedPointEuclidean(a, row, 4 * w);
    // Both walks start from the same point, so the bottom has to be taken before Q is overwritten
    // with the top.
    tagPOINT Qb = WalkToBackground(bitmap, Q, guard, true, cnt);
    Q = WalkToBackground(bitmap, Q, guard, false, cnt);
    Qb = MovedPointEuclidean(Qb, guard, -1.0);
    if (!traced) {
        // The stop template opens with one background module, so the search starts one module left
        // of the pattern: 4 back to its edge and 1 more.
        const tagPOINT S = MovedPointEuclidean(Q, row, -5 * w);
        int score = 0;
        tagPOINT A, B;
        if (MatchStopTemplate(bitmap, S, row, guard, DistanceEuclidean(Q, Qb), 10.0, w, &score, &A, &B) >= 0 &&
            score > 66) {
            // The matched points lie on the wide bar's left edge; 4w brings them back to the line
            // that later offsets count from. Without a match the walked ends stay in use.
            Q = MovedPointEuclidean(A, row, 4 * w);
            Qb = MovedPointEuclidean(B, row, 4 * w);
            guard.SetFromPoints(Q, Qb);
            row = guard;
            row.Rotate90();
            if (!guard.IsNonZero())
                return 0;
        }
    }
    // Row count and the right row indicators.
    const double L = DistanceEuclidean(Q, Qb);
    // First estimate, taking a row as two modules high and at least three rows: L = 60 and w = 2
    // give 15 rows of 4 pixels.
    const int rows0 = std::max(3, TruncToInt(L / (2 * w) + 0.5));
    const double rowH = L > 0 ? L / rows0 : 2 * w;
    // Back at the stop pattern's left edge, where the right row indicator ends.
    const tagPOINT R = MovedPointEuclidean(Q, row, -4 * w);
    int rows = 0, C = 0, ecLevel = 0, confidence = 0;
    uint8_t ascending = 1;
    Direction guardCopy = guard, rowCopy = row;
    if (!ReadRightRowIndicators(bitmap, R.x, R.y, guardCopy, rowCopy, maxW, L, rowH, &rows, &C,
                                &ecLevel, &confidence, &ascending) ||
        confidence < 30)
        return 0;
    if (ecLevel > 8)
        return 0;  // a level the symbol decoding has no table for

    // Right corners at the stop pattern's final one-module bar.
    const tagPOINT TRc = MovedPointEuclidean(Q, row, 14 * w), BRc = MovedPointEuclidean(Qb, row, 14 * w);
    const int k = TruncToInt(w / 2.5 + 0.5);
    tagPOINT TR, BR;
    if (BitmapInkAtPoint(bitmap, &TRc)) {
        const tagPOINT above = SeekBackground(bitmap, TRc, guard, true);
        // The upper end of the bar only places this search: one module back inside, it looks right
        // for the edge. The corner takes its column from T2 and its height from TRc.
        const tagPOINT T2 = SeekBackground(bitmap, MovedPointEuclidean(above, guard, w), row, false);
        TR = Intersect(T2, guard, TRc, row);
    } else {
        Direction d;
        ComposeDirections(&d, row, Direction(-1, 1));
        // Off the ink, a diagonal walk looks for the bar, and the corner takes its height from Q
        // instead.
        const tagPOINT t = WalkToInk(bitmap, TRc, d, true, k);
        TR = Intersect(Q, row, t, guard);
    }
    if (BitmapInkAtPoint(bitmap, &BRc)) {
        const tagPOINT below = SeekBackground(bitmap, BRc, guard, false);
        const tagPOINT B2 = SeekBackground(bitmap, MovedPointEuclidean(below, guard, -w), row, false);
        BR = Intersect(B2, guard, BRc, row);
    } else {
        Direction d;
        ComposeDirections(&d, row, Direction(-1, -1));
        const tagPOINT t = WalkToInk(bitmap, BRc, d, true, k);
        BR = Intersect(Qb, row, t, guard);
    }

    // Where the left edge must be.
    const tagPOINT Qt0 = Q, Qb0 = Qb;
    // Start pattern, left indicator, C data columns and right indicator make C + 3 patterns of 17
    // modules. Of the other 6, 4 undo Q's offset into the stop pattern and 2 put the point just
    // left of the start pattern. C = 5 and w = 2 give 284 pixels.
    const double D = (17.0 * (C + 3) + 6) * w;
    Q = MovedPointEuclidean(Q, row, -D);
    Qb = MovedPointEuclidean(Qb, row, -D);
    PDF417SymbolFrame* frame = &frameRecord->frame;
    if (inside(Q)) {
        // Keeps the computed point for the template search, since Q is moved by the walks.
        tagPOINT X = Q;
        if (!BitmapInkAtPoint(bitmap, &Q)) {
            Direction d;
            ComposeDirections(&d, row, Direction(1, 1));
            Q = MovedPointEuclidean(WalkToInk(bitmap, Q, d, true, TruncToInt(w + 0.5)), guard, w);
        } else {
            Q = WalkToBackground(bitmap, Q, row, false, cnt);
        }
        // One module inside the start pattern's wide bar, so that the walks up and down follow
        // ink.
        tagPOINT Qt = MovedPointEuclidean(Q, row, w);
        tagPOINT Qbb = Qt;
        Qt = WalkToBackground(bitmap, Qt, guard, false, cnt);
        Q = WalkToBackground(bitmap, Q, row, false, cnt);
        tagPOINT TL = Intersect(Qt, row, Q, guard);
        // Module width over the whole symbol, which evens out the error of a w measured on the
        // stop pattern alone.
        const double wt = DistanceEuclidean(TL, TR) / (17.0 * (C + 4));
        const int cnt2 = TruncToInt(2.5 * wt + 0.5);
        Qbb = WalkToBackground(bitmap, Qbb, guard, true, cnt2);
        const tagPOINT E = WalkToBackground(bitmap, MovedPointEuclidean(Qbb, guard, -wt), row, false, cnt2);
        tagPOINT BL = Intersect(E, guard, Qbb, row);
        if (!inside(TL) || !inside(BL))
            return 0;
        double moduleW = w;
        const double left = DistanceEuclidean(TL, BL);
        if (left != 0) {
            // Left and right edges should be about equally long; beyond 10 percent the walked left
            // corners are dropped and the start template must supply them.
            const double ratio = DistanceEuclidean(TR, BR) / left;
            if (InRange(ratio)) {
                moduleW = wt;
            } else {
                X = MovedPointEuclidean(X, row, -2 * w);
                if (!inside(X))
                    return 0;
                int score = 0;
                tagPOINT A, B;
                if (MatchStartTemplate(bitmap, X, row, guard, L, rowH, w, &score, &A, &B) < 0 ||
                    score <= 65)
                    return 0;
                TL = A;
                BL = B;
                moduleW = DistanceEuclidean(TL, TR) / (17.0 * (C + 4));
            }
        }
        guard.SetFromPoints(TL, BL);
        row.SetFromPoints(TL, TR);
        PDF417SymbolFrame::Set(frame, C, rows, ecLevel, rowH, moduleW, TL, TR, BR, BL, TL, TR, BR,
                               BL, row, guard, 0);
    } else {
        // A visible column boundary d2 modules left of the stop pattern's start.
        int Cp, n, d2;
        // The boundary plays the left edge of a smaller symbol with Cp columns, two real columns
        // standing in for its start pattern and left indicator. C = 10 gives h = 5, Cp = 4, n = 6
        // and d2 = 119.
        if (C <= 17) {
            const int h = C / 2;
            Cp = h - 1;
            n = h + 1;
            d2 = 17 * (h + 2);
        } else {
            Cp = 8;
            n = 10;
            d2 = 187;
        }
        // The extra 4 undoes the offset of Qt0 and Qb0 into the stop pattern.
        const tagPOINT TLp = MovedPointEuclidean(Qt0, row, -(d2 + 4) * w);
        const tagPOINT BLp = MovedPointEuclidean(Qb0, row, -(d2 + 4) * w);
        guard.SetFromPoints(Q, Qb);
        row.SetFromPoints(Q, TR);
        if (!guard.IsNonZero() || !row.IsNonZero())
            return 0;
        PDF417SymbolFrame partial;
        PDF417SymbolFrame::Set(&partial, C, rows, ecLevel, rowH, w, Q, TR, BR, Qb, Q, TR, BR, Qb,
                               row, guard, 0);
        partial.corner1 = TLp;
        partial.corner4 = BLp;
        partial.columns = Cp;
        PDF417Mapping m;
        std::vector<int32_t> grid;
        int g0 = 0;
        // With C below 2, Cp is -1: no grid is computed and the shift g0 stays 0.
        if (Cp >= 0 && ComputeSymbolMapping(&partial, &m)) {
            RefineColumnGrid(bitmap, &partial, row, &grid, m.X0, m.Xu, m.Xv, m.Y0, m.Yu, m.Yv,
                             m.Du, m.Dv);
            if (!grid.empty())
                g0 = grid[0];
        }
        // Three rows inward from top and bottom, so that the snap along the row meets codewords
        // and not the symbol's border.
        tagPOINT c1 = MovedPointEuclidean(MovedPointEuclidean(partial.corner1, row, g0), guard, 3 * rowH);
        tagPOINT c4 = MovedPointEuclidean(MovedPointEuclidean(partial.corner4, row, g0), guard, -3 * rowH);
        SnapToInkRun(bitmap, &c1, partial.rowDirection);
        SnapToInkRun(bitmap, &c4, partial.rowDirection);
        // Codewords begin with a bar, so half a module right of the boundary is ink from row to
        // row and can be followed to the symbol's top and bottom. The half module is taken off
        // again afterwards.
        c1 = WalkToBackground(bitmap, MovedPointEuclidean(c1, row, 0.5 * w), guard, false, cnt);
        c4 = WalkToBackground(bitmap, MovedPointEuclidean(c4, row, 0.5 * w), guard, true, cnt);
        c1 = MovedPointEuclidean(c1, row, -0.5 * w);
        c4 = MovedPointEuclidean(c4, row, -0.5 * w);
        row.SetFromPoints(c1, TR);
        if (!row.IsNonZero())
            return 0;
        // Cp columns plus 69 modules for start, both indicators and the 18-module stop pattern:
        // 137 for Cp = 4.
        const double w2 = DistanceEuclidean(c1, TR) / (17.0 * Cp + 69);
        // The columns still missing on the left, C + 2 - n of 17 modules each: 6 for C = 10. The
        // resulting corners may lie outside the bitmap.
        Q = MovedPointEuclidean(c1, row, -(C + 2 - n) * 17 * w2);
        Qb = MovedPointEuclidean(c4, row, -(C + 2 - n) * 17 * w2);
        PDF417SymbolFrame::Set(frame, C, rows, ecLevel, rowH, w2, Q, TR, BR, Qb, Q, TR, BR, Qb, row,
                               guard, 0);
    }
    SetOuterCorners(frame);
    PDF417SetRowOrder(frameRecord, rows, ascending != 0);
    return 1;
}
