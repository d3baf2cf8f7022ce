// Finder pattern search: 1:1:3:1:1 groups along every row and column of the search region,
// row groups kept where a column group crosses them the same way, then traced into locators.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/geometry/PixelRun.h"
#include "core/util/StatusCodes.h"
#include "qr/QRFinderSearch.h"
#include "qr/QRLineRuns.h"
#include "qr/ReaderQR.h"

namespace {

constexpr size_t kMaxCandidates = 9999;
constexpr int kGrid = 10;

// The runs of one row or column as the finder search codes them: run i covers positions
// starts[i] .. starts[i + 1] - 1 along the line (the last entry closes the last run), plus
// offset; the first run is of stored bit firstBit and the colours alternate from it.
struct LineRuns {
    std::vector<int32_t> starts;
    std::vector<int32_t> lengths;  // scratch
    int firstBit = 0;
    int offset = 0;
};

// Appends every finder group of the line, in increasing start: with a filter only those whose
// first run has that colour, which are every second run from the first such one. `fixed` is
// the row of a row and the x of a column.
void CollectLineGroups(LineRuns& line, bool vertical, int fixed, int32_t filter, std::vector<tagQRCandidateRun>* out)
{
    const std::vector<int32_t>& starts = line.starts;
    const int n = static_cast<int>(starts.size()) - 1;
    if (n < 5)
        return;
    std::vector<int32_t>& lengths = line.lengths;
    lengths.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lengths[i] = starts[i + 1] - starts[i];
    const int32_t firstColour = line.firstBit ? 2 : 1;
    int p = 0, step = 1;
    if (filter != 0) {
        step = 2;
        p = firstColour == filter ? 0 : 1;
    }
    const auto at = [&](int position) -> tagPOINT {
        return vertical ? tagPOINT{fixed, position + line.offset} : tagPOINT{position + line.offset, fixed};
    };
    for (; p + 4 < n; p += step) {
        if (!FinderCentreMayAgree(lengths.data() + p) || !IsFinderRunGroup(lengths.data() + p))
            continue;
        const int32_t colour = p % 2 == 0 ? firstColour : 3 - firstColour;
        out->push_back(MakeCandidateRun(colour, lengths.data() + p, at(starts[p]), at(starts[p + 1] - 1),
                                        at(starts[p + 4]), at(starts[p + 5] - 1)));
    }
}

// The runs of pixels x0 .. x1 of a packed row into line.
void ScanLine(const uint8_t* row, int x0, int x1, int offset, LineRuns* line)
{
    line->starts.clear();
    line->firstBit = AppendLineRunStarts(row, x0, x1, &line->starts);
    line->starts.push_back(x1 + 1);
    line->offset = offset;
}

} // namespace

// The columns are turned into rows of bits first and then scanned as rows are.
void CollectFinderColumnGroups(const Bitmap* bitmap, int left, int top, int right, int bottom, int32_t filter,
                               std::vector<tagQRCandidateRun>* out)
{
    TransposedColumns columns;
    columns.Build(bitmap->rows, bitmap->stride, left, top, right, bottom);
    LineRuns line;
    for (int x = left; x <= right; ++x) {
        ScanLine(columns.Column(x - left), 0, bottom - top, top, &line);
        CollectLineGroups(line, true, x, filter, out);
    }
}

void ThinFinderCandidates(std::vector<tagQRCandidateRun>* rows, std::vector<tagQRCandidateRun>* cols,
                          size_t maxCandidates)
{
    if (rows->size() <= maxCandidates && cols->size() <= maxCandidates)
        return;
    int maxModule = 0;
    for (const auto* list : {rows, cols})
        for (const tagQRCandidateRun& c : *list)
            maxModule = std::max(maxModule, c.module);
    std::vector<size_t> histogram(static_cast<size_t>(maxModule) + 1);
    for (const auto* list : {rows, cols})
        for (const tagQRCandidateRun& c : *list)
            ++histogram[c.module];
    while (rows->size() > maxCandidates || cols->size() > maxCandidates) {
        const int module = static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
        histogram[module] = 0;
        for (auto* list : {rows, cols})
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [module](const tagQRCandidateRun& c) { return c.module == module; }),
                        list->end());
    }
}

