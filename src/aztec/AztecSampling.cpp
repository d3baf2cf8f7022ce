// Module sampling of an Aztec matrix: a straight grid between the four corners, or a grid
// realigned on the module edges of a few reference rows and columns; and the re-measurement
// of the per-axis module sizes from transition histograms.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "aztec/AztecCandidate.h"
#include "aztec/AztecMatrix.h"
#include "core/geometry/BresenhamLine.h"
#include "core/geometry/LineWalkers.h"
#include "core/geometry/PixelRun.h"

namespace {

// Turns a located Aztec candidate into codeword bits, then into decoded data. Both samplers pass
// the same checks, fill a zeroed word array through the module map and finish with error
// correction and decoding; they differ only in where they look for each module. One divides the
// quadrilateral of subCorners evenly, the other walks the alternating reference lines run by run
// and interpolates the modules between them. Both depend on the corners that CornersFromAxes
// derives from the candidate, and the module size measurement at the end reads those same corners
// without computing them.
FPixel Add(FPixel a, FPixel b) { return FPixel{a.x + b.x, a.y + b.y}; }
FPixel Sub(FPixel a, FPixel b) { return FPixel{a.x - b.x, a.y - b.y}; }
FPixel Scale(FPixel a, double k) { return FPixel{a.x * k, a.y * k}; }

// Polarity 2 stands for a light symbol on a dark ground, so there a light module sets the bit and
// an ink module leaves it clear.
bool SetsBit(const RecognizerOptions* options, bool ink)
{
    return options->polarity == 2 ? !ink : ink;
}

// The trailing parentheses zero the words, which the samplers need because they only ever OR bits
// in. A failed allocation gives null instead of throwing, and the callers test for it.
std::unique_ptr<int32_t[]> NewWords(int n)
{
    return std::unique_ptr<int32_t[]>(new (std::nothrow) int32_t[static_cast<size_t>(n)]());
}

// First pixel of the next run of `length` pixels of the wanted ink value along d; the walk
// gives up at `limit` steps and leaves p where it was.
tagPOINT WalkUntil(const Bitmap* bitmap, tagPOINT p, Direction d, int length, int wanted, int limit)
{
    // Callers pass the module size minus 2, cut to an integer, which drops to zero or below for
    // small modules.
    if (length < 1)
        length = 1;
    int run = 0;
    tagPOINT runStart = p;
    // Starts at step 1, so the pixel p itself is not tested and a run that begins there is counted
    // from its second pixel.
    for (int step = 1; step <= limit; ++step) {
        tagPOINT q;
        BresenhamLine::PointAtDistance(p, d, step, &q);
        if (!BitmapContains(bitmap, q))
            break;
        if ((BitmapInkAt(bitmap, q.x, q.y) != 0) == (wanted != 0)) {
            if (run++ == 0)
                runStart = q;
            if (run >= length)
                return runStart;
        } else {
            // A single pixel of the other colour restarts the count, so specks shorter than
            // `length` are stepped over.
            run = 0;
        }
    }
    // A run still open when the image edge or the limit ends the walk is accepted although it is
    // shorter than `length`; p comes back only when no run is open.
    return run > 0 ? runStart : p;
}

} // namespace

// Shared gate of both samplers. It sets the layer layout, subCorners and dataCodewords, so it must
// succeed before any module is read; it fails when the candidate claims more data codewords than
// the layout holds.
int AztecMatrix::SamplingChecks(AztecCandidate* cand)
{
    if (!cand || cand->kind == 0)
        return 0;
    if (!SetLayers(cand->layers) || !map)
        return 0;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // the samplers divide by both.
    if (!(cand->moduleSizeA > 0.0) || !(cand->moduleSizeB > 0.0))
        return 0;
    CornersFromAxes(cand);
    dataCodewords = cand->dataCodewords;
    return dataCodewords <= codewordCount;
}

// Correction has to come first because decoding reads the corrected words. A decode that succeeds
// but leaves confidence at 0 still counts as failure.
int AztecMatrix::FinishSampling(int32_t* words)
{
    if (!CorrectCodewords(words))
        return 0;
    if (!DecodeData(words)) {
        confidence = 0;
        return 0;
    }
    return confidence > 0;
}

