// Run graph of a finder candidate's ring and the clockwise walk around its outline.
#include "qr/ContourTrace.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "qr/QRLineRuns.h"

namespace {

constexpr int kInitialRoom = 1000;
// Sideways reach of a row's scan beyond the previous row's nodes, in pixels.
constexpr int kBandMargin = 10;

enum Side : int32_t { kLeft = 0, kRight = 1 };

// Rows are scanned only on 1-bit bitmaps with pixels.
bool IsScannable(const Bitmap* bitmap) { return bitmap != nullptr && bitmap->rows != nullptr && bitmap->bitsPerPixel == 1; }

const uint8_t* RowBits(const Bitmap* bitmap, int y) { return bitmap->rows + static_cast<ptrdiff_t>(y) * bitmap->stride; }

} // namespace

void RowRunCache::Reset(const Bitmap* bitmap, int left, int top, int right, int bottom)
{
    bitmap_ = bitmap;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    const size_t rows = bottom >= top ? static_cast<size_t>(bottom - top + 1) : 0;
    rowFirst_.assign(rows, -1);
    rowCount_.assign(rows, 0);
    firstColour_.assign(rows, 0);
    starts_.clear();
    rowWords_.assign(rows, 0);
    words_.clear();
    // Every row's words and starts at once: grown a step at a time, the lists would be copied
    // and, on a large frame, their pages mapped afresh for every search. A row's scan asks
    // for room for one start per pixel before it cuts back to the starts it found, so room
    // for every pixel of the rectangle covers every scan; only the pages written are mapped.
    // The starts' room stops at kReservedStarts (16 MB, past any camera preview frame), so a
    // very large frame does not claim address space it may never use; its list grows past
    // that as it fills.
    constexpr size_t kReservedStarts = size_t{1} << 22;
    if (rows > 0 && right >= left) {
        words_.reserve(rows * static_cast<size_t>(((right >> 3) - (left >> 3)) / 8 + 1));
        starts_.reserve(std::min(rows * static_cast<size_t>(right - left + 1), kReservedStarts));
    }
}

void RowRunCache::ScanRow(size_t row, int y)
{
    const size_t first = starts_.size();
    rowFirst_[row] = static_cast<int32_t>(first);
    if (IsScannable(bitmap_) && y >= 0 && y < bitmap_->height && left_ >= 0 && right_ < bitmap_->width) {
        rowWords_[row] = static_cast<int32_t>(words_.size());
        const int bit = AppendLineRunStarts(RowBits(bitmap_, y), left_, right_, &starts_, &words_);
        rowCount_[row] = static_cast<int32_t>(starts_.size() - first);
        firstColour_[row] = static_cast<uint8_t>(bit ? 2 : 1);
    }
}

ContourTrace::ContourTrace()
{
    nodes.reserve(kInitialRoom);
    parent.reserve(kInitialRoom);
    outline.reserve(kInitialRoom);
}

inline bool ContourTrace::RowRuns(const Bitmap* bitmap, RowRunCache* rows, int y, int x0, int x1, RowSpan* out)
{
    if (rows != nullptr && rows->Row(y, x0, x1, out))
        return true;
    if (!IsScannable(bitmap) || y < 0 || y >= bitmap->height || x0 < 0 || x1 < x0 || x1 >= bitmap->width)
        return false;
    scannedStarts_.clear();
    const int bit = AppendLineRunStarts(RowBits(bitmap, y), x0, x1, &scannedStarts_);
    *out = RowSpan{scannedStarts_.data(), static_cast<int>(scannedStarts_.size()), bit ? 2 : 1, x1, x0, x1};
    return true;
}

inline int ContourTrace::AddNode(int startX, int endX, int row)
{
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(GraphNode{startX, endX, row, index});
    parent.push_back(index);
    return index;
}

