// Second attempt at a QR symbol's grid, for symbols seen in perspective or bent: a rectified
// square mapped onto the symbol, finder patterns re-located in it by template, the far corner
// pushed out to the symbol's right and bottom edges, alignment patterns located, and every
// module sampled through the projective map of its cell between alignment centres.
#include "qr/QRMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/geometry/Geometry.h"
#include "qr/QRPatternSearch.h"
#include "qr/QRRingColour.h"
#include "qr/QuadTransform.h"

namespace {

// Sizes the fixed arrays in SampleWithAlignment, so a version's alignment count must not exceed
// it. Seven coordinates with the two borders make 9 grid lines and 8 cells per axis.
constexpr int kMaxAlignmentCoordinates = 7;

bool SamePoint(tagPOINT a, tagPOINT b) { return a.x == b.x && a.y == b.y; }

// Dark test of a rectified pixel; a point that maps nowhere is outside the image.
bool DarkAt(const QRRingColour& ring, const QuadTransform& toImage, double u, double v)
{
    tagPOINT p;
    if (!QuadImagePoint(QuadTransform::MapPoint(toImage, u, v), true, &p))
        return ring.Outside();
    return ring.At(p.x, p.y);
}

bool ImagePoint(const QuadTransform& toImage, double u, double v, tagPOINT* out)
{
    return QuadImagePoint(QuadTransform::MapPoint(toImage, u, v), true, out);
}

// The outermost dark pixel of the far band along one edge: per line (a row for the right
// edge, a column for the bottom edge) the first dark pixel met from the far side, kept when
// it opens a larger angle at `vertex` against the ray to the origin.
bool OutermostEdgePoint(const QRRingColour& ring, const QuadTransform& toImage, int s, int lo,
                        int hi, double hm, bool rightEdge, tagPOINT* best)
{
    // The ray from the vertex to the origin runs along the top edge for the right side and along
    // the left edge for the bottom side. A pixel further out opens a wider angle, so comparing
    // angles finds the outermost one whatever its distance from the vertex.
    const tagPOINT vertex = rightEdge ? tagPOINT{s, 0} : tagPOINT{0, s};
    auto pixelOf = [rightEdge](int line, int depth) {
        return rightEdge ? tagPOINT{depth, line} : tagPOINT{line, depth};
    };
    // Below any real angle, so the first dark pixel found is taken.
    double bestAngle = -1.0;
    auto consider = [&](int line, int fromDepth, int toDepth) {
        for (int depth = fromDepth; depth >= toDepth; --depth) {
            const tagPOINT p = pixelOf(line, depth);
            if (!DarkAt(ring, toImage, p.x, p.y))
                continue;
            const double angle = AngleAtVertex(vertex.x, vertex.y, 0, 0, p.x, p.y);
            if (angle > bestAngle) {
                bestAngle = angle;
                *best = p;
                return true;
            }
            // A line ends at its first dark pixel even when that one does not improve the angle,
            // as pixels deeper inside lie further from the edge.
            return false;
        }
        return false;
    };
    bool found = false;
    for (int line = lo; line < hi; ++line)
        found |= consider(line, hi - 1, lo);
    if (!found)
        return false;
    // Up to three passes half a module beyond the best depth so far, for the last edge pixels.
    const int reach = RoundToInt(hm * 0.5 + 0.5);
    // The band handed in stops a module short of the square's far side, so these passes carry the
    // search into the last module and past it. With hm = 5 the reach is 3 pixels a pass, counted
    // from the best depth at the start of that pass.
    for (int pass = 0; pass < 3; ++pass) {
        const tagPOINT previous = *best;
        const int depth = rightEdge ? best->x : best->y;
        bool any = false;
        for (int line = lo; line < hi; ++line)
            any |= consider(line, depth + reach, depth + 1);
        if (!any || SamePoint(*best, previous))
            break;
    }
    return true;
}

// Intersection of the line through a and b with the line through c and d; false when parallel.
bool Intersect(QuadPointD a, QuadPointD b, QuadPointD c, QuadPointD d, QuadPointD* out)
{
    const double r1x = b.x - a.x, r1y = b.y - a.y, r2x = d.x - c.x, r2y = d.y - c.y;
    const double den = r1x * r2y - r1y * r2x;
    // A zero cross product means parallel lines. Nearly parallel ones can still overflow, which
    // the final finite test catches.
    if (den == 0.0 || !std::isfinite(den))
        return false;
    const double t = ((c.x - a.x) * r2y - (c.y - a.y) * r2x) / den;
    *out = {a.x + t * r1x, a.y + t * r1y};
    return std::isfinite(out->x) && std::isfinite(out->y);
}

} // namespace