// Steps evenly down the left and right edges and evenly across between them, so edges of different
// length or slant are followed. Each data module is judged from four points around its centre.
int AztecMatrix::SampleBilinear(const RecognizerOptions* options, const Bitmap* bitmap,
                                AztecCandidate* cand)
{
    if (!SamplingChecks(cand))
        return 0;
    std::unique_ptr<int32_t[]> words = NewWords(codewordCount);
    if (!words)
        return 0;
    const double A = cand->moduleSizeA, B = cand->moduleSizeB;
    const FPixel* D = subCorners;
    const FPixel L = Scale(Sub(D[3], D[0]), 1.0 / rows);
    const FPixel Rs = Scale(Sub(D[2], D[1]), 1.0 / rows);
    // These fractions place the samples half a pixel either side of the module's centre. With B =
    // 4 they are 1.5 / 4 = 0.375 and 2.5 / 4 = 0.625 of the module's height.
    const double rLo = ((B - 2.0) / 2.0 + 0.5) / B, rHi = ((B - 2.0) / 2.0 + 1.5) / B;
    const double cLo = ((A - 2.0) / 2.0 + 0.5) / A, cHi = ((A - 2.0) / 2.0 + 1.5) / A;
    for (int i = 0; i < rows; ++i) {
        const FPixel left = Add(D[0], Scale(L, i));
        const FPixel right = Add(D[1], Scale(Rs, i));
        // Recomputed for each row, since the distance between the two edges may change from top to
        // bottom.
        const FPixel step = Scale(Sub(right, left), 1.0 / columns);
        const FPixel start1 = Add(D[0], Scale(L, i + rLo));
        const FPixel start2 = Add(D[0], Scale(L, i + rHi));
        for (int j = 0; j < columns; ++j) {
            const AztecModuleCell* cell = CellAt(i, j);
            if (cell->kind != AztecModuleCell::DataBit)
                continue;
            const double light = LightCoverageAt(Add(start1, Scale(step, j + cLo)), bitmap) +
                                 LightCoverageAt(Add(start1, Scale(step, j + cHi)), bitmap) +
                                 LightCoverageAt(Add(start2, Scale(step, j + cLo)), bitmap) +
                                 LightCoverageAt(Add(start2, Scale(step, j + cHi)), bitmap);
            // Ink means that the four coverages add up to less than 2.0; a sum of exactly 2.0
            // counts as light. Cells mapped past the last codeword or bit are ignored, which keeps
            // the write inside the array.
            if (cell->word < codewordCount && cell->bit < bitsPerCodeword && SetsBit(options, light < 2.0))
                words[cell->word] |= 1 << cell->bit;
        }
    }
    return FinishSampling(words.get());
}

// Looks near the computed start for a line that really crosses alternating modules. It tries the
// start, then pixel by pixel towards side1, then from the start again towards side2, and falls
// back to the unchanged start when nothing fits.
tagPOINT AlignScanStart(FPixel start, Direction scan, Direction side1, Direction side2,
                        const Bitmap* bitmap, double length, double moduleSize, int moduleCount)
{
    const tagPOINT base{TruncToInt(start.x), TruncToInt(start.y)};
    std::vector<double> distances;
    auto accepts = [&](tagPOINT p) {
        Direction d = scan;
        distances.clear();
        TransitionWalk walk{1, length, moduleSize, &distances};
        const int count = CollectTransitionDistances(bitmap, p.x, p.y, &d, walk);
        // A line of n alternating modules has n - 1 colour changes inside it, and up to two more
        // are allowed for its ends: 27 modules accept 26 to 28.
        return count >= moduleCount - 1 && count <= moduleCount + 1;
    };
    if (accepts(base))
        return base;
    const double h = 0.5 * moduleSize;
    if (h < 1.0)
        return base;
    // The shift stays within half a module so that the scan cannot slide onto the neighbouring
    // line. A module size of 6 allows 3 one-pixel moves to each side.
    const int moves = static_cast<int>(std::floor(h));
    for (const Direction& side : {side1, side2}) {
        tagPOINT p = base;
        for (int i = 0; i < moves; ++i) {
            MovePointEuclidean(&p, p.x, p.y, side, 1.0);
            if (accepts(p))
                return p;
        }
    }
    return base;
}

int AztecMatrix::SampleRealigned(const RecognizerOptions* options, const Bitmap* bitmap,
                                 AztecCandidate* cand)
{
    if (!SamplingChecks(cand))
        return 0;
    std::unique_ptr<int32_t[]> words = NewWords(codewordCount);
    if (!words)
        return 0;
    if (!SampleRealignedGrid(options, bitmap, cand, words.get()))
        return 0;
    return FinishSampling(words.get());
}

