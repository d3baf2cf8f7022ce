// Region extraction, outline and corner finding of the Aztec bull's-eye search.
#include "aztec/AztecRegions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "core/geometry/BresenhamLine.h"
#include "core/util/BitWords.h"

namespace {

bool SpanBefore(const RunRegionSpan& a, const RunRegionSpan& b) { return a.startX < b.startX; }

int LeadingZeros(uint64_t word)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clzll(word);
#else
    int n = 0;
    for (uint64_t bit = uint64_t{1} << 63; !(word & bit); bit >>= 1)
        ++n;
    return n;
#endif
}

// Calls edges(y, base, bits) for each 64-pixel word of the rows of the rectangle from pixel
// base on, its bits (leftmost pixel highest) set where a pixel of colour 1 (stored 0 bits) or 2
// (stored 1 bits) begins or ends a run of it, and rowEnd(y) after each row. A row that does not
// lie wholly inside the bitmap gives no words.
template <class EdgesFn, class RowEndFn>
void ScanEdgeWords(const Bitmap* bitmap, int left, int top, int width, int height, int colour, EdgesFn edges,
                   RowEndFn rowEnd)
{
    // Pixels of the run colour as one bits; noise breaks a row into runs of a pixel or two, so
    // the run edges are taken 64 pixels at a time from the bits that differ from their left
    // neighbour, without a branch per pixel.
    const uint64_t flip = colour == 2 ? 0 : ~uint64_t{0};
    const bool scannable = (colour == 1 || colour == 2) && bitmap->rows && bitmap->bitsPerPixel == 1 &&
                           left >= 0 && int64_t{left} + width <= bitmap->width;
    const int rowBytes = (bitmap->width + 7) / 8;
    const int end = left + width;
    for (int y = top; y < top + height; ++y) {
        if (scannable && y >= 0 && y < bitmap->height) {
            const uint8_t* row = bitmap->rows + static_cast<intptr_t>(y) * bitmap->stride;
            uint64_t before = 0;  // the pixel left of the word, in the top bit
            for (int base = left & ~7; base < end; base += 64) {
                uint64_t word = LoadBitWord(row + (base >> 3), std::min(8, rowBytes - (base >> 3))) ^ flip;
                if (base < left)
                    word &= ~uint64_t{0} >> (left - base);
                if (end - base < 64)
                    word &= ~(~uint64_t{0} >> (end - base));
                edges(y, base, word ^ ((word >> 1) | before));
                before = word << 63;
            }
        }
        rowEnd(y);
    }
}

// Calls run(x, y, length) for each run of the colour in the rows of the rectangle, left to
// right, and rowEnd(y) after each row.
template <class RunFn, class RowEndFn>
void ScanRuns(const Bitmap* bitmap, int left, int top, int width, int height, int colour, RunFn run,
              RowEndFn rowEnd)
{
    const int end = left + width;
    int start = -1;  // the open run's first pixel
    ScanEdgeWords(
        bitmap, left, top, width, height, colour,
        [&](int y, int base, uint64_t edges) {
            // The edges of a row alternate between the start of a run and its end, so after a
            // run left open by an earlier word they are taken a pair at a time; a start without
            // its end in this word leaves the run open.
            if (start >= 0 && edges != 0) {
                const int k = LeadingZeros(edges);
                edges ^= uint64_t{1} << (63 - k);
                run(start, y, base + k - start);
                start = -1;
            }
            while (edges != 0) {
                const int k = LeadingZeros(edges);
                edges ^= uint64_t{1} << (63 - k);
                if (edges == 0) {
                    start = base + k;
                    break;
                }
                const int e = LeadingZeros(edges);
                edges ^= uint64_t{1} << (63 - e);
                run(base + k, y, e - k);
            }
        },
        [&](int y) {
            if (start >= 0)
                run(start, y, end - start);
            start = -1;
            rowEnd(y);
        });
}