// Side in pixels of the rectified square: the longest horizontal or vertical span of the four
// sides plus one, raised when needed to secondAttempt pixels per module. With 25 modules and a
// span of 99 it is 100, or 125 when secondAttempt is 5. It depends on the corners, so it has to be
// taken again after they move.
int32_t QRMatrix::SampleResolution() const
{
    const tagPOINT& c1 = corners[0];
    const tagPOINT& c2 = corners[1];
    const tagPOINT& c3 = corners[2];
    const tagPOINT& c4 = corners[3];
    // The differences are taken in 64 bits because corners far apart could overflow an int.
    const int64_t spans[8] = {std::llabs(int64_t{c1.x} - c4.x), std::llabs(int64_t{c1.y} - c4.y),
                              std::llabs(int64_t{c1.x} - c2.x), std::llabs(int64_t{c1.y} - c2.y),
                              std::llabs(int64_t{c2.x} - c3.x), std::llabs(int64_t{c2.y} - c3.y),
                              std::llabs(int64_t{c4.x} - c3.x), std::llabs(int64_t{c4.y} - c3.y)};
    const int64_t e = std::min<int64_t>(*std::max_element(spans, spans + 8) + 1, INT32_MAX);
    const int n = rows;
    if (n <= 0)
        return static_cast<int32_t>(e);
    return secondAttempt > e / n ? secondAttempt * n : static_cast<int32_t>(e);
}

// Needs a known version, a matching `rows` and a first set of corners. It first re-locates the
// three finder patterns, then moves the far corner step by step. A failure in the first stage
// leaves the corners as they were; a stop in the second keeps the last accepted far corner and
// still returns true.
bool QRMatrix::RefineFinderCorners(const Bitmap* bitmap)
{
    if (QRVersionRow(version) == nullptr)
        return false;
    const int n = rows;
    const QRRingColour ring(bitmap, polarity);
    {
        const int s = SampleResolution();
        const QuadTransform t = QuadTransform::FromSquare(corners[0], corners[1], corners[3], corners[2], s);
        const double h = static_cast<double>(s) / n;
        // Ring boundaries of a finder pattern at 1, 2, 5, 6 and 7 modules, the 1:1:3:1:1
        // proportions. With h = 4 they are 4, 8, 20, 24 and 28 pixels.
        const QRPatternTemplate finder{RoundToInt(h), RoundToInt(2 * h), RoundToInt(5 * h), RoundToInt(6 * h), RoundToInt(7 * h)};
        const int radius = RoundToInt(2 * h);
        const int q = RoundToInt(7 * h);
        const tagPOINT tl = FloodFillPattern(ring, t, finder, 0, 0, radius).smallestAt;
        const tagPOINT tr = FloodFillPattern(ring, t, finder, s - q, 0, radius).smallestAt;
        const tagPOINT bl = FloodFillPattern(ring, t, finder, 0, s - q, radius).smallestAt;
        tagPOINT c1, c2, c4;
        // The matches are the patterns' top-left positions, so the symbol's right and bottom
        // corners need the pattern width q added, and one more to pass its last pixel.
        if (!ImagePoint(t, tl.x, tl.y, &c1) || !ImagePoint(t, tr.x + q + 1, tr.y, &c2) ||
            !ImagePoint(t, bl.x, bl.y + q + 1, &c4))
            return false;
        corners[0] = c1;
        corners[1] = c2;
        corners[3] = c4;
        // Completes a parallelogram, which ignores perspective; the loop below corrects it.
        corners[2] = tagPOINT{c2.x + c4.x - c1.x, c2.y + c4.y - c1.y};
    }

    // Each round rebuilds the square from the current corners, so what is measured is the error
    // left by the previous round.
    for (int iteration = 0; iteration < 10; ++iteration) {
        const int s = SampleResolution();
        const QuadTransform t = QuadTransform::FromSquare(corners[0], corners[1], corners[3], corners[2], s);
        const double hm = static_cast<double>(s) / n;
        // With s = 100 and 4 pixels per module the band covers 60 to 95 on both axes.
        const int lo = s - RoundToInt(10 * hm);
        const int hi = s - RoundToInt(hm);
        tagPOINT right, bottom;
        const bool haveRight = OutermostEdgePoint(ring, t, s, lo, hi, hm, true, &right);
        const bool haveBottom = OutermostEdgePoint(ring, t, s, lo, hi, hm, false, &bottom);
        if (!haveRight || !haveBottom)
            break;
        QuadPointD meet;
        // Each edge line runs from a fixed corner through the outer side of its outermost pixel,
        // hence the added 1. With s = 100, pixels (99, 90) and (90, 99) give lines that meet at
        // (100, 100), so the corner stays put.
        if (!Intersect({double(s), 0.0}, {right.x + 1.0, double(right.y)}, {0.0, double(s)},
                       {double(bottom.x), bottom.y + 1.0}, &meet))
            break;
        tagPOINT candidate;
        if (!ImagePoint(t, meet.x, meet.y, &candidate))
            break;
        const double angle = AngleAtVertex(candidate.x, candidate.y, corners[1].x, corners[1].y,
                                           corners[3].x, corners[3].y);
        // Too sharp an angle means that an edge line followed something other than the symbol's
        // border. An unchanged corner means the search has settled.
        if (angle <= 75.0 || SamePoint(candidate, corners[2]))
            break;
        corners[2] = candidate;
    }
    return true;
}

