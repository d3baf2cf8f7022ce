// Base of the GS1 DataBar decoders: hit recording into per-stripe edges, edge hand-over
// between stripes, pairing, result merging, per-character consensus and result filtering.
#include "databar/CodeAbstract.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "databar/BarCode.h"
#include "databar/Chomper.h"
#include "databar/Edge.h"
#include "databar/Geometry.h"
#include "databar/Rectangle.h"

namespace veltro {
namespace {

void ReleaseAll(std::vector<Edge*>& edges)
{
    for (Edge* e : edges)
        if (e != nullptr)
            e->ReleaseReference();
    edges.clear();
}

void ReleaseMap(CodeAbstract::EdgeMap& map)
{
    for (auto& entry : map)
        ReleaseAll(entry.second);
}

template <class T>
__attribute__((noinline)) void GrowByHalf(std::vector<T>& list)
{
    list.reserve(list.size() + list.size() / 2 + 16);
}

// The test is made in place and the growth, rare, is a call: with the growth built in, the
// whole would be left a call of its own, three of them on every hit that opens an entry.
template <class T>
inline void ReserveOneMore(std::vector<T>& list)
{
    if (__builtin_expect(list.size() == list.capacity(), 0))
        GrowByHalf(list);
}

// The pixels of a hit's elementCount runs from runs[first].
int HitWidth(const int* runs, int first, int elementCount)
{
    // A finder's five runs, most of the hits on a noisy frame, are summed as five: the loop
    // of any count was made a vector loop with its remainder, dearer for five.
    if (elementCount == 5) {
        const int* q = runs + first;
        return q[0] + q[1] + q[2] + q[3] + q[4];
    }
    int g = 0;
    for (int i = first; i < first + elementCount; ++i)
        g += runs[i];
    return g;
}

// Built into its two callers, which record hundreds of thousands of hits on a noisy frame:
// as a call it would take its arguments and give its rectangle through memory.
inline __attribute__((always_inline)) bool HitRectangle(int lineX, int lineY, int s, int g, int angle, Rectangle* r)
{
    const int h = lineX / 2;
    switch (angle) {
    case 90: *r = {lineX + s, lineY, g, 1}; return true;
    case 270: *r = {lineX - s - g + 1, lineY, g, 1}; return true;
    case 180: *r = {lineX, lineY + s, 1, g}; return true;
    case 360: *r = {lineX, lineY - s - g + 1, 1, g}; return true;
    case 45:
        *r = lineY < h ? Rectangle{s, lineY + h - s, g, g} : Rectangle{lineY - h + s, lineX - 1 - s, g, g};
        return true;
    case 135:
        *r = h < lineY ? Rectangle{s, lineY - h + s, g, g} : Rectangle{h - lineY + s, s, g, g};
        return true;
    case 225:
        *r = lineY < h ? Rectangle{lineX - 1 - s, h - lineY + s, g, g}
                       : Rectangle{lineX + h - lineY - 1 - s, s, g, g};
        return true;
    case 315:
        *r = lineY < h ? Rectangle{h + lineY - s, lineX - 1 - s, g, g}
                       : Rectangle{lineX - 1 - s, lineX + h - lineY - 1 - s, g, g};
        return true;
    default: return false;
    }
}

}  // namespace

CodeAbstract::CodeAbstract() { ResetLineMaps(1, 0); }

CodeAbstract::CodeAbstract(int stripeCount) { ResetLineMaps(stripeCount, 0); }

CodeAbstract::~CodeAbstract()
{
    ReleaseAll(edgesA);
    ReleaseAll(edgesB);
    ReleaseMap(closedA);
    ReleaseMap(closedB);
    ReleaseMap(openA);
    ReleaseMap(openB);
    for (Edge* e : allEdges)
        delete e;
    allEdges.clear();
    // The reader deletes the results before the decoder; a decoder left behind by an
    // exception must not leak the ones still in its list.
    DeleteResults();
}

void CodeAbstract::ResetLineMaps(int stripeCount, uint8_t tight)
{
    hitRules.known = false;
    busy = 0;
    spareFlag = 0;
    tightGap = tight;
    std::vector<Edge*>().swap(edgesA);
    std::vector<Edge*>().swap(edgesB);
    std::vector<BarCode*>().swap(results);
    closedA.clear();
    closedB.clear();
    openA.clear();
    openB.clear();
    openEntriesA.clear();
    openEntriesB.clear();
    ForgetLists();
    singleHits.clear();
    unsettled = 0;
    deferSingleHits = false;
    const int stripes = stripeCount == 0 ? 1 : stripeCount;
    for (int i = 0; i < stripes; ++i) {
        closedA[i];
        closedB[i];
        openA[i];
        openB[i];
    }
}

void CodeAbstract::ReleaseLineEdges()
{
    SettleOpen(true);
    SettleOpen(false);
    for (EdgeMap* map : {&closedA, &closedB, &openA, &openB})
        ReleaseMap(*map);
    openEntriesA.clear();
    openEntriesB.clear();
    ForgetLists();
    singleHits.clear();
    unsettled = 0;
}

int CodeAbstract::IndexOfMax(const int* values, int count) const
{
    if (values == nullptr || count <= 0)
        return -1;
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

bool CodeAbstract::HasTightGap() const { return tightGap != 0; }

int CodeAbstract::GapDivisor() const { return HasTightGap() ? 6 : 2; }

bool CodeAbstract::HasLineDecoder() const { return true; }

int CodeAbstract::DecodeResampled() { return 0; }

int CodeAbstract::AcceptsEdgePair() { return 0; }

int CodeAbstract::DecodeEdgeProfiles() { return 0; }

void CodeAbstract::DeleteResults()
{
    for (BarCode* r : results)
        delete r;
    results.clear();
}

Edge* CodeAbstract::AddDetection(int lineX, int lineY, const int* runs, int first, int offset, int elementCount,
                                 int angle, int pattern, uint8_t orientation, int threshold, int stripe)
{
    Rectangle rect;
    const int g = HitWidth(runs, first, elementCount);
    if (!HitRectangle(lineX, lineY, offset, g, angle, &rect))
        return nullptr;
    return Record(rect, g, elementCount, angle, pattern, orientation, threshold, stripe).edge;
}

void CodeAbstract::AddPartnerDetections(int lineX, int lineY, const int* runs, int first, int offset, int elementCount,
                                        int angle, int pattern, int threshold, int stripe)
{
    // Both orientations record the same rectangle of the line.
    Rectangle rect;
    const int g = HitWidth(runs, first, elementCount);
    if (!HitRectangle(lineX, lineY, offset, g, angle, &rect))
        return;
    const Recorded a = Record(rect, g, elementCount, angle, pattern, 1, threshold, stripe);
    const Recorded b = Record(rect, g, elementCount, angle, pattern, 0, threshold, stripe);
    if (a.single >= 0 && b.single >= 0) {
        SingleHit& hitA = singleHits[static_cast<size_t>(a.single)];
        SingleHit& hitB = singleHits[static_cast<size_t>(b.single)];
        if (a.fresh && b.fresh) {
            // Two new edges, each the other's only partner: linked when either is made.
            hitA.partner = b.single;
            hitB.partner = a.single;
            return;
        }
        // Both met again and partners already: the edges would be linked already.
        if (hitA.partner == b.single && hitB.partner == a.single)
            return;
    }
    Edge* ea = a.single >= 0 ? MakeSingle(a.single) : a.edge;
    Edge* eb = b.single >= 0 ? MakeSingle(b.single) : b.edge;
    if (ea == nullptr || eb == nullptr)
        return;
    const auto& partnersA = ea->GetPartners();
    if (std::find(partnersA.begin(), partnersA.end(), eb) == partnersA.end())
        ea->LinkPartner(eb);
    const auto& partnersB = eb->GetPartners();
    if (std::find(partnersB.begin(), partnersB.end(), ea) == partnersB.end())
        eb->LinkPartner(ea);
}

void CodeAbstract::DeferSingleHits(bool on)
{
    deferSingleHits = on && closedA.size() == 1 && closedB.size() == 1 && openA.size() == 1 && openB.size() == 1;
}

Edge* CodeAbstract::MakeSingle(int index)
{
    SingleHit& hit = singleHits[static_cast<size_t>(index)];
    if (hit.made != nullptr)
        return hit.made;
    hit.made = NewScanEdge(hit.angle, hit.pattern, hit.rect, hit.orientation,
                           hit.orientation ? EdgeOffsetA() : EdgeOffsetB(), hit.elementCount, hit.threshold);
    ++unsettled;
    if (hit.partner >= 0) {
        SingleHit& other = singleHits[static_cast<size_t>(hit.partner)];
        other.made = NewScanEdge(other.angle, other.pattern, other.rect, other.orientation,
                                 other.orientation ? EdgeOffsetA() : EdgeOffsetB(), other.elementCount, other.threshold);
        ++unsettled;
        // As the hit linked them: the edge of orientation 1 first.
        Edge* ea = hit.orientation ? hit.made : other.made;
        Edge* eb = hit.orientation ? other.made : hit.made;
        ea->LinkPartner(eb);
        eb->LinkPartner(ea);
    }
    return hit.made;
}

void CodeAbstract::LearnRules()
{
    const int symbology = SymbologyId();
    hitRules.joinsAny = symbology == 11 || symbology == 12;
    hitRules.tight = HasTightGap();
    hitRules.divisor = GapDivisor();
    hitRules.known = true;
}

CodeAbstract::Recorded CodeAbstract::Record(const Rectangle& rect, int g, int elementCount, int angle,
                                            int pattern, uint8_t orientation, int threshold, int stripe)
{
    // The tag is made from the arguments while they are still in registers: made after the
    // list lookup, which may call out, it read the angle back from the stack as eight bytes
    // where four had been stored, a load the store could not forward to.
    const uint64_t tag = KindTag(angle, pattern, threshold);
    StripeLists& lists = ListsOf(orientation, stripe);
    std::vector<Edge*>& open = *lists.open;
    OpenSide& side = OpenEntries(open, orientation, stripe);
    std::vector<OpenEntry>& entries = side.entries;
    int& bucketLast = side.last[KindBucket(tag)];
    const HitRules& rules = Rules();
    const bool joinsAny = rules.joinsAny;
    const bool tight = rules.tight;
    const int divisor = rules.divisor;
    const int narrowest = g * 3 / 4, widest = g * 4 / 3;
    // The most recent open edge of the same kind that the hit continues.
    for (int* link = &bucketLast; *link >= 0;) {
        const int k = *link;
        OpenEntry& entry = entries[static_cast<size_t>(k)];
        if (IsClosedSlot(entry)) {
            *link = entry.previous;
            continue;
        }
        link = &entry.previous;
        if (entry.tag != tag || !(entry.meanWidth > narrowest && entry.meanWidth < widest))
            continue;
        Edge* e = SlotEdge(open, entry, static_cast<size_t>(k));
        if (e == nullptr) {
            // A single hit: the same tests as of an edge of that one rectangle.
            const SingleHit& hit = singleHits[static_cast<size_t>(entry.single)];
            if (hit.angle != angle || hit.pattern != pattern || hit.threshold != threshold)
                continue;
            if (!joinsAny && !Edge::ContinuesAlone(hit.rect, angle, rect, tight, divisor))
                continue;
            // At the place of the single rectangle the edge would ignore the hit and stay as it is.
            if (hit.rect.x == rect.x && hit.rect.y == rect.y)
                return {nullptr, entry.single, false};
            e = MakeSingle(entry.single);
            open[static_cast<size_t>(k)] = e;
            entry.single = -1;
            --unsettled;
        } else {
            if (e->GetAngle() != angle || e->GetPattern() != pattern || e->GetThreshold() != threshold)
                continue;
            if (!joinsAny && !e->Continues(rect, tight, divisor))
                continue;
        }
        e->AddRectangle(rect);
        const OpenEntry now = EntryOf(e);
        entry.lastLine = now.lastLine;
        entry.meanWidth = now.meanWidth;
        side.Renew(static_cast<size_t>(k), true);
        return {e, -1, false};
    }
    // Room for one more entry, so that nothing fails between making the edge and listing it;
    // grown by half again when full, as push_back would grow it, rather than to exactly one
    // more, which copied the whole list on every hit that made the list longer than before.
    ReserveOneMore(open);
    ReserveOneMore(entries);
    ReserveOneMore(side.closeAt);
    if (deferSingleHits) {
        singleHits.push_back({rect, angle, pattern, threshold, elementCount, orientation, -1, nullptr});
        const int index = static_cast<int>(singleHits.size()) - 1;
        // The entry an edge of this one rectangle would have (EntryOf).
        const int lastLine = Edge::IsRowAngle(angle) ? rect.y : rect.x;
        const int meanWidth = Edge::IsRowAngle(angle) ? rect.width : rect.height;
        // Along rows and columns the entry's line is the coordinate across the lines that the
        // continuation test compares first (Edge::ContinuesAlone): a hit more than the mean
        // width over the gap divisor lines away joins nothing, so once the scan has passed
        // that far the hit can only be dropped, and it is dropped then (CloseEdges).
        const bool acrossIsLine = Edge::IsRowAngle(angle) || angle == 180 || angle == 360;
        const int reach = !joinsAny && acrossIsLine && divisor > 0 ? lastLine + Edge::GapShare(meanWidth, divisor) : INT_MAX;
        // Pushed from a named null edge: the compiler builds the push of a copy into this code,
        // where it leaves the push of a temporary a call, made on every held hit.
        Edge* const noEdge = nullptr;
        open.push_back(noEdge);
        side.Append(tag, lastLine, meanWidth, bucketLast, index, reach, false);
        bucketLast = static_cast<int>(entries.size()) - 1;
        return {nullptr, index, true};
    }
    Edge* created = NewScanEdge(angle, pattern, rect, orientation, orientation ? EdgeOffsetA() : EdgeOffsetB(),
                                elementCount, threshold);
    open.push_back(created);
    const OpenEntry entry = EntryOf(created);
    side.Append(entry.tag, entry.lastLine, entry.meanWidth, bucketLast, entry.single, entry.reach, true);
    bucketLast = static_cast<int>(entries.size()) - 1;
    return {created, -1, false};
}

struct CodeAbstract::EdgeBlock {
    static constexpr size_t kEdges = 64;
    EdgeBlock() = default;
    EdgeBlock(const EdgeBlock&) = delete;
    EdgeBlock& operator=(const EdgeBlock&) = delete;
    ~EdgeBlock()
    {
        for (size_t i = 0; i < used; ++i)
            std::launder(reinterpret_cast<Edge*>(storage + i * sizeof(Edge)))->~Edge();
    }
    alignas(Edge) unsigned char storage[kEdges * sizeof(Edge)];
    size_t used = 0;  // edges built, from the start of the storage
};

Edge* CodeAbstract::NewScanEdge(int angle, int pattern, const Rectangle& first, uint8_t orientation, double offset,
                                int elementCount, int threshold)
{
    if (scanEdges.empty() || scanEdges.back()->used == EdgeBlock::kEdges)
        scanEdges.push_back(std::unique_ptr<EdgeBlock>(new EdgeBlock));
    EdgeBlock& block = *scanEdges.back();
    Edge* edge = new (block.storage + block.used * sizeof(Edge))
        Edge(angle, pattern, first, orientation, offset, elementCount, threshold);
    ++block.used;
    return edge;
}

CodeAbstract::OpenEntry CodeAbstract::EntryOf(const Edge* edge)
{
    OpenEntry entry{KindTag(edge->GetAngle(), edge->GetPattern(), edge->GetThreshold()), 0, 0, -1, -1, INT_MAX};
    // An edge without rectangles reaches no line: a mean width of 0 is never above a distance.
    if (edge->RectangleCount() > 0) {
        const Rectangle* last = edge->RectangleAt(edge->RectangleCount() - 1);
        entry.lastLine = Edge::IsRowAngle(edge->GetAngle()) ? last->y : last->x;
        entry.meanWidth = edge->MeanWidth();
    }
    return entry;
}

CodeAbstract::StripeLists& CodeAbstract::FindLists(bool orientation, int stripe)
{
    StripeLists& lists = lastLists[orientation ? 1 : 0];
    lists.open = &(orientation ? openA : openB)[stripe];
    lists.side = &(orientation ? openEntriesA : openEntriesB)[stripe];
    lists.stripe = stripe;
    return lists;
}

void CodeAbstract::Reenter(const std::vector<Edge*>& open, OpenSide& side)
{
    // The lists change only in AddDetection, in CloseEdges and when they are released, and
    // their edges only take rectangles through AddDetection; a list changed in any other way
    // has its entries taken afresh. (A held single hit lives in its entry alone: lists
    // holding one are changed by the scan only.)
    side.entries.clear();
    side.closeAt.clear();
    side.closedSlots = 0;
    side.latestLine = INT_MIN;
    for (const Edge* e : open)
        side.Append(EntryOf(e), true);
    side.Chain();
}

void CodeAbstract::OpenSide::Chain()
{
    last.fill(-1);
    for (size_t k = 0; k < entries.size(); ++k) {
        if (IsClosedSlot(entries[k]))
            continue;
        int& bucket = last[KindBucket(entries[k].tag)];
        entries[k].previous = bucket;
        bucket = static_cast<int>(k);
    }
}

int CodeAbstract::ScanWithOwnFinders(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                                     int stripe)
{
    if (runs == nullptr || runCount < 5)
        return INT_MAX;
    ownWindows.Build(runs, runCount);
    return ScanLineWithFinders(lineX, lineY, runCount, runs, ownWindows.Forward(), angle, threshold, stripe);
}

void CodeAbstract::CloseEdges(int line, bool orientation, int stripe)
{
    std::vector<Edge*>& open = *ListsOf(orientation, stripe).open;
    std::vector<Edge*>& closed = orientation ? closedA[stripe] : closedB[stripe];
    OpenSide& side = OpenEntries(open, orientation, stripe);
    std::vector<OpenEntry>& entries = side.entries;
    // An edge stays open while its last rectangle lies closer to the line than its mean
    // width (Edge::ReachesLine, read from the entry). A single hit that closes was joined by
    // no other and neither was its partner, which closes on the same line (the same
    // rectangle): an edge of one rectangle, which the edge assembly of a single stripe drops
    // unread, so it is dropped here. The scan goes on with the lines after this one, so a
    // single hit out of every later hit's reach (and its partner with it, of the same reach)
    // is dropped as well.
    auto staysOpen = [line](const OpenEntry& entry, const Edge* e) {
        const int distance = entry.lastLine > line ? entry.lastLine - line : line - entry.lastLine;
        return distance < entry.meanWidth && (e != nullptr || line < entry.reach);
    };
    // While no entry lies beyond the line, one stays open on every line before its bound, so
    // only the entries whose bound the line has reached are judged, in the list's order. A
    // line behind an entry's last one (never so in a scan, whose lines only advance) has
    // every entry judged, and the list compacted.
    const bool everyEntry = line < side.latestLine;
    const int* closeAt = side.closeAt.data();
    const size_t listed = open.size();
    // The entries due are listed first (on a noisy frame a few of some fifty fall due on a
    // line, at random places); judging an entry changes only its own bound and slot, so the
    // list holds whatever the judging does.
    if (dueEntries.size() < listed)
        dueEntries.resize(listed);
    const size_t dueCount = ListDueEntries(closeAt, listed, line, everyEntry, dueEntries.data());
    for (size_t d = 0; d < dueCount; ++d) {
        const size_t k = dueEntries[d];
        OpenEntry& entry = entries[k];
        if (IsClosedSlot(entry))
            continue;
        Edge* e = SlotEdge(open, entry, k);
        if (staysOpen(entry, e)) {
            side.closeAt[k] = CloseBound(entry, e != nullptr);
            continue;
        }
        if (e != nullptr)
            closed.push_back(e);
        open[k] = nullptr;
        entry.meanWidth = -1;
        entry.single = -1;
        side.closeAt[k] = INT_MAX;
        ++side.closedSlots;
    }
    if (everyEntry || 2 * side.closedSlots > open.size())
        Compact(open, side);
    if (everyEntry) {
        side.latestLine = INT_MIN;
        for (const OpenEntry& kept : entries)
            side.latestLine = std::max(side.latestLine, kept.lastLine);
    }
}

void CodeAbstract::Compact(std::vector<Edge*>& open, OpenSide& side)
{
    std::vector<OpenEntry>& entries = side.entries;
    // Every slot is copied down and the closed ones overwritten by the next, without a branch
    // per slot (on noise the closed slots lie at random); a closed slot holds no single hit,
    // so SlotEdge leaves it as it is.
    size_t kept = 0;
    for (size_t k = 0; k < open.size(); ++k) {
        OpenEntry& entry = entries[k];
        Edge* e = SlotEdge(open, entry, k);
        const bool closedSlot = IsClosedSlot(entry);
        entries[kept] = entry;
        side.closeAt[kept] = side.closeAt[k];
        open[kept] = e;
        kept += !closedSlot;
    }
    open.resize(kept);
    entries.resize(kept);
    side.closeAt.resize(kept);
    side.closedSlots = 0;
    side.Chain();
}

void CodeAbstract::SettleOpen(bool orientation)
{
    EdgeMap& map = orientation ? openA : openB;
    for (auto& [stripe, side] : orientation ? openEntriesA : openEntriesB) {
        auto list = map.find(stripe);
        // A list changed from outside has its entries taken afresh when the scan next uses it.
        if (list == map.end() || list->second.size() != side.entries.size())
            continue;
        if (side.closedSlots > 0 || unsettled > 0)
            Compact(list->second, side);
    }
}

bool CodeAbstract::ContinuesEdge(EdgeMap& map, int stripe, int angle, int threshold, int pattern, int width,
                                 Edge* edge)
{
    auto next = map.find(stripe + 1);
    if (next == map.end())
        return false;
    const std::vector<Edge*> candidates = next->second;
    const bool joinsAny = SymbologyId() == 11 || SymbologyId() == 12;
    for (Edge* c : candidates) {
        if (c->GetAngle() != angle || c->GetThreshold() != threshold)
            continue;
        const std::vector<Rectangle> rects = c->GetRectangles();
        if (rects.empty())
            continue;
        const int mean = c->MeanWidth();
        if (c->GetPattern() != pattern || !(mean > width * 2 / 3 && mean < width * 3 / 2))
            continue;
        if (!joinsAny && !c->Continues(rects.front(), HasTightGap(), GapDivisor()))
            continue;
        for (const Rectangle& r : rects)
            edge->AddRectangle(r);
        c->ClearRectangles();
        return true;
    }
    return false;
}

void CodeAbstract::AddEdgeA(Edge* edge, bool isNew)
{
    edgesA.push_back(edge);
    if (isNew)
        allEdges.push_back(edge);
}

void CodeAbstract::AddEdgeB(Edge* edge, bool isNew)
{
    edgesB.push_back(edge);
    if (isNew)
        allEdges.push_back(edge);
}

void CodeAbstract::PairEdges(int pass)
{
    if (pass == 1 || pass == 2) {
        for (Edge* a : edgesA)
            a->ClearPartners();
        for (Edge* b : edgesB)
            b->ClearPartners();
    }
    for (Edge* a : edgesA)
        for (Edge* b : edgesB)
            if (a->IsPartner(b, SymbologyId(), pass)) {
                a->LinkPartner(b);
                b->LinkPartner(a);
            }
}

BarCode* CodeAbstract::AddResult(const std::vector<int>& values, int value1, int value2, Edge* first, Edge* second,
                                 double scoreValue, int scoreMode)
{
    const std::string text = ValuesToString(values);
    // All work runs in the caller's thread: the flag only marks the list as being changed,
    // so there is nothing to wait for.
    busy = 1;
    BarCode* answer = nullptr;
    if (scoreMode == 2 || scoreMode == 4) {
        for (auto it = results.rbegin(); it != results.rend(); ++it) {
            BarCode* r = *it;
            if (r != nullptr && r->GetScoreMode() == scoreMode && r->GetLeftEdge() == first &&
                r->GetRightEdge() == second && r->MatchesText(text)) {
                r->AddReading(text);
                answer = r;
                break;
            }
        }
    }
    if (answer == nullptr) {
        auto created = std::make_unique<BarCode>(text, value1, value2, first, second, SymbologyId(), 0, scoreValue,
                                                 scoreMode);
        results.push_back(created.get());
        answer = created.release();
    }
    busy = 0;
    return answer;
}

std::string CodeAbstract::ValuesToString(const std::vector<int>& values) const
{
    std::string text;
    for (int v : values)
        if (v >= 0 && v < 256)
            text += static_cast<char>(static_cast<unsigned char>(v));
    return text;
}

bool CodeAbstract::Consensus(BarCode* result)
{
    auto& readings = result->MutableReadings();
    bool answer = false;
    try {
        const std::string first = readings.empty() ? std::string() : readings.begin()->first;
        const int n = static_cast<int>(first.size());
        std::vector<Chomper> chompers(static_cast<size_t>(n > 0 ? n : 0));
        for (const auto& reading : readings) {
            const std::string& text = reading.first;
            for (int i = 0; i < n && i < static_cast<int>(text.size()); ++i) {
                const unsigned char c = static_cast<unsigned char>(text[i]);
                if (c == 0xFF || reading.second < 1)
                    continue;
                for (int k = 0; k < reading.second; ++k)
                    chompers[i].Vote(c);
            }
        }
        std::string consensus;
        int minimum = INT_MAX;
        bool complete = true;
        for (Chomper& c : chompers) {
            const int winner = c.Winner();
            if (winner >= 0 && winner < 256)
                consensus += static_cast<char>(winner);
            else
                complete = false;
            minimum = std::min(minimum, c.TopVotes());
        }
        // A position nobody read would drop out and shift the rest of the text (a padded
        // GTIN then checks out as another number), so an incomplete vote is no consensus.
        if (complete) {
            const std::string formatted = FormatText(consensus);
            result->SetReadCount(minimum);
            result->SetText(formatted);
            answer = !formatted.empty();
        }
    } catch (const std::exception&) {
        answer = false;
    }
    if (!answer && AllowsBestCandidate()) {
        // Fallback: the reading seen most often (more than 10 times) whose text formats.
        for (auto it = readings.begin(); it != readings.end();) {
            if (it->first.find('\xFF') != std::string::npos || FormatText(it->first).empty())
                it = readings.erase(it);
            else
                ++it;
        }
        int best = 0;
        for (const auto& reading : readings) {
            if (reading.second > best && reading.second > 10) {
                result->SetText(FormatText(reading.first));
                result->SetReadCount(reading.second);
                best = reading.second;
                answer = true;
            }
        }
    }
    readings.clear();
    result->SetSymbologyIndex(SymbologyId());
    return answer;
}

void CodeAbstract::ValidateResults()
{
    for (BarCode* r : results)
        if (r != nullptr && !Consensus(r))
            r->SetReadCount(0);
    std::vector<BarCode*> kept;
    for (BarCode* r : results) {
        if (r == nullptr)
            continue;
        if (r->GetReadCount() != 0)
            kept.push_back(r);
        else
            delete r;
    }
    results.swap(kept);
}

void CodeAbstract::FilterResults()
{
    for (BarCode*& r : results) {
        if (r == nullptr)
            continue;
        if (r->Score() == 0 || (r->GetScoreMode() == 4 && r->Score() < 10)) {
            delete r;
            r = nullptr;
        }
    }
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i] == nullptr || results[i]->GetOutline() == nullptr)
            continue;
        const int b = results[i]->Score();
        for (size_t j = i + 1; j < results.size(); ++j) {
            BarCode* t = results[j];
            if (t == nullptr || t->GetOutline() == nullptr)
                continue;
            if (!results[i]->GetOutline()->Intersects(*t->GetOutline()))
                continue;
            if (b > t->Score()) {
                delete t;
                results[j] = nullptr;
            } else {
                delete results[i];
                results[i] = nullptr;
                break;
            }
        }
    }
}