// The number of runs ScanRuns gives: every run begins with an edge and ends with one, but for
// a run that reaches the end of its row.
size_t CountRuns(const Bitmap* bitmap, int left, int top, int width, int height, int colour)
{
    size_t runs = 0, rowEdges = 0;
    ScanEdgeWords(
        bitmap, left, top, width, height, colour,
        [&](int, int, uint64_t edges) { rowEdges += static_cast<size_t>(BitCount(edges)); },
        [&](int) {
            runs += (rowEdges + 1) / 2;
            rowEdges = 0;
        });
    return runs;
}

// Follows a label's joins to the label it stands for now, halving the path on the way.
inline int32_t Root(int32_t* alias, int32_t label)
{
    while (alias[label] != label) {
        const int32_t up = alias[label];
        alias[label] = alias[up];
        label = up;
    }
    return label;
}

// A run of the unordered labelling with the label it was given. Its row is not kept per run:
// the stop run in front of a row's runs holds it (see ExtractUnordered).
struct LabelledRun {
    int32_t startX;
    int32_t afterX;  // the pixel after its last one
    int32_t label;
};

// A label's region so far; filled in when the label is made.
struct LabelBounds {
    int32_t left, top, afterRight, bottom;  // inclusive but for afterRight, the column after the last
    int32_t pixels;
};

} // namespace

// Merges `from` into `into`: both chains of runs become one and the bounds their union.
// Which runs a row holds is sorted out only when a kept region is finished, so a merge costs
// the same however large the regions are.
void RunRegionList::Merge(OpenRegion& into, OpenRegion& from)
{
    nodes[static_cast<size_t>(into.tail)].next = from.head;
    into.tail = from.tail;
    from.head = from.tail = -1;
    RunRegionBounds& b = into.bounds;
    const RunRegionBounds& f = from.bounds;
    b.pixels += f.pixels;
    b.left = std::min(b.left, f.left);
    b.top = std::min(b.top, f.top);
    b.right = std::max(b.right, f.right);
    b.bottom = std::max(b.bottom, f.bottom);
}

void RunRegionList::AddSpan(OpenRegion& r, int x, int y, int n)
{
    int32_t node = freeNodes;
    if (node >= 0) {
        freeNodes = nodes[static_cast<size_t>(node)].next;
        nodes[static_cast<size_t>(node)] = RunNode{y, x, n, -1};
    } else {
        node = static_cast<int32_t>(nodes.size());
        nodes.push_back(RunNode{y, x, n, -1});
    }
    if (r.tail >= 0)
        nodes[static_cast<size_t>(r.tail)].next = node;
    else
        r.head = node;
    r.tail = node;
    RunRegionBounds& b = r.bounds;
    if (b.pixels == 0)
        b.top = y;
    b.pixels += n;
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x + n - 1);
    b.bottom = y;
}

// Inline: the labelling calls it for every run a run touches, and a library built as position
// independent code does not inline a function of external linkage by itself.
inline int32_t RunRegionList::Owner(int32_t rank) { return Root(alias.data(), rank); }

int32_t RunRegionList::AddRun(int x, int y, int n)
{
    const int32_t ranked = static_cast<int32_t>(open.size());
    // A run touches a span [f, e] of the previous row when f <= x + n and x <= e + 1
    // (8-connectivity). Runs come in increasing x, so a span ending too far left for this run
    // is too far left for every later one.
    while (firstSpan < cursorSpans.size() && cursorSpans[firstSpan].endX + 1 < x)
        ++firstSpan;
    // The region first in list order takes the run; every other one it touches merges into it.
    int32_t first = -1;
    for (size_t j = firstSpan; j < cursorSpans.size() && cursorSpans[j].startX <= x + n; ++j) {
        const int32_t owner = Owner(cursorSpans[j].rank);
        if (first < 0) {
            first = owner;
        } else if (owner != first) {
            const int32_t keep = std::min(first, owner), gone = std::max(first, owner);
            Merge(open[static_cast<size_t>(keep)], open[static_cast<size_t>(gone)]);
            alias[static_cast<size_t>(gone)] = keep;
            int32_t& keepFront = front[static_cast<size_t>(keep)];
            keepFront = std::min(keepFront, front[static_cast<size_t>(gone)]);
            first = keep;
        }
    }
    if (first >= 0) {
        AddSpan(open[static_cast<size_t>(first)], x, y, n);
        return first;
    }
    // A new region goes before the first open region whose previous-row extent begins right of
    // the run. A region passed over stays passed over: x only grows and a merge only moves a
    // front left.
    while (firstAnchor < ranked &&
           (alias[static_cast<size_t>(firstAnchor)] != firstAnchor ||
            front[static_cast<size_t>(firstAnchor)] <= x))
        ++firstAnchor;
    fresh.push_back(FreshRegion{firstAnchor, OpenRegion{}});
    AddSpan(fresh.back().region, x, y, n);
    return ranked + static_cast<int32_t>(fresh.size()) - 1;
}

