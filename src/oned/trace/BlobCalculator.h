// Connected-component labelling of the ink of a 1-bit image, row by row over ink runs.
// Regions are 8-connected. The calculator calls a hook at each event of a region's life
// (start, continue, branch, merge, close) so that variants can collect more than the box.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/image/Bitmap.h"
#include "oned/trace/Blob.h"

class BlobCalcTrans;

// The parts of one chain: its first and last part, kept by the root of a union-find forest so
// that joining two chains and asking whether two parts share one take no walk along them.
struct BlobChain {
    BlobChain* parent = nullptr; // null at the root
    BlobCalcTrans* head = nullptr;
    BlobCalcTrans* tail = nullptr;

    BlobChain* Root()
    {
        BlobChain* c = this;
        while (c->parent) {
            if (c->parent->parent)
                c->parent = c->parent->parent;
            c = c->parent;
        }
        return c;
    }
};

// One open part of a region while the labeller works: a region with several runs in one
// row has one part per run, all linked in one chain.
class BlobCalcTrans {
public:
    BlobCalcTrans(int32_t row, int32_t runStart, int32_t runEnd)
        : top(row), left(runStart), right(runEnd), currentStart(runStart), currentEnd(runEnd)
    {
    }
    BlobCalcTrans(const BlobCalcTrans&) = delete;
    BlobCalcTrans& operator=(const BlobCalcTrans&) = delete;
    virtual ~BlobCalcTrans() = default;

    // Takes over the chain predecessor's top, left and right and unlinks the predecessor.
    virtual void AbsorbLinked();

    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t currentStart = 0;   // the run this part got in the row last processed
    int32_t currentEnd = 0;     // one past its last pixel
    int32_t previousEnd = 0;    // end of its run in the row before, widened by merges
    BlobCalcTrans* chainPrev = nullptr;
    BlobCalcTrans* chainNext = nullptr;
    BlobCalcTrans* activeNext = nullptr;
    BlobCalcTrans* activePrev = nullptr;
    BlobChain* chain = nullptr; // owned by the calculator for the run of FindBlobsInRect
};

class BlobCalculator {
public:
    BlobCalculator() = default;
    BlobCalculator(const BlobCalculator&) = delete;
    BlobCalculator& operator=(const BlobCalculator&) = delete;
    virtual ~BlobCalculator();

    // Labels the ink inside [left, right) x [top, bottom) clipped to the image and appends
    // one blob per region to out, in the order the regions close. Stops quietly (keeping
    // the blobs found so far) when memory runs out.
    void FindBlobsInRect(const Bitmap* image, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, BlobList* out);
    void FindBlobs(const Bitmap* image, BlobList* out);
    // Regions whose width + height (bottom - top + right - left) is below size are labelled
    // as usual but give no blob, for a caller that would delete such specks at once; 0, the
    // default, keeps every region.
    void SetSmallestBlob(int32_t size) { smallestBlob_ = size; }

    // Null when memory runs out. Reuses the parts of closed regions.
    virtual BlobCalcTrans* NewComponent(int32_t row, int32_t runStart, int32_t runEnd);
    virtual Blob* MakeBlob(const BlobCalcTrans* component);
    virtual void OnStart(BlobCalcTrans*) {}
    virtual void OnClose(BlobCalcTrans*, BlobList*) {}
    virtual void OnMerge(BlobCalcTrans*, BlobCalcTrans*) {}
    virtual void OnBranch(BlobCalcTrans*, BlobCalcTrans*) {}
    virtual void OnContinue(BlobCalcTrans*, int32_t) {}

    int32_t currentRow = 0;
    int32_t currentStart = 0;
    int32_t currentEnd = 0;
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;

private:
    bool KeepsBox(int32_t top, int32_t bottom, int32_t left, int32_t right) const
    {
        return int64_t{bottom} - top + (int64_t{right} - left) >= smallestBlob_;
    }

    int32_t smallestBlob_ = 0;
    // One region of the plain labelling: a union-find node whose root holds the box so far.
    struct Region {
        int32_t parent; // itself at the root
        int32_t top;
        int32_t left;
        int32_t right;
        int32_t continuedRow; // last row in which a run joined it, or in which it closed
    };

    // The labelling of a plain BlobCalculator, whose hooks do nothing and whose parts never
    // show: runs and regions in reused arrays instead of parts in a list. Same blobs, in the
    // same order, as the part-by-part labelling.
    void LabelPlain(const Bitmap* image, BlobList* out);
    // The root of a region; the regions of the row above are roots unless merged in this row.
    int32_t RegionRoot(int32_t region)
    {
        return regions_[region].parent == region ? region : SearchRoot(region);
    }
    int32_t SearchRoot(int32_t region);
    // Appends the blobs of the regions of the last row's runs that no run of row y joined,
    // ordered as their last parts close: by their rightmost run in that row.
    void CloseRegions(int32_t y, BlobList* out);
    // Writes the ink runs of row y inside the clip columns to runs as start and end pairs and
    // returns the number of values written; runs holds clip width + 2 values.
    int32_t RowRuns(const Bitmap* image, int32_t y, int32_t* runs) const;
    void Close(BlobCalcTrans* part, int32_t row, BlobList* out);
    void Merge(BlobCalcTrans* into, BlobCalcTrans* absorbed);
    void InsertAfter(BlobCalcTrans* where, BlobCalcTrans* part); // where null: at the head
    void InsertBefore(BlobCalcTrans* where, BlobCalcTrans* part); // where null: at the tail
    void Unlink(BlobCalcTrans* part);
    void DeleteAll();
    // Done with a part: plain parts are kept for NewComponent, others deleted.
    void Release(BlobCalcTrans* part);
    // A chain of its own for a part that starts a region; false when memory runs out.
    bool StartChain(BlobCalcTrans* part);

    BlobCalcTrans* head_ = nullptr;
    BlobCalcTrans* tail_ = nullptr;
    std::deque<BlobChain> chains_;
    std::vector<BlobCalcTrans*> spare_;
    // Plain labelling: the runs of the last row and of this row, the region of each run
    // (a root at the end of each row), the regions, those closing in a row, those merged
    // into others in a row, and the free entries.
    std::vector<int32_t> aboveRuns_;
    std::vector<int32_t> rowRuns_;
    std::vector<int32_t> aboveRegions_;
    std::vector<int32_t> rowRegions_;
    std::vector<Region> regions_;
    std::vector<int32_t> closing_;
    std::vector<int32_t> merged_;       // regions merged into others in this row
    std::vector<int32_t> spareRegions_; // entries of regions_ free for new regions
};