// Fills `words` from a grid of points, one per module: reference rows and columns are walked in
// the image, the rest interpolated from them, and every data module is then read at its point.
int AztecMatrix::SampleRealignedGrid(const RecognizerOptions* options, const Bitmap* bitmap,
                                     AztecCandidate* cand, int32_t* words)
{
    CornersFromAxes(cand);
    dataCodewords = cand->dataCodewords;
    if (dataCodewords > codewordCount)
        return 0;
    const double A = cand->moduleSizeA, B = cand->moduleSizeB;
    const FPixel* D = subCorners;
    const FPixel L = Scale(Sub(D[3], D[0]), 1.0 / rows);
    const FPixel Rs = Scale(Sub(D[2], D[1]), 1.0 / rows);
    const double rLo = ((B - 2.0) / 2.0 + 0.5) / B;
    const double cLo = ((A - 2.0) / 2.0 + 0.5) / A;

    std::vector<int> refRows, refColumns;
    // Reference lines lie 16 apart, counted from the middle, and index 0 is left out. A count of
    // 45 gives 22 and 6, then 38, sorted to 6, 22, 38; a count of 27 gives only 13. The sort
    // matters because the interpolation expects increasing positions.
    auto references = [](int count, std::vector<int>* out) {
        for (int k = count / 2; k >= 1; k -= 16)
            out->push_back(k);
        for (int k = count / 2 + 16; k < count; k += 16)
            out->push_back(k);
        std::sort(out->begin(), out->end());
    };
    references(rows, &refRows);
    references(columns, &refColumns);
    if (refRows.empty() || refColumns.empty())
        return 0;

    std::vector<FPixel> grid(static_cast<size_t>(rows) * columns, FPixel{0.0, 0.0});
    auto at = [&](int r, int c) -> FPixel& { return grid[static_cast<size_t>(r) * columns + c]; };
    const int walkLimit = 2 * (bitmap->width + bitmap->height);
    const double scanLength = DistanceEuclidean(corners[3].x, corners[3].y, corners[0].x, corners[0].y);
    auto clampStart = [](FPixel p) {
        return FPixel{static_cast<double>(TruncToInt(std::max(p.x, 0.0))),
                      static_cast<double>(TruncToInt(std::max(p.y, 0.0)))};
    };
    // Walks run by run from the aligned start; the point of step i is the midpoint of the run
    // the walk enters. The start lies on the symbol's edge; when it shows the colour that the
    // reference grid does not have in the line's first module, it lies in the quiet zone, and
    // the first module is the run the walk enters first (else every module would be taken
    // for the one before it).
    auto walkLine = [&](tagPOINT start, Direction scan, int count, int runLength, const AztecModuleCell* first,
                        auto&& store) {
        tagPOINT p = start;
        if (first && (first->kind == AztecModuleCell::GridDark || first->kind == AztecModuleCell::GridLight)) {
            // The reference grid describes a dark symbol on a light ground, so polarity 2 swaps
            // the colour expected in the first module.
            const bool firstInk = (first->kind == AztecModuleCell::GridDark) != (options->polarity == 2);
            if ((BitmapInkAt(bitmap, p.x, p.y) != 0) != firstInk) {
                p = WalkUntil(bitmap, p, scan, runLength, firstInk ? 1 : 0, walkLimit);
                const tagPOINT q = WalkUntil(bitmap, p, scan, runLength, firstInk ? 0 : 1, walkLimit);
                store(0, FPixel{static_cast<double>((p.x + q.x) / 2), static_cast<double>((p.y + q.y) / 2)});
            } else {
                store(0, FPixel{static_cast<double>(p.x), static_cast<double>(p.y)});
            }
        } else {
            store(0, FPixel{static_cast<double>(p.x), static_cast<double>(p.y)});
        }
        // At the top of each pass p lies in the run of module i - 1. The walk goes to the next run
        // of the other colour, then to the one after it, and the midpoint of both starts is module
        // i: starts at x = 10 and x = 16 give 13. This works only where neighbouring modules
        // differ in colour. If no further run is found, q equals p and the point is the run's
        // first pixel.
        for (int i = 1; i < count; ++i) {
            const bool ink = BitmapInkAt(bitmap, p.x, p.y) != 0;
            p = WalkUntil(bitmap, p, scan, runLength, ink ? 0 : 1, walkLimit);
            const tagPOINT q = WalkUntil(bitmap, p, scan, runLength, ink ? 1 : 0, walkLimit);
            store(i, FPixel{static_cast<double>((p.x + q.x) / 2), static_cast<double>((p.y + q.y) / 2)});
        }
    };

    Direction rowScan, down, up, colAcross, colBack;
    rowScan.SetFromPoints(corners[3], corners[2]);
    down.SetFromPoints(corners[0], corners[3]);
    up.SetFromPoints(corners[3], corners[0]);
    colAcross.SetFromPoints(corners[0], corners[1]);
    colBack.SetFromPoints(corners[1], corners[0]);
    for (int r : refRows) {
        const FPixel s = clampStart(Add(D[0], Scale(L, r + rLo)));
        const tagPOINT aligned = AlignScanStart(s, rowScan, down, up, bitmap, scanLength, A, columns);
        // Runs must be nearly a full module long to count: with A = 6, anything under 4 pixels is
        // skipped as noise.
        walkLine(aligned, rowScan, columns, static_cast<int>(A - 2.0), CellAt(r, 0), [&](int i, FPixel p) { at(r, i) = p; });
    }
    const FPixel T = Scale(Sub(Add(D[1], Rs), Add(D[0], L)), 1.0 / columns);
    Direction leftScan, rightScan;
    leftScan.SetFromPoints(corners[0], corners[3]);
    rightScan.SetFromPoints(corners[1], corners[2]);
    // Runs after the rows, so where a reference column crosses a reference row the column's point
    // replaces the row's.
    for (int c : refColumns) {
        const FPixel s = clampStart(Add(D[0], Scale(T, c + cLo)));
        // The left and right sides of a distorted symbol may point in different directions, so
        // each column follows the side of its own half.
        const Direction scan = c < columns / 2 ? leftScan : rightScan;
        const tagPOINT aligned = AlignScanStart(s, scan, colAcross, colBack, bitmap, scanLength, A, rows);
        walkLine(aligned, scan, rows, static_cast<int>(B - 2.0), CellAt(0, c), [&](int i, FPixel p) { at(i, c) = p; });
    }

    auto isRef = [](const std::vector<int>& list, int v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    // Interpolation along one index between the reference positions.
    auto interpolate = [](const std::vector<int>& refs, int k, auto&& valueAt) {
        if (k <= refs.front() || refs.size() == 1)
            return valueAt(refs.front());
        // Between two reference lines of which the second is not the last; past the last but
        // one the last line's value holds.
        for (size_t i = 0; i + 2 < refs.size(); ++i) {
            const int a = refs[i], b = refs[i + 1];
            if (k >= a && k <= b)
                return ((b - k) * valueAt(a) + (k - a) * valueAt(b)) / (b - a);
        }
        return valueAt(refs.back());
    };
    // x comes from the same column in the reference rows, and the next loop takes y from the same
    // row in the reference columns. Both read only walked points and skip those lines when
    // writing, so neither pass disturbs the other's input.
    for (int k = 0; k < rows; ++k) {
        if (isRef(refRows, k))
            continue;
        for (int j = 0; j < columns; ++j) {
            if (isRef(refColumns, j))
                continue;
            at(k, j).x = interpolate(refRows, k, [&](int r) { return at(r, j).x; });
        }
    }
    for (int k = 0; k < rows; ++k) {
        if (isRef(refRows, k))
            continue;
        for (int j = 0; j < columns; ++j) {
            if (isRef(refColumns, j))
                continue;
            at(k, j).y = interpolate(refColumns, j, [&](int c) { return at(k, c).y; });
        }
    }

    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < columns; ++j) {
            const AztecModuleCell* cell = CellAt(k, j);
            if (cell->kind != AztecModuleCell::DataBit)
                continue;
            // One sample is enough here because the point is already centred on the module's
            // measured position.
            const bool ink = LightCoverageAt(at(k, j), bitmap) < 0.5;
            if (cell->word < codewordCount && cell->bit < bitsPerCodeword && SetsBit(options, ink))
                words[cell->word] |= 1 << cell->bit;
        }
    return 1;
}

