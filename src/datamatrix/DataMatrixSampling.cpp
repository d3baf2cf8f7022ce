// Module sampling of a located symbol: one pixel per module on the grid laid over the four
// corners by the two measured timing borders, codewords assembled through the module map,
// a check that the solid L lies under the grid, then correction and decoding.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/geometry/LineWalkers.h"
#include "core/util/StatusCodes.h"
#include "datamatrix/ReaderDataMatrix.h"

// The sampling grid: a parallelogram spanned by the top side (c0 -> c1) and the right
// side (c1 -> c2).
struct DataMatrixGrid {
    double x0, y0, topX, topY, sideX, sideY, T, S;

    explicit DataMatrixGrid(const tagPOINT* c)
    {
        x0 = c[0].x;
        y0 = c[0].y;
        topX = double(c[1].x) - c[0].x;
        topY = double(c[1].y) - c[0].y;
        sideX = double(c[2].x) - c[1].x;
        sideY = double(c[2].y) - c[1].y;
        T = std::hypot(topX, topY);
        S = std::hypot(sideX, sideY);
    }
    bool Usable() const { return T > 0.0 && S > 0.0; }
    // The two parts of the point at v along the top from c0 and u along the right side from
    // c2: c0 + (v / T) x top, and ((S - u) / S) x side; the pixel is their sum, truncated
    // towards zero.
    void ColumnTerm(double v, double* px, double* py) const
    {
        const double a = v / T;
        *px = x0 + a * topX;
        *py = y0 + a * topY;
    }
    void RowTerm(double u, double* px, double* py) const
    {
        const double b = (S - u) / S;
        *px = b * sideX;
        *py = b * sideY;
    }
};

namespace {

using Grid = DataMatrixGrid;

// The fewest rows of a size whose data regions are stacked in more than one band.
constexpr int kFirstBandedRows = 32;

bool StartsNewBand(int r, int rows)
{
    if (rows >= kFirstBandedRows && r == rows / 2 + 1)
        return true;
    if (rows >= 64 && rows < 120 && (r - 1) % (rows / 4) == 0)
        return true;
    if (rows >= 120 && (r - 1) % (rows / 6) == 0)
        return true;
    return false;
}

// The sizes of at least this many blocks first sample and correct block 0 alone: most
// samplings fail there, and block 0 holds at most half of the modules.
constexpr int kFirstSampledBlocks = 2;

// A bit of a codeword that no module carries: row 0, which SampleFirstBlock reads as light.
constexpr uint32_t kNoModule = 1;

// The codewords that FirstBlockFails reads, ascending, and for each the (row, column) of
// its eight modules, most significant bit first, as row << 16 | column (rows and columns
// from 1, as SampleDataModules counts them).
struct FirstBlockModules {
    std::vector<int> codewords;
    std::vector<uint32_t> modules;
};

// The column part of every sample point of a band, x0 + (v / T) x top, into x[1 .. columns - 2]
// and y[1 .. columns - 2] from the band's column positions, and their extremes as minimum x,
// maximum x, minimum y, maximum y: a row whose part moves those extremes inside the bitmap's
// margin has every point inside it.
inline void ColumnParts(const DataMatrixGrid& grid, const std::vector<double>& positions, int columns,
                        double* x, double* y, double* limits)
{
    for (int c = 1; c <= columns - 2; ++c)
        grid.ColumnTerm((positions[c] + positions[c + 1]) / 2.0, &x[c], &y[c]);
    double minX = x[1], maxX = x[1], minY = y[1], maxY = y[1];
    for (int c = 2; c <= columns - 2; ++c) {
        minX = std::min(minX, x[c]);
        maxX = std::max(maxX, x[c]);
        minY = std::min(minY, y[c]);
        maxY = std::max(maxY, y[c]);
    }
    limits[0] = minX;
    limits[1] = maxX;
    limits[2] = minY;
    limits[3] = maxY;
}

const FirstBlockModules& FirstBlockModulesOf(const DataMatrixSizeInfo& info)
{
    thread_local std::array<FirstBlockModules, kDataMatrixSizes.size()> built;
    FirstBlockModules& cached = built[size_t(&info - kDataMatrixSizes.data())];
    if (cached.codewords.empty()) {
        const int total = info.TotalCodewords();
        std::vector<bool> read(size_t(total), false);
        for (uint8_t order = 0; order < (info.blocks == 10 ? 2 : 1); ++order)
            for (int k : DataMatrixFirstBlockCodewords(info, order))
                read[size_t(k)] = true;
        const std::vector<uint32_t>& all = DataMatrixCodewordModules(info);
        const uint32_t innerColumns = uint32_t(info.columns - 2);
        const uint32_t moduleCount = uint32_t(info.rows - 2) * innerColumns;
        for (int k = 0; k < total; ++k) {
            if (!read[size_t(k)])
                continue;
            cached.codewords.push_back(k);
            for (int bit = 0; bit < 8; ++bit) {
                const uint32_t m = all[size_t(k) * 8 + size_t(bit)];
                cached.modules.push_back(m >= moduleCount ? kNoModule
                                                          : (m / innerColumns + 1) << 16 |
                                                                (m % innerColumns + 1));
            }
        }
    }
    return cached;
}

} // namespace

