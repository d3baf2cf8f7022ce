// The run graph of one finder candidate: runs of the ring colour grown row by row from the
// candidate's row, linked where they overlap, and the outline walked around the part that
// holds the leftmost run of the start row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "qr/QRLineRuns.h"

// The runs of one row as a scan of x0 .. x1 gives them: run i starts at StartX(i) and ends at
// EndX(i), colours alternate from the first. The starts may reach back beyond x0 (the run
// holding x0 comes first or later); positions are clipped to x0 .. x1.
struct RowSpan {
    const int32_t* starts = nullptr;  // unclipped start of every run of the row
    int count = 0;
    int firstColour = 0;  // colour of run 0
    int rowEnd = 0;       // last pixel of the last run, unclipped
    int x0 = 0, x1 = -1;
    // Optional: the row's words as its scan gave them, from pixel wordOrigin on, covering
    // starts[0] .. rowEnd.
    const LineRunWord* words = nullptr;
    int wordOrigin = 0;

    // The run holding x (which must lie within the row's runs): the last start at or before x.
    // With the row's words it is counted from the bits of x's word; else it is found by a
    // binary search whose steps are selects rather than branches, since where a trace's rows
    // are noise the branches are a coin toss.
    int IndexAt(int x) const
    {
        if (count <= 0 || x < starts[0])
            return -1;
        if (words != nullptr && x <= rowEnd)
            return LineRunAt(words, wordOrigin, x);
        const int32_t* base = starts;
        for (int n = count; n > 1;) {
            const int half = n / 2;
            base = base[half] <= x ? base + half : base;
            n -= half;
        }
        return static_cast<int>(base - starts);
    }
    int Colour(int i) const { return i % 2 == 0 ? firstColour : 3 - firstColour; }
    int StartX(int i) const { return std::max(starts[i], x0); }
    int EndX(int i) const { return std::min(i + 1 < count ? starts[i + 1] - 1 : rowEnd, x1); }
};

// The runs of the rows of a search rectangle, each row scanned whole the first time it is
// asked for (by the finder search's row pass, or by a contour trace) and kept for the traces
// after it, which mostly cross the same rows.
class RowRunCache {
public:
    // Forgets every row; rows then come from the bitmap, over left .. right of rows top to
    // bottom.
    void Reset(const Bitmap* bitmap, int left, int top, int right, int bottom);
    // The runs of row y over x0 .. x1 exactly as a scan of that span gives them; false when
    // the span is not inside the rectangle (or the row cannot be scanned). Defined here: a
    // trace asks for a row on every step, and all but the first ask find it scanned.
    bool Row(int y, int x0, int x1, RowSpan* out)
    {
        if (y < top_ || y > bottom_ || x0 < left_ || x1 > right_ || x0 > x1)
            return false;
        const size_t row = static_cast<size_t>(y - top_);
        if (rowFirst_[row] < 0)
            ScanRow(row, y);
        if (rowCount_[row] == 0)
            return false;
        out->starts = starts_.data() + rowFirst_[row];
        out->count = rowCount_[row];
        out->firstColour = firstColour_[row];
        out->rowEnd = right_;
        out->x0 = x0;
        out->x1 = x1;
        out->words = words_.data() + rowWords_[row];
        out->wordOrigin = left_ & ~7;
        return true;
    }

private:
    // Scans row y, the row-th of the rectangle, the first time it is asked for.
    void ScanRow(size_t row, int y);

    const Bitmap* bitmap_ = nullptr;
    int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;
    std::vector<int32_t> rowFirst_;    // per row: index of its first run start; -1 not yet scanned
    std::vector<int32_t> rowCount_;    // per row: its number of runs (0: the scan failed)
    std::vector<uint8_t> firstColour_; // per row: colour of its first run
    RunStartList starts_;              // start x of every run, row after row as they were asked for
    std::vector<int32_t> rowWords_;    // per row: index of its first word in words_
    std::vector<LineRunWord> words_;   // the words of every scanned row, in the order of starts_
};

class ContourTrace {
public:
    // A run of the region. Its links are the overlapping nodes of the rows above (row - 1)
    // and below (row + 1). The runs of one neighbouring row that a run overlaps are consecutive
    // in that row's x order, and a row's nodes are made in x order one after the other, so
    // each side's links are a range of node indices, made in increasing order: a node keeps
    // the first and last index of each (last < 0 for none) and tracing noise costs no list per
    // run.
    struct GraphNode {
        int32_t startX;
        int32_t endX;  // inclusive
        int32_t row;
        int32_t index;
        int32_t aboveFirst = 0;
        int32_t aboveLast = -1;
        int32_t belowFirst = 0;
        int32_t belowLast = -1;
    };

    ContourTrace();

    // Grows the region from the runs of row start.y over total pixels, at most reach - 1
    // rows up and down. A trace may be reused: each call starts afresh and keeps the room
    // its arrays have grown to.
    // Rows come from `rows` where it knows them (it must describe this bitmap).
    void TraceRegion(const Bitmap* bitmap, tagPOINT start, int total, int reach,
                     RowRunCache* rows = nullptr);
    // Fills outline with the boundary pixels of node 0's part of the graph, clockwise.
    void WalkOutline();

    // Union-find over node indices with path compression; a union hangs the younger root
    // under the older, so a set's root is its earliest node. Only whether two nodes share a
    // root is ever asked, which any union rule answers alike. Defined here so that the
    // trace's inner loops inline them.
    int Find(int node)
    {
        int root = node;
        while (parent[root] != root)
            root = parent[root];
        while (parent[node] != root) {
            const int next = parent[node];
            parent[node] = root;
            node = next;
        }
        return root;
    }
    // Joins the sets of two roots, hanging the younger under the older; returns the root
    // of the joined set.
    int UniteRoots(int a, int b)
    {
        if (a == b)
            return a;
        parent[std::max(a, b)] = std::min(a, b);
        return std::min(a, b);
    }

    int32_t colour = 0;
    std::vector<GraphNode> nodes;
    int32_t linkCount = 0;  // links of all nodes: two for every overlapping pair
    std::vector<int32_t> parent;
    std::vector<tagPOINT> outline;

private:
    int AddNode(int startX, int endX, int row);

    // The runs of row y over x0 .. x1, from `rows` when it knows them, else scanned; false
    // when the span leaves the bitmap.
    bool RowRuns(const Bitmap* bitmap, RowRunCache* rows, int y, int x0, int x1, RowSpan* out);

    // Scratch of TraceRegion and WalkOutline, kept for the next candidate.
    RunStartList scannedStarts_;
    // The walk's pixels before they are copied to outline. It only ever grows, so the room a
    // walk asks for is cleared once for all later walks rather than again for each one.
    std::vector<tagPOINT> pixels_;
};

// Inclusive intervals [a0, a1] and [b0, b1] overlap.
inline bool IntervalsOverlap(int a0, int a1, int b0, int b1) { return b1 >= a0 && a1 >= b0; }