void RunRegionList::EndRow(int y, RunRegionFilter filter)
{
    const int32_t ranked = static_cast<int32_t>(open.size());
    rankAfter.assign(static_cast<size_t>(ranked) + fresh.size(), -1);
    next.clear();
    auto place = [&](const OpenRegion& region, size_t tag) {
        if (region.bounds.bottom < y) {
            Close(region, filter);
        } else {
            rankAfter[tag] = static_cast<int32_t>(next.size());
            next.push_back(region);
        }
    };
    size_t f = 0;
    for (int32_t i = 0; i <= ranked; ++i) {
        for (; f < fresh.size() && fresh[f].before == i; ++f)
            place(fresh[f].region, static_cast<size_t>(ranked) + f);
        // A region merged into another has handed its runs on and simply goes.
        if (i < ranked && alias[static_cast<size_t>(i)] == i)
            place(open[static_cast<size_t>(i)], static_cast<size_t>(i));
    }
    for (CursorSpan& s : rowSpans) {
        const int32_t tag = s.rank < ranked ? Owner(s.rank) : s.rank;
        s.rank = rankAfter[static_cast<size_t>(tag)];
    }
    cursorSpans.swap(rowSpans);
    rowSpans.clear();
    open.swap(next);
    next.clear();
    alias.resize(open.size());
    for (size_t i = 0; i < alias.size(); ++i)
        alias[i] = static_cast<int32_t>(i);
    // Where each open region's row just ended begins: the leftmost of its cursor spans.
    front.assign(open.size(), INT32_MAX);
    for (const CursorSpan& c : cursorSpans)
        front[static_cast<size_t>(c.rank)] = std::min(front[static_cast<size_t>(c.rank)], c.startX);
    fresh.clear();
    firstSpan = 0;
    firstAnchor = 0;
}

// A finished region: kept ones get their rows, one per y from top to bottom (a connected
// region has runs in each), spans in x order; the region's links are then free again.
void RunRegionList::Close(const OpenRegion& region, RunRegionFilter filter)
{
    if (!filter || filter(region.bounds)) {
        auto kept = std::make_unique<RunRegion>();
        static_cast<RunRegionBounds&>(*kept) = region.bounds;
        const int32_t top = region.bounds.top;
        kept->rows.resize(static_cast<size_t>(region.bounds.bottom - top + 1));
        for (size_t k = 0; k < kept->rows.size(); ++k)
            kept->rows[k].y = top + static_cast<int32_t>(k);
        for (int32_t i = region.head; i >= 0; i = nodes[static_cast<size_t>(i)].next) {
            const RunNode& n = nodes[static_cast<size_t>(i)];
            RunRegionRow& row = kept->rows[static_cast<size_t>(n.y - top)];
            row.spans.push_back(RunRegionSpan{n.y, n.length, colour, n.startX});
            row.pixels += n.length;
            row.firstX = std::min(row.firstX, n.startX);
            row.lastX = std::max(row.lastX, n.startX + n.length - 1);
        }
        for (RunRegionRow& row : kept->rows)
            if (!std::is_sorted(row.spans.begin(), row.spans.end(), SpanBefore))
                std::sort(row.spans.begin(), row.spans.end(), SpanBefore);
        kept->cursor = static_cast<int32_t>(kept->rows.size()) - 1;
        finished.push_back(std::move(kept));
    }
    nodes[static_cast<size_t>(region.tail)].next = freeNodes;
    freeNodes = region.head;
}

