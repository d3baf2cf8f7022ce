// Symbol frame setter, outer corners, the grid mapping and the column-boundary refinement.
#include "pdf417/PDF417Frame.h"

#include <climits>
#include <cmath>
#include <vector>

#include "core/geometry/BresenhamLine.h"
#include "core/geometry/LineWalkers.h"
#include "pdf417/ReaderPDF417.h"

// Holds the geometry of one located symbol and links its codeword grid to image pixels.
// ComputeSymbolMapping turns the four corners into eight projective terms, which PDF417MapPoint
// evaluates for a single grid point and RefineColumnGrid uses to find how far each real column
// boundary lies from its mapped place. SetOuterCorners reads corner1 to corner4 from the frame, so
// Set must have run before it.
void PDF417SymbolFrame::Set(PDF417SymbolFrame* frame, int columns, int rows, int ecLevel,
                            double rowHeight, double moduleWidth, const tagPOINT& corner1,
                            const tagPOINT& corner2, const tagPOINT& corner3,
                            const tagPOINT& corner4, const tagPOINT& outer1,
                            const tagPOINT& outer2, const tagPOINT& outer3,
                            const tagPOINT& outer4, const Direction& rowDirection,
                            const Direction& columnDirection, uint8_t truncated)
{
    frame->columns = columns;
    frame->rows = rows;
    frame->ecLevel = ecLevel;
    frame->rowHeight = rowHeight;
    frame->moduleWidth = moduleWidth;
    frame->corner1 = corner1;
    frame->corner2 = corner2;
    frame->corner3 = corner3;
    frame->corner4 = corner4;
    frame->outer1 = outer1;
    frame->outer2 = outer2;
    frame->outer3 = outer3;
    frame->outer4 = outer4;
    frame->rowDirection = rowDirection;
    frame->columnDirection = columnDirection;
    frame->truncated = truncated;
}

// Descending order for 5 rows gives 4, 3, 2, 1, 0. Entries from rows upwards keep their old
// contents, so a reader must stop at the row count.
void PDF417SetRowOrder(PDF417FrameRecord* record, int rows, bool ascending)
{
    record->rowsAscending = ascending ? 1 : 0;
    const int n = rows < PDF417MaxRows ? rows : PDF417MaxRows;
    for (int i = 0; i < n; ++i)
        record->rowOrder[i] = ascending ? i : rows - 1 - i;
}