namespace {

// Extent of the symbol across the mid-line between the sides P0-P3 and P1-P2, in rows.
int MeasureAxis(const RecognizerOptions* options, const Bitmap* bitmap, int modules, FPixel centre,
                FPixel p0, FPixel p1, FPixel p2, FPixel p3, double* s)
{
    // Keeps `need` below at 1 or more; with 0 every bin would pass as an edge.
    if (*s < 1.5)
        return 0;
    const tagPOINT e1{TruncToInt((p0.x + p3.x) / 2 + 0.5), TruncToInt((p0.y + p3.y) / 2 + 0.5)};
    const tagPOINT e2{TruncToInt((p1.x + p2.x) / 2 + 0.5), TruncToInt((p1.y + p2.y) / 2 + 0.5)};
    std::vector<tagPOINT> mid;
    BresenhamLine::LinePoints(e1, e2, &mid);
    if (mid.empty())
        return 0;
    Direction side;
    side.SetFromPoints(e1, e2);
    side.Rotate90();
    if (!side.IsNonZero())
        return 0;
    // Half the symbol plus half a module, so that the scan passes the edge: 27 modules of 4.0
    // pixels give 56, where the half symbol is 54.
    const int reach = static_cast<int>((modules + 1) * *s * 0.5);
    const int bins = static_cast<int>(mid.size());
    PixelRunList runs(256);
    // Scans outwards from every pixel of the mid-line and counts, per distance, how many runs end
    // there. A straight symbol edge makes many runs end at the same distance, which shows as a
    // high bin.
    auto edge = [&](Direction d, bool symbolOnly) {
        std::vector<int> histogram(static_cast<size_t>(bins), 0);
        int lastTotal = 0;
        for (const tagPOINT& m : mid) {
            tagPOINT end;
            BresenhamLine::PointAtDistance(m, d, reach, &end);
            lastTotal = 0;
            if (runs.ScanSegment(bitmap, m, end) != 0)
                continue;
            for (int i = 0; i < runs.count; ++i) {
                const PixelRun& run = runs.runs[i];
                lastTotal += run.length;
                if (symbolOnly && run.colour != options->polarity)
                    continue;
                if (lastTotal < bins)
                    ++histogram[lastTotal];
            }
        }
        // The search starts about one module inside the end of the last scan and moves inwards to
        // the first bin with enough run ends. A total of 56 with *s = 4.0 starts at 52 and wants
        // at least 4. If no bin qualifies, the starting distance is returned.
        const int e = lastTotal - static_cast<int>(*s + 0.5);
        const int need = static_cast<int>(*s);
        auto binAt = [&](int i) { return i >= 0 && i < bins ? histogram[i] : 0; };
        if (e >= 0 && binAt(e) < need) {
            for (int i = e - 1; i >= 0; --i)
                if (binAt(i) >= need)
                    return i;
        }
        return e;
    };
    const int first = edge(side, true);
    Direction back = side;
    back.Reverse();
    const int second = edge(back, false);
    const tagPOINT c{TruncToInt(centre.x + 0.5), TruncToInt(centre.y + 0.5)};
    tagPOINT x1, x2;
    // Lays both distances off from the centre in opposite directions; the span between the two
    // points, divided by the module count, is the new size. Distances of 54 each on an upright
    // symbol span 53 + 53 = 106 pixels, or about 3.93 per module for 27.
    BresenhamLine::PointAtDistance(c, back, second - 1, &x1);
    BresenhamLine::PointAtDistance(c, side, first - 1, &x2);
    *s = DistanceEuclidean(x1.x, x1.y, x2.x, x2.y) / modules;
    return 1;
}

} // namespace

// Needs subCorners to be set already. Both axes are measured into local copies first, so a failure
// on either leaves the candidate's sizes as they were.
void AztecMatrix::ReestimateModuleSizes(const RecognizerOptions* options, const Bitmap* bitmap,
                                        AztecCandidate* cand)
{
    double a = cand->moduleSizeA, b = cand->moduleSizeB;
    const FPixel centre{cand->subX, cand->subY};
    const FPixel* D = subCorners;
    if (!MeasureAxis(options, bitmap, rows, centre, D[0], D[1], D[2], D[3], &b))
        return;
    // Starting the corners at D[3] turns the mid-line by a quarter, so this call measures across
    // the columns where the first measured down the rows.
    if (!MeasureAxis(options, bitmap, rows, centre, D[3], D[0], D[1], D[2], &a))
        return;
    cand->moduleSizeA = a;
    cand->moduleSizeB = b;
    cand->moduleSize = (a + b) / 2.0;
}
