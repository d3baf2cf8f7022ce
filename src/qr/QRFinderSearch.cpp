// Finder pattern search: 1:1:3:1:1 groups along every row and column of the search region,
// row groups kept where a column group crosses them the same way, then traced into locators.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/geometry/PixelRun.h"
#include "core/util/StatusCodes.h"
#include "qr/QRFinderSearch.h"
#include "qr/ReaderQR.h"

namespace {

constexpr size_t kMaxCandidates = 9999;
constexpr int kGrid = 10;

void CollectGroups(const PixelRunList& runs, int32_t filter, std::vector<tagQRCandidateRun>* out)
{
    const FinderRunSequence sequence(&runs, filter);
    const FinderRunIterator end = FinderRunSequence::End(sequence);
    for (FinderRunIterator it = FinderRunSequence::Begin(sequence); it != end; FinderRunIterator::Next(it))
        out->push_back(FinderRunIterator::Get(it));
}

} // namespace

// Column runs from the rows where each column's bit changes: whole bytes of consecutive rows
// are compared and only the differing bits are looked at.
void CollectFinderColumnGroups(const Bitmap* bitmap, int left, int top, int right, int bottom, int32_t filter,
                               std::vector<tagQRCandidateRun>* out)
{
    const int firstByte = left / 8;
    const int lastByte = (right + 8) / 8 - 1;
    const int columns = (lastByte - firstByte + 1) * 8;
    std::vector<uint8_t> startColour(columns);
    std::vector<std::vector<int32_t>> starts(columns);

    const uint8_t* row = bitmap->rows + static_cast<size_t>(top) * bitmap->stride;
    for (int b = firstByte; b <= lastByte; ++b) {
        for (int bit = 0; bit < 8; ++bit) {
            const int c = (b - firstByte) * 8 + bit;
            startColour[c] = (row[b] & (0x80 >> bit)) ? 2 : 1;
            starts[c].push_back(top);
        }
    }
    for (int y = top + 1; y <= bottom; ++y) {
        const uint8_t* above = row;
        row = bitmap->rows + static_cast<size_t>(y) * bitmap->stride;
        for (int b = firstByte; b <= lastByte; ++b) {
            // Only the bits that differ, highest (leftmost pixel) first.
            for (unsigned changed = row[b] ^ above[b]; changed != 0; changed &= changed - 1)
                starts[(b - firstByte) * 8 + 7 - __builtin_ctz(changed)].push_back(y);
        }
    }

    PixelRunList runs(64);
    for (int x = left; x <= right; ++x) {
        std::vector<int32_t>& t = starts[x - firstByte * 8];
        t.push_back(bottom + 1);
        const int n = static_cast<int>(t.size()) - 1;
        if (n < 5)
            continue;
        if (n > runs.capacity)
            runs.Reserve(n);
        int colour = startColour[x - firstByte * 8];
        for (int i = 0; i < n; ++i) {
            runs.runs[i] = PixelRun{colour, t[i + 1] - t[i], x, t[i], x, t[i + 1] - 1};
            colour = 3 - colour;
        }
        runs.count = n;
        CollectGroups(runs, filter, out);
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

    std::vector<tagQRCandidateRun> rowCandidates;
    PixelRunList runs(256);
    for (int y = top; y <= bottom; ++y) {
        if (runs.ScanRow(bitmap, left, y, W) != 0)
            continue;
        CollectGroups(runs, filter, &rowCandidates);
    }
    // Without row candidates nothing can be handed on (also the case for 8-bit bitmaps).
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