bool QRMatrix::RefineWithAlignmentPatterns(const Bitmap* bitmap)
{
    // Cleared before any return, so that SampleWithAlignment finds an empty list and falls back to
    // a single cell for the whole symbol.
    alignmentCentres.clear();
    if (QRVersionRow(version) == nullptr)
        return false;
    const QRAlignmentInfo& info = QRAlignmentTable[version - 1];
    const int k = info.count;
    if (k == 0)
        return false;
    const int n = rows;
    const QRRingColour ring(bitmap, polarity);
    const int s = SampleResolution();
    const QuadTransform toImageRectified = QuadTransform::FromSquare(corners[0], corners[1], corners[3], corners[2], s);
    const QuadTransform toImageModules = QuadTransform::FromSquare(corners[0], corners[1], corners[3], corners[2], n);
    // The adjugate is the inverse up to a scale factor, which a projective map ignores. The
    // product leads from modules to the image and from there to rectified pixels; the next one
    // goes the opposite way.
    const QuadTransform toRectified =
        QuadTransform::Multiply(QuadTransform::Adjugate(toImageRectified), toImageModules);
    const QuadTransform toModules =
        QuadTransform::Multiply(QuadTransform::Adjugate(toImageModules), toImageRectified);
    const double d = static_cast<double>(s) / n;
    // Boundaries one module apart, for the five equal runs across an alignment pattern.
    const QRPatternTemplate alignment{RoundToInt(d), RoundToInt(2 * d), RoundToInt(3 * d), RoundToInt(4 * d), RoundToInt(5 * d)};
    const int radius = RoundToInt(2 * d);

    // Centres that map nowhere stay at a point far outside, which samples as background.
    const tagPOINT nowhere{INT32_MIN / 2, INT32_MIN / 2};
    alignmentCentres.assign(k, std::vector<tagPOINT>(k, nowhere));
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            tagPOINT p;
            // The predicted position stays in place wherever the search below is skipped or cannot
            // map its points. The first index is the row, the second the column.
            if (ImagePoint(toImageModules, info.centres[j], info.centres[i], &p))
                alignmentCentres[i][j] = p;
        }
    }
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            if ((i == 0 && j == 0) || (i == 0 && j == k - 1) || (i == k - 1 && j == 0))
                continue;  // on a finder pattern
            tagPOINT origin;
            // The template is matched by its top-left position, two modules before the centre
            // module: for a centre at 18 the search starts at 16. The 2 is added back after the
            // match, so the stored point belongs to module coordinate 18, the same value that
            // SampleWithAlignment uses as a grid line.
            if (!ImagePoint(toRectified, info.centres[j] - 2, info.centres[i] - 2, &origin))
                continue;
            const tagPOINT best = FloodFillPattern(ring, toImageRectified, alignment, origin.x, origin.y, radius).smallestAt;
            const QuadPointD m = QuadTransform::MapPoint(toModules, best.x, best.y);
            tagPOINT p;
            if (ImagePoint(toImageModules, m.x + 2.0, m.y + 2.0, &p))
                alignmentCentres[i][j] = p;
        }
    }
    return true;
}

