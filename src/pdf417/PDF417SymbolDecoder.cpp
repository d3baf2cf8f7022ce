// Decoding one framed PDF417 symbol: the row count checked against the row indicators, the
// left edge corrected where it lies outside the image, every codeword read with a cascade of
// readers, then error correction and high-level decoding; a second decode by columns when
// the first fails or is unsure.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/geometry/LineWalkers.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/ReaderPDF417.h"

namespace {

// Turns a framed symbol into decoded data. DecodeSymbol guards DecodeSymbolRows, which maps column
// boundaries and rows to pixels, adjusts the frame if the indicators or the image edge call for
// it, and reads the codewords row by row into a value list, a confidence table and an erasure
// list. CorrectAndDecode takes these together with the sizes in the frame. The record's frame is
// shared and changed in place, so DecodeByColumns, the second attempt, works from the adjusted
// frame. Whenever the frame changes, the geometry has to be computed again before any point is
// mapped.
struct RetryOffset {
    int dx, dy;
};
// Pixel shifts of a codeword's left boundary, tried in this order until a read is accepted.
constexpr RetryOffset CodewordRetryOffsets[6] = {{-2, 2}, {-2, -2}, {-2, 0}, {2, 2}, {2, -2}, {2, 0}};

int L1(tagPOINT a, tagPOINT b) { return DistanceL1(a, b); }

// Rounds half away from zero like the mapping's own points.
int RoundAway(double t) { return PDF417RoundCoordinate(t); }

// The three parts belong to one state of the frame; ComputeGeometry refills them together.
struct Geometry {
    PDF417Mapping mapping{};
    Direction topEdge;
    std::vector<int32_t> grid;
};

bool ComputeGeometry(const Bitmap* bitmap, PDF417SymbolFrame* frame, Geometry* g)
{
    if (!ComputeSymbolMapping(frame, &g->mapping))
        return false;
    g->topEdge.SetFromPoints(frame->corner1, frame->corner2);
    const PDF417Mapping& m = g->mapping;
    ReaderPDF417::RefineColumnGrid(bitmap, frame, g->topEdge, &g->grid, m.X0, m.Xu, m.Xv, m.Y0, m.Yu, m.Yv, m.Du,
                                   m.Dv);
    // Boundaries up to columns + 2 are used as indices into the grid without a further check, so a
    // grid of another size has to fail here.
    return static_cast<int>(g->grid.size()) == frame->columns + 3;
}

// The mapped point of column boundary u at row v, moved by the boundary's grid correction.
tagPOINT GridPoint(const Geometry& g, int u, double v)
{
    return MovedPointEuclidean(PDF417MapPoint(g.mapping, u, v), g.topEdge, g.grid[u]);
}

} // namespace

// Columns, rows and level come from the record, so the frame must already hold the final row count
// when this is called.
int ReaderPDF417::CorrectAndDecode(int* codewords, ReadPDF417CodewordConfidence* confidenceTable,
                                   int* erasurePositions, int erasureCount, const PDF417FrameRecord* frame,
                                   PDF417DecodeResult* decodeArea)
{
    if (!frame)
        return -1;
    return CorrectAndDecodeCodewords(codewords, confidenceTable, erasurePositions, erasureCount, frame->frame.columns,
                                     frame->frame.rows, frame->frame.ecLevel, decodeArea);
}

