// Finder pattern search: 1:1:3:1:1 groups along every row and column of the search region,
// row groups kept where a column group crosses them the same way, then traced into locators.
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/util/StatusCodes.h"
#include "qr/ContourTrace.h"
#include "qr/QRFinderSearch.h"
#include "qr/QRLineRuns.h"
#include "qr/ReaderQR.h"

namespace {

constexpr size_t kMaxCandidates = 9999;
constexpr int kGrid = 10;

// The runs of one row or column as the finder search codes them: run i covers positions
// starts[i] .. starts[i + 1] - 1 along the line, the last one up to end - 1, all plus offset;
// the colours alternate from the first run's.
struct LineRuns {
    const int32_t* starts;
    int count;
    int end;
    int32_t firstColour;
    int offset;
};

// Appends every finder group of the line, in increasing start: with a filter only those whose
// first run has that colour, which are every second run from the first such one. `fixed` is
// the row of a row and the x of a column; lengths and windows are scratch.
void CollectLineGroups(const LineRuns& line, bool vertical, int fixed, int32_t filter, std::vector<int32_t>* lengths,
                       std::vector<int32_t>* windows, std::vector<tagQRCandidateRun>* out)
{
    const int n = line.count;
    if (n < 5)
        return;
    const int32_t* starts = line.starts;
    // Scratch that only grows: every length and window read below is written first, so
    // room left from a longer line is not cleared again for each shorter one after it.
    if (lengths->size() < static_cast<size_t>(n)) {
        lengths->resize(static_cast<size_t>(n));
        windows->resize(static_cast<size_t>(n));
    }
    int32_t* length = lengths->data();
    for (int i = 0; i + 1 < n; ++i)
        length[i] = starts[i + 1] - starts[i];
    length[n - 1] = line.end - starts[n - 1];
    const auto endOf = [&](int run) { return (run + 1 < n ? starts[run + 1] : line.end) - 1; };
    const auto at = [&](int position) -> tagPOINT {
        return vertical ? tagPOINT{fixed, position + line.offset} : tagPOINT{position + line.offset, fixed};
    };
    int p = 0, step = 1;
    if (filter != 0) {
        step = 2;
        p = line.firstColour == filter ? 0 : 1;
    }
    // The windows whose centre run is long enough to pass (see IsFinderRunGroup) are listed
    // first, without a branch per window: on noise whether one is listed is a coin toss.
    // The list's end is a pointer and the bound is fixed, so a window costs its store, its
    // test and the step.
    int32_t* const window = windows->data();
    int32_t* listedEnd = window;
    for (const int limit = n - 4; p < limit; p += step) {
        *listedEnd = p;
        listedEnd += length[p + 2] >= 4 ? 1 : 0;
    }
    // Of those, the windows whose total and centre run can pass are kept, again without a
    // branch: on noise about half of them, on text and on blobs few.
    int32_t* keptEnd = window;
    for (const int32_t* w = window; w != listedEnd; ++w) {
        *keptEnd = *w;
        keptEnd += CentreRunMayPass(length + *w) ? 1 : 0;
    }
    // And of those the passing ones, also without a branch: about one in four passes on noise.
    int32_t* passingEnd = window;
    for (const int32_t* w = window; w != keptEnd; ++w) {
        *passingEnd = *w;
        passingEnd += IsFinderRunGroup(length + *w) ? 1 : 0;
    }
    for (const int32_t* w = window; w != passingEnd; ++w) {
        p = *w;
        const int32_t colour = p % 2 == 0 ? line.firstColour : 3 - line.firstColour;
        out->push_back(MakeCandidateRun(colour, length + p, at(starts[p]), at(endOf(p)), at(starts[p + 4]),
                                        at(endOf(p + 4))));
    }
}

} // namespace