bool QRMatrix::SampleWithAlignment(const Bitmap* bitmap)
{
    if (QRVersionRow(version) == nullptr)
        return false;
    const QRAlignmentInfo& info = QRAlignmentTable[version - 1];
    const int n = rows;
    // Centres are used only when their number fits the version. Otherwise k is 0 and one map spans
    // the symbol from its four corners.
    const int k = static_cast<int>(alignmentCentres.size()) == info.count ? info.count : 0;
    const QRRingColour ring(bitmap, polarity);

    // Grid lines and control points: the symbol's border from its corners, the interior
    // crossings at the alignment centres.
    int lines[kMaxAlignmentCoordinates + 2];
    lines[0] = 0;
    for (int i = 0; i < k; ++i)
        lines[i + 1] = info.centres[i];
    // For 25 modules with centres at 6 and 18 the lines are 0, 6, 18 and 25.
    lines[k + 1] = n;
    const QuadTransform border = QuadTransform::FromSquare(corners[0], corners[1], corners[3], corners[2], n);
    tagPOINT control[kMaxAlignmentCoordinates + 2][kMaxAlignmentCoordinates + 2];
    for (int a = 0; a <= k + 1; ++a) {
        for (int b = 0; b <= k + 1; ++b) {
            if (a >= 1 && a <= k && b >= 1 && b <= k) {
                control[a][b] = alignmentCentres[a - 1][b - 1];
            } else if (!ImagePoint(border, lines[b], lines[a], &control[a][b])) {
                return false;
            }
        }
    }
    // Each cell maps module coordinates directly to the image, with its corners given as top left,
    // top right, bottom left and bottom right. Neighbouring cells share control points, so a bent
    // symbol is followed piece by piece.
    QuadTransform cells[kMaxAlignmentCoordinates + 1][kMaxAlignmentCoordinates + 1];
    for (int a = 0; a <= k; ++a)
        for (int b = 0; b <= k; ++b)
            cells[a][b] = QuadTransform::FromPoints(control[a][b], control[a][b + 1], control[a + 1][b],
                                                    control[a + 1][b + 1], {double(lines[b]), double(lines[a])},
                                                    {double(lines[b + 1]), double(lines[a + 1])});
    for (int y = 0; y < n; ++y) {
        // Counts the centres at or before y: with 6 and 18, row 5 falls in cell 0, row 6 in cell 1
        // and row 18 in cell 2.
        int cellRow = 0;
        while (cellRow < k && info.centres[cellRow] <= y)
            ++cellRow;
        for (int x = 0; x < n; ++x) {
            int cellColumn = 0;
            while (cellColumn < k && info.centres[cellColumn] <= x)
                ++cellColumn;
            tagPOINT p;
            // The added half samples the middle of the module rather than its corner.
            const bool dark = QuadImagePoint(QuadTransform::MapPoint(cells[cellRow][cellColumn], x + 0.5, y + 0.5), false, &p)
                                  ? ring.At(p.x, p.y)
                                  : ring.Outside();
            modules[y][x].value = dark ? 1 : 0;
        }
    }
    return true;
}
