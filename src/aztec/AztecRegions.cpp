// Region extraction, outline and corner finding of the Aztec bull's-eye search.
#include "aztec/AztecRegions.h"

#include <algorithm>
#include <cstdlib>

#include "core/geometry/BresenhamLine.h"
#include "core/geometry/PixelRun.h"

namespace {

bool Touches(const RunRegion& r, int x, int n)
{
    if (r.cursor < 0 || x + n < r.left || x > r.right + 1)
        return false;
    for (const RunRegionSpan& s : r.rows[static_cast<size_t>(r.cursor)].spans)
        if (s.startX <= x + n && x <= s.startX + s.length)
            return true;
    return false;
}

void InsertSpan(RunRegionRow& row, const RunRegionSpan& span)
{
    auto it = std::find_if(row.spans.begin(), row.spans.end(),
                           [&](const RunRegionSpan& s) { return s.startX > span.startX; });
    row.spans.insert(it, span);
    row.pixels += span.length;
}

void AddSpan(RunRegion& r, const RunRegionSpan& span)
{
    if (r.rows.empty() || r.rows.back().y != span.y) {
        if (r.rows.empty())
            r.top = span.y;
        r.rows.push_back(RunRegionRow{span.y, 0, {}});
    }
    InsertSpan(r.rows.back(), span);
    r.pixels += span.length;
    r.left = std::min(r.left, span.startX);
    r.right = std::max(r.right, span.startX + span.length - 1);
    r.bottom = span.y;
}

// Merges `from` into `into`: rows by y, spans of equal rows by x.
void Merge(RunRegion& into, RunRegion& from)
{
    std::vector<RunRegionRow> rows;
    size_t i = 0, j = 0;
    while (i < into.rows.size() || j < from.rows.size()) {
        if (j >= from.rows.size() || (i < into.rows.size() && into.rows[i].y < from.rows[j].y)) {
            rows.push_back(std::move(into.rows[i++]));
        } else if (i >= into.rows.size() || from.rows[j].y < into.rows[i].y) {
            rows.push_back(std::move(from.rows[j++]));
        } else {
            RunRegionRow row = std::move(into.rows[i++]);
            for (const RunRegionSpan& s : from.rows[j].spans)
                InsertSpan(row, s);
            ++j;
            rows.push_back(std::move(row));
        }
    }
    // The cursor marks the row of the previous image row; both regions had one there or none.
    const int32_t cursorY = into.cursor >= 0 ? into.rows[static_cast<size_t>(into.cursor)].y
                            : from.cursor >= 0 ? from.rows[static_cast<size_t>(from.cursor)].y
                                               : INT32_MIN;
    into.rows = std::move(rows);
    into.cursor = -1;
    for (size_t k = 0; k < into.rows.size(); ++k)
        if (into.rows[k].y == cursorY)
            into.cursor = static_cast<int32_t>(k);
    into.pixels += from.pixels;
    into.left = std::min(into.left, from.left);
    into.top = std::min(into.top, from.top);
    into.right = std::max(into.right, from.right);
    into.bottom = std::max(into.bottom, from.bottom);
}

} // namespace

int RunRegionList::AddRun(int x, int y, int n, int colour)
{
    const RunRegionSpan span{y, n, colour, x};
    RunRegion* first = nullptr;
    for (size_t i = 0; i < open.size();) {
        RunRegion& r = *open[i];
        if (!Touches(r, x, n)) {
            ++i;
            continue;
        }
        if (!first) {
            AddSpan(r, span);
            first = &r;
            ++i;
        } else {
            Merge(*first, r);
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (first)
        return 1;
    auto region = std::make_unique<RunRegion>();
    AddSpan(*region, span);
    auto it = std::find_if(open.begin(), open.end(), [&](const std::unique_ptr<RunRegion>& r) {
        return r->cursor >= 0 && r->rows[static_cast<size_t>(r->cursor)].spans.front().startX > x;
    });
    open.insert(it, std::move(region));
    return 1;
}

void RunRegionList::Close(std::unique_ptr<RunRegion> region, RunRegionFilter filter)
{
    if (!filter || filter(*region))
        finished.push_back(std::move(region));
}

int RunRegionList::Extract(const Bitmap* bitmap, int left, int top, int width, int height, int colour,
                           RunRegionFilter filter)
{
    if (!bitmap || width <= 0 || height <= 0)
        return 0;
    PixelRunList runs(std::max(16, width / 2 + 2));
    for (int y = top; y < top + height; ++y) {
        if (runs.ScanRow(bitmap, left, y, width) == 0) {
            for (int i = 0; i < runs.count; ++i) {
                const PixelRun& run = runs.runs[i];
                if (run.colour == colour)
                    AddRun(run.startX, y, run.endX - run.startX + 1, colour);
            }
        }
        for (size_t i = 0; i < open.size();) {
            RunRegion& r = *open[i];
            r.cursor = static_cast<int32_t>(r.rows.size()) - 1;
            if (r.bottom < y) {
                std::unique_ptr<RunRegion> done = std::move(open[i]);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                Close(std::move(done), filter);
            } else {
                ++i;
            }
        }
    }
    for (auto& r : open)
        Close(std::move(r), filter);
    open.clear();
    return 0;
}

void RunRegionList::Clear()
{
    finished.clear();
    open.clear();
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
