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
    std::vector<RunRegionSpan> spans;  // in increasing start x
};

struct RunRegion {
    std::vector<RunRegionRow> rows;    // consecutive, increasing y
    int32_t cursor = -1;               // index of the row as of the previous image row; -1 none
    int32_t left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;  // inclusive
    int32_t pixels = 0;
};

using RunRegionFilter = int (*)(const RunRegion& region);

class RunRegionList {
public:
    // Appends the accepted 8-connected regions of run colour `colour` inside the rectangle;
    // returns 0.
    int Extract(const Bitmap* bitmap, int left, int top, int width, int height, int colour,
                RunRegionFilter filter);
    // One run of row y into the open regions; 1.
    int AddRun(int x, int y, int length, int colour);
    void Clear();

    std::vector<std::unique_ptr<RunRegion>> finished;

private:
    void Close(std::unique_ptr<RunRegion> region, RunRegionFilter filter);
    std::vector<std::unique_ptr<RunRegion>> open;
};

FPixel RunRegionCentroid(const RunRegion& region);
bool RunRegionOutline(const RunRegion& region, std::deque<tagPOINT>* points);
int AcceptBullseyeRegion(const RunRegion& region);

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
