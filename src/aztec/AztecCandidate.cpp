// Bull's-eye verification of an Aztec candidate: ring counts across the core, the least-
// squares fit of the light ring's outer edge (centre, slope, module size), the refined square
// and side lines, then the mode message with orientation and GF(16) correction.
#include "aztec/AztecCandidate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ecc/BitStream.h"
#include "core/ecc/ReedSolomon.h"
#include "core/geometry/BresenhamLine.h"
#include "core/geometry/PixelRun.h"

// Takes the four corners in order round the square, so that side i joins corners i and i + 1. The
// centre is their integer mean, truncated by the division.
AztecCandidate::AztecCandidate(const tagPOINT corners[4])
{
    int sx = 0, sy = 0;
    for (int i = 0; i < 4; ++i) {
        core[i] = corners[i];
        sx += corners[i].x;
        sy += corners[i].y;
        axisFits[i] = std::make_unique<AztecAxisFits>();
    }
    centreX = sx / 4;
    centreY = sy / 4;
    subX = centreX;
    subY = centreY;
}

AztecCandidate::~AztecCandidate() = default;

// Counts the colour runs from a to b, leaving out a run at either end that is not ink. Light, ink,
// light, ink, light, ink, light makes 7 runs and gives 5, the count across a compact core. A
// failed scan or more than 11 runs left after merging gives 0, which the caller rejects.
int CountRingsAlongLine(const AztecCandidate*, const RecognizerOptions* options, const Bitmap* bitmap,
                        tagPOINT a, tagPOINT b)
{
    PixelRunList runs(100);
    if (runs.ScanSegment(bitmap, a, b) != 0 || runs.count <= 0)
        return 0;
    if (runs.count > 11) {
        runs.MergeShortRuns(1.0);
        if (runs.count > 11)
            return 0;
    }
    int count = runs.count;
    // Both ends are tested separately, so a line made of one light run is reduced twice to -1; the
    // final return turns that into 0.
    if (runs.runs[0].colour != options->polarity)
        --count;
    if (runs.runs[runs.count - 1].colour != options->polarity)
        --count;
    return count > 0 ? count : 0;
}

// Sets the sizes that the mode message code relies on. Kind 2 has 40 message bits in a ring 15
// modules wide, the other layout 28 bits in a ring 11 wide. Kind 3 never passes through here: it
// is set after a successful read and keeps the compact sizes.
void AztecCandidate::SetLayout(int newKind)
{
    kind = newKind;
    wordCount = newKind == 2 ? 10 : 7;
    bitsPerWord = 4;
    dataWords = newKind == 2 ? 4 : 2;
    checkWords = newKind == 2 ? 6 : 5;
    coreSize = newKind == 2 ? 15 : 11;
}

