// Region extraction, outline and corner finding of the Aztec bull's-eye search.
#include "aztec/AztecRegions.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/geometry/BresenhamLine.h"
#include "core/geometry/PixelRun.h"

namespace {

bool SpanBefore(const RunRegionSpan& a, const RunRegionSpan& b) { return a.startX < b.startX; }

// The spans of `from` into `into`, a row of the same y. Spans are put in x order only when a
// region is kept, so the shorter list is appended to the longer.
void MergeRow(RunRegionRow& into, RunRegionRow& from)
{
    if (into.spans.size() < from.spans.size())
        into.spans.swap(from.spans);
    into.spans.insert(into.spans.end(), from.spans.begin(), from.spans.end());
    into.pixels += from.pixels;
}

} // namespace

// Merges `from` into `into`: rows by y, spans of equal rows together. Both regions are open
// ones that reached the previous image row, so each holds consecutive rows ending there or one
// row later and the two row ranges overlap. The rows of the larger region stay in place and
// the smaller one's are merged in, so a large region is not copied for every speck it absorbs.
void RunRegionList::Merge(RunRegion& into, RunRegion& from)
{
    const int32_t cursorY = into.cursor >= 0 ? into.rows[static_cast<size_t>(into.cursor)].y
                            : from.cursor >= 0 ? from.rows[static_cast<size_t>(from.cursor)].y
                                               : INT32_MIN;
    if (from.pixels > into.pixels)
        std::swap(into.rows, from.rows);
    std::vector<RunRegionRow>& rows = into.rows;
    const int32_t baseTop = rows.front().y;
    size_t j = 0;
    if (from.rows.front().y < baseTop) {
        const size_t above = static_cast<size_t>(baseTop - from.rows.front().y);
        rows.insert(rows.begin(), std::make_move_iterator(from.rows.begin()),
                    std::make_move_iterator(from.rows.begin() + static_cast<std::ptrdiff_t>(above)));
        j = above;
    }
    const int32_t top = rows.front().y;
    for (; j < from.rows.size(); ++j) {
        RunRegionRow& row = from.rows[j];
        const size_t k = static_cast<size_t>(row.y - top);
        if (k < rows.size()) {
            MergeRow(rows[k], row);
            row.spans.clear();
            spareRows.push_back(std::move(row));
        } else {
            rows.push_back(std::move(row));
        }
    }
    from.rows.clear();
    into.cursor = -1;
    if (cursorY != INT32_MIN && cursorY >= top && cursorY - top < static_cast<int32_t>(rows.size()))
        into.cursor = cursorY - top;
    into.pixels += from.pixels;
    into.left = std::min(into.left, from.left);
    into.top = std::min(into.top, from.top);
    into.right = std::max(into.right, from.right);
    into.bottom = std::max(into.bottom, from.bottom);
}

void RunRegionList::AddSpan(RunRegion& r, const RunRegionSpan& span)
{
    if (r.rows.empty() || r.rows.back().y != span.y) {
        if (r.rows.empty())
            r.top = span.y;
        if (spareRows.empty()) {
            r.rows.push_back(RunRegionRow{span.y, 0, {}});
        } else {
            r.rows.push_back(std::move(spareRows.back()));
            spareRows.pop_back();
            r.rows.back().y = span.y;
            r.rows.back().pixels = 0;
        }
    }
    r.rows.back().spans.push_back(span);
    r.rows.back().pixels += span.length;
    r.pixels += span.length;
    r.left = std::min(r.left, span.startX);
    r.right = std::max(r.right, span.startX + span.length - 1);
    r.bottom = span.y;
}

// Most regions of a noisy frame are specks that the filter drops; their records and row
// buffers serve the regions that follow instead of going back to the heap.
std::unique_ptr<RunRegion> RunRegionList::NewRegion()
{
    if (spareRegions.empty())
        return std::make_unique<RunRegion>();
    std::unique_ptr<RunRegion> region = std::move(spareRegions.back());
    spareRegions.pop_back();
    return region;
}

void RunRegionList::Recycle(std::unique_ptr<RunRegion> region)
{
    for (RunRegionRow& row : region->rows) {
        row.spans.clear();
        spareRows.push_back(std::move(row));
    }
    region->rows.clear();
    region->cursor = -1;
    region->left = INT32_MAX;
    region->top = INT32_MAX;
    region->right = 0;
    region->bottom = 0;
    region->pixels = 0;
    spareRegions.push_back(std::move(region));
}

int32_t RunRegionList::Owner(int32_t rank)
{
    while (alias[static_cast<size_t>(rank)] != rank) {
        const int32_t up = alias[static_cast<size_t>(rank)];
        alias[static_cast<size_t>(rank)] = alias[static_cast<size_t>(up)];
        rank = up;
    }
    return rank;
}

