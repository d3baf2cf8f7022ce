// Search for Aztec bull's-eye cores: 8-connected regions of the symbol colour built from row
// runs, filtered by size and shape, outlined, cornered and verified into candidates.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "aztec/AztecCandidate.h"
#include "core/geometry/FPixel.h"
#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/result/RecognizerOptions.h"

struct RunRegionSpan {
    int32_t y;
    int32_t length;
    int32_t colour;
    int32_t startX;
};

struct RunRegionRow {
    int32_t y;
    int32_t pixels = 0;
    // The row's extent: the start of its first span and the last pixel of its last span.
    int32_t firstX = INT32_MAX;
    int32_t lastX = INT32_MIN;
    std::vector<RunRegionSpan> spans;  // in increasing start x; may be left empty, see below
};

// What the size and shape filter of an extraction looks at.
struct RunRegionBounds {
    int32_t left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;  // inclusive
    int32_t pixels = 0;
};

struct RunRegion : RunRegionBounds {
    std::vector<RunRegionRow> rows;    // consecutive, increasing y
    int32_t cursor = -1;               // index of the last row once the region is finished
};

// Decides from a finished region's bounds and pixel total whether it is kept; its rows are
// only built for the regions kept.
using RunRegionFilter = int (*)(const RunRegionBounds& region);

class RunRegionList {
public:
    // Appends the accepted 8-connected regions of run colour `colour` inside the rectangle;
    // returns 0.
    int Extract(const Bitmap* bitmap, int left, int top, int width, int height, int colour,
                RunRegionFilter filter);
    // The same regions as Extract, in no particular order: the 8-connected regions are labelled
    // as the runs arrive, without the open list order that fixes the order in which they close.
    // Without withSpans the rows hold their y, pixel total and extent but no spans, which is all
    // the bull's-eye search reads.
    int ExtractUnordered(const Bitmap* bitmap, int left, int top, int width, int height, int colour,
                         RunRegionFilter filter, bool withSpans = true);
    void Clear();

    std::vector<std::unique_ptr<RunRegion>> finished;

private:
    // A run held by an open region, one link of the region's chain of runs in no particular
    // order: a merge joins two chains, and the rows are sorted out once, for a region kept.
    struct RunNode {
        int32_t y;
        int32_t startX;
        int32_t length;
        int32_t next;  // -1 ends the chain
    };
    struct OpenRegion {
        RunRegionBounds bounds;
        int32_t head = -1, tail = -1;  // its chain of runs
    };
    // A run of the previous image row and the open region (by its rank) that holds it.
    struct CursorSpan {
        int32_t startX;
        int32_t endX;  // inclusive
        int32_t rank;
    };
    // A region started in the current row; it goes into the open list before the region of
    // rank `before` (the end of the list when that is the count of ranked regions).
    struct FreshRegion {
        int32_t before;
        OpenRegion region;
    };

    // One run of row y into the open regions; returns the open region that holds it, as a rank
    // or, for a region it started, as the ranked count plus its index among the fresh ones.
    int32_t AddRun(int x, int y, int length);
    int32_t Owner(int32_t rank);
    // Ends row y: puts the fresh regions into the open list, closes the regions the row did not
    // continue and indexes the row's runs for the next one.
    void EndRow(int y, RunRegionFilter filter);
    void Close(const OpenRegion& region, RunRegionFilter filter);
    void AddSpan(OpenRegion& region, int x, int y, int length);
    void Merge(OpenRegion& into, OpenRegion& from);

    // The open regions in list order as of the start of the row; their index is their rank.
    // A region merged into another during the row stays until the row ends, its alias
    // pointing towards the region that took it in.
    std::vector<OpenRegion> open;
    std::vector<int32_t> alias;
    std::vector<int32_t> front;  // per rank, where its previous-row extent begins
    std::vector<FreshRegion> fresh;
    std::vector<CursorSpan> cursorSpans;  // the previous row's runs, in increasing x
    std::vector<CursorSpan> rowSpans;     // the current row's runs, owners as AddRun gave them
    size_t firstSpan = 0;                 // cursor spans before it end left of every later run
    int32_t firstAnchor = 0;              // ranks before it are no insertion anchor any more
    std::vector<OpenRegion> next;         // the open list being built at a row's end
    std::vector<int32_t> rankAfter;
    // The runs of the open regions; the links of closed regions are reused through freeNodes.
    std::vector<RunNode> nodes;
    int32_t freeNodes = -1;
    int32_t colour = 1;
};

FPixel RunRegionCentroid(const RunRegion& region);
bool RunRegionOutline(const RunRegion& region, std::deque<tagPOINT>* points);
int AcceptBullseyeRegion(const RunRegionBounds& region);

class AztecCandidateList {
public:
    AztecCandidateList() = default;
    ~AztecCandidateList() = default;

    int Locate(const RecognizerOptions* options, const Bitmap* bitmap);
    std::unique_ptr<AztecCandidate> CandidateFromRegion(const RunRegion* region, const Bitmap* bitmap,
                                                        const RecognizerOptions* options);
    bool CentreHasSymbolColour(const Bitmap* bitmap, int x, int y) const;
    static int FindCoreCorners(const std::deque<tagPOINT>& outline, tagPOINT corners[4]);
    void Clear() { candidates.clear(); }

    std::vector<std::unique_ptr<AztecCandidate>> candidates;
    int32_t polarity = 1;
};
