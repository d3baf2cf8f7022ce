// GS1 DataBar Expanded decoder: finder hits on scan lines, the links between finder edges
// of one chain, the single-row and stacked layout check, the result outline and the removal
// of duplicate results.
#include "databar/CodeRSSExpanded.h"

#include "databar/CharacterRank.h"


#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "databar/BarCode.h"
#include "databar/Edge.h"
#include "databar/Geometry.h"
#include "databar/Rectangle.h"

namespace veltro {


CodeRSSExpanded::CodeRSSExpanded() : CodeAbstract(1) {}

CodeRSSExpanded::CodeRSSExpanded(int stripeCount) : CodeAbstract(stripeCount) {}

CodeRSSExpanded::~CodeRSSExpanded() = default;

int CodeRSSExpanded::ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                              int stripe)
{
    return ScanWithOwnFinders(lineX, lineY, runCount, runs, angle, threshold, stripe);
}

int CodeRSSExpanded::ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs,
                                         const FinderWindows::View& finders, int angle, int threshold, int stripe)
{
    int smallest = INT_MAX;
    if (runs == nullptr || runCount < 5)
        return smallest;
    const int from = runs[0] == 0 ? 1 : 0;
    // On a noisy line most coded windows are no finder of this decoder either way, at
    // random: they are sorted out without a branch per window (FinderOfCode answers -1 for
    // the code -1 of a way the window is not coded), and the windows holding a finder
    // recorded in line order.
    const FinderCodeIndex& finderOf = FinderIndex();
    finders.SortCoded(
        from,
        [&](int i, int* noted) {
            noted[0] = finderOf(finders.InOrder(i));
            noted[1] = finderOf(finders.Mirrored(i));
            return (noted[0] >= 0) | (noted[1] >= 0);
        },
        [&](int i, const int* noted) {
            const int offset = finders.Offset(i);
            const int* q = runs + i;
            // From a light run both hits are of orientation 1, the window in order giving finder
            // v and the mirrored one finder v + 8 (none for finder 0); from a dark run both are
            // of orientation 0, the window in order giving v + 8 and the mirrored one v. The
            // parities of the recorded windows come at random, so the hits follow them by
            // arithmetic rather than by a branch.
            const int odd = i & 1;
            const uint8_t orientation = static_cast<uint8_t>(1 - odd);
            if (const int v = noted[0]; v >= 0)
                AddDetection(lineX, lineY, runs, i, offset, 5, angle, v + 8 * odd, orientation, threshold, stripe);
            if (const int v = noted[1]; v >= 0 && (odd | (v != 0)))
                AddDetection(lineX, lineY, runs, i, offset, 5, angle, v + 8 * (1 - odd), orientation, threshold,
                             stripe);
            // A window holding a finder either way counts, recorded or not.
            smallest = std::min(smallest, q[0] + q[1] + q[2] + q[3] + q[4]);
        });
    return smallest;
}

bool CodeRSSExpanded::LinkFinder(const Finder* last, Edge* candidate, int pass) const
{
    if (last == nullptr || last->edge == nullptr || candidate == nullptr)
        return false;
    Edge* p = last->edge;
    if (candidate->GetAngle() != p->GetAngle())
        return false;
    if (pass == 1 && (candidate->GetThreshold() != p->GetThreshold() || p->GetThreshold() == 128))
        return false;
    if (last->previous == nullptr) {
        const Rectangle rp = p->GetBoundingRectangle();
        const Rectangle rc = candidate->GetBoundingRectangle();
        const Rectangle u = rp.Union(rc);
        const int64_t area = static_cast<int64_t>(u.width) * u.height;
        const int64_t parts = static_cast<int64_t>(rp.width) * rp.height + static_cast<int64_t>(rc.width) * rc.height;
        if (area > 8 * parts)
            return false;
    }
    const int mp = p->MeanWidth(), mc = candidate->MeanWidth();
    return std::abs(mp - mc) < (mp + mc) / 10;
}

namespace {

struct Centre {
    int x, y, pattern;
};

bool Agrees(int dx, int dy, int d0x, int d0y, int b) { return std::abs(dx - d0x) < b && std::abs(dy - d0y) < b; }

// Does `f` lie from `reference` in the direction of the next stacked row?
bool InNextRow(const Centre& f, const Centre& reference, int angle, int d0x, int d0y)
{
    switch (angle) {
    case 90: return f.y > reference.y && f.y - reference.y <= 2 * std::abs(d0x);
    case 270: return f.y < reference.y && reference.y - f.y <= 2 * std::abs(d0x);
    case 180: return f.x < reference.x && reference.x - f.x <= 2 * std::abs(d0y);
    case 360: return f.x > reference.x && f.x - reference.x <= 2 * std::abs(d0y);
    default: return false;
    }
}

}  // namespace