namespace {

// Measures along the longer coordinate and counts both end pixels: x from 10 to 14 gives 5. For a
// tilted side this is shorter than the true length.
double Extent(tagPOINT p, tagPOINT q)
{
    return std::max(std::abs(p.x - q.x), std::abs(p.y - q.y)) + 1;
}

double Extent(FPixel p, FPixel q)
{
    return std::max(std::fabs(p.x - q.x), std::fabs(p.y - q.y)) + 1.0;
}

double Distance(FPixel p, FPixel q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

} // namespace

// Runs the whole check in a fixed order: ring counts choose the layout, the layout gives first
// module sizes, RefineCentre needs both to fit the square, and ReadModeMessage samples around that
// square. A return of 0 can leave fields of the candidate partly updated, so they mean something
// only after 1.
int AztecCandidate::VerifyBullseye(const RecognizerOptions* options, const Bitmap* bitmap)
{
    for (const tagPOINT& c : core)
        if (!BitmapContains(bitmap, c))
            return 0;
    Direction d;
    d.SetFromPoints(core[0], core[1]);
    d.Rotate90();
    tagPOINT m01{(core[0].x + core[1].x) / 2, (core[0].y + core[1].y) / 2};
    tagPOINT m23{(core[2].x + core[3].x) / 2, (core[2].y + core[3].y) / 2};
    const int count1 = CountRingsAlongLine(this, options, bitmap, MovePointAlong(m01, d, 1), MovePointAlong(m23, d, -1));
    if (count1 < 5 || count1 > 11)
        return 0;
    d.SetFromPoints(core[0], core[3]);
    d.Rotate90();
    tagPOINT m03{(core[0].x + core[3].x) / 2, (core[0].y + core[3].y) / 2};
    tagPOINT m12{(core[1].x + core[2].x) / 2, (core[1].y + core[2].y) / 2};
    // The signs are the reverse of those in the first scan. Seen round the square, side 0-3 runs
    // the opposite way to side 0-1, so the same quarter turn points to the other side of it.
    const int count2 = CountRingsAlongLine(this, options, bitmap, MovePointAlong(m03, d, -1), MovePointAlong(m12, d, 1));
    if (count2 < 5 || count2 > 11)
        return 0;
    double n;
    // One line with the exact count is enough, so the other may be disturbed as long as it stays
    // within 5 to 11. Counts of 7 and 9 give the full-range layout, 5 and 9 the compact one
    // because 5 is tested first, and 7 and 7 are rejected.
    if (count1 == 5 || count2 == 5) {
        n = 5.0;
        SetLayout(1);
    } else if (count1 == 9 || count2 == 9) {
        n = 9.0;
        SetLayout(2);
    } else {
        return 0;
    }
    // The core square is n modules wide, 5 or 9. Opposite sides are averaged, so compact sides of
    // 24 and 26 pixels give a module of 5.0. Size A belongs to sides 0-1 and 3-2, size B to the
    // other two.
    moduleSizeA = (Extent(core[0], core[1]) / n + Extent(core[3], core[2]) / n) / 2.0;
    moduleSizeB = (Extent(core[0], core[3]) / n + Extent(core[1], core[2]) / n) / 2.0;
    moduleSize = (moduleSizeA + moduleSizeB) / 2.0;
    savedModuleSize = moduleSize;
    savedModuleSizeA = moduleSizeA;
    savedModuleSizeB = moduleSizeB;
    if (!RefineCentre(options, bitmap))
        return 0;
    // The refined square is the outer edge of the light ring, one module beyond the core on each
    // side: 7 modules compact, 11 full range. The factor 2 averages two opposite sides.
    const double inner = 2.0 * (coreSize - 4);
    moduleSizeA = (Extent(refined[0], refined[1]) + Extent(refined[3], refined[2])) / inner;
    moduleSizeB = (Extent(refined[0], refined[3]) + Extent(refined[1], refined[2])) / inner;
    moduleSize = (moduleSizeA + moduleSizeB) / 2.0;
    if (!ReadModeMessage(options, bitmap))
        return 0;
    // Must follow ReadModeMessage, which corrects the words and may change kind to 3; both decide
    // how the words are interpreted here.
    ApplyModeWords();
    return 1;
}

void AztecCandidate::ApplyModeWords()
{
    if (kind == 3) {
        // Two four-bit words make one byte, 0 to 255: words 10 and 5 give 165.
        runeValue = 16 * words[0] + words[1];
        layers = 0;
        dataCodewords = 0;
    } else if (kind == 1) {
        runeValue = -1;
        // Layers take two bits and the codeword count six, both stored less one. Words 5 and 9
        // give (5 >> 2) + 1 = 2 layers and (1 << 4) + 9 + 1 = 26 codewords.
        layers = (words[0] >> 2) + 1;
        dataCodewords = ((words[0] & 3) << 4) + words[1] + 1;
    } else {
        runeValue = -1;
        // Here layers take five bits and the codeword count eleven, again less one. Words 2, 11, 3
        // and 4 give 4 + 1 + 1 = 6 layers and 3 * 256 + 48 + 4 + 1 = 821 codewords.
        layers = 2 * words[0] + (words[1] >> 3) + 1;
        dataCodewords = (words[1] & 7) * 256 + 16 * words[2] + words[3] + 1;
    }
}

void AztecCandidate::RestoreModuleSizes()
{
    // The saved sizes were measured before the orientation step, which may have exchanged
    // the axes; they are put back crosswise.
    moduleSize = savedModuleSize;
    moduleSizeA = savedModuleSizeB;
    moduleSizeB = savedModuleSizeA;
}

// ---------------------------------------------------------------------------------------
// Edge regression

namespace {

struct RingPoint {
    double x, y, r;
};

// Points of the light ring's outer edge on the two axes, fitted to a rotated square.
class AztecLocatorRegression {
public:
    // The offset turns ring number 3 into half the width of the light ring's outer square, in
    // modules: 3.5 for the 7-module square, 5.5 for the 11-module one.
    explicit AztecLocatorRegression(bool full) : offset(full ? 2.5 : 0.5) {}
    virtual ~AztecLocatorRegression() = default;