// Returns the number of rows the indicator columns show, or 0 when they give no usable answer. It
// reads both columns at many heights, finds the usual remainder per side and cluster, and takes
// the highest row among the words that fit it.
int ReaderPDF417::SampleRowIndicatorColumns(const Bitmap* bitmap, const PDF417FrameRecord* record,
                                            Direction topEdge, const std::vector<int32_t>& grid,
                                            const PDF417Mapping& mapping)
{
    const PDF417SymbolFrame& frame = record->frame;
    const int C = frame.columns, R = frame.rows;
    if (static_cast<int>(grid.size()) < C + 3)
        return 0;
    const double w = frame.moduleWidth;
    // A codeword is 17 modules wide and one module of tolerance is left either way: w = 3 gives 47
    // to 54 pixels around the nominal 51.
    const int minLen = static_cast<int>(16 * w - 0.5), maxLen = static_cast<int>(18 * w + 0.5);
    int histogram[6][30] = {};
    struct Entry {
        int value, cluster;
    };
    std::vector<Entry> left, right;

    // Ten samples per row, starting half a row early and ending half a row late, so a slightly
    // misplaced frame still meets the outer rows.
    for (double v = -0.5; R + 0.5 > v; v += 0.1) {
        for (int side = 0; side < 2; ++side) {
            // Boundary 1 is where the left indicator begins, after the start pattern; boundary C +
            // 2 follows the last data column and begins the right one.
            const int u = side == 0 ? 1 : C + 2;
            tagPOINT p = MovedPointEuclidean(PDF417MapPoint(mapping, u, v), topEdge, grid[u]);
            int confidence = 0;
            const int word = ReadCodeword(bitmap, &p, topEdge, maxLen, &confidence, minLen, nullptr);
            const int value = PDF417WordValue(word), cluster = PDF417WordCluster(word);
            if (value == PDF417ValueNone || cluster == 3 || value > 928)
                continue;
            histogram[3 * side + cluster][value % 30] += 1;
            std::vector<Entry>& list = side == 0 ? left : right;
            // Successive reads of the same value collapse to one entry; the histogram above still
            // counts each of them.
            if (list.empty() || list.back().value != value)
                list.push_back({value, cluster});
        }
    }

    int mode[6];
    // Among equal counts the lowest index wins, and a histogram without votes gives 0.
    for (int j = 0; j < 6; ++j) {
        mode[j] = 0;
        for (int i = 1; i < 30; ++i) {
            if (histogram[j][i] > histogram[j][mode[j]])
                mode[j] = i;
        }
    }
    // The right indicator carries the same three numbers in a rotated order.
    if (mode[3] + mode[4] + mode[5] != 0 && (mode[4] != mode[0] || mode[5] != mode[1] || mode[3] != mode[2]))
        return 0;

    // Row numbers run one way down a column, so the highest one is at the first or last kept entry
    // whichever way the rows go. Value 122 in cluster 1 gives 4 * 3 + 1 + 1 = 14 rows.
    int best = 0;
    for (int side = 0; side < 2; ++side) {
        std::vector<Entry> kept;
        for (const Entry& e : side == 0 ? left : right) {
            // A word whose remainder differs from its cluster's mode is taken as a misread, and
            // its row number must not raise the count.
            if (e.value % 30 == mode[3 * side + e.cluster])
                kept.push_back(e);
        }
        if (kept.empty())
            continue;
        for (const Entry& e : {kept.front(), kept.back()})
            best = std::max(best, (e.value / 30) * 3 + e.cluster + 1);
    }
    return best;
}

