// Row-by-row run merging of the blob labeller. The open parts form an active list ordered
// by x; each run of a row is compared only with the parts at the cursor of that list. The
// parts of one region are linked in a chain whose ends and identity a union-find keeps.
#include "oned/trace/BlobCalculator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include "core/util/BitWords.h"
#include "core/util/LineRunStarts.h"

namespace {

void TakeBox(BlobCalcTrans* into, const BlobCalcTrans* from)
{
    into->top = std::min(into->top, from->top);
    into->left = std::min(into->left, from->left);
    into->right = std::max(into->right, from->right);
}

Blob* NewBlob(int32_t top, int32_t bottom, int32_t left, int32_t right)
{
    Blob* blob = new (std::nothrow) Blob();
    if (blob) {
        blob->top = top;
        blob->bottom = bottom;
        blob->left = left;
        blob->right = right;
    }
    return blob;
}

void LeaveChain(BlobCalcTrans* part)
{
    if (part->chain) {
        BlobChain* root = part->chain->Root();
        if (root->head == part)
            root->head = part->chainNext;
        if (root->tail == part)
            root->tail = part->chainPrev;
    }
    if (part->chainPrev)
        part->chainPrev->chainNext = part->chainNext;
    if (part->chainNext)
        part->chainNext->chainPrev = part->chainPrev;
    part->chainPrev = part->chainNext = nullptr;
}


} // namespace

void BlobCalcTrans::AbsorbLinked()
{
    BlobCalcTrans* predecessor = chainPrev;
    if (!predecessor)
        return;
    TakeBox(this, predecessor);
    LeaveChain(predecessor);
}

BlobCalculator::~BlobCalculator()
{
    DeleteAll();
    for (BlobCalcTrans* part : spare_)
        delete part;
}

BlobCalcTrans* BlobCalculator::NewComponent(int32_t row, int32_t runStart, int32_t runEnd)
{
    if (spare_.empty())
        return new (std::nothrow) BlobCalcTrans(row, runStart, runEnd);
    BlobCalcTrans* part = spare_.back();
    spare_.pop_back();
    part->~BlobCalcTrans();
    return new (part) BlobCalcTrans(row, runStart, runEnd);
}