    // The sign of ring tells on which side of the centre the point lies. A return of 1 means only
    // that the arguments were valid: points of ring 2 are accepted but not stored.
    int AddPoint(FPixel p, int ring, int axis)
    {
        if (ring < -3 || ring > 3 || ring == 0 || (axis != 0 && axis != 1))
            return 0;
        const double r = ring > 0 ? ring + offset : ring - offset;
        // Only the outer edge (+-3) takes part in the fit.
        if (ring == 3 || ring == -3)
            groups[axis].push_back(RingPoint{p.x, p.y, r});
        return 1;
    }

    // Alternates between two linear fits, starting from the mean of the points with slope 0, until
    // centre, slope and module size each move by no more than 1e-5. No points, a non-finite value
    // or settling only in round 100 counts as failure.
    int Solve()
    {
        const size_t total = groups[0].size() + groups[1].size();
        if (total == 0)
            return 0;
        double sx = 0.0, sy = 0.0;
        for (const auto& g : groups)
            for (const RingPoint& p : g) {
                sx += p.x;
                sy += p.y;
            }
        cx = sx / total;
        cy = sy / total;
        s = 0.0;
        m = 0.0;
        for (int round = 1; round <= 100; ++round) {
            const double oldX = cx, oldY = cy, oldS = s, oldM = m;
            SolveSlopeAndModule();
            SolveCentre();
            const bool still = std::hypot(cx - oldX, cy - oldY) <= 1e-5 && std::fabs(s - oldS) <= 1e-5 &&
                               std::fabs(m - oldM) <= 1e-5;
            if (still)
                return round < 100 ? 1 : 0;
            if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(s) || !std::isfinite(m))
                return 0;
        }
        return 0;
    }

    double cx = 0.0, cy = 0.0, s = 0.0, m = 0.0;

private:
    // Solves the normal equations for slope s and module size m with the centre held fixed. Points
    // of axis 0 obey v = s * u + m * r and those of axis 1 obey u = -s * v + m * r, so both pairs
    // of sides share one slope and stay perpendicular. That is where the minus signs in the second
    // loop come from.
    void SolveSlopeAndModule()
    {
        double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
        for (const RingPoint& p : groups[0]) {
            const double u = p.x - cx, v = p.y - cy;
            a11 += u * u;
            a12 += p.r * u;
            a22 += p.r * p.r;
            b1 += u * v;
            b2 += p.r * v;
        }
        for (const RingPoint& p : groups[1]) {
            const double u = p.x - cx, v = p.y - cy;
            a11 += v * v;
            a12 -= p.r * v;
            a22 += p.r * p.r;
            b1 -= u * v;
            b2 += p.r * u;
        }
        const double det = a11 * a22 - a12 * a12;
        // Without a unique solution both values become 0, and RefineCentre then refuses the
        // candidate because m is not positive.
        if (det == 0.0) {
            s = m = 0.0;
            return;
        }
        s = (b1 * a22 - a12 * b2) / det;
        m = (a11 * b2 - a12 * b1) / det;
    }

    // Holds slope and module size fixed and solves the two line equations for the centre: Q - s *
    // P equals cx * (1 + s * s), and P + s * Q equals cy * (1 + s * s). With one axis empty there
    // is only one equation, so the centre is left as it was.
    void SolveCentre()
    {
        if (groups[0].empty() || groups[1].empty())
            return;
        double mean[2][2] = {}, rn[2] = {};
        for (int g = 0; g < 2; ++g) {
            for (const RingPoint& p : groups[g]) {
                mean[g][0] += p.x;
                mean[g][1] += p.y;
                rn[g] += p.r;
            }
            const double n = static_cast<double>(groups[g].size());
            mean[g][0] /= n;
            mean[g][1] /= n;
            rn[g] /= n;
        }
        const double P = mean[0][1] - s * mean[0][0] - m * rn[0];  // cy - s cx
        const double Q = mean[1][0] + s * mean[1][1] - m * rn[1];  // cx + s cy
        const double k = 1.0 + s * s;
        cx = (Q - s * P) / k;
        cy = (P + s * Q) / k;
    }