// Reads the data column by column along straight lines from corner1, using neither the mapping nor
// the grid, so it does not depend on what the first attempt computed from them. Returns -1 for an
// edge of length zero or sizes out of range.
int ReaderPDF417::DecodeByColumns(const Bitmap* bitmap, PDF417FrameRecord* record, PDF417DecodeResult* decodeArea)
{
    const PDF417SymbolFrame& frame = record->frame;
    const double top = DistanceEuclidean(frame.corner1, frame.corner2);
    const double leftEdge = DistanceEuclidean(frame.corner1, frame.corner4);
    const int C = frame.columns, R = frame.rows;
    if (top == 0 || leftEdge == 0 || C < 1 || R < 1 || C > 30 || R > PDF417MaxRows)
        return -1;
    const double ux = (frame.corner2.x - frame.corner1.x) / top, uy = (frame.corner2.y - frame.corner1.y) / top;
    const double vx = (frame.corner4.x - frame.corner1.x) / leftEdge, vy = (frame.corner4.y - frame.corner1.y) / leftEdge;
    std::vector<int> codewords(static_cast<size_t>(R) * C, 0);
    std::vector<int> erasures(static_cast<size_t>(R) * C, 0);
    int erasureCount = 0;
    // Start pattern, two indicators and C data columns take 17 modules each and the stop pattern
    // 18, so 10 columns make 14 * 17 + 1 = 239 modules. The mean of the top and bottom edges evens
    // out some perspective.
    const double m = (top + DistanceEuclidean(frame.corner3, frame.corner4)) / 2 / ((C + 4) * 17 + 1);
    const double cw = 17 * m;
    for (int j = 0; j < C; ++j) {
        // Start pattern and left indicator come first, so data column 0 begins two codeword widths
        // from the corner.
        const int x = static_cast<int>(frame.corner1.x + (j + 2) * cw * ux);
        const int y = static_cast<int>(frame.corner1.y + (j + 2) * cw * uy);
        ReadCodewordColumn(bitmap, record, j, x, y, codewords.data(), erasures.data(), &erasureCount, ux, uy, vx, vy);
    }
    return CorrectAndDecode(codewords.data(), nullptr, erasures.data(), erasureCount, record, decodeArea);
}

int ReaderPDF417::DecodeSymbol(const Bitmap* bitmap, PDF417FrameRecord* record, PDF417DecodeResult* decodeArea)
{
    if (!bitmap || !record || !decodeArea)
        return -1;
    try {
        return DecodeSymbolRows(bitmap, record, decodeArea);
    } catch (...) {
        // A failed allocation inside (grid, statistics, buffers) is a failed decode; the
        // buffers are owned by vectors and freed on the way out.
        return -1;
    }
}