int RunRegionList::Extract(const Bitmap* bitmap, int left, int top, int width, int height, int colour,
                           RunRegionFilter filter)
{
    if (!bitmap || width <= 0 || height <= 0)
        return 0;
    open.clear();
    alias.clear();
    fresh.clear();
    cursorSpans.clear();
    rowSpans.clear();
    front.clear();
    nodes.clear();
    freeNodes = -1;
    firstSpan = 0;
    firstAnchor = 0;
    this->colour = colour;
    ScanRuns(
        bitmap, left, top, width, height, colour,
        [&](int x, int y, int n) { rowSpans.push_back(CursorSpan{x, x + n - 1, AddRun(x, y, n)}); },
        [&](int y) { EndRow(y, filter); });
    for (const OpenRegion& r : open)
        Close(r, filter);
    open.clear();
    alias.clear();
    cursorSpans.clear();
    return 0;
}

int RunRegionList::ExtractUnordered(const Bitmap* bitmap, int left, int top, int width, int height, int colour,
                                    RunRegionFilter filter, bool withSpans)
{
    if (!bitmap || width <= 0 || height <= 0)
        return 0;
    // One label per region, joined as the runs arrive: a run only looks at the previous row's
    // runs and adds itself to its region's bounds, so nothing is done twice per run. The runs
    // are kept in scan order, which is the row and x order a kept region's rows need.
    // Every run is kept and may make a label: counted first, the runs and labels are written
    // into room made for them once, with no size check per run, where a list grown a step at a
    // time would copy them over and over on a noisy frame.
    const size_t runCount = CountRuns(bitmap, left, top, width, height, colour);
    // The runs, the labels' bounds and the joins share one block, taken and given back in one
    // allocation rather than three.
    const size_t runRoom = 2 * runCount + 1, labelRoom = runCount + 1;
    std::unique_ptr<unsigned char[]> work(new unsigned char[runRoom * sizeof(LabelledRun) +
                                                            labelRoom * (sizeof(LabelBounds) + sizeof(int32_t))]);
    static_assert(alignof(LabelledRun) == alignof(int32_t) && alignof(LabelBounds) == alignof(int32_t),
                  "the three arrays share one block laid out back to back");
    LabelledRun* const runs = new (work.get()) LabelledRun[runRoom];
    LabelBounds* const bounds = new (runs + runRoom) LabelBounds[labelRoom];
    // Per label the label it was joined into, or itself.
    int32_t* const joined = new (bounds + labelRoom) int32_t[labelRoom];
    // Each row's runs end with a stop run that lies right of every pixel, so the walks over
    // the previous row below end on it without a count check; a row without runs is the last
    // stop run alone, so there is at most one per run and one before the first row. A stop run
    // carries a label no run gets and no region stands for: 0 while it ends the last row,
    // then -1 - y once row y's runs follow it, so the runs need not each hold their row.
    constexpr int32_t kStopX = INT32_MAX / 2;
    joined[0] = 0;
    int32_t labels = 1;
    LabelledRun* end = runs;
    *end++ = LabelledRun{kStopX, kStopX, 0};
    // The previous row's runs, ended by its stop run, and the current row's first run.
    const LabelledRun* previous = runs;
    LabelledRun* current = end;
    ScanRuns(
        bitmap, left, top, width, height, colour,
        [&](int x, int y, int n) {
            // 8-connectivity: the run touches a previous-row run of pixels f .. a - 1 when
            // f <= x + n and x <= a; runs come in increasing x on both rows.
            while (previous->afterX < x)
                ++previous;
            // The first run touched gives the label; every later one that stands for another
            // joins it. A run that touches none starts a label of its own.
            const LabelledRun* p = previous;
            int32_t label;
            if (p->startX <= x + n) {
                label = Root(joined, p->label);
                for (++p; p->startX <= x + n; ++p) {
                    const int32_t other = Root(joined, p->label);
                    if (other == label)
                        continue;
                    // The earlier label stays, so labels keep the order of their regions' first
                    // runs; its region began on an earlier or the same row, so its top stands.
                    const int32_t keep = std::min(label, other), gone = std::max(label, other);
                    LabelBounds& b = bounds[keep];
                    const LabelBounds& g = bounds[gone];
                    b.pixels += g.pixels;
                    b.left = std::min(b.left, g.left);
                    b.afterRight = std::max(b.afterRight, g.afterRight);
                    joined[gone] = keep;
                    label = keep;
                }
                // The next run starts at least two pixels right of this one: of the runs this
                // one touched only the last can reach it.
                previous = p - 1;
                // Both regions of a merge reached the previous row, so the bottom is this row.
                LabelBounds& b = bounds[label];
                b.pixels += n;
                b.left = std::min(b.left, x);
                b.afterRight = std::max(b.afterRight, x + n);
                b.bottom = y;
            } else {
                // A new label's region is the run alone.
                label = labels++;
                bounds[label] = LabelBounds{x, y, x + n, y, n};
                joined[label] = label;
            }
            *end++ = LabelledRun{x, x + n, label};
        },
        [&](int y) {
            if (end == current) {
                previous = end - 1;
                return;
            }
            current[-1].label = -1 - y;
            *end++ = LabelledRun{kStopX, kStopX, 0};
            previous = current;
            current = end;
        });
    // Every label resolved once to the kept region it stands for, or to none. A label is only
    // ever joined into an earlier one, so one pass in label order resolves them all.
    std::vector<RunRegion*> kept(static_cast<size_t>(labels), nullptr);
    for (int32_t label = 1; label < labels; ++label) {
        if (joined[label] != label) {
            kept[static_cast<size_t>(label)] = kept[static_cast<size_t>(joined[label])];
            continue;
        }
        const LabelBounds& lb = bounds[label];
        const RunRegionBounds b{lb.left, lb.top, lb.afterRight - 1, lb.bottom, lb.pixels};
        if (filter && !filter(b))
            continue;
        auto region = std::make_unique<RunRegion>();
        static_cast<RunRegionBounds&>(*region) = b;
        region->rows.resize(static_cast<size_t>(b.bottom - b.top + 1));
        for (size_t k = 0; k < region->rows.size(); ++k)
            region->rows[k].y = b.top + static_cast<int32_t>(k);
        region->cursor = static_cast<int32_t>(region->rows.size()) - 1;
        kept[static_cast<size_t>(label)] = region.get();
        finished.push_back(std::move(region));
    }
    // Runs come in scan order, each image row's runs between two stop runs, the first of
    // which holds the row: the first of a region's row starts it, the last ends it. Of the
    // runs of one kept region on one image row, with no other kept region's run between them,
    // only the first finds the region's row; the later ones, further right, add to a pixel
    // count and an end held aside, which go into the row when another kept region's run or
    // the stop run comes. The stop runs' labels, 0 or below, stand for no region.
    if (!finished.empty()) {
        const LabelledRun* r = runs;  // the stop run before the first row
        while (r + 1 != end) {
            const int32_t y = -1 - r->label;
            ++r;
            const RunRegion* last = nullptr;
            RunRegionRow* row = nullptr;
            int32_t pixels = 0, afterLast = 0;
            for (; r->label > 0; ++r) {
                RunRegion* region = kept[static_cast<size_t>(r->label)];
                if (!region)
                    continue;
                if (region != last) {
                    if (row) {
                        row->pixels += pixels;
                        row->lastX = afterLast - 1;
                    }
                    last = region;
                    row = &region->rows[static_cast<size_t>(y - region->top)];
                    row->firstX = std::min(row->firstX, r->startX);
                    pixels = 0;
                }
                pixels += r->afterX - r->startX;
                afterLast = r->afterX;
            }
            if (row) {
                row->pixels += pixels;
                row->lastX = afterLast - 1;
            }
            // r is the row's stop run, in front of the next row's runs.
        }
        // The spans, where they are wanted, in a pass of their own, so that the pass above
        // keeps its counts in registers: each row's spans still come in scan order.
        if (withSpans) {
            int32_t y = 0;
            for (r = runs; r != end; ++r) {
                if (r->label <= 0) {
                    y = -1 - r->label;
                } else if (RunRegion* region = kept[static_cast<size_t>(r->label)]) {
                    region->rows[static_cast<size_t>(y - region->top)].spans.push_back(
                        RunRegionSpan{y, r->afterX - r->startX, colour, r->startX});
                }
            }
        }
    }
    return 0;
}