    double offset;
    std::vector<RingPoint> groups[2];
};

// Walks outwards from each pixel of one core side and records where the light ring starts and
// ends. Side pixels whose scan fails or shows no usable ring are passed over, so the return value
// is 1 even if nothing was added; lack of points shows up later in Solve.
int CollectRingEdgePoints(const RecognizerOptions* options, const Bitmap* bitmap, tagPOINT from, tagPOINT to,
                          AztecLocatorRegression* regression, int axis, int sign, double m)
{
    Direction d;
    d.SetFromPoints(from, to);
    d.Rotate90();
    std::vector<tagPOINT> side;
    BresenhamLine::LinePoints(from, to, &side);
    if (side.empty() || !d.IsNonZero())
        return 1;
    // The probe shows which way the walk goes, and the offsets move an edge half a pixel out from
    // the run's end pixels. A light run from y = 20 to 24 walked downwards gets oy = 0.5 and edges
    // at 19.5 and 24.5, five pixels apart.
    tagPOINT probe;
    BresenhamLine::PointAtDistance(side.front(), d, static_cast<int>(4 * m + 0.5), &probe);
    double ox = 0.0, oy = 0.0;
    if (axis == 0)
        oy = probe.y < side.front().y ? -0.5 : 0.5;
    else
        ox = probe.x > side.front().x ? 0.5 : -0.5;
    // A walk near the diagonal steps both coordinates: its last light pixel lies about half
    // a step inside the edge in x and in y.
    if (2 * std::abs(d.dx) > std::abs(d.dy) && 2 * std::abs(d.dy) > std::abs(d.dx)) {
        ox = d.dx > 0 ? 0.5 : -0.5;
        oy = d.dy > 0 ? 0.5 : -0.5;
    }
    // Three modules are enough to pass from the core's ink through the light ring into the next
    // dark ring. For m = 4 the walk is 12 pixels long and light runs of at least one pixel count.
    const int reach = static_cast<int>(3 * m + 0.5);
    const int minLength = static_cast<int>(m * 0.25);
    PixelRunList runs(10);
    for (const tagPOINT& p : side) {
        tagPOINT e;
        BresenhamLine::PointAtDistance(p, d, reach, &e);
        if (runs.ScanSegment(bitmap, p, e) != 0)
            continue;
        runs.MergeShortRuns(2.0);
        // With one or two runs the walk has not met ink, light and ink again, so the end of the
        // light run could be merely the end of the walk.
        if (runs.count <= 2)
            continue;
        for (int i = 0; i < runs.count; ++i) {
            const PixelRun& run = runs.runs[i];
            if (run.colour == options->polarity || run.length < minLength)
                continue;
            regression->AddPoint(FPixel{run.startX - ox, run.startY - oy}, 2 * sign, axis);
            regression->AddPoint(FPixel{run.endX + ox, run.endY + oy}, 3 * sign, axis);
            break;
        }
    }
    return 1;
}

void SetLine(LineFit& fit, double slope, double intercept, int steep)
{
    fit.slope = slope;
    fit.intercept = intercept;
    fit.steep = static_cast<uint8_t>(steep);
}

} // namespace