int PDF417RoundCoordinate(double t)
{
    if (!(t == t))
        return INT_MIN;  // NaN: far outside any bitmap
    // Adding the half before truncating rounds away from zero on both sides: -2.5 becomes -3 and
    // 2.4 becomes 2.
    const double r = t < 0 ? std::trunc(t - 0.5) : std::trunc(t + 0.5);
    // The limits are compared as doubles because casting an out-of-range double to int is
    // undefined.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

tagPOINT PDF417MapPoint(const PDF417Mapping& m, double u, double v)
{
    // A zero denominator needs no test here: the infinity or NaN it yields is turned by the
    // rounding into an extreme coordinate.
    const double den = 1.0 + m.Du * u + m.Dv * v;
    return tagPOINT{PDF417RoundCoordinate((m.X0 + m.Xu * u + m.Xv * v) / den),
                    PDF417RoundCoordinate((m.Y0 + m.Yu * u + m.Yv * v) / den)};
}

bool ComputeSymbolMapping(const PDF417SymbolFrame* frame, double* X0, double* Xu, double* Xv,
                          double* Y0, double* Yu, double* Yv, double* Du, double* Dv)
{
    const double x0 = frame->corner1.x, y0 = frame->corner1.y;
    const double x1 = frame->corner2.x, y1 = frame->corner2.y;
    const double x2 = frame->corner3.x, y2 = frame->corner3.y;
    const double x3 = frame->corner4.x, y3 = frame->corner4.y;
    // Width in codeword units of 17 modules. Besides the data, a full symbol has start 17, two
    // indicators 34 and stop 18, so 69 modules; a truncated one has 17 + 17 + 1 = 35.
    const double W = frame->columns + (frame->truncated ? 35.0 / 17.0 : 69.0 / 17.0);
    const double R = frame->rows;
    // A and B are both zero for a parallelogram; g and h then vanish and the mapping is affine.
    const double A = x1 + x3 - x2 - x0, B = y1 + y3 - y2 - y0;
    const double C = x2 - x3, D = y2 - y3, E = x2 - x1, G = y2 - y1;
    const double den = E * D - G * C;
    // Three corners on one line or no rows: no finite mapping exists.
    if (den == 0.0 || R <= 0.0 || W <= 0.0)
        return false;
    const double g = (A * D - B * C) / den;
    const double h = (B * E - A * G) / den;
    // Dividing by W and R makes u count codeword columns and v count rows: u = W, v = 0 lands
    // exactly on corner2.
    const double xu = (x1 - x0 + g * x1) / W, yu = (y1 - y0 + g * y1) / W, du = g / W;
    const double xv = (x3 - x0 + h * x3) / R, yv = (y3 - y0 + h * y3) / R, dv = h / R;
    // An infinity or NaN in one term carries through the sum, so a single test covers all six.
    if (dv + 2.0 == 0.0 || !std::isfinite(xu + yu + du + xv + yv + dv))
        return false;
    // v = 0 is the middle of the first row: the corner mapping taken at v + 1/2. Under
    // perspective the shift changes the denominator as well, so every term is scaled by
    // 1 / (1 + Dv / 2); moving the constant terms alone would bend the rows towards the far edge.
    const double scale = 2.0 / (dv + 2.0);
    *X0 = PDF417RoundCoordinate((2 * x0 + xv) / (dv + 2));
    *Xu = xu * scale;
    *Xv = xv * scale;
    *Y0 = PDF417RoundCoordinate((2 * y0 + yv) / (dv + 2));
    *Yu = yu * scale;
    *Yv = yv * scale;
    *Du = du * scale;
    *Dv = dv * scale;
    return true;
}

// Sorts copies of the corners by image position, so outer1 need not belong to corner1. For a
// symbol turned by 180 degrees, corner3 has the smaller y, the first swap brings it to p0, and
// outer1 ends up beside corner3.
void ReaderPDF417::SetOuterCorners(PDF417SymbolFrame* frame)
{
    tagPOINT p0 = frame->corner1, p1 = frame->corner2, p2 = frame->corner3, p3 = frame->corner4;
    auto swap = [](tagPOINT& a, tagPOINT& b) {
        const tagPOINT t = a;
        a = b;
        b = t;
    };
    if (p0.y > p2.y)
        swap(p0, p2);
    if (p1.y > p3.y)
        swap(p1, p3);
    if (p0.x > p1.x)
        swap(p0, p1);
    if (p3.x > p2.x)
        swap(p2, p3);
    // v runs up the left side and a and b are its two 45-degree diagonals. With v = (0, -10), a is
    // (-10, -10) and b is (10, -10), so each corner moves 3 pixels outwards.
    Direction v;
    v.SetFromPoints(p3, p0);
    Direction a, b;
    a.dx = v.dx + v.dy;
    a.dy = v.dy - v.dx;
    b.dx = v.dx - v.dy;
    b.dy = v.dx + v.dy;
    MovePointEuclidean(&frame->outer1, p0.x, p0.y, a, 3.0);
    MovePointEuclidean(&frame->outer2, p1.x, p1.y, b, 3.0);
    MovePointEuclidean(&frame->outer3, p2.x, p2.y, a, -3.0);
    MovePointEuclidean(&frame->outer4, p3.x, p3.y, b, -3.0);
}

// Lets the rows vote on the shift of each boundary along direction. Codewords begin with a bar, so
// a boundary shows as a step from background to ink. A boundary without votes keeps its grid
// entry, which starts at 0.
void ReaderPDF417::RefineColumnGrid(const Bitmap* bitmap, const PDF417SymbolFrame* frame,
                                    Direction direction, std::vector<int32_t>* grid, double X0,
                                    double Xu, double Xv, double Y0, double Yu, double Yv,
                                    double Du, double Dv)
{
    const PDF417Mapping m{X0, Xu, Xv, Y0, Yu, Yv, Du, Dv};
    const int n = frame->columns + 3;
    grid->assign(n > 0 ? n : 0, 0);
    if (n <= 0)
        return;
    std::vector<uint8_t> redo(n, 0);
    int bins[41];
    int offset = 0;
    std::vector<tagPOINT> points;
    for (int pass = 0; pass < 10; ++pass) {
        bool changed = false;
        for (int u = 0; u < n; ++u) {
            if (pass > 0) {
                if (!redo[u])
                    continue;
                // A weak boundary is searched again from where its neighbours were found: shifts
                // of 4 and 7 give a start of 5.
                if (u == 0)
                    offset = n > 1 ? (*grid)[1] : (*grid)[0];
                else if (u == n - 1)
                    offset = (*grid)[u - 1];
                else
                    offset = ((*grid)[u - 1] + (*grid)[u + 1]) / 2;
            }
            for (int& b : bins)
                b = 0;
            for (int r = 0; r < frame->rows; ++r) {
                const double den = 1.0 + Du * u + Dv * r;
                tagPOINT p{TruncToInt((m.X0 + Xu * u + Xv * r) / den + 0.5),
                           TruncToInt((m.Y0 + Yu * u + Yv * r) / den + 0.5)};
                // In the first pass offset still holds the previous boundary's shift, so the
                // window follows a drift that builds up across the symbol.
                MovePointEuclidean(&p, p.x, p.y, direction, double(offset));
                if (!BitmapContains(bitmap, p))
                    continue;
                tagPOINT s;
                MovePointEuclidean(&s, p.x, p.y, direction, -20.0);
                points.clear();
                BresenhamLine::StepPoints(s, direction, 41, &points);
                if (points.size() < 41)
                    continue;
                for (int i = 1; i <= 39; ++i) {
                    if (BitmapInkAtPoint(bitmap, &points[i]) &&
                        !BitmapInkAtPoint(bitmap, &points[i - 1])) {
                        // The side votes let steps that jitter by a pixel add up: steps at 20, 21
                        // and 22 give bin 21 a total of 4. They are also why i stays within 1 to
                        // 39.
                        bins[i] += 2;
                        bins[i - 1] += 1;
                        bins[i + 1] += 1;
                    }
                }
            }
            int best = -1, bestValue = 0;
            for (int i = 1; i <= 39; ++i) {
                // Distant steps weigh less, down to 60/80 at i = 1, so a neighbouring bar does not
                // win on equal votes.
                const int d = i > 21 ? i - 21 : 21 - i;
                bins[i] = (80 - d) * bins[i] / 80;
                if (bins[i] > bestValue) {
                    bestValue = bins[i];
                    best = i;
                }
            }
            redo[u] = 0;
            if (best >= 0) {
                // A clean boundary scores about 2 per row, so a value below the row count means
                // that less than half of the possible votes agree.
                if (u < n - 1 && bestValue < frame->rows) {
                    redo[u] = 1;
                    changed = true;
                }
                // Bin 21 stands for no shift; a best bin of 24 moves the boundary 3 further along
                // direction.
                offset = offset + best - 21;
                (*grid)[u] = offset;
            }
        }
        if (!changed)
            break;
    }
}