bool CodeRSSExpanded::CheckFinderSequence(const Finder* last, int* x, int* perRow)
{
    std::vector<const Finder*> chain;
    for (const Finder* f = last; f != nullptr && chain.size() <= 11; f = f->previous)
        chain.push_back(f);
    std::reverse(chain.begin(), chain.end());
    const int n = static_cast<int>(chain.size());
    if (n < 2 || n > 11 || chain.front()->previous != nullptr)
        return false;
    if (n == 2) {
        *x = 1;
        *perRow = 2;
        return true;
    }
    std::vector<Centre> c;
    for (const Finder* f : chain) {
        const Rectangle& r = f->edge->GetBoundingRectangle();
        c.push_back({r.x + r.width / 2, r.y + r.height / 2, f->edge->GetPattern()});
    }
    const Rectangle first = chain.front()->edge->GetBoundingRectangle();
    const int b = std::max(first.width, first.height);
    const int d0x = c[1].x - c[0].x, d0y = c[1].y - c[0].y;
    int q = -1;
    for (int i = 1; i + 1 < n; ++i)
        if (!Agrees(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y, d0x, d0y, b)) {
            q = i;
            break;
        }
    if (q < 0) {
        *x = n - 1;
        *perRow = n;
        return true;
    }
    const int rowLength = q + 1;
    const int rows = (n + rowLength - 1) / rowLength;
    const bool partialLast = n % rowLength != 0;
    const int angle = chain.front()->edge->GetAngle();
    int index = q;
    Centre reference = c[0];
    for (int i = 1; i < n; ++i) {
        const int row = i / rowLength;
        const bool firstOfRow = i % rowLength == 0;
        const bool lastOfRow = i % rowLength == rowLength - 1 || i == n - 1;
        const int sx = c[i].x - c[i - 1].x, sy = c[i].y - c[i - 1].y;
        if (c[i].pattern < 8) {
            if (firstOfRow) {
                if (!InNextRow(c[i], reference, angle, d0x, d0y))
                    return false;
                reference = c[i];
            } else if (!Agrees(sx, sy, d0x, d0y, b)) {
                return false;
            }
            continue;
        }
        if (firstOfRow && i == n - 1)
            return false;  // a row may not start with the chain's last, reversed finder
        if (firstOfRow && !(partialLast && row == rows - 1)) {
            index = i;
            continue;
        }
        if (!Agrees(sx + d0x, sy + d0y, 0, 0, b))
            return false;
        if (lastOfRow) {
            if (!InNextRow(c[i], reference, angle, d0x, d0y))
                return false;
            reference = c[i];
        }
    }
    *x = index;
    *perRow = rowLength;
    return true;
}

void CodeRSSExpanded::SetOutline(const std::vector<Edge*>& edges, int finders, int index, int perRow)
{
    if (index < 0 || index >= static_cast<int>(edges.size()) || edges.empty() || perRow < 1)
        return;
    Edge* e0 = edges[0];
    Edge* ex = edges[static_cast<size_t>(index)];
    if (e0->GetSegment() == nullptr || ex->GetSegment() == nullptr)
        return;
    e0->GetSegment()->ExtendBySegment(*ex->GetSegment());
    ex->GetSegment()->ExtendBySegment(*e0->GetSegment());
    ShiftEdgeByModules(e0, true, 20, 15);
    ShiftEdgeByModules(ex, false, index % 2 == 1 ? 20 : 33, 15);
    const int rows = finders / perRow;
    if (finders % perRow == 0 || rows < 1)
        return;
    // A partial last row: lengthen the first edge towards the rows below it.
    Segment* s = e0->GetSegment();
    const double x1 = s->GetX1(), y1 = s->GetY1(), x2 = s->GetX2(), y2 = s->GetY2();
    const double dx = (x2 - x1) / rows, dy = (y2 - y1) / rows;
    bool secondEnd = false;
    switch (e0->GetAngle()) {
    case 90: secondEnd = y2 > y1; break;
    case 270: secondEnd = y2 < y1; break;
    case 180: secondEnd = x2 < x1; break;
    case 360: secondEnd = x2 > x1; break;
    default: return;
    }
    if (secondEnd) {
        s->SetX2(x2 + dx);
        s->SetY2(y2 + dy);
    } else {
        s->SetX1(x1 - dx);
        s->SetY1(y1 - dy);
    }
}

void CodeRSSExpanded::FilterResults()
{
    for (size_t i = 0; i < results.size(); ++i) {
        BarCode* r = results[i];
        if (r == nullptr || r->GetRectangle() == nullptr)
            continue;
        for (size_t j = i + 1; j < results.size(); ++j) {
            BarCode* t = results[j];
            if (t == nullptr || t->GetRectangle() == nullptr || !r->GetRectangle()->Intersects(*t->GetRectangle()))
                continue;
            const bool firsts =
                r->GetLeftEdge()->GetBoundingRectangle().Intersects(t->GetLeftEdge()->GetBoundingRectangle());
            const bool seconds =
                r->GetRightEdge()->GetBoundingRectangle().Intersects(t->GetRightEdge()->GetBoundingRectangle());
            if (firsts || seconds) {
                delete t;
                results[j] = nullptr;
            }
        }
    }
}

}  // namespace veltro