// Fits a rotated square to the light ring and stores its side lines, corners and module size. It
// depends on kind, coreSize and the module sizes from the ring counts, so it cannot run before
// them.
int AztecCandidate::RefineCentre(const RecognizerOptions* options, const Bitmap* bitmap)
{
    AztecLocatorRegression regression(kind == 2);
    const tagPOINT* c = core;
    // Comparing the x coordinates first keeps the division from having a zero divisor; a vertical
    // side then takes the other branch.
    const bool horizontal = c[0].x != c[1].x &&
                            std::fabs(static_cast<double>(c[1].y - c[0].y) / (c[1].x - c[0].x)) < 1.0;
    int axisA, axisB, signs[4];
    // Axis 0 stands for sides above and below the centre, axis 1 for sides left and right of it,
    // and a sign of -1 for the smaller coordinate. With corners running clockwise on screen from
    // the top left, side 0-1 is the top and gets -1, side 3-0 is the left and also gets -1.
    if (horizontal) {
        axisA = 0;
        axisB = 1;
        signs[0] = c[0].x < c[1].x ? -1 : 1;
        signs[1] = -signs[0];
        signs[2] = c[3].y < c[0].y ? 1 : -1;
        signs[3] = -signs[2];
    } else {
        axisA = 1;
        axisB = 0;
        signs[0] = c[0].y < c[1].y ? 1 : -1;
        signs[1] = -signs[0];
        signs[2] = c[3].x < c[0].x ? -1 : 1;
        signs[3] = -signs[2];
    }
    CollectRingEdgePoints(options, bitmap, c[0], c[1], &regression, axisA, signs[0], moduleSizeA);
    CollectRingEdgePoints(options, bitmap, c[2], c[3], &regression, axisA, signs[1], moduleSizeA);
    CollectRingEdgePoints(options, bitmap, c[3], c[0], &regression, axisB, signs[2], moduleSizeB);
    CollectRingEdgePoints(options, bitmap, c[1], c[2], &regression, axisB, signs[3], moduleSizeB);
    if (!regression.Solve())
        return 0;
    double s = regression.s;
    if (std::fabs(s) > 1.0)
        s += s >= 0 ? -2.0 : 2.0;
    const double m = regression.m;
    if (!(m > 0.0))
        return 0;
    moduleSize = moduleSizeA = moduleSizeB = m;
    // Half the refined square's width: 3.5 modules for a core size of 11 and 5.5 for 15, matching
    // the ring distances used in the regression.
    const double h = (coreSize / 2.0 - 2.0) * m;
    const double cx = subX, cy = subY;
    // Sides 0 and 2 are stored as y = slope * x + intercept, sides 3 and 1 as x = slope * y +
    // intercept with the slope negated. This form makes them perpendicular and lets a vertical
    // side be stored without an infinite slope.
    SetLine(SideLine(0), s, (cy - s * cx) - h, 0);
    SetLine(SideLine(2), s, (cy - s * cx) + h, 0);
    SetLine(SideLine(3), -s, (cx + s * cy) - h, 1);
    SetLine(SideLine(1), -s, (cx + s * cy) + h, 1);
    if (!SideLine(0).IntersectPrecise(SideLine(3), &refined[0]) ||
        !SideLine(0).IntersectPrecise(SideLine(1), &refined[1]) ||
        !SideLine(2).IntersectPrecise(SideLine(1), &refined[2]) ||
        !SideLine(3).IntersectPrecise(SideLine(2), &refined[3]))
        return 0;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Mode message

int CornerCodeOf(int previous, int corner, int next)
{
    // The code depends on the corner and on how many neighbours are ink, not on which one, so it
    // is the same in a mirrored symbol. Three ink modules give 1, ink corner with one ink
    // neighbour 2, light corner with one 3, and all light 4; the two remaining patterns give 0.
    const int inkNeighbours = (previous == 1) + (next == 1);
    if (corner == 1) {
        if (inkNeighbours == 2)
            return 1;
        if (inkNeighbours == 1)
            return 2;
        return 0;
    }
    if (inkNeighbours == 1)
        return 3;
    if (inkNeighbours == 0)
        return 4;
    return 0;
}

// Finds the corner carrying code 1, given that codes 1, 2, 3, 4 should follow each other round the
// ring; the reverse order means a mirrored symbol. Codes 1 2 3 4 give rotation 0, and 2 1 4 3 give
// rotation 1 with mirrored set. The outputs are written only on success.
int FindOrientation(const int c[4], int* rotation, bool* mirrored)
{
    int counts[5] = {};
    for (int i = 0; i < 4; ++i)
        ++counts[c[i] >= 0 && c[i] <= 4 ? c[i] : 0];
    for (int k = 1; k <= 4; ++k)
        if (counts[k] > 2)
            return 0;
    // At most one corner may be wrong. A single unknown code is therefore accepted only if the
    // other three all differ.
    if (counts[0] > 1)
        return 0;
    if (counts[0] == 1)
        for (int k = 1; k <= 4; ++k)
            if (counts[k] == 2)
                return 0;
    auto at = [&](int i) { return c[((i % 4) + 4) % 4]; };
    int r = -1;
    bool mirror = false;
    bool found = false;
    if (counts[1] > 0) {
        for (int i = 0; i < 4 && !found; ++i) {
            if (c[i] != 1)
                continue;
            if (at(i + 1) == 2 || at(i - 1) == 4) {
                r = i;
                found = true;
            } else if (at(i + 1) == 4 || at(i - 1) == 2) {
                r = i;
                mirror = true;
                found = true;
            }
        }
    }
    // Covers a code 1 corner misread as 2. In 2 2 3 4 the first 2 has no fitting neighbour, the
    // second is followed by 3, so code 1 belongs one place before it, at corner 0.
    if (!found && counts[0] == 0 && counts[2] == 2) {
        for (int i = 0; i < 4 && !found; ++i) {
            if (c[i] != 2)
                continue;
            if (at(i + 1) == 3 || at(i - 1) == 1) {
                r = i - 1;
                found = true;
            } else if (at(i + 1) == 1 || at(i - 1) == 3) {
                r = i + 1;
                mirror = true;
                found = true;
            }
        }
    }
    // Code 3 sits opposite code 1, two places away in either direction; its neighbours only settle
    // whether the ring is mirrored. In 0 2 3 4 it is at corner 2, which gives rotation 0.
    if (!found && counts[3] > 0) {
        for (int i = 0; i < 4 && !found; ++i) {
            if (c[i] != 3)
                continue;
            if (at(i - 1) == 2 || at(i + 1) == 4) {
                r = i - 2;
                found = true;
            } else if (at(i + 1) == 2 || at(i - 1) == 4) {
                r = i + 2;
                mirror = true;
                found = true;
            }
        }
    }
    if (!found && counts[4] > 0) {
        for (int i = 0; i < 4 && !found; ++i) {
            if (c[i] != 4)
                continue;
            if (at(i - 1) == 3 || at(i + 1) == 1) {
                r = i + 1;
                found = true;
            } else if (at(i + 1) == 3 || at(i - 1) == 1) {
                r = i - 1;
                mirror = true;
                found = true;
            }
        }
    }
    if (!found)
        return 0;
    // The searches above can leave r between -2 and 5, so it is brought back to 0 to 3 first.
    r = ((r % 4) + 4) % 4;
    if (counts[1] > 0) {
        int matches;
        if (!mirror) {
            if (!(at(r + 1) == 2 || at(r - 1) == 4))
                return 0;
            matches = (at(r) == 1) + (at(r + 1) == 2) + (at(r + 2) == 3) + (at(r - 1) == 4);
        } else {
            if (!(at(r + 1) == 4 || at(r - 1) == 2))
                return 0;
            matches = (at(r) == 1) + (at(r - 1) == 2) + (at(r - 2) == 3) + (at(r + 1) == 4);
        }
        if (matches < 3)
            return 0;
    }
    *rotation = r;
    *mirrored = mirror;
    return 1;
}

// Reverses the ring so that corners 0 and 1 change places, as do 2 and 3. With n = 11, cell 0
// takes cell 10 and cell 11 takes cell 39. Applying it twice restores the ring, which
// ReadModeMessage uses to undo it. The last cell repeats cell 0 and must be renewed.
void MirrorRing(int32_t* ring, int n)
{
    const int N = 4 * (n - 1);
    std::vector<int32_t> copy(ring, ring + N);
    for (int j = 0; j < N; ++j)
        ring[j] = copy[static_cast<size_t>(((n - 1 - j) % N + N) % N)];
    ring[N] = ring[0];
}

namespace {

// Moves the start one corner on, so the old corner 1 becomes corner 0; four calls bring the ring
// back to where it began.
void RotateRing(int32_t* ring, int n)
{
    const int N = 4 * (n - 1);
    std::vector<int32_t> copy(ring, ring + N);
    for (int j = 0; j < N; ++j)
        ring[j] = copy[static_cast<size_t>((j + n - 1) % N)];
    ring[N] = ring[0];
}

} // namespace

int AztecCandidate::ModeMessageToWords()
{
    const int n = coreSize;
    const int bits = wordCount * 4;
    BitStream stream;
    if (!stream.ReserveBits(bits))
        return 0;
    int written = 0;
    // Two modules at each end of a side belong to the corner marks. For n = 11 this leaves 7 bits
    // a side, 28 in all; for n = 15 it leaves 11, less the middle module that belongs to the
    // reference grid, so 40 in all.
    for (int s = 0; s < 4; ++s)
        for (int k = 2; k <= n - 3; ++k) {
            if (kind == 2 && k == n / 2)
                continue;
            if (written >= bits)
                return 0;
            if (!stream.WriteBit(ring[s * (n - 1) + k] == 1 ? 1 : 0))
                return 0;
            ++written;
        }
    if (written != bits)
        return 0;
    for (int i = 0; i < wordCount; ++i) {
        uint32_t w = 0;
        if (!stream.ReadBits(4, &w))
            return 0;
        words[i] = static_cast<int32_t>(w);
    }
    return 1;
}

int AztecCandidate::CorrectModeMessage()
{
    int zeros = 0;
    for (int i = 0; i < wordCount; ++i)
        if (words[i] == 0)
            ++zeros;
    // All zeros is itself a Reed-Solomon codeword, so a nearly blank ring could be corrected to
    // it. Compact messages with five or six zero words and full-range ones with six to nine are
    // refused, while a message of zeros alone goes on.
    if (zeros >= checkWords && zeros != wordCount) {
        confidence = 0;
        return -1;
    }
    // Two check words stay unused as a margin (one correction compact, two full range): at
    // the full capacity about one random ring in 40 (full range) would pass as a mode
    // message and give the symbol a layout it does not have.
    ReedSolomonInt rs(16, 19);
    if (rs.Decode(words, wordCount, checkWords, nullptr, 0, 1, (checkWords - 2) / 2) != 0) {
        confidence = 0;
        return -1;
    }
    // Gives 100 without corrections; one correction leaves 60 in the compact layout, and one or
    // two leave 66 or 33 in the full-range one.
    confidence = (checkWords - 2 * rs.GetCorrectedCount()) * 100 / checkWords;
    return 0;
}

// Renumbers corners, refined corners and side lines so that the corner with code 1 becomes corner
// 0. Copies are needed because each slot is overwritten while others still have to read it. For a
// mirrored symbol with r = 1 the new corners are the old 1, 0, 3, 2 and the new sides the old 0,
// 3, 2, 1.
int AztecCandidate::ApplyOrientation(int r, bool mirrored)
{
    if (r < 0 || r > 3)
        return 0;
    tagPOINT oldCore[4];
    FPixel oldRefined[4];
    LineFit oldLines[4];
    for (int j = 0; j < 4; ++j) {
        oldCore[j] = core[j];
        oldRefined[j] = refined[j];
        oldLines[j] = SideLine(j);
    }
    for (int j = 0; j < 4; ++j) {
        const int from = mirrored ? (r - j + 4) % 4 : (r + j) % 4;
        // Side j joins new corners j and j + 1.
        const int line = mirrored ? (r - j - 1 + 8) % 4 : (r + j) % 4;
        core[j] = oldCore[from];
        refined[j] = oldRefined[from];
        SideLine(j) = oldLines[line];
    }
    // Sizes A and B change places exactly when the new side 0 is an old side 1 or 3.
    if ((!mirrored && r % 2 == 1) || (mirrored && r % 2 == 0))
        std::swap(moduleSizeA, moduleSizeB);
    return 1;
}

// Samples the module ring around the refined square, then tries it in four rotations until the
// corner marks and the error correction agree. On success the words are corrected and the geometry
// renumbered; 0 means that no attempt worked or that a corner fell outside the image.
int AztecCandidate::ReadModeMessage(const RecognizerOptions* options, const Bitmap* bitmap)
{
    const int n = coreSize;
    if (n != 11 && n != 15)
        return 0;
    const FPixel* q = refined;
    moduleSizeB = (Distance(q[0], q[3]) + Distance(q[1], q[2])) / (2.0 * (n - 4));
    moduleSizeA = (Distance(q[0], q[1]) + Distance(q[3], q[2])) / (2.0 * (n - 4));
    moduleSize = (moduleSizeA + moduleSizeB) / 2.0;
    // The nominal distance of two modules is tried first, then 1.9, 2.1, 1.8 and 2.2, to make up
    // for a slightly wrong module size.
    static constexpr double kOffsets[5] = {0.0, -0.1, 0.1, -0.2, 0.2};
    const bool compact = kind == 1;
    for (double e : kOffsets) {
        const double da = (2.0 + e) * moduleSizeA, db = (2.0 + e) * moduleSizeB;
        const LineFit& l0 = SideLine(0);
        const LineFit& l1 = SideLine(1);
        const LineFit& l2 = SideLine(2);
        const LineFit& l3 = SideLine(3);
        FPixel p[4];
        // Each refined corner is moved outwards along both of its side lines. Two modules on each
        // side widen the square from n - 4 to n modules, so the message ring becomes its outermost
        // row.
        p[0] = StepAlongSlope(db, l3.slope, l3.steep, StepAlongSlope(da, l0.slope, l0.steep, q[0], q[1], q[0]), q[3], q[0]);
        p[1] = StepAlongSlope(db, l1.slope, l1.steep, StepAlongSlope(da, l0.slope, l0.steep, q[1], q[0], q[1]), q[2], q[1]);
        p[2] = StepAlongSlope(db, l1.slope, l1.steep, StepAlongSlope(da, l2.slope, l2.steep, q[2], q[3], q[2]), q[1], q[2]);
        p[3] = StepAlongSlope(db, l3.slope, l3.steep, StepAlongSlope(da, l2.slope, l2.steep, q[3], q[2], q[3]), q[0], q[3]);
        for (const FPixel& c : p) {
            if (!std::isfinite(c.x) || !std::isfinite(c.y))
                return 0;
            const tagPOINT r{TruncToInt(c.x + 0.5), TruncToInt(c.y + 0.5)};
            if (!BitmapContains(bitmap, r))
                return 0;
        }
        for (int s = 0; s < 4; ++s) {
            const FPixel a = p[s], b = p[(s + 1) % 4], prev = p[(s + 3) % 4];
            for (int k = 0; k < n; ++k) {
                // Module centres lie half a module in from the corner along the side and half a
                // module inwards, towards the previous corner. Each side samples n modules but
                // starts only n - 1 cells after the one before, so corners are shared and the very
                // last sample fills the closing cell.
                const double x = a.x + (k + 0.5) * (b.x - a.x) / n + 0.5 * (prev.x - a.x) / n;
                const double y = a.y + (k + 0.5) * (b.y - a.y) / n + 0.5 * (prev.y - a.y) / n;
                const double light = LightCoverageAt(FPixel{x - 0.5, y - 0.5}, bitmap) +
                                     LightCoverageAt(FPixel{x + 0.5, y - 0.5}, bitmap) +
                                     LightCoverageAt(FPixel{x - 0.5, y + 0.5}, bitmap) +
                                     LightCoverageAt(FPixel{x + 0.5, y + 0.5}, bitmap);
                // Light symbols on a dark ground read with the colours exchanged, as the
                // module samplers do.
                const bool background = (light > 2.0) != (options->polarity == 2);
                ring[s * (n - 1) + k] = background ? 2 : 1;
            }
        }
        const int N = 4 * (n - 1);
        // Only two outcomes are tried: code 1 at corner 0, or a mirrored ring with it at corner 1,
        // which MirrorRing brings to corner 0. Other orientations wait until a later rotation puts
        // them in one of these positions.
        for (int t = 0; t < 4; ++t) {
            int codes[4];
            for (int s = 0; s < 4; ++s) {
                const int j = s * (n - 1);
                codes[s] = CornerCodeOf(ring[(j + N - 1) % N], ring[j], ring[(j + 1) % N]);
            }
            int rotation = 0;
            bool mirrored = false;
            bool attempted = false, mirroredRing = false, rune = false, ok = false;
            if (FindOrientation(codes, &rotation, &mirrored)) {
                if (!mirrored && rotation == 0) {
                    attempted = true;
                } else if (mirrored && rotation == 1) {
                    MirrorRing(ring, n);
                    mirroredRing = true;
                    attempted = true;
                }
            }
            if (attempted) {
                if (!ModeMessageToWords())
                    return 0;
                if (CorrectModeMessage() == 0) {
                    ok = true;
                } else if (compact) {
                    // A compact ring may hold a rune, whose message words have alternate bits
                    // inverted. The limit above 90 admits it only without corrections, since a
                    // single one already lowers the confidence to 60.
                    for (int i = 0; i < wordCount; ++i)
                        words[i] ^= 0xA;
                    if (CorrectModeMessage() == 0 && confidence > 90) {
                        ok = true;
                        rune = true;
                    } else {
                        for (int i = 0; i < wordCount; ++i)
                            words[i] ^= 0xA;
                    }
                }
                // The ring has been turned t corners, so code 1 was sampled at corner t, or at t +
                // 1 when the mirrored case found it at corner 1.
                if (ok && ApplyOrientation(mirroredRing ? (t + 1) % 4 : t, mirroredRing)) {
                    if (rune)
                        kind = 3;
                    return 1;
                }
            }
            // Undo the mirroring so that the next rotation works on the ring as sampled.
            if (mirroredRing)
                MirrorRing(ring, n);
            RotateRing(ring, n);
        }
    }
    return 0;
}