void ContourTrace::TraceRegion(const Bitmap* bitmap, tagPOINT start, int total, int reach,
                               RowRunCache* rows)
{
    nodes.clear();
    linkCount = 0;
    parent.clear();
    outline.clear();
    colour = 0;

    RowSpan span;
    if (total <= 0 || !RowRuns(bitmap, rows, start.y, start.x, start.x + total - 1, &span))
        return;
    const int firstRun = span.IndexAt(start.x);
    colour = span.Colour(firstRun);
    for (int i = firstRun; i < span.count && span.starts[i] <= span.x1; i += 2)
        AddNode(span.StartX(i), span.EndX(i), start.y);
    // Every row's nodes are made one after the other, so a row's list (pruned or not) is a
    // range of node indices: the start row's are 0 .. f.
    const int e = 0;
    const int f = static_cast<int>(nodes.size()) - 1;

    // Down, then up. Each direction has its own copy of the row loop, made for it, so that the
    // sides its links are written on are fixed rather than chosen per row.
    const auto grow = [&](auto directionTag) {
        constexpr int direction = decltype(directionTag)::value;
        int previousBegin = e, previousEnd = f + 1;
        const int stop = direction > 0 ? std::min(bitmap->height, start.y + reach)
                                       : std::max(-1, start.y - reach);
        for (int r = start.y + direction; direction > 0 ? r < stop : r > stop; r += direction) {
            const int firstStart = nodes[previousBegin].startX;
            const int lastEnd = nodes[previousEnd - 1].endX;
            const int x0 = std::max(0, firstStart - kBandMargin);
            const int x1 = std::min(bitmap->width, lastEnd + kBandMargin) - 1;
            if (x1 < x0 || !RowRuns(bitmap, rows, r, x0, x1, &span))
                break;

            // The runs cover the whole band, so the first run to overlap the first previous
            // node is the one holding its start, and the last to overlap the last previous
            // node the one holding its end.
            int first = span.IndexAt(firstStart);
            int last = span.IndexAt(lastEnd);
            if (span.Colour(first) != colour)
                ++first;
            if (span.Colour(last) != colour)
                --last;
            // A single background run under the whole previous row moves both ends past
            // each other: the region has ended in this direction.
            if (first > last)
                break;

            // Only run first can start before the band and only run last end after it: run
            // first holds firstStart or follows the run that does, so every later run starts
            // after firstStart >= x0; run last holds lastEnd or precedes the run that does, so
            // every earlier run ends before lastEnd <= x1. The runs between are made unclipped.
            const int currentBegin = static_cast<int>(nodes.size());
            if (first == last) {
                AddNode(span.StartX(first), span.EndX(first), r);
            } else {
                AddNode(span.StartX(first), span.starts[first + 1] - 1, r);
                // The nodes between differ only in their run and index.
                GraphNode node{0, 0, r, static_cast<int32_t>(nodes.size())};
                for (int i = first + 2; i < last; i += 2, ++node.index) {
                    node.startX = span.starts[i];
                    node.endX = span.starts[i + 1] - 1;
                    nodes.push_back(node);
                    parent.push_back(node.index);
                }
                AddNode(span.starts[last], span.EndX(last), r);
            }
            const int currentEnd = static_cast<int>(nodes.size());

            // Link overlapping nodes of the two rows in one left-to-right sweep. A previous
            // node's links into the new row are the consecutive nodes j0 .. j - 1; a new node
            // meets its previous nodes in increasing order, the first of them first.
            int32_t GraphNode::*const intoFirst = direction > 0 ? &GraphNode::belowFirst : &GraphNode::aboveFirst;
            int32_t GraphNode::*const intoLast = direction > 0 ? &GraphNode::belowLast : &GraphNode::aboveLast;
            int32_t GraphNode::*const backFirst = direction > 0 ? &GraphNode::aboveFirst : &GraphNode::belowFirst;
            int32_t GraphNode::*const backLast = direction > 0 ? &GraphNode::aboveLast : &GraphNode::belowLast;
            // The root of p's set is carried from link to link: a union only ever moves it to
            // the other set's root, and only when that one is older.
            // A new node met for the first time is still a set of its own, and newer than any
            // node of the previous rows, so the union hangs it under p's root, which stays the
            // root; only a node that an earlier previous node has linked needs its root found.
            int j0 = currentBegin;
            for (int p = previousBegin; p < previousEnd; ++p) {
                const int ps = nodes[p].startX, pe = nodes[p].endX;
                while (j0 < currentEnd && nodes[j0].endX < ps)
                    ++j0;
                int j = j0;
                int root = -1;
                for (; j < currentEnd && nodes[j].startX <= pe; ++j) {
                    if (root < 0)
                        root = Find(p);
                    GraphNode& current = nodes[j];
                    if (current.*backLast < 0) {
                        parent[j] = root;
                        current.*backFirst = p;
                    } else {
                        root = UniteRoots(root, Find(j));
                    }
                    current.*backLast = p;
                }
                if (j > j0) {
                    nodes[p].*intoFirst = j0;
                    nodes[p].*intoLast = j - 1;
                    linkCount += 2 * (j - j0);
                }
            }

            // Keep the nodes from the first in node e's set to the last in node f's. Node e is
            // node 0, the earliest node, so it is always the root of its set: a union hangs the
            // younger root under the older and never moves node 0.
            const int setE = e;
            const int setF = Find(f);
            // A node without a link to the previous row is a set of its own, never node e's or
            // node f's, and is passed over without a search.
            int32_t GraphNode::*const linked = backLast;
            int from = currentBegin;
            while (from < currentEnd && (nodes[from].*linked < 0 || Find(from) != setE))
                ++from;
            int to = currentEnd - 1;
            while (to >= from && (nodes[to].*linked < 0 || Find(to) != setF))
                --to;
            if (from >= currentEnd || to < from)
                break;
            previousBegin = from;
            previousEnd = to + 1;
        }
    };
    grow(std::integral_constant<int, 1>{});
    grow(std::integral_constant<int, -1>{});
}