// The columns are turned into rows of bits first and then scanned as rows are.
void CollectFinderColumnGroups(const Bitmap* bitmap, int left, int top, int right, int bottom, int32_t filter,
                               std::vector<tagQRCandidateRun>* out)
{
    TransposedColumns columns;
    columns.Build(bitmap->rows, bitmap->stride, left, top, right, bottom);
    RunStartList starts;
    std::vector<int32_t> lengths, windows;
    for (int x = left; x <= right; ++x) {
        starts.clear();
        const int bit = AppendLineRunStarts(columns.Column(x - left), 0, bottom - top, &starts);
        const LineRuns line{starts.data(), static_cast<int>(starts.size()), bottom - top + 1, bit ? 2 : 1, top};
        CollectLineGroups(line, true, x, filter, &lengths, &windows, out);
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

// The first position of a group's centre run along its line, from that of its first run.
int CentreRunStart(int firstStart, const tagQRCandidateRun& group)
{
    return firstStart + group.runLengths[0] + group.runLengths[1];
}

} // namespace

bool FinderGroupsCross(const tagQRCandidateRun& r, const tagQRCandidateRun& c)
{
    if (r.colour != c.colour)
        return false;
    const int* rl = r.runLengths;
    const int* cl = c.runLengths;
    // Each group must pass through the other's centre run. Looser bounds let salt-and-pepper
    // noise confirm most of its row groups, and every one of them costs a contour trace.
    const int rowCentre = CentreRunStart(r.firstStart.x, r);
    if (c.firstStart.x < rowCentre || c.firstStart.x >= rowCentre + rl[2])
        return false;
    const int columnCentre = CentreRunStart(c.firstStart.y, c);
    if (r.firstStart.y < columnCentre || r.firstStart.y >= columnCentre + cl[2])
        return false;
    if (std::min(r.total, c.total) * 100 < std::max(r.total, c.total) * 80)
        return false;
    return std::min(rl[2], cl[2]) * 100 >= std::max(rl[2], cl[2]) * 80;
}

std::vector<uint8_t> ConfirmCrossedRowGroups(const std::vector<tagQRCandidateRun>& rowCandidates,
                                             const std::vector<tagQRCandidateRun>& columnCandidates, int left,
                                             int top, int right, int bottom)
{
    const int W = right - left + 1;
    const int H = bottom - top + 1;
    // Each cell's groups of either kind in increasing index, all cells' lists in one array per
    // kind: the cells of every group are counted first, so the lists are laid out once rather
    // than grown a group at a time. A row group covers the cells first .. last of its grid row
    // `line`, a column group the cells first .. last of its grid column.
    struct Cover {
        int line, first, last;
    };
    std::vector<Cover> rowCover(rowCandidates.size()), columnCover(columnCandidates.size());
    std::array<int, kGrid * kGrid + 1> rowBegin{}, columnBegin{};
    for (size_t i = 0; i < rowCandidates.size(); ++i) {
        const tagQRCandidateRun& c = rowCandidates[i];
        Cover& cover = rowCover[i];
        cover = Cover{(c.firstStart.y - top) * kGrid / H, (c.firstStart.x - left) * kGrid / W,
                      (c.lastEnd.x - left) * kGrid / W};
        for (int cb = cover.first; cb <= cover.last; ++cb)
            ++rowBegin[cover.line * kGrid + cb + 1];
    }
    for (size_t i = 0; i < columnCandidates.size(); ++i) {
        const tagQRCandidateRun& c = columnCandidates[i];
        Cover& cover = columnCover[i];
        cover = Cover{(c.firstStart.x - left) * kGrid / W, (c.firstStart.y - top) * kGrid / H,
                      (c.lastEnd.y - top) * kGrid / H};
        for (int rb = cover.first; rb <= cover.last; ++rb)
            ++columnBegin[rb * kGrid + cover.line + 1];
    }
    for (int cell = 0; cell < kGrid * kGrid; ++cell) {
        rowBegin[cell + 1] += rowBegin[cell];
        columnBegin[cell + 1] += columnBegin[cell];
    }
    std::vector<int> rowGrid(static_cast<size_t>(rowBegin[kGrid * kGrid]));
    std::vector<int> columnGrid(static_cast<size_t>(columnBegin[kGrid * kGrid]));
    std::array<int, kGrid * kGrid> fill;
    std::copy(rowBegin.begin(), rowBegin.end() - 1, fill.begin());
    for (size_t i = 0; i < rowCover.size(); ++i) {
        const Cover& cover = rowCover[i];
        for (int cb = cover.first; cb <= cover.last; ++cb)
            rowGrid[static_cast<size_t>(fill[cover.line * kGrid + cb]++)] = static_cast<int>(i);
    }
    std::copy(columnBegin.begin(), columnBegin.end() - 1, fill.begin());
    for (size_t i = 0; i < columnCover.size(); ++i) {
        const Cover& cover = columnCover[i];
        for (int rb = cover.first; rb <= cover.last; ++rb)
            columnGrid[static_cast<size_t>(fill[rb * kGrid + cover.line]++)] = static_cast<int>(i);
    }

    // Only whether some column group of the cell crosses a row group matters, not which one,
    // and a crossing column group starts inside the row group's centre run: the cell's column
    // groups are sorted by x and only those starting there are tested.
    std::vector<uint8_t> confirmed(rowCandidates.size(), 0);
    std::vector<std::pair<int32_t, int>> byX;  // (x, column candidate) of one cell
    for (int cell = 0; cell < kGrid * kGrid; ++cell) {
        if (rowBegin[cell] == rowBegin[cell + 1] || columnBegin[cell] == columnBegin[cell + 1])
            continue;
        byX.clear();
        for (int k = columnBegin[cell]; k < columnBegin[cell + 1]; ++k) {
            const int ci = columnGrid[static_cast<size_t>(k)];
            byX.emplace_back(columnCandidates[ci].firstStart.x, ci);
        }
        std::sort(byX.begin(), byX.end());
        for (int k = rowBegin[cell]; k < rowBegin[cell + 1]; ++k) {
            const int ri = rowGrid[static_cast<size_t>(k)];
            if (confirmed[ri])
                continue;
            const tagQRCandidateRun& r = rowCandidates[ri];
            const int centre = CentreRunStart(r.firstStart.x, r);
            auto it = std::lower_bound(byX.begin(), byX.end(), std::pair<int32_t, int>{centre, -1});
            for (; it != byX.end() && it->first < centre + r.runLengths[2]; ++it) {
                if (FinderGroupsCross(r, columnCandidates[it->second])) {
                    confirmed[ri] = 1;
                    break;
                }
            }
        }
    }

    return confirmed;
}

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

    // Only 1-bit rows have runs; an 8-bit bitmap gives no candidate and nothing is handed on.
    if (bitmap->bitsPerPixel != 1)
        return StatusOk;

    // The row pass keeps the runs of every row for the contour traces, which mostly cross
    // the rows of the candidates they start from.
    RowRunCache rowRuns;
    rowRuns.Reset(bitmap, left, top, right, bottom);
    std::vector<tagQRCandidateRun> rowCandidates;
    std::vector<int32_t> lengths, windows;
    for (int y = top; y <= bottom; ++y) {
        RowSpan span;
        if (!rowRuns.Row(y, left, right, &span))
            continue;
        const LineRuns line{span.starts, span.count, right + 1, span.firstColour, 0};
        CollectLineGroups(line, false, y, filter, &lengths, &windows, &rowCandidates);
    }
    // Without row candidates nothing can be handed on.
    if (rowCandidates.empty())
        return StatusOk;

    std::vector<tagQRCandidateRun> columnCandidates;
    CollectFinderColumnGroups(bitmap, left, top, right, bottom, filter, &columnCandidates);
    ThinFinderCandidates(&rowCandidates, &columnCandidates, kMaxCandidates);

    const std::vector<uint8_t> confirmed =
        ConfirmCrossedRowGroups(rowCandidates, columnCandidates, left, top, right, bottom);

    // The traces share the rows while the hand-off lasts.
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
