// Base of the three GS1 DataBar decoders: holds the pattern hits of one read chained into
// edges per scan stripe, the finished edges of both orientations and the decoded results,
// and votes over a result's readings before it is reported.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "databar/CharacterRank.h"
#include "databar/Rectangle.h"

namespace veltro {

class BarCode;
class Edge;

class CodeAbstract {
public:
    using EdgeMap = std::map<int, std::vector<Edge*>>;

    CodeAbstract();
    explicit CodeAbstract(int stripeCount);
    virtual ~CodeAbstract();
    CodeAbstract(const CodeAbstract&) = delete;
    CodeAbstract& operator=(const CodeAbstract&) = delete;

    virtual void ReleaseLineEdges();
    // Index of the first largest value; -1 for no values.
    virtual int IndexOfMax(const int* values, int count) const;
    virtual bool AllowsBestCandidate() const = 0;
    // Finds the decoder's patterns in one run-length profile (light run first) and records
    // each hit; answers the smallest width of a recorded pattern, INT32_MAX when none.
    virtual int ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                         int stripe) = 0;
    // Whether ScanLineWithFinders reads the finder windows: the reader then codes each
    // profile's windows once for every decoder and both ways of reading it.
    virtual bool ReadsFinderWindows() const { return false; }
    // ScanLine on a profile whose five-run finder windows are already coded; a decoder
    // that reads no finder windows scans the profile itself.
    virtual int ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs, const FinderWindows::View&,
                                    int angle, int threshold, int stripe)
    {
        return ScanLine(lineX, lineY, runCount, runs, angle, threshold, stripe);
    }
    // ScanLine of a decoder that reads finder windows: codes the profile's windows itself.
    int ScanWithOwnFinders(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold, int stripe);
    virtual int CombineEdges(int, int, Edge* first, Edge* second, std::vector<Edge*>& scratch,
                             std::map<int, int>& scratchMap) = 0;
    virtual std::string FormatText(const std::string& value) = 0;
    virtual int SymbologyId() const = 0;
    virtual int MatchSymbologyId(int id) const = 0;
    virtual double EdgeOffsetA() const = 0;
    virtual double EdgeOffsetB() const = 0;
    virtual bool HasTightGap() const;
    virtual int GapDivisor() const;
    virtual bool HasLineDecoder() const;
    virtual int DecodeResampled();
    virtual int AcceptsEdgePair();
    virtual int DecodeEdgeProfiles();
    virtual void DeleteResults();
    virtual void CloseEdges(int line, bool orientation, int stripe);
    virtual void PairEdges(int pass);
    virtual void ValidateResults();
    virtual std::string ValuesToString(const std::vector<int>& values) const;
    virtual void FilterResults();
    virtual bool Consensus(BarCode* result);

    // Omnidirectional and Limited: after validation, each result's two finder edges extend
    // each other's segment and move outward by numerator/denominator finder widths.
    void ExtendAndShiftResultEdges(int numerator, int denominator);

    void ResetLineMaps(int stripeCount, uint8_t tightGap);
    // Records a hit of elementCount runs from runs[first]; offset is the sum of
    // runs[0..first), which the line scans keep as they go rather than summing per hit.
    // Answers the edge the hit joined or made; nullptr when there is no hit on the line, or
    // when the hit joined nothing and is held as a single hit (see DeferSingleHits).
    Edge* AddDetection(int lineX, int lineY, const int* runs, int first, int offset, int elementCount, int angle,
                       int pattern, uint8_t orientation, int threshold, int stripe);
    // Records one hit for both orientations and links the two edges as partners.
    void AddPartnerDetections(int lineX, int lineY, const int* runs, int first, int offset, int elementCount,
                              int angle, int pattern, int threshold, int stripe);
    // On a noisy frame most hits are never joined by another: such an edge of one rectangle
    // is closed, found too short to fit and dropped. With deferral on, a hit that joins no
    // open edge is held in a small record and becomes an Edge only when a later hit joins it
    // (or joins its partner); one that closes alone is dropped at once. Only a single-stripe
    // scan defers: with more stripes the edges of one stripe continue those of the next, a
    // single rectangle included. Off until the reader turns it on for a scan.
    void DeferSingleHits(bool on);
    bool ContinuesEdge(EdgeMap& map, int stripe, int angle, int threshold, int pattern, int width, Edge* edge);
    void AddEdgeA(Edge* edge, bool isNew);
    void AddEdgeB(Edge* edge, bool isNew);
    std::vector<Edge*>* GetEdgesA() { return &edgesA; }
    std::vector<Edge*>* GetEdgesB() { return &edgesB; }
    std::vector<BarCode*>* GetResults() { return &results; }
    BarCode* AddResult(const std::vector<int>& values, int value1, int value2, Edge* first, Edge* second,
                       double scoreValue, int scoreMode);

    EdgeMap& ClosedEdgesA() { return closedA; }
    EdgeMap& ClosedEdgesB() { return closedB; }
    // The open lists as the scan leaves them after each line: entries closed in place since
    // the last compaction are taken out first.
    EdgeMap& OpenEdgesA()
    {
        SettleOpen(true);
        ForgetLists();
        return openA;
    }
    EdgeMap& OpenEdgesB()
    {
        SettleOpen(false);
        ForgetLists();
        return openB;
    }