void RunRegionList::Clear()
{
    finished.clear();
    open.clear();
    alias.clear();
    fresh.clear();
    cursorSpans.clear();
    rowSpans.clear();
    next.clear();
    front.clear();
    nodes.clear();
    freeNodes = -1;
}

FPixel RunRegionCentroid(const RunRegion& region)
{
    long long sumX = 0, sumY = 0, total = 0;
    for (const RunRegionRow& row : region.rows) {
        if (row.pixels == 0)
            continue;
        const long long a = row.firstX;
        const long long b = row.lastX;
        const long long c = b - a + 1;
        sumX += c * a + c * (b - a) / 2;
        sumY += c * row.y;
        total += c;
    }
    if (total == 0)
        return FPixel{0.0, 0.0};
    return FPixel{static_cast<double>(sumX) / total, static_cast<double>(sumY) / total};
}

bool RunRegionOutline(const RunRegion& region, std::deque<tagPOINT>* points)
{
    points->clear();
    if (region.rows.empty() || region.rows.front().pixels == 0)
        return false;
    auto ends = [](const RunRegionRow& row, int* l, int* r) {
        *l = row.firstX;
        *r = row.lastX;
    };
    int a, e;
    ends(region.rows.front(), &a, &e);
    const int y0 = region.rows.front().y;
    for (int x = a; x <= e; ++x)
        points->push_back(tagPOINT{x, y0});
    std::vector<tagPOINT> line;
    for (size_t i = 1; i < region.rows.size(); ++i) {
        const RunRegionRow& row = region.rows[i];
        if (row.pixels == 0)
            continue;
        int c, b;
        ends(row, &c, &b);
        const int y = row.y;
        if (std::abs(b - e) > 1) {
            BresenhamLine::LinePoints(tagPOINT{e, y - 1}, tagPOINT{b, y}, &line);
            for (size_t k = 1; k < line.size(); ++k)
                points->push_back(line[k]);
        } else {
            points->push_back(tagPOINT{b, y});
        }
        if (std::abs(c - a) <= 1) {
            points->push_front(tagPOINT{c, y});
        } else {
            BresenhamLine::LinePoints(tagPOINT{a, y - 1}, tagPOINT{c, y}, &line);
            for (size_t k = 1; k < line.size(); ++k)
                points->push_front(line[k]);
        }
        a = c;
        e = b;
    }
    const int lastY = region.rows.back().y;
    if (e == a && !points->empty()) {
        points->pop_back();
    } else if (e - a >= 2) {
        for (int x = a + 1; x <= e - 1; ++x)
            points->push_front(tagPOINT{x, lastY});
    }
    return true;
}