// Measures the column positions again on the dashed row above each new band of data regions
// and tests that the solid L lies under the grid; false when it does not. The measurements
// depend on the corners and pitches alone, so they are all made first (the L test uses the
// positions the last band left), and the test needs neither the module map nor the data
// modules: most false locations are rejected here, before either is touched.
bool ReaderDataMatrix::SolidLUnderGrid(const Bitmap* bitmap, const DataMatrixSymbol& symbol)
{
    return SolidLUnderGrid(bitmap, symbol, DataMatrixGrid(symbol.corners));
}

bool ReaderDataMatrix::SolidLUnderGrid(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                                       const DataMatrixGrid& grid)
{
    const int rows = symbol.rows;
    const int columns = symbol.columns;
    const int width = bitmap->width;
    const int height = bitmap->height;
    bandCount = 0;
    if (int(columnPositions.size()) != columns || int(rowPositions.size()) != rows)
        return false;
    if (!grid.Usable())
        return false;
    const tagPOINT* k = symbol.corners;
    // Symbols of fewer than 32 rows are one band of data regions high: no row starts a new
    // one, and the rows are not tested.
    for (int r = 1; rows >= kFirstBandedRows && r <= rows - 2; ++r) {
        if (!StartsNewBand(r, rows))
            continue;
        tagPOINT start{0, 0};
        Direction down;
        down.SetFromPoints(k[0], k[3]);
        MovePointEuclidean(&start, k[0].x, k[0].y, down, (r - 0.5) * symbol.rowPitch);
        Direction along;
        along.SetFromPoints(k[0], k[1]);
        TransitionWalk walk{1, DistanceEuclidean(k[3].x, k[3].y, k[2].x, k[2].y),
                            symbol.columnPitch, &measured};
        // The distances are worked out only when their number fits the size.
        if (CollectTransitionPixels(bitmap, start.x, start.y, &along, walk) == columns) {
            TransitionDistances(start.x, start.y, &measured);
            // The entries keep their storage from one sampling to the next.
            if (bandCount == bandPositions.size())
                bandPositions.emplace_back();
            bandPositions[bandCount].first = r;
            bandPositions[bandCount].second = measured;
            // The located positions are kept for the first band before a band replaces them;
            // while none has, they are still those in columnPositions.
            if (bandCount == 0)
                locatedColumns = columnPositions;
            ++bandCount;
            columnPositions = measured;
        }
    }

    // The solid L: column 0 at rows 1 .. rows - 1 and the bottom row at columns 1 .. columns - 2,
    // of which at least half must be ink. Each line shares one part of its points (the
    // column's, the row's), worked out once, and the test ends as soon as its outcome is
    // known.
    const int points = rows + columns - 3;
    int hits = 0;
    int left = points; // points not yet read
    // Known once half are ink, or once too few are left to make half.
    auto decided = [&] { return 2 * hits >= points || 2 * (hits + left) < points; };
    // Truncated towards zero, a pixel lies in 0 .. size - 1 exactly when the point lies in
    // (-1, size) and the size is at least 1; a point that is not a number fails both tests,
    // and one at 1e9 or beyond (which truncation maps to -1) fails the bound as well.
    const double xLimit = width >= 1 ? std::min(double(width), 1e9) : -1.0;
    const double yLimit = height >= 1 ? std::min(double(height), 1e9) : -1.0;
    auto inkAt = [&](double px, double py) {
        return px > -1.0 && px < xLimit && py > -1.0 && py < yLimit &&
               BitmapInkInside(bitmap, static_cast<int>(px), static_cast<int>(py));
    };
    // Neither outcome is known while fewer than half the points are read: a pass needs half
    // of them read as ink, a fail more than half read as light. So the first (points + 1) / 2
    // points are read without the test of the outcome, which starts with the next one.
    int unchecked = (points + 1) / 2;
    // Reads points 1 .. count of one line of the L; true when the outcome is known before
    // the line ends, which leaves the rest of the L unread.
    auto readLine = [&](int count, auto point) {
        const int plain = std::max(0, std::min(unchecked, count));
        unchecked -= plain;
        left -= plain;
        int n = 1;
        for (; n <= plain; ++n)
            hits += point(n);
        for (; n <= count; ++n, --left) {
            if (decided())
                return true;
            hits += point(n);
        }
        return false;
    };
    double fixedX, fixedY;
    grid.ColumnTerm((columnPositions[0] + columnPositions[1]) / 2.0, &fixedX, &fixedY);
    const bool known = readLine(rows - 1, [&](int i) {
        double rowX, rowY;
        grid.RowTerm((rowPositions[i - 1] + rowPositions[i]) / 2.0, &rowX, &rowY);
        return inkAt(fixedX + rowX, fixedY + rowY);
    });
    if (!known) {
        grid.RowTerm((rowPositions[0] + rowPositions[1]) / 2.0, &fixedX, &fixedY);
        readLine(columns - 2, [&](int c) {
            double columnX, columnY;
            grid.ColumnTerm((columnPositions[c] + columnPositions[c + 1]) / 2.0, &columnX,
                            &columnY);
            return inkAt(columnX + fixedX, columnY + fixedY);
        });
    }
    return 2 * hits >= points;
}