void ContourTrace::WalkOutline()
{
    outline.clear();
    if (nodes.empty())
        return;

    // Every boundary step leaves a (run, side) pair through one of its links, so an honest
    // walk takes at most a few steps per link; a walk that cycles without meeting node 0
    // again is cut off here and yields no outline.
    const size_t maxSteps = 4 * (nodes.size() + static_cast<size_t>(std::max(linkCount, 0))) + 16;

    // A step's boundary pixels are written as soon as the step after it is known: along its
    // run's row from where the walk entered it to the end that faces the next run, which is
    // the whole width where the walk turns back into the row it came from. They go to
    // scratch that only ever grows, so it is cleared once for all later walks, and are copied
    // to the outline once the walk has closed; a step gives at most its run's width.
    size_t used = 0;
    tagPOINT* pixels = pixels_.data();
    size_t room = pixels_.size();
    int lastX = nodes[0].startX;
    const auto emit = [&](const GraphNode& run, const GraphNode& next) {
        const size_t width = static_cast<size_t>(run.endX - run.startX) + 1;
        if (room - used < width) {
            pixels_.resize(std::max(used + width, 2 * room));
            pixels = pixels_.data();
            room = pixels_.size();
        }
        tagPOINT* const out = pixels + used;
        const int xIn = std::clamp(lastX, run.startX, run.endX);
        int xOut;
        if (next.row < run.row)
            xOut = std::clamp(next.startX - 1, run.startX, run.endX);
        else if (next.row > run.row)
            xOut = std::clamp(next.endX + 1, run.startX, run.endX);
        else
            xOut = xIn == run.startX ? run.endX : run.startX;
        const int stepX = xOut >= xIn ? 1 : -1;
        lastX = xOut;
        // The pixels xIn .. xOut of the run's row, less the first when the previous run
        // ended on it.
        int x = xIn;
        if (used != 0 && out[-1].x == x && out[-1].y == run.row) {
            if (x == xOut)
                return;
            x += stepX;
        }
        const int count = std::abs(xOut - x) + 1;
        for (int i = 0; i < count; ++i, x += stepX) {
            out[i].x = x;
            out[i].y = run.row;
        }
        used += static_cast<size_t>(count);
    };

    size_t steps = 1;  // the walk starts with node 0's left side
    int currentNode = 0;
    int previousNode = 0;
    int side = kLeft;
    for (;;) {
        const GraphNode& node = nodes[currentNode];
        // Links to one neighbouring row are consecutive indices, made in increasing order, so
        // the last (first) link below (above) the previous run's index is the one next to it.
        int next;
        int nextSide;
        if (side == kLeft) {
            if (node.belowLast >= 0 && node.belowFirst < previousNode) {
                next = std::min(node.belowLast, previousNode - 1);
                nextSide = kRight;
            } else if (node.aboveLast < 0) {
                next = node.belowLast >= 0 ? node.belowLast : previousNode;
                nextSide = kRight;
            } else {
                next = node.aboveFirst;
                nextSide = kLeft;
            }
        } else {
            if (node.aboveLast > previousNode) {
                next = std::max(node.aboveFirst, previousNode + 1);
                nextSide = kLeft;
            } else if (node.belowLast < 0) {
                next = node.aboveLast >= 0 ? node.aboveFirst : previousNode;
                nextSide = kLeft;
            } else {
                next = node.belowLast;
                nextSide = kRight;
            }
        }
        // The walk closes when it comes back to node 0.
        if (next != 0 && steps >= maxSteps)
            return;
        emit(node, nodes[next]);
        if (next == 0)
            break;
        ++steps;
        previousNode = currentNode;
        currentNode = next;
        side = nextSide;
    }

    // The last pixel is dropped when the walk closed on the first one.
    const tagPOINT* const begin = pixels;
    const tagPOINT* const end = begin + used;
    if (used > 1 && begin->x == end[-1].x && begin->y == end[-1].y)
        outline.assign(begin, end - 1);
    else
        outline.assign(begin, end);
}