namespace {

bool Crosses(const tagQRCandidateRun& r, const tagQRCandidateRun& c)
{
    if (r.colour != c.colour)
        return false;
    const int* rl = r.runLengths;
    const int* cl = c.runLengths;
    // Each group must pass through the other's centre run. Looser bounds let salt-and-pepper
    // noise confirm most of its row groups, and every one of them costs a contour trace.
    const int rowCentre = r.firstStart.x + rl[0] + rl[1];
    if (c.firstStart.x < rowCentre || c.firstStart.x >= rowCentre + rl[2])
        return false;
    const int columnCentre = c.firstStart.y + cl[0] + cl[1];
    if (r.firstStart.y < columnCentre || r.firstStart.y >= columnCentre + cl[2])
        return false;
    if (std::min(r.total, c.total) * 100 < std::max(r.total, c.total) * 80)
        return false;
    return std::min(rl[2], cl[2]) * 100 >= std::max(rl[2], cl[2]) * 80;
}

} // namespace

int32_t ReaderQR::FindFinderPatterns(RecognizerOptions* options, Bitmap* bitmap)
{
    // The run-group filter knows only 0, 1 and 2; anything else would match no run and make
    // the iteration overrun, so it is refused before the scan starts.
    if (!options || !bitmap || !bitmap->rows || !IsValidFinderPolarity(options->polarity))
        return ErrorInvalidArgument;
    const int left = options->region.left, top = options->region.top;
    const int right = options->region.right, bottom = options->region.bottom;
    if (left < 0 || top < 0 || right >= bitmap->width || bottom >= bitmap->height || left > right || top > bottom ||
        bitmap->stride < (bitmap->width + 7) / 8)
        return ErrorInvalidArgument;
    const int32_t filter = options->polarity;
    const int W = right - left + 1;
    const int H = bottom - top + 1;

    // Only 1-bit rows have runs; an 8-bit bitmap gives no candidate and nothing is handed on.
    if (bitmap->bitsPerPixel != 1)
        return StatusOk;

    std::vector<tagQRCandidateRun> rowCandidates;
    LineRuns line;
    for (int y = top; y <= bottom; ++y) {
        ScanLine(bitmap->rows + static_cast<ptrdiff_t>(y) * bitmap->stride, left, right, 0, &line);
        CollectLineGroups(line, false, y, filter, &rowCandidates);
    }
    // Without row candidates nothing can be handed on.
    if (rowCandidates.empty())
        return StatusOk;

    std::vector<tagQRCandidateRun> columnCandidates;
    CollectFinderColumnGroups(bitmap, left, top, right, bottom, filter, &columnCandidates);
    ThinFinderCandidates(&rowCandidates, &columnCandidates, kMaxCandidates);

    std::array<std::vector<int>, kGrid * kGrid> rowGrid;
    std::array<std::vector<int>, kGrid * kGrid> columnGrid;
    for (size_t i = 0; i < rowCandidates.size(); ++i) {
        const tagQRCandidateRun& c = rowCandidates[i];
        const int rb = (c.firstStart.y - top) * kGrid / H;
        for (int cb = (c.firstStart.x - left) * kGrid / W; cb <= (c.lastEnd.x - left) * kGrid / W; ++cb)
            rowGrid[rb * kGrid + cb].push_back(static_cast<int>(i));
    }
    for (size_t i = 0; i < columnCandidates.size(); ++i) {
        const tagQRCandidateRun& c = columnCandidates[i];
        const int cb = (c.firstStart.x - left) * kGrid / W;
        for (int rb = (c.firstStart.y - top) * kGrid / H; rb <= (c.lastEnd.y - top) * kGrid / H; ++rb)
            columnGrid[rb * kGrid + cb].push_back(static_cast<int>(i));
    }

    std::vector<uint8_t> confirmed(rowCandidates.size(), 0);
    for (int cell = 0; cell < kGrid * kGrid; ++cell) {
        for (int ri : rowGrid[cell]) {
            if (confirmed[ri])
                continue;
            for (int ci : columnGrid[cell]) {
                if (Crosses(rowCandidates[ri], columnCandidates[ci])) {
                    confirmed[ri] = 1;
                    break;
                }
            }
        }
    }

    // The traces share the rows they scan while the hand-off lasts.
    RowRunCache rowRuns;
    rowRuns.Reset(bitmap, left, top, right, bottom);
    struct RowRunsInUse {
        QRPositionLocators& locators;
        ~RowRunsInUse() { locators.UseRowRuns(nullptr); }
    } inUse{locators};
    locators.UseRowRuns(&rowRuns);
    for (size_t i = 0; i < rowCandidates.size(); ++i) {
        if (confirmed[i])
            locators.AddCandidate(rowCandidates[i], bitmap, options);
    }
    return StatusOk;
}