// Samples the data modules into codewords through the module map, with the column positions
// of each band as SolidLUnderGrid measured them.
void ReaderDataMatrix::SampleDataModules(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                                         uint8_t* codewords)
{
    SampleDataModules(bitmap, symbol, DataMatrixGrid(symbol.corners), codewords);
}

void ReaderDataMatrix::SampleDataModules(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                                         const DataMatrixGrid& grid, uint8_t* codewords)
{
    if (symbol.size == nullptr || symbol.size->rows != symbol.rows ||
        symbol.size->columns != symbol.columns)
        return;
    const int rows = symbol.rows;
    const int columns = symbol.columns;
    const int innerColumns = columns - 2;
    const int total = symbol.size->TotalCodewords();
    // The column part of every sample point, x0 + (v / T) x top, is the same on every row
    // of a band; it is worked out once per set of column positions (same operations, same
    // order). Entries 1 .. columns - 2 are all written before they are read, so the
    // storage is only sized, not cleared.
    columnX.resize(size_t(columns));
    columnY.resize(size_t(columns));
    // The extremes of the column parts, for the test of a whole row against the bitmap.
    double limits[4] = {0.0, 0.0, 0.0, 0.0};
    auto columnTerms = [&](const std::vector<double>& positions) {
        ColumnParts(grid, positions, columns, columnX.data(), columnY.data(), limits);
    };
    columnTerms(bandCount > 0 ? locatedColumns : columnPositions);
    // Held in locals: the codeword stores are byte stores, which the compiler must assume
    // may change anything, the vectors' own pointers included.
    const double* const partX = columnX.data();
    const double* const partY = columnY.data();
    size_t nextBand = 0;
    // The inner loop reads the row bytes itself, as BitmapInkAt does, once the pixel is known
    // to lie inside the bitmap's one-pixel margin. Each module's ink goes into a byte of its
    // own, and the codewords are gathered afterwards through the size's list of the modules
    // of each codeword: OR-ing every module straight into its codeword chained each store to
    // the one before it, as neighbouring modules mostly belong to the same codeword.
    const double xLimit = double(bitmap->width - 1);
    const double yLimit = double(bitmap->height - 1);
    const uint8_t* rows8 = bitmap->rows;
    const intptr_t stride = bitmap->stride;
    // The module bytes hold the stored bit of the pixel as their top bit (0x80 or 0), and the
    // polarity is applied to whole codewords when they are gathered: a module that reads as
    // light whatever the polarity (a point outside the margin, the bits no module carries)
    // holds the polarity itself.
    const uint8_t inkFlip = static_cast<uint8_t>(((bitmap->flags >> 1) & 1) << 7);
    const size_t moduleCount = size_t(rows - 2) * size_t(innerColumns);
    // One byte per module, and one more for the bits that no module carries (always light).
    moduleInk.resize(moduleCount + 1);
    uint8_t* const ink = moduleInk.data();
    ink[moduleCount] = inkFlip;
    // The coordinates are pointer-wide: a point inside the margin truncates to the same
    // value as an int would, without a widening per coordinate.
    auto storedAt = [&](intptr_t x, intptr_t y) {
        return static_cast<uint8_t>((rows8[y * stride + (x >> 3)] << (x & 7)) & 0x80);
    };
    for (int r = 1; r <= rows - 2; ++r) {
        if (nextBand < bandCount && bandPositions[nextBand].first == r)
            columnTerms(bandPositions[nextBand++].second);
        const double u = (rowPositions[rows - 1 - r] + rowPositions[rows - r]) / 2.0;
        double rowX, rowY;
        grid.RowTerm(u, &rowX, &rowY);
        uint8_t* const inkRow = ink + size_t(r - 1) * innerColumns - 1;
        // Adding the row part keeps the order of the column parts (rounding is monotonic),
        // so when the extremes lie inside the margin every point of the row does, and the
        // row is sampled without a test per point. Not-a-number extremes fail the test.
        if (limits[0] + rowX >= 1.0 && limits[1] + rowX < xLimit && limits[2] + rowY >= 1.0 &&
            limits[3] + rowY < yLimit) {
            // Four modules a step, which spares the loop's own count and test for three of
            // them.
            auto sample = [&](int c) {
                inkRow[c] = storedAt(static_cast<intptr_t>(partX[c] + rowX),
                                     static_cast<intptr_t>(partY[c] + rowY));
            };
            int c = 1;
            for (; c + 3 <= columns - 2; c += 4) {
                sample(c);
                sample(c + 1);
                sample(c + 2);
                sample(c + 3);
            }
            for (; c <= columns - 2; ++c)
                sample(c);
            continue;
        }
        for (int c = 1; c <= columns - 2; ++c) {
            // Truncated towards zero, a pixel lies in 1 .. limit - 1 exactly when the point
            // lies in [1, limit); a point that is not a number fails both tests. Points
            // outside read as light modules.
            const double px = partX[c] + rowX;
            const double py = partY[c] + rowY;
            inkRow[c] = (px >= 1.0 && px < xLimit && py >= 1.0 && py < yLimit)
                            ? storedAt(static_cast<intptr_t>(px), static_cast<intptr_t>(py))
                            : inkFlip;
        }
    }
    const unsigned flipMask = inkFlip ? 0xFFu : 0u;
    const uint32_t* modules = DataMatrixCodewordModules(*symbol.size).data();
    for (int k = 0; k < total; ++k, modules += 8) {
        const unsigned value =
            unsigned(ink[modules[0]]) | (unsigned(ink[modules[1]]) >> 1) |
            (unsigned(ink[modules[2]]) >> 2) | (unsigned(ink[modules[3]]) >> 3) |
            (unsigned(ink[modules[4]]) >> 4) | (unsigned(ink[modules[5]]) >> 5) |
            (unsigned(ink[modules[6]]) >> 6) | (unsigned(ink[modules[7]]) >> 7);
        codewords[k] |= static_cast<uint8_t>(value ^ flipMask);
    }
}