int AcceptBullseyeRegion(const RunRegionBounds& r)
{
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    return r.pixels > 49 && w >= 8 && h >= 8 && 3 * w <= 4 * h && 4 * w >= 3 * h;
}

int AztecCandidateList::FindCoreCorners(const std::deque<tagPOINT>& outline, tagPOINT corners[4])
{
    const int n = static_cast<int>(outline.size());
    int q = (n / 4) / 10;
    if (q % 2 == 0)
        ++q;
    int k;
    if (q >= 7)
        k = q;
    else if (n <= 13)
        k = 7;
    else {
        k = n / 8;
        if (k % 2 == 0)
            ++k;
    }
    if (n < 2 * k + 2)
        return 0;
    // Indices stay within one turn either side of the outline (k < n), so one wrap suffices;
    // the outline is copied out of the deque once rather than indexed through it per turn.
    auto wrap = [n](int i) { return static_cast<size_t>(i < 0 ? i + n : i >= n ? i - n : i); };
    const std::vector<tagPOINT> points(outline.begin(), outline.end());
    auto P = [&](int i) { return points[wrap(i)]; };
    std::vector<int> v(static_cast<size_t>(n));
    const auto turn = [&](int before, int at, int after) {
        const tagPOINT p = points[static_cast<size_t>(at)], a = points[static_cast<size_t>(before)],
                       b = points[static_cast<size_t>(after)];
        v[static_cast<size_t>(at)] = -((a.x - p.x) * (b.x - p.x) + (a.y - p.y) * (b.y - p.y));
    };
    // Only the first and last k points have a neighbour across the wrap (n >= 2 k + 2).
    for (int i = 0; i < k; ++i)
        turn(i - k + n, i, i + k);
    for (int i = k; i < n - k; ++i)
        turn(i - k, i, i + k);
    for (int i = n - k; i < n; ++i)
        turn(i - k, i, i + k - n);
    auto V = [&](int i) { return v[wrap(i)]; };
    int maxV = 0, minV = 99999;
    for (int i = n - k; i < n; ++i) {
        maxV = std::max(maxV, V(i));
        minV = std::min(minV, V(i));
    }
    int threshold = static_cast<int>(maxV * 0.5);
    const int warmUp = n >= 80 ? 2 : 1;
    int countdown = 0;
    int pendingIndex = -1, pendingValue = 999999;
    int rearm = 999999;
    bool taken = false;
    std::vector<int> values, indices;
    int s = 0;
    // One point of the scan, with its smoothed turn; s keeps the last one.
    const auto visit = [&](int i, int smoothed) {
        s = smoothed;
        if (s > rearm) {
            if (pendingIndex < 0) {
                taken = false;
                if (s > maxV) {
                    threshold = static_cast<int>(s * 0.5);
                    countdown = warmUp;
                    maxV = s;
                }
            } else {
                values.push_back(pendingValue);
                indices.push_back(pendingIndex);
                threshold = static_cast<int>(s * 0.5);
                pendingIndex = -1;
                pendingValue = 999999;
                taken = true;
                maxV = s;
            }
        }
        if (s < threshold && !taken) {
            --countdown;
            if (countdown <= 0 && s < pendingValue && (i >= k || s < minV)) {
                pendingIndex = i;
                pendingValue = s;
                rearm = std::max(std::abs(V((i + k) % n)) / 2, static_cast<int>(std::abs(s) * 1.5));
                rearm = std::max(rearm, 10);
            }
        }
    };
    // Only the first and the last point have a neighbour across the wrap.
    const int* const t = v.data();
    visit(0, (t[n - 1] + 2 * t[0] + t[1]) / 4);
    for (int i = 1; i < n - 1; ++i)
        visit(i, (t[i - 1] + 2 * t[i] + t[i + 1]) / 4);
    visit(n - 1, (t[n - 2] + 2 * t[n - 1] + t[0]) / 4);
    if (countdown == 1 && s < pendingValue && indices.size() >= 2 && indices.front() > 7 &&
        (k <= n - 1 || s < minV)) {
        pendingIndex = n - 1;
        pendingValue = s;
    }
    if (values.size() < 4 && pendingIndex >= 0) {
        const int first = indices.empty() ? 999999 : indices.front();
        if (first - pendingIndex + 1 + n > 7) {
            values.push_back(pendingValue);
            indices.push_back(pendingIndex);
        }
    }
    if (indices.size() > 4) {
        std::vector<int> merged;
        for (int idx : indices) {
            if (!merged.empty() && idx - merged.back() < k)
                merged.back() = (merged.back() + idx) / 2;
            else
                merged.push_back(idx);
        }
        indices = merged;
    }
    if (indices.size() != 4)
        return 0;
    for (int j = 0; j < 4; ++j)
        corners[j] = P(indices[static_cast<size_t>(j)]);
    return 1;
}