protected:
    uint8_t busy = 0;
    uint8_t spareFlag = 0;
    std::vector<Edge*> edgesA;  // finished edges of orientation 1
    std::vector<Edge*> edgesB;  // finished edges of orientation 0
    std::vector<BarCode*> results;
    uint8_t tightGap = 0;
    std::vector<Edge*> allEdges;  // owned: every edge this decoder created
    EdgeMap closedA;
    EdgeMap closedB;
    EdgeMap openA;
    EdgeMap openB;

private:
    FinderWindows ownWindows;  // the windows of a profile handed to ScanLine alone
    // What the scan asks of an open edge on every hit and every line, kept beside each open
    // list so that neither the search for an edge to join nor the closing of edges visits
    // every edge: its kind (angle, pattern and threshold, what a hit must share with an open
    // edge to join it, as one tag), the line of its last rectangle and its mean width.
    struct OpenEntry {
        uint64_t tag;
        int lastLine;
        int meanWidth;
        int previous;  // index of the entry before it in its bucket of kinds, -1 for none
        int single;    // for a held single hit (its list slot is nullptr), its index in singleHits; else -1
        int reach;     // for a held single hit, the first line from which no later hit can join it
        OpenEntry() = default;
        OpenEntry(uint64_t tag, int lastLine, int meanWidth, int previous, int single, int reach)
            : tag(tag), lastLine(lastLine), meanWidth(meanWidth), previous(previous), single(single), reach(reach)
        {
        }
    };
    // A hit held without an Edge (DeferSingleHits): what its edge would be made from, the
    // single hit of the other orientation it is to be linked with as partner (-1 for none),
    // and the edge once it is made.
    struct SingleHit {
        Rectangle rect;
        int angle;
        int pattern;
        int threshold;
        int elementCount;
        uint8_t orientation;
        int partner;
        Edge* made;
    };
    // What a hit became: the edge it joined or made, or the single hit that holds it, new or
    // met again (a hit at the very place of a single hit, which an edge would ignore).
    struct Recorded {
        Edge* edge;
        int single;
        bool fresh;
    };
    // What the decoder answers for every hit it records: whether a hit joins any open edge
    // of its kind, and the gap rule of the continuation test. They hold for the decoder's
    // life once it is built (the gap rule is set with the line maps), so they are asked of
    // it once rather than on every hit, which made a call through the vtable per hit.
    struct HitRules {
        bool known = false;
        bool joinsAny = false;
        bool tight = false;
        int divisor = 0;
    };
    HitRules hitRules;
    void LearnRules();
    const HitRules& Rules()
    {
        if (!hitRules.known)
            LearnRules();
        return hitRules;
    }
    // Records a hit that covers `rect` on its line, `g` pixels along the line.
    // Built into each of its three callers (all in the decoder's source), which pass its
    // arguments and take its answer in registers: a noisy frame records hundreds of
    // thousands of hits, and the call passed the answer through memory.
    inline __attribute__((always_inline)) Recorded Record(const Rectangle& rect, int g, int elementCount, int angle,
                                                          int pattern, uint8_t orientation, int threshold, int stripe);
    // The edge of a single hit, made on first use together with its partner's.
    Edge* MakeSingle(int index);
    // The edge in an open list slot: a slot of a single hit whose edge was made since (as the
    // partner of a joined one) takes that edge.
    // Such slots are few and short-lived (a list is settled on every line), so while there
    // are none the slots are read without looking their hits up.
    Edge* SlotEdge(std::vector<Edge*>& open, OpenEntry& entry, size_t k)
    {
        Edge*& slot = open[k];
        if (slot == nullptr && unsettled > 0 && entry.single >= 0) {
            slot = singleHits[static_cast<size_t>(entry.single)].made;
            if (slot != nullptr) {
                entry.single = -1;
                --unsettled;
            }
        }
        return slot;
    }
    // The held hits of a scan, kept in blocks: a noisy frame holds tens of thousands, and
    // blocks neither move the hits held so far as more come nor are given back between the
    // directions of a read. A block is raw storage, as every hit is built in it as it is
    // held, before it is read: the store does not clear a block it takes.
    class SingleHitStore {
    public:
        size_t size() const { return count; }
        SingleHit& operator[](size_t i) { return *std::launder(reinterpret_cast<SingleHit*>(Slot(i))); }
        // Builds the hit at the next free slot of the current block, which is kept at hand
        // rather than found from the count on every hit.
        void push_back(const SingleHit& hit)
        {
            if (next == end)
                NextBlock();
            new (next->bytes) SingleHit(hit);
            ++next;
            ++count;
        }
        void clear()
        {
            count = 0;
            next = end = nullptr;
        }

    private:
        static_assert(std::is_trivially_copyable_v<SingleHit> && std::is_trivially_destructible_v<SingleHit>,
                      "held hits are copied into raw storage and never destroyed");
        struct alignas(SingleHit) HitSlot {
            unsigned char bytes[sizeof(SingleHit)];
        };
        unsigned char* Slot(size_t i) { return blocks[i / kBlock][i % kBlock].bytes; }
        // The block of hit `count` (taken when the count fills the blocks in use: the current
        // block is full whenever the next slot reaches its end).
        void NextBlock()
        {
            const size_t block = count / kBlock;
            if (block == blocks.size())
                blocks.push_back(std::unique_ptr<HitSlot[]>(new HitSlot[kBlock]));
            next = blocks[block].get();
            end = next + kBlock;
        }
        static constexpr size_t kBlock = 1024;
        std::vector<std::unique_ptr<HitSlot[]>> blocks;
        size_t count = 0;
        HitSlot* next = nullptr;  // the slot of hit `count` in its block
        HitSlot* end = nullptr;   // the end of that block
    };
    SingleHitStore singleHits;
    int unsettled = 0;  // single hits whose edge was made while their list slot still reads nullptr
    bool deferSingleHits = false;
    // The entries of one open list, chained per bucket of kinds (256 buckets by tag) from
    // the last entry of each bucket: a hit follows its bucket's chain, which holds every open
    // edge of its kind in the list's order, instead of the whole list.
    // Closing visits only the entries that may close on the line: closeAt[k] is a line before
    // which entry k stays open (while no entry's last line lies beyond the line closed). An
    // entry that closes is left in place as a closed slot (a null slot, mean width -1) and
    // unlinked from its chain when a hit's walk meets it; the list is compacted once the
    // closed slots outnumber the open ones, and whenever it is read from outside the scan.
    struct OpenSide {
        std::vector<OpenEntry> entries;
        std::vector<int> closeAt;
        std::array<int, 256> last;
        size_t closedSlots = 0;
        int latestLine = INT_MIN;  // no open entry's last line lies beyond it
        OpenSide() { last.fill(-1); }
        // Links every entry into its bucket's chain afresh.
        void Chain();
        // Inline, as is Renew: every hit and every closing asks for them, tens of thousands
        // of times on a noisy frame.
        // The entry is built in its place in the list, field by field: built on the stack
        // and copied in, it was stored in pieces and read back in two wider loads that
        // straddled them, which the stores could not forward to.
        void Append(uint64_t tag, int lastLine, int meanWidth, int previous, int single, int reach, bool hasEdge)
        {
            const OpenEntry& entry = entries.emplace_back(tag, lastLine, meanWidth, previous, single, reach);
            closeAt.push_back(CloseBound(entry, hasEdge));
            latestLine = std::max(latestLine, lastLine);
        }
        void Append(const OpenEntry& entry, bool hasEdge)
        {
            Append(entry.tag, entry.lastLine, entry.meanWidth, entry.previous, entry.single, entry.reach, hasEdge);
        }
        // After entry k took a rectangle or its single hit was made an edge.
        void Renew(size_t k, bool hasEdge)
        {
            closeAt[k] = CloseBound(entries[k], hasEdge);
            latestLine = std::max(latestLine, entries[k].lastLine);
        }
    };
    // The first line on which an entry may close: one mean width past its last line, or its
    // reach while it holds a single hit.
    static int CloseBound(const OpenEntry& entry, bool hasEdge)
    {
        const long long past = static_cast<long long>(entry.lastLine) + entry.meanWidth;
        const int bound = past > INT_MAX ? INT_MAX : static_cast<int>(past);
        return hasEdge ? bound : std::min(bound, entry.reach);
    }
    static bool IsClosedSlot(const OpenEntry& entry) { return entry.meanWidth < 0; }
    // Takes the closed slots out of an open list, keeping the order of the rest, and settles
    // every slot whose single hit was made an edge.
    void Compact(std::vector<Edge*>& open, OpenSide& side);
    void SettleOpen(bool orientation);
    // Exact for the values the decoders use (angles up to 540, patterns and thresholds
    // below 2^20); a clash beyond them only costs the comparison of the edge's own fields.
    static uint64_t KindTag(int angle, int pattern, int threshold)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(angle)) << 40) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(pattern)) << 20) ^ static_cast<uint32_t>(threshold);
    }
    static size_t KindBucket(uint64_t tag) { return static_cast<size_t>((tag * 0x9E3779B97F4A7C15ULL) >> 56); }
    static OpenEntry EntryOf(const Edge* edge);
    // The entries of an open list, taken afresh when the list was changed from outside.
    OpenSide& OpenEntries(const std::vector<Edge*>& open, bool orientation, int stripe)
    {
        OpenSide& side = *ListsOf(orientation, stripe).side;
        if (side.entries.size() != open.size())
            Reenter(open, side);
        return side;
    }
    static void Reenter(const std::vector<Edge*>& open, OpenSide& side);

    std::vector<size_t> dueEntries;  // CloseEdges: the entries of a list judged on the line
    std::map<int, OpenSide> openEntriesA;
    std::map<int, OpenSide> openEntriesB;

    // The open list and its entries of the stripe last used, per orientation: every hit and
    // every closing asks for them, and the map nodes stay put until the maps are cleared or
    // handed out (when this is forgotten).
    struct StripeLists {
        int stripe = 0;
        std::vector<Edge*>* open = nullptr;
        OpenSide* side = nullptr;
    };
    std::array<StripeLists, 2> lastLists;
    StripeLists& ListsOf(bool orientation, int stripe)
    {
        StripeLists& lists = lastLists[orientation ? 1 : 0];
        return lists.open != nullptr && lists.stripe == stripe ? lists : FindLists(orientation, stripe);
    }
    StripeLists& FindLists(bool orientation, int stripe);
    void ForgetLists() { lastLists = {}; }

    // The edges the scan makes, many thousands on a noisy frame, are built in blocks rather
    // than as one heap object each; like every edge of the decoder they live as long as it.
    struct EdgeBlock;
    Edge* NewScanEdge(int angle, int pattern, const Rectangle& first, uint8_t orientation, double offset,
                      int elementCount, int threshold);
    std::vector<std::unique_ptr<EdgeBlock>> scanEdges;
};

// Writes to `due`, in increasing order, the indices k below count whose closeAt[k] is at
// most `line` (all of them when `every`) and answers how many; `due` has room for count.
size_t ListDueEntries(const int* closeAt, size_t count, int line, bool every, size_t* due);

// Moves an edge by numerator/denominator of its mean finder width perpendicular to its
// line, outward (to the left of the symbol when `left`).
void ShiftEdgeByModules(Edge* edge, bool left, int numerator, int denominator);

}  // namespace veltro