void BlobCalculator::Release(BlobCalcTrans* part)
{
    if (typeid(*part) == typeid(BlobCalcTrans)) {
        try {
            spare_.push_back(part);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    delete part;
}

Blob* BlobCalculator::MakeBlob(const BlobCalcTrans* component)
{
    return NewBlob(component->top, component->bottom, component->left, component->right);
}

void BlobCalculator::FindBlobs(const Bitmap* image, BlobList* out)
{
    if (!image)
        return;
    FindBlobsInRect(image, 0, 0, image->width, image->height, out);
}

void BlobCalculator::InsertAfter(BlobCalcTrans* where, BlobCalcTrans* part)
{
    part->activePrev = where;
    part->activeNext = where ? where->activeNext : head_;
    if (part->activeNext)
        part->activeNext->activePrev = part;
    else
        tail_ = part;
    if (where)
        where->activeNext = part;
    else
        head_ = part;
}

void BlobCalculator::InsertBefore(BlobCalcTrans* where, BlobCalcTrans* part)
{
    InsertAfter(where ? where->activePrev : tail_, part);
}

void BlobCalculator::Unlink(BlobCalcTrans* part)
{
    if (part->activePrev)
        part->activePrev->activeNext = part->activeNext;
    else
        head_ = part->activeNext;
    if (part->activeNext)
        part->activeNext->activePrev = part->activePrev;
    else
        tail_ = part->activePrev;
    part->activePrev = part->activeNext = nullptr;
}

void BlobCalculator::DeleteAll()
{
    while (head_) {
        BlobCalcTrans* part = head_;
        Unlink(part);
        delete part;
    }
    chains_.clear();
}

bool BlobCalculator::StartChain(BlobCalcTrans* part)
{
    try {
        chains_.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    part->chain = &chains_.back();
    part->chain->head = part->chain->tail = part;
    return true;
}

void BlobCalculator::Close(BlobCalcTrans* part, int32_t row, BlobList* out)
{
    OnClose(part, out);
    part->bottom = row;
    Unlink(part);
    if (part->chainPrev) {
        TakeBox(part->chainPrev, part);
        LeaveChain(part);
    } else if (part->chainNext) {
        part->chainNext->AbsorbLinked();
    } else if (KeepsBox(part->top, part->bottom, part->left, part->right)) {
        // The last open part of its region: the region is complete.
        if (Blob* blob = MakeBlob(part))
            out->Append(blob);
    }
    Release(part);
}

void BlobCalculator::Merge(BlobCalcTrans* into, BlobCalcTrans* absorbed)
{
    BlobChain* intoChain = into->chain->Root();
    BlobChain* absorbedChain = absorbed->chain->Root();
    if (intoChain != absorbedChain) {
        // Two regions meet: splice the absorbed part's whole chain in after `into`.
        BlobCalcTrans* first = absorbedChain->head;
        BlobCalcTrans* last = absorbedChain->tail;
        absorbedChain->parent = intoChain;
        if (intoChain->tail == into)
            intoChain->tail = last;
        BlobCalcTrans* after = into->chainNext;
        into->chainNext = first;
        first->chainPrev = into;
        last->chainNext = after;
        if (after)
            after->chainPrev = last;
    }
    OnMerge(into, absorbed);
    into->previousEnd = absorbed->currentEnd;
    TakeBox(into, absorbed);
    LeaveChain(absorbed);
    Unlink(absorbed);
    Release(absorbed);
}

int32_t BlobCalculator::RowRuns(const Bitmap* image, int32_t y, int32_t* runs) const
{
    int32_t count = 0;
    if (image->stride < (image->width + 7) / 8) {
        // A stride too short for the width: the row is read as the run finder reads it.
        int32_t x = clipLeft;
        int32_t runStart = 0;
        int32_t runEnd = 0;
        while (x < clipRight && BitmapNextInkRun(image, x, y, &runStart, &runEnd)) {
            if (runStart >= clipRight)
                break;
            runEnd = std::min(runEnd, clipRight);
            x = runEnd;
            runs[count++] = runStart;
            runs[count++] = runEnd;
        }
        return count;
    }
    // Sixty-four pixels at a time, the leftmost pixel in the top bit. The pixels outside the
    // clip columns count as background, which cuts a run at the clip right as the run finder
    // does; the bytes read all lie within the row's (width + 7) / 8.
    const uint8_t* row = image->rows + static_cast<intptr_t>(y) * image->stride;
    const uint64_t flip = (image->flags & kBitmapInkIsZero) ? ~uint64_t(0) : 0;
    const int32_t endByte = (clipRight + 7) / 8;
    // The pixels where the colour changes (the pixel before the clip counting as background)
    // are, in order, the starts and ends of the ink runs; a run still open at the last
    // pixel ends at the clip right.
    uint64_t previous = 0; // the last pixel of the word before, in the low bit
    for (int32_t byte = clipLeft / 8; byte < endByte; byte += 8) {
        uint64_t word = LoadBitWord(row + byte, std::min<int32_t>(8, endByte - byte)) ^ flip;
        const int32_t base = byte * 8;
        if (base < clipLeft)
            word &= ~uint64_t(0) >> (clipLeft - base);
        if (clipRight - base < 64)
            word &= ~(~uint64_t(0) >> (clipRight - base));
        uint64_t changes = word ^ (word >> 1 | previous << 63);
        previous = word & 1;
        // A word full of changes (noise) goes a byte at a time, each byte writing eight
        // entries, its changes and then fillers that the next byte's overwrite. Only a word
        // 64 pixels or more before the clip right is taken so: its changes then lie at least
        // 64 entries before the end of the room, which holds one per pixel of the clip.
        if (clipRight - base >= 64 && BitCount(changes) >= 16) {
            for (int shift = 56; shift >= 0; shift -= 8)
                count += WriteByteSetBits(runs + count, static_cast<uint32_t>(changes >> shift) & 0xFF, base + 56 - shift);
            continue;
        }
        // Taken from the top: each change found is shifted out with the pixels before it.
        int32_t pixel = base;
        while (changes) {
            const int skip = __builtin_clzll(changes);
            pixel += skip;
            runs[count++] = pixel;
            changes = changes << skip << 1;
            ++pixel;
        }
    }
    if (count % 2 != 0)
        runs[count++] = clipRight;
    return count;
}

int32_t BlobCalculator::SearchRoot(int32_t region)
{
    while (regions_[region].parent != region) {
        regions_[region].parent = regions_[regions_[region].parent].parent;
        region = regions_[region].parent;
    }
    return region;
}

void BlobCalculator::CloseRegions(int32_t y, BlobList* out)
{
    // From the right, so that each region is met first at its rightmost run.
    closing_.clear();
    for (size_t k = aboveRegions_.size(); k-- > 0;) {
        // A region that a run here joined is marked at each of its roots of the row start,
        // and one that none joined is still such a root.
        Region& region = regions_[aboveRegions_[k]];
        if (region.continuedRow == y)
            continue;
        region.continuedRow = y; // closed: met once
        closing_.push_back(aboveRegions_[k]);
    }
    for (size_t k = closing_.size(); k-- > 0;) {
        const Region& region = regions_[closing_[k]];
        if (!KeepsBox(region.top, y, region.left, region.right))
            continue;
        if (Blob* blob = NewBlob(region.top, y, region.left, region.right))
            out->Append(blob);
    }
}

void BlobCalculator::LabelPlain(const Bitmap* image, BlobList* out)
{
    // Room for the runs and for a closing pair past them that no run can touch: the scans
    // over the runs of the row above stop at it without counting them.
    constexpr int32_t kNoRun = std::numeric_limits<int32_t>::max();
    const size_t runCapacity = size_t(clipRight - clipLeft) + 4;
    aboveRuns_.resize(runCapacity);
    rowRuns_.resize(runCapacity);
    aboveRuns_[0] = aboveRuns_[1] = kNoRun;
    aboveRegions_.clear();
    regions_.clear();
    spareRegions_.clear();
    // A merge absorbs a region that a run of the row above holds, each at most once a row,
    // so a row's merges fit in one entry per run above; they are written without a call.
    merged_.resize(runCapacity);
    for (int32_t y = clipTop; y < clipBottom; ++y) {
        int32_t* const merged = merged_.data();
        size_t mergedCount = 0;
        currentRow = y;
        int32_t* const runs = rowRuns_.data();
        const size_t runCount = size_t(RowRuns(image, y, runs)) / 2;
        runs[2 * runCount] = runs[2 * runCount + 1] = kNoRun;
        const int32_t* const above = aboveRuns_.data();
        rowRegions_.resize(runCount);
        size_t firstAbove = 0; // the first run above that may touch this run or a later one
        for (size_t i = 0; i < runCount; ++i) {
            const int32_t start = runs[2 * i];
            const int32_t end = runs[2 * i + 1];
            // [s1, e1) above and [s2, e2) here touch when s2 <= e1 and s1 <= e2.
            while (above[2 * firstAbove + 1] < start)
                ++firstAbove;
            int32_t joined = -1;
            for (size_t k = firstAbove; above[2 * k] <= end; ++k) {
                // The root, halving the path to it as SearchRoot does.
                int32_t other = aboveRegions_[k];
                while (regions_[other].parent != other) {
                    regions_[other].parent = regions_[regions_[other].parent].parent;
                    other = regions_[other].parent;
                }
                if (joined < 0) {
                    joined = other;
                } else if (other != joined) {
                    // Which of the two stays the root changes no box and no closing order;
                    // keeping the one that began higher up keeps a large region (on noise,
                    // one that spans the frame) the root, so that its many runs in this row
                    // and the next are found in one step rather than through the other.
                    int32_t absorbed = other;
                    if (regions_[other].top < regions_[joined].top)
                        std::swap(joined, absorbed);
                    Region& into = regions_[joined];
                    Region& from = regions_[absorbed];
                    from.parent = joined;
                    from.continuedRow = y;
                    merged[mergedCount++] = absorbed;
                    into.top = std::min(into.top, from.top);
                    into.left = std::min(into.left, from.left);
                    into.right = std::max(into.right, from.right);
                }
            }
            if (joined < 0) {
                if (spareRegions_.empty()) {
                    joined = int32_t(regions_.size());
                    regions_.push_back(Region{joined, y, start, end, y});
                } else {
                    joined = spareRegions_.back();
                    spareRegions_.pop_back();
                    regions_[joined] = Region{joined, y, start, end, y};
                }
            } else {
                Region& region = regions_[joined];
                region.left = std::min(region.left, start);
                region.right = std::max(region.right, end);
                region.continuedRow = y;
            }
            rowRegions_[i] = joined;
        }
        if (runCount > 0) {
            currentStart = runs[2 * runCount - 2];
            currentEnd = runs[2 * runCount - 1];
        }
        CloseRegions(y, out);
        // Roots only, so that the next row finds each region in one step; without a merge in
        // this row every region of its runs is a root already.
        if (mergedCount != 0)
            for (int32_t& region : rowRegions_)
                region = RegionRoot(region);
        // What merged into another region or closed is no longer looked up from here on:
        // only this row's runs lead to a merged region, only the row above to a closed one.
        spareRegions_.insert(spareRegions_.end(), merged, merged + mergedCount);
        spareRegions_.insert(spareRegions_.end(), closing_.begin(), closing_.end());
        aboveRuns_.swap(rowRuns_);
        aboveRegions_.swap(rowRegions_);
    }
    CloseRegions(clipBottom, out);
}

void BlobCalculator::FindBlobsInRect(const Bitmap* image, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom, BlobList* out)
{
    if (!image || !out || !image->rows)
        return;
    clipLeft = std::max(left, 0);
    clipTop = std::max(top, 0);
    clipRight = std::min(right, image->width);
    clipBottom = std::min(bottom, image->height);
    if (clipTop >= clipBottom || clipLeft >= clipRight)
        return;
    if (typeid(*this) == typeid(BlobCalculator)) {
        // Memory running out ends the labelling with the blobs found so far.
        try {
            LabelPlain(image, out);
        } catch (const std::bad_alloc&) {
        }
        return;
    }
    try {
        rowRuns_.resize(size_t(clipRight - clipLeft) + 2);
    } catch (const std::bad_alloc&) {
        return;
    }
    chains_.clear();

    for (int32_t y = clipTop; y < clipBottom; ++y) {
        currentRow = y;
        BlobCalcTrans* cursor = head_;
        BlobCalcTrans* previous = nullptr; // the part the previous run of this row went to
        const int32_t* const runs = rowRuns_.data();
        const int32_t runValues = RowRuns(image, y, rowRuns_.data());
        for (int32_t r = 0; r < runValues; r += 2) {
            const int32_t runStart = runs[r];
            const int32_t runEnd = runs[r + 1];
            currentStart = runStart;
            currentEnd = runEnd;

            // Parts whose run above ends before this run cannot touch it or a later one.
            while (cursor && cursor->currentEnd < runStart) {
                BlobCalcTrans* next = cursor->activeNext;
                Close(cursor, y, out);
                cursor = next;
            }

            if (previous && previous->previousEnd >= runStart) {
                // This run also touches the previous part's run of the row above.
                BlobCalcTrans* part = NewComponent(y, runStart, runEnd);
                if (!part) {
                    DeleteAll();
                    return;
                }
                OnStart(part);
                part->chain = previous->chain;
                if (!previous->chainNext)
                    previous->chain->Root()->tail = part;
                part->chainPrev = previous;
                part->chainNext = previous->chainNext;
                if (previous->chainNext)
                    previous->chainNext->chainPrev = part;
                previous->chainNext = part;
                InsertAfter(previous, part);
                part->previousEnd = previous->previousEnd;
                OnBranch(previous, part);
                previous = part;
            } else if (!cursor || runEnd < cursor->currentStart) {
                BlobCalcTrans* part = NewComponent(y, runStart, runEnd);
                if (!part) {
                    DeleteAll();
                    return;
                }
                if (!StartChain(part)) {
                    delete part;
                    DeleteAll();
                    return;
                }
                OnStart(part);
                InsertBefore(cursor, part);
                previous = part;
            } else {
                const int32_t oldRight = cursor->right;
                cursor->left = std::min(cursor->left, runStart);
                cursor->right = std::max(cursor->right, runEnd);
                cursor->previousEnd = cursor->currentEnd;
                cursor->currentStart = runStart;
                cursor->currentEnd = runEnd;
                OnContinue(cursor, oldRight);
                previous = cursor;
                cursor = cursor->activeNext;
            }

            // The run bridges to further parts of the row above: they join its region.
            while (cursor && cursor->currentStart <= previous->currentEnd) {
                BlobCalcTrans* next = cursor->activeNext;
                Merge(previous, cursor);
                cursor = next;
            }
        }
        while (cursor) {
            BlobCalcTrans* next = cursor->activeNext;
            Close(cursor, y, out);
            cursor = next;
        }
    }
    while (head_)
        Close(head_, clipBottom, out);
    chains_.clear();
}