int32_t RunRegionList::AddRun(int x, int y, int n, int colour)
{
    const RunRegionSpan span{y, n, colour, x};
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
            Merge(*open[static_cast<size_t>(keep)], *open[static_cast<size_t>(gone)]);
            alias[static_cast<size_t>(gone)] = keep;
            int32_t& keepFront = front[static_cast<size_t>(keep)];
            keepFront = std::min(keepFront, front[static_cast<size_t>(gone)]);
            first = keep;
        }
    }
    if (first >= 0) {
        AddSpan(*open[static_cast<size_t>(first)], span);
        return first;
    }
    // A new region goes before the first open region whose previous-row extent begins right of
    // the run. A region passed over stays passed over: x only grows and a merge only moves a
    // front left.
    while (firstAnchor < ranked &&
           (alias[static_cast<size_t>(firstAnchor)] != firstAnchor ||
            front[static_cast<size_t>(firstAnchor)] <= x))
        ++firstAnchor;
    std::unique_ptr<RunRegion> region = NewRegion();
    AddSpan(*region, span);
    fresh.push_back(FreshRegion{firstAnchor, std::move(region)});
    return ranked + static_cast<int32_t>(fresh.size()) - 1;
}

void RunRegionList::EndRow(int y, RunRegionFilter filter)
{
    const int32_t ranked = static_cast<int32_t>(open.size());
    rankAfter.assign(static_cast<size_t>(ranked) + fresh.size(), -1);
    next.clear();
    auto place = [&](std::unique_ptr<RunRegion>& region, size_t tag) {
        region->cursor = static_cast<int32_t>(region->rows.size()) - 1;
        if (region->bottom < y) {
            Close(std::move(region), filter);
        } else {
            rankAfter[tag] = static_cast<int32_t>(next.size());
            next.push_back(std::move(region));
        }
    };
    size_t f = 0;
    for (int32_t i = 0; i <= ranked; ++i) {
        for (; f < fresh.size() && fresh[f].before == i; ++f)
            place(fresh[f].region, static_cast<size_t>(ranked) + f);
        if (i < ranked && alias[static_cast<size_t>(i)] == i)
            place(open[static_cast<size_t>(i)], static_cast<size_t>(i));
        else if (i < ranked)
            Recycle(std::move(open[static_cast<size_t>(i)]));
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

void RunRegionList::Close(std::unique_ptr<RunRegion> region, RunRegionFilter filter)
{
    if (!filter || filter(*region)) {
        for (RunRegionRow& row : region->rows)
            if (!std::is_sorted(row.spans.begin(), row.spans.end(), SpanBefore))
                std::sort(row.spans.begin(), row.spans.end(), SpanBefore);
        finished.push_back(std::move(region));
    } else
        Recycle(std::move(region));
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
    firstSpan = 0;
    firstAnchor = 0;
    PixelRunList runs(std::max(16, width / 2 + 2));
    for (int y = top; y < top + height; ++y) {
        if (runs.ScanRow(bitmap, left, y, width) == 0) {
            for (int i = 0; i < runs.count; ++i) {
                const PixelRun& run = runs.runs[i];
                if (run.colour == colour) {
                    const int32_t owner = AddRun(run.startX, y, run.endX - run.startX + 1, colour);
                    rowSpans.push_back(CursorSpan{run.startX, run.endX, owner});
                }
            }
        }
        EndRow(y, filter);
    }
    for (auto& r : open)
        Close(std::move(r), filter);
    open.clear();
    alias.clear();
    cursorSpans.clear();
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
    spareRegions.clear();
    spareRows.clear();
}

FPixel RunRegionCentroid(const RunRegion& region)
{
    long long sumX = 0, sumY = 0, total = 0;
    for (const RunRegionRow& row : region.rows) {
        if (row.spans.empty())
            continue;
        const long long a = row.spans.front().startX;
        const long long b = row.spans.back().startX + row.spans.back().length - 1;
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
    if (region.rows.empty() || region.rows.front().spans.empty())
        return false;
    auto ends = [](const RunRegionRow& row, int* l, int* r) {
        *l = row.spans.front().startX;
        *r = row.spans.back().startX + row.spans.back().length - 1;
    };
    int a, e;
    ends(region.rows.front(), &a, &e);
    const int y0 = region.rows.front().y;
    for (int x = a; x <= e; ++x)
        points->push_back(tagPOINT{x, y0});
    std::vector<tagPOINT> line;
    for (size_t i = 1; i < region.rows.size(); ++i) {
        const RunRegionRow& row = region.rows[i];
        if (row.spans.empty())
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

int AcceptBullseyeRegion(const RunRegion& r)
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
    auto P = [&](int i) { return outline[static_cast<size_t>(((i % n) + n) % n)]; };
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const tagPOINT p = P(i), a = P(i - k), b = P(i + k);
        v[static_cast<size_t>(i)] = -((a.x - p.x) * (b.x - p.x) + (a.y - p.y) * (b.y - p.y));
    }
    auto V = [&](int i) { return v[static_cast<size_t>(((i % n) + n) % n)]; };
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
    for (int i = 0; i < n; ++i) {
        s = (V(i - 1) + 2 * V(i) + V(i + 1)) / 4;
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
    }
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
    RunRegionList regions;
    const IntRect& r = options->region;
    regions.Extract(bitmap, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, polarity,
                    AcceptBullseyeRegion);
    for (const auto& region : regions.finished) {
        std::unique_ptr<AztecCandidate> candidate = CandidateFromRegion(region.get(), bitmap, options);
        if (candidate)
            candidates.push_back(std::move(candidate));
    }
    regions.Clear();
    return static_cast<int>(candidates.size());
}
