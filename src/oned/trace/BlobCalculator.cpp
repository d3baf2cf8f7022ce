// Row-by-row run merging of the blob labeller. The open parts form an active list ordered
// by x; each run of a row is compared only with the parts at the cursor of that list. The
// parts of one region are linked in a chain whose ends and identity a union-find keeps.
#include "oned/trace/BlobCalculator.h"

#include <algorithm>
#include <new>
#include <typeinfo>

namespace {

void TakeBox(BlobCalcTrans* into, const BlobCalcTrans* from)
{
    into->top = std::min(into->top, from->top);
    into->left = std::min(into->left, from->left);
    into->right = std::max(into->right, from->right);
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
    Blob* blob = new (std::nothrow) Blob();
    if (blob) {
        blob->top = component->top;
        blob->bottom = component->bottom;
        blob->left = component->left;
        blob->right = component->right;
    }
    return blob;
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
    } else if (Blob* blob = MakeBlob(part)) {
        // The last open part of its region: the region is complete.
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
    chains_.clear();

    for (int32_t y = clipTop; y < clipBottom; ++y) {
        currentRow = y;
        BlobCalcTrans* cursor = head_;
        BlobCalcTrans* previous = nullptr; // the part the previous run of this row went to
        int32_t x = clipLeft;
        int32_t runStart = 0;
        int32_t runEnd = 0;
        while (x < clipRight && BitmapNextInkRun(image, x, y, &runStart, &runEnd)) {
            if (runStart >= clipRight)
                break;
            runEnd = std::min(runEnd, clipRight);
            x = runEnd;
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