int ReaderPDF417::DecodeSymbolRows(const Bitmap* bitmap, PDF417FrameRecord* record, PDF417DecodeResult* decodeArea)
{
    PDF417SymbolFrame& frame = record->frame;
    const int C = frame.columns, R = frame.rows;
    const double w = frame.moduleWidth;
    // Sizes the format allows; rowOrder holds 90 rows.
    if (C < 1 || C > 30 || R < 1 || R > PDF417MaxRows || !(w > 0) || !std::isfinite(w))
        return -1;
    // The buffers keep this size even if a smaller row count is adopted below, so indices computed
    // from the new row order still fit.
    const int T = R * C;
    int S = R;
    std::vector<int> codewords(T, 0);
    std::vector<int> erasures(T, 0);
    int erasureCount = 0;
    ReadPDF417CodewordConfidence table(T);
    if (!table.IsValid())
        return -1;
    auto addErasure = [&](int position) {
        if (position < T && erasureCount < T)
            erasures[erasureCount++] = position;
    };

    const int minLen = static_cast<int>(16 * w - 0.5), maxLen = static_cast<int>(18 * w + 0.5);
    Geometry g;
    if (!ComputeGeometry(bitmap, &frame, &g))
        return -1;

    const int indicatorRows = SampleRowIndicatorColumns(bitmap, record, g.topEdge, g.grid, g.mapping);
    // Smaller differences keep the frame's count: with 14 indicator rows a frame of 30 is
    // replaced, one of 28 is not.
    if (indicatorRows >= 1 && R > 2 * indicatorRows) {
        // The frame claims far more rows than the indicators show: adopt their count, and with
        // it the row order, which for descending rows counts down from the last row.
        frame.rows = indicatorRows;
        PDF417SetRowOrder(record, indicatorRows, record->rowsAscending != 0);
        frame.rowHeight = (DistanceEuclidean(frame.corner1, frame.corner4) + DistanceEuclidean(frame.corner2, frame.corner3)) / 2 /
                          indicatorRows;
        S = indicatorRows;
        // The mapping was built for the old row count and would place each row at the wrong
        // height.
        if (!ComputeGeometry(bitmap, &frame, &g))
            return -1;
    } else if (!BitmapContains(bitmap, frame.corner1)) {
        // The left edge lies outside the image: find the row-indicator edge three rows down
        // and move the left corners with it.
        tagPOINT p = GridPoint(g, 1, 0);
        const tagPOINT p0 = p;
        Direction leftDirection;
        leftDirection.SetFromPoints(frame.corner1, frame.corner4);
        p = MovedPointEuclidean(p, leftDirection, 3 * frame.rowHeight);
        if (SnapToInkRun(bitmap, &p, frame.rowDirection)) {
            // Half a module inwards puts the walk inside the bar instead of on its edge; the step
            // is taken back afterwards.
            p = MovedPointEuclidean(p, g.topEdge, 0.5 * w);
            Direction against(leftDirection);
            WalkUntilBackground(bitmap, &p, &against, 0, static_cast<int>(2.5 * w + 0.5));
            p = MovedPointEuclidean(p, g.topEdge, -0.5 * w);
            p = MovedPointEuclidean(p, leftDirection, 0.5 * frame.rowHeight);
            // Both left corners get the same shift while the right ones stay, so the top edge
            // turns and its direction has to be computed anew.
            const int dx = p.x - p0.x, dy = p.y - p0.y;
            tagPOINT c1{frame.corner1.x + dx, frame.corner1.y + dy};
            tagPOINT c4{frame.corner4.x + dx, frame.corner4.y + dy};
            const tagPOINT c2 = frame.corner2, c3 = frame.corner3;
            Direction topEdge;
            topEdge.SetFromPoints(c1, c2);
            PDF417SymbolFrame::Set(&frame, frame.columns, frame.rows, frame.ecLevel, frame.rowHeight, frame.moduleWidth,
                                   c1, c2, c3, c4, c1, c2, c3, c4, topEdge, leftDirection, 0);
            if (!ComputeGeometry(bitmap, &frame, &g))
                return -1;
        }
    }

    const PDF417Mapping& m = g.mapping;
    const Direction rowDirection = frame.rowDirection;
    int confidence = 0;  // carried over to reads by modules, which have none of their own
    for (int s = 0; s < S; ++s) {
        // s is the position down the image and places the points; r is the row's number in the
        // symbol and decides cluster and storage index. With 14 descending rows of 10 columns, s =
        // 0 gives r = 13, cluster 1 and first index 130.
        const int r = record->rowOrder[s];
        if (r < 0 || r >= R)
            continue;
        const int k = r % 3;
        int i = r * C;
        tagPOINT p2 = GridPoint(g, 2, s);
        const tagPOINT q0 = p2;
        // Without ink at the row's first data boundary the whole row is entered as erasures, so
        // the error correction knows these positions are missing.
        if (!SnapToInkRun(bitmap, &p2, rowDirection)) {
            for (int c = 0; c < C && i < T; ++c, ++i) {
                addErasure(i);
                table.SetItem(i, 100, PDF417WordNone);
                codewords[i] = 0;
            }
            continue;
        }
        // A snap this far has probably caught another bar, so the mapped point is used instead.
        if (L1(p2, q0) > 2 * w)
            p2 = q0;
        // u is the right boundary of the codeword and the previous p2 its left one, so data column
        // 0 is read at u = 3.
        for (int u = 3; u <= C + 2; ++u) {
            const tagPOINT p1 = p2;
            const double den = 1 + m.Du * u + m.Dv * s;
            // Even boundaries are sampled one pixel lower in the numerator.
            const double yNumerator = m.Y0 + m.Yu * u + m.Yv * s + (u % 2 == 0 ? 1 : 0);
            p2 = tagPOINT{RoundAway((m.X0 + m.Xu * u + m.Xv * s) / den), RoundAway(yNumerator / den)};
            p2 = MovedPointEuclidean(p2, g.topEdge, g.grid[u]);
            // The local module width follows perspective: boundaries 51 pixels apart give 3.
            const double wc = DistanceEuclidean(p1, p2) / 17;

            // Neighbouring rows use different clusters, so the cluster test rejects a word picked
            // up from the row above or below.
            auto accepted = [k](int word) {
                return PDF417WordValue(word) != PDF417ValueNone && PDF417WordCluster(word) == k;
            };
            int word = LookupCodewordByModules(ReadCodewordByModules(bitmap, p1.x, p1.y, &p2, &frame, wc));
            if (!accepted(word)) {
                // The reader gets a copy, because p1 is still needed as the origin of the retries.
                tagPOINT q = p1;
                word = ReadCodeword(bitmap, &q, rowDirection, maxLen, &confidence, minLen, nullptr);
            }
            for (int o = 0; o < 6 && !accepted(word); ++o) {
                tagPOINT q{p1.x + CodewordRetryOffsets[o].dx, p1.y + CodewordRetryOffsets[o].dy};
                // A shifted point that finds no ink, or snaps more than two modules away from p1,
                // is skipped and the word from the earlier read stays.
                if (!SnapToInkRun(bitmap, &q, rowDirection) || L1(q, p1) > 2 * wc)
                    continue;
                word = ReadCodeword(bitmap, &q, rowDirection, maxLen, &confidence, minLen, nullptr);
            }
            if (!accepted(word)) {
                // Half a row lower, between the two boundaries, as an ink profile.
                auto lower = [&](int t) {
                    const double d = 1 + m.Du * t + m.Dv * s;
                    tagPOINT pt{RoundAway((m.X0 + m.Xu * t + m.Xv * (s + 0.5)) / d),
                                RoundAway((m.Y0 + m.Yu * t + m.Yv * (s + 0.5)) / d)};
                    pt = MovedPointEuclidean(pt, g.topEdge, g.grid[t]);
                    tagPOINT snapped = pt;
                    return SnapToInkRun(bitmap, &snapped, rowDirection) ? snapped : pt;
                };
                const tagPOINT a = lower(u - 1), b = lower(u);
                // The profile height is the larger part of the mapping's step per row, with its
                // sign: Xv = -0.4 and Yv = 9.6 give 10.
                const int h = std::abs(static_cast<int>(m.Xv)) >= std::abs(static_cast<int>(m.Yv)) ? RoundAway(m.Xv)
                                                                                                    : RoundAway(m.Yv);
                word = ReadCodewordByProfile(bitmap, a.x, a.y, b.x, b.y, h, &confidence);
            }
            // All readers failed: the position becomes an erasure and the value bits are cleared,
            // so a word of the wrong cluster does not pass as data.
            if (!accepted(word)) {
                confidence = 100;
                addErasure(i);
                word &= ~PDF417ValueMask;
            }
            if (i < T) {
                table.SetItem(i, confidence, word);
                codewords[i] = PDF417WordValue(word);
                ++i;
            }
        }
    }
    // An adopted count is the symbol's: its codewords are S rows, not the rows first framed.
    frame.rows = S;
    int result = CorrectAndDecode(codewords.data(), &table, erasures.data(), erasureCount, record, decodeArea);
    // A confidence of exactly 50 still leads to the second attempt.
    if (result == 0 && decodeArea->confidence > 50)
        return 0;

    // Unsure or failed: decode again by columns and keep that when it decodes.
    uint8_t* keptData = decodeArea->data;
    const int keptLength = decodeArea->dataLength;
    const int keptConfidence = decodeArea->confidence;
    // The first result is set aside before the second attempt writes to the same structure;
    // otherwise its buffer could no longer be freed or restored.
    decodeArea->data = nullptr;
    decodeArea->dataLength = 0;
    // A successful decode by columns replaces the first result even if that one had decoded with
    // low confidence.
    if (DecodeByColumns(bitmap, record, decodeArea) == 0) {
        std::free(keptData);
        return 0;
    }
    // Whatever the failed attempt left is released before the first result goes back. The return
    // value is the first attempt's too, so an unsure success remains a success.
    std::free(decodeArea->data);
    decodeArea->data = keptData;
    decodeArea->dataLength = keptLength;
    decodeArea->confidence = keptConfidence;
    return result;
}