// Samples only the codewords that the correction of block 0 reads, the same points and the
// same pixels as SampleDataModules, one module at a time through the size's list of them.
bool ReaderDataMatrix::SampleFirstBlock(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                                        uint8_t* codewords)
{
    return SampleFirstBlock(bitmap, symbol, DataMatrixGrid(symbol.corners), codewords);
}

bool ReaderDataMatrix::SampleFirstBlock(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                                        const DataMatrixGrid& grid, uint8_t* codewords)
{
    if (symbol.size == nullptr || symbol.size->rows != symbol.rows ||
        symbol.size->columns != symbol.columns)
        return false;
    const int rows = symbol.rows;
    const int columns = symbol.columns;
    // The sets of column parts: the first band's, then one per re-measured band, each with
    // its extremes, worked out as SampleDataModules does.
    const size_t sets = 1 + bandCount;
    columnX.resize(sets * size_t(columns));
    columnY.resize(sets * size_t(columns));
    columnLimits.resize(4 * sets);
    for (size_t set = 0; set < sets; ++set) {
        const std::vector<double>& positions =
            set == 0 ? (bandCount > 0 ? locatedColumns : columnPositions)
                     : bandPositions[set - 1].second;
        ColumnParts(grid, positions, columns, columnX.data() + set * size_t(columns),
                    columnY.data() + set * size_t(columns), columnLimits.data() + 4 * set);
    }
    const double xLimit = double(bitmap->width - 1);
    const double yLimit = double(bitmap->height - 1);
    // Each row's part, its column parts and whether the row's extremes lie inside the margin
    // (then SampleDataModules reads the row without a test per point). Row 0 stands for the
    // bits that no module carries: its part is not a number, so its points fail the test of
    // the margin and read as light.
    rowParts.resize(size_t(rows));
    rowParts[0] = SampleRow{std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::quiet_NaN(), columnX.data(),
                            columnY.data(), false};
    size_t nextBand = 0;
    size_t set = 0;
    for (int r = 1; r <= rows - 2; ++r) {
        if (nextBand < bandCount && bandPositions[nextBand].first == r)
            set = ++nextBand;
        const double u = (rowPositions[rows - 1 - r] + rowPositions[rows - r]) / 2.0;
        double rowX, rowY;
        grid.RowTerm(u, &rowX, &rowY);
        const double* const limits = columnLimits.data() + 4 * set;
        const bool inside = limits[0] + rowX >= 1.0 && limits[1] + rowX < xLimit &&
                            limits[2] + rowY >= 1.0 && limits[3] + rowY < yLimit;
        rowParts[size_t(r)] = SampleRow{rowX, rowY, columnX.data() + set * size_t(columns),
                                        columnY.data() + set * size_t(columns), inside};
    }
    const uint8_t* rows8 = bitmap->rows;
    const intptr_t stride = bitmap->stride;
    const uint8_t inkFlip = static_cast<uint8_t>(((bitmap->flags >> 1) & 1) << 7);
    const unsigned flipMask = inkFlip ? 0xFFu : 0u;
    const SampleRow* const parts = rowParts.data();
    // The stored bit of the module's pixel as the top bit, as SampleDataModules has it.
    auto inkOf = [&](uint32_t e) -> unsigned {
        const SampleRow& row = parts[e >> 16];
        const size_t c = e & 0xFFFF;
        const double px = row.columnX[c] + row.x;
        const double py = row.columnY[c] + row.y;
        if (!row.inside && !(px >= 1.0 && px < xLimit && py >= 1.0 && py < yLimit))
            return inkFlip;
        const intptr_t x = static_cast<intptr_t>(px);
        const intptr_t y = static_cast<intptr_t>(py);
        return (rows8[y * stride + (x >> 3)] << (x & 7)) & 0x80;
    };
    const FirstBlockModules& list = FirstBlockModulesOf(*symbol.size);
    const uint32_t* modules = list.modules.data();
    for (int k : list.codewords) {
        const unsigned value = inkOf(modules[0]) | (inkOf(modules[1]) >> 1) |
                               (inkOf(modules[2]) >> 2) | (inkOf(modules[3]) >> 3) |
                               (inkOf(modules[4]) >> 4) | (inkOf(modules[5]) >> 5) |
                               (inkOf(modules[6]) >> 6) | (inkOf(modules[7]) >> 7);
        modules += 8;
        codewords[k] = static_cast<uint8_t>(value ^ flipMask);
    }
    return true;
}

