// The run graph of one finder candidate: runs of the ring colour grown row by row from the
// candidate's row, linked where they overlap, and the outline walked around the part that
// holds the leftmost run of the start row.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"

class ContourTrace {
public:
    struct GraphNode {
        int32_t startX;
        int32_t endX;  // inclusive
        int32_t row;
        int32_t index;
        std::vector<int32_t> links;  // overlapping nodes of the rows above and below
    };

    struct LinkNode {
        int32_t node;
        int32_t side;  // 0 left, 1 right
    };

    ContourTrace();

    // Grows the region from the runs of row start.y over total pixels, at most reach - 1
    // rows up and down.
    void TraceRegion(const Bitmap* bitmap, tagPOINT start, int total, int reach);
    // Fills outline with the boundary pixels of node 0's part of the graph, clockwise.
    void WalkOutline();

    int Find(int node);
    void Unite(int a, int b);

    int32_t colour = 0;
    std::vector<GraphNode> nodes;
    std::vector<int32_t> parent;
    std::vector<int32_t> rank;
    std::vector<tagPOINT> outline;

private:
    int AddNode(int startX, int endX, int row);
};

// Inclusive intervals [a0, a1] and [b0, b1] overlap.
inline bool IntervalsOverlap(int a0, int a1, int b0, int b1) { return b1 >= a0 && a1 >= b0; }
