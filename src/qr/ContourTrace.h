// The run graph of one finder candidate: runs of the ring colour grown row by row from the
// candidate's row, linked where they overlap, and the outline walked around the part that
// holds the leftmost run of the start row.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/geometry/PixelRun.h"
#include "core/image/Bitmap.h"

class ContourTrace {
public:
    // A run of the region. Its links (the overlapping nodes of the rows above and below, in
    // the order they were made) are links[firstLink .. firstLink + linkCount - 1] of the
    // trace: one array for the whole graph, so tracing noise costs no allocation per run.
    struct GraphNode {
        int32_t startX;
        int32_t endX;  // inclusive
        int32_t row;
        int32_t index;
        int32_t firstLink;
        int32_t linkCount;
    };

    struct LinkNode {
        int32_t node;
        int32_t side;  // 0 left, 1 right
    };

    ContourTrace();

    // Grows the region from the runs of row start.y over total pixels, at most reach - 1
    // rows up and down. A trace may be reused: each call starts afresh and keeps the room
    // its arrays have grown to.
    void TraceRegion(const Bitmap* bitmap, tagPOINT start, int total, int reach);
    // Fills outline with the boundary pixels of node 0's part of the graph, clockwise.
    void WalkOutline();

    int Find(int node);
    void Unite(int a, int b);

    int32_t colour = 0;
    std::vector<GraphNode> nodes;
    std::vector<int32_t> links;  // every node's links, node by node
    std::vector<int32_t> parent;
    std::vector<int32_t> rank;
    std::vector<tagPOINT> outline;

private:
    int AddNode(int startX, int endX, int row);
    void Link(int a, int b);
    void GatherLinks();

    // Scratch of TraceRegion and WalkOutline, kept for the next candidate.
    PixelRunList runs_{64};
    std::vector<std::pair<int32_t, int32_t>> linkPairs_;  // in the order the links were made
    std::vector<int32_t> startRow_, previous_, current_;
    std::vector<LinkNode> steps_;
};

// Inclusive intervals [a0, a1] and [b0, b1] overlap.
inline bool IntervalsOverlap(int a0, int a1, int b0, int b1) { return b1 >= a0 && a1 >= b0; }