// Samples the symbol for the current positions into codewords; -1 when the solid L is not
// under the grid, else 0.
int32_t ReaderDataMatrix::SampleCodewords(const Bitmap* bitmap, DataMatrixSymbol* symbol,
                                          uint8_t* codewords)
{
    if (!SolidLUnderGrid(bitmap, *symbol))
        return -1;
    SampleDataModules(bitmap, *symbol, codewords);
    return 0;
}

int32_t ReaderDataMatrix::SampleAndDecode(const Bitmap* bitmap, DataMatrixSymbol* symbol)
{
    if (timingInfos.empty())
        return -1;
    int32_t status = -1;
    DataMatrixDecodeResult decodeResult;
    if (!codewordBuffer) {
        codewordBuffer.reset(new (std::nothrow) uint8_t[kMaxCodewordBuffer]);
        if (!codewordBuffer)
            return ErrorOutOfMemory;
    }
    // The grid depends on the corners alone, which every size candidate shares.
    const DataMatrixGrid grid(symbol->corners);
    for (const TimingInfo& info : timingInfos) {
        symbol->columns = int32_t(info.columnPositions.size());
        symbol->rows = int32_t(info.rowPositions.size());
        symbol->columnPitch = info.columnPitch;
        symbol->rowPitch = info.rowPitch;
        columnPositions = info.columnPositions;
        rowPositions = info.rowPositions;
        const DataMatrixSizeInfo* size = FindDataMatrixSize(symbol->rows, symbol->columns);
        if (size == nullptr) {
            status = -1;
            continue;
        }
        // The size picks the module map, which is shared by every sampling of that size.
        symbol->size = size;
        checkWords = size->checkWords;
        const int total = size->TotalCodewords();
        status = -1;
        // Decoding fails whenever block 0 fails its correction, so a size of more than one
        // block first samples and corrects that block alone, and the rest only when it passes.
        auto firstBlockFails = [&] {
            if (size->blocks < kFirstSampledBlocks)
                return false;
            return SampleFirstBlock(bitmap, *symbol, grid, codewordBuffer.get()) &&
                   FirstBlockFails(codewordBuffer.get(), *size);
        };
        if (SolidLUnderGrid(bitmap, *symbol, grid) && !firstBlockFails()) {
            uint8_t* codewords = codewordBuffer.get();
            std::memset(codewords, 0, size_t(total));
            SampleDataModules(bitmap, *symbol, grid, codewords);
            // Correction and decoding depend on the size and the codewords alone, and the
            // corner shifts of the attempt ladder mostly sample the same codewords again.
            const int sizeIndex = int(symbol->size - kDataMatrixSizes.data());
            const uint64_t hash = FailedCodewordSet::Hash(sizeIndex, codewords, size_t(total));
            if (!failedCodewords.Contains(hash, sizeIndex, codewords, size_t(total))) {
                // Correction may change some blocks before another fails, so the set is
                // remembered as sampled.
                sampledCodewords.assign(codewords, codewords + total);
                status = DecodeCodewords(*symbol, &decodeResult, codewords, total);
                // Bounded, so a long scan of the largest sizes keeps its memory small.
                if (status != 0 && failedCodewords.Size() < 4096)
                    failedCodewords.Insert(hash, sizeIndex, sampledCodewords.data(),
                                           size_t(total));
            }
        }
        symbol->ReleaseModuleMap();
        // The decoding reads no corners, so they are worked out for a decoded symbol only.
        if (status == 0) {
            ExpandCorners(*symbol, &decodeResult);
            return AddResult(decodeResult);
        }
    }
    return status;
}