bool AztecCandidateList::CentreHasSymbolColour(const Bitmap* bitmap, int x, int y) const
{
    if (x <= 4 || x >= bitmap->width - 4 || y <= 4 || y >= bitmap->height - 4)
        return false;
    const int wanted = polarity == 2 ? 0 : 1;
    const int dx[5] = {0, 0, 0, -1, 1}, dy[5] = {0, 1, -1, 0, 0};
    for (int i = 0; i < 5; ++i)
        if (BitmapInkAt(bitmap, x + dx[i], y + dy[i]) == wanted)
            return true;
    return false;
}

std::unique_ptr<AztecCandidate> AztecCandidateList::CandidateFromRegion(const RunRegion* region,
                                                                        const Bitmap* bitmap,
                                                                        const RecognizerOptions* options)
{
    if (!region)
        return nullptr;
    const FPixel c = RunRegionCentroid(*region);
    const int cx = static_cast<int>(c.x + 0.5), cy = static_cast<int>(c.y + 0.5);
    if (!CentreHasSymbolColour(bitmap, cx, cy))
        return nullptr;
    std::deque<tagPOINT> outline;
    tagPOINT corners[4];
    if (!RunRegionOutline(*region, &outline) || !FindCoreCorners(outline, corners))
        return nullptr;
    auto candidate = std::make_unique<AztecCandidate>(corners);
    candidate->subX = c.x;
    candidate->subY = c.y;
    if (!candidate->VerifyBullseye(options, bitmap) || candidate->kind == 0)
        return nullptr;
    return candidate;
}