void CodeAbstract::ExtendAndShiftResultEdges(int numerator, int denominator)
{
    for (BarCode* r : results) {
        Edge* a = r->GetLeftEdge();
        Edge* b = r->GetRightEdge();
        // An edge without a fitted segment has nothing to extend or shift.
        if (a == nullptr || b == nullptr || a->GetSegment() == nullptr || b->GetSegment() == nullptr)
            continue;
        a->GetSegment()->ExtendBySegment(*b->GetSegment());
        b->GetSegment()->ExtendBySegment(*a->GetSegment());
        ShiftEdgeByModules(a, true, numerator, denominator);
        ShiftEdgeByModules(b, false, numerator, denominator);
    }
}

size_t ListDueEntries(const int* closeAt, size_t count, int line, bool every, size_t* due)
{
    if (every) {
        for (size_t k = 0; k < count; ++k)
            due[k] = k;
        return count;
    }
    size_t listed = 0;
    size_t k = 0;
    // Eight bounds at a time are first asked whether any is due, and only a group that holds
    // one is listed; most groups of eight hold none or one. The eight are compared as two
    // vectors of four lanes, a type the compilers build from each target's own vector
    // instructions (a loop over the bounds compiles to a chain of eight scalar comparisons):
    // a comparison gives a lane of all ones for a bound beyond the line, and the group holds
    // none due exactly when the lanes of both comparisons, taken together, are all ones.
    typedef int Lanes __attribute__((vector_size(16)));
    const Lanes lineLanes = {line, line, line, line};
    for (; k + 8 <= count; k += 8) {
        const int* c = closeAt + k;
        Lanes low, high;
        std::memcpy(&low, c, sizeof low);
        std::memcpy(&high, c + 4, sizeof high);
        const Lanes beyond = (low > lineLanes) & (high > lineLanes);
        uint64_t halves[2];
        std::memcpy(halves, &beyond, sizeof halves);
        if ((halves[0] & halves[1]) == ~uint64_t{0})
            continue;
        for (int i = 0; i < 8; ++i) {
            due[listed] = k + static_cast<size_t>(i);
            listed += c[i] <= line;
        }
    }
    for (; k < count; ++k) {
        due[listed] = k;
        listed += closeAt[k] <= line;
    }
    return listed;
}

void ShiftEdgeByModules(Edge* edge, bool left, int numerator, int denominator)
{
    const double s = edge->GetSlope();
    const double e = std::sqrt(s * s + 1);
    const int m = edge->MeanWidth();
    const double g = (m * numerator / denominator) / e;
    const double fx = g / e, fy = s * g / e;
    int dx = 0, dy = 0;
    switch (edge->GetAngle()) {
    case 90: dx = static_cast<int>(fx), dy = -static_cast<int>(fy); break;
    case 180: dx = -static_cast<int>(fy), dy = static_cast<int>(fx); break;
    case 270: dx = -static_cast<int>(fx), dy = static_cast<int>(fy); break;
    case 360: dx = static_cast<int>(fy), dy = -static_cast<int>(fx); break;
    default: dx = static_cast<int>(fx), dy = static_cast<int>(fy); break;
    }
    if (left)
        edge->Translate(-dx, -dy);
    else
        edge->Translate(dx, dy);
}

}  // namespace veltro