int AztecCandidateList::Locate(const RecognizerOptions* options, const Bitmap* bitmap)
{
    polarity = options->polarity == 2 ? 2 : 1;
    const IntRect& r = options->region;
    const int left = r.left, top = r.top, width = r.right - r.left + 1, height = r.bottom - r.top + 1;
    // Candidates come in the order in which the search closes their regions: by the row after
    // their last, and those that end on the same row in the order of the search's open list.
    // A frame rarely has two candidates that end on one row, and most regions give none, so the
    // regions are labelled without that order and each turned into a candidate; only when two
    // candidates end on one row does the ordered search run to put them in its order.
    // A candidate is made from the extents of its region's rows alone (centroid, outline), so
    // the regions come without their spans: a noise frame's largest region holds most of its
    // runs, each of which would otherwise be copied into a list of its row.
    RunRegionList regions;
    regions.ExtractUnordered(bitmap, left, top, width, height, polarity, AcceptBullseyeRegion, false);
    struct Found {
        int32_t bottom, top, firstX;  // the region's last row, first row and first run
        std::unique_ptr<AztecCandidate> candidate;
    };
    std::vector<Found> found;
    for (const auto& region : regions.finished) {
        std::unique_ptr<AztecCandidate> candidate = CandidateFromRegion(region.get(), bitmap, options);
        if (candidate)
            found.push_back(Found{region->bottom, region->top, region->rows.front().firstX,
                                  std::move(candidate)});
    }
    regions.Clear();
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.bottom < b.bottom; });
    bool tied = false;
    for (size_t i = 1; i < found.size(); ++i)
        tied = tied || found[i].bottom == found[i - 1].bottom;
    if (!tied) {
        for (Found& f : found)
            candidates.push_back(std::move(f.candidate));
    } else {
        regions.Extract(bitmap, left, top, width, height, polarity, AcceptBullseyeRegion);
        for (const auto& region : regions.finished)
            for (Found& f : found)
                if (f.candidate && f.top == region->top && f.firstX == region->rows.front().firstX)
                    candidates.push_back(std::move(f.candidate));
        regions.Clear();
    }
    return static_cast<int>(candidates.size());
}
