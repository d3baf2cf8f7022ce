// Front end of both postal readers: ink blobs become groups, nearby groups become clusters,
// each cluster finds its row direction and merges its groups along scored links, best first.
// Every group that survives is a candidate row of bars, whose cross profile gives the bands
// the reader then measures.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/geometry/Histogram.h"
#include "core/image/IntRect.h"
#include "core/image/Bitmap.h"
#include "core/result/RecognizerOptions.h"
#include "postal/BlobGroup.h"
#include "postal/PostalGroupShare.h"

// A proposal to merge second into first; lower scores are closer.
struct BlobGroupLink {
    BlobGroup* first;
    BlobGroup* second;
    int32_t score;
    uint32_t id;

    // Score ascending, then id ascending.
    bool operator<(const BlobGroupLink& other) const
    {
        return score != other.score ? score < other.score : id < other.id;
    }
};

// Takes the next link id; the counter is process-wide and never reset.
uint32_t NextLinkId();

// The bin of the cluster direction histogram that the vector (ex, ey) counts in: of a centre
// line, or (betweenGroups) of the vector between two linked groups' box centres. Remembered
// for short vectors; ComputedDirectionAngleBin computes it every time.
int DirectionAngleBin(int64_t ex, int64_t ey, bool betweenGroups);
int ComputedDirectionAngleBin(int64_t ex, int64_t ey, bool betweenGroups);

// The first reject of the directed link score: whether neither of two lines lies within the
// limit across that the score computes, from their cross products with the vector between
// them, their distance d along the direction, their L1 lengths and their thicknesses (false
// where the values leave the bounds within which it is decided from products).
bool PairBeyondLinkLimit(int64_t crossA, int64_t crossB, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb);
// The same reject for two lines that both run along one axis, la >= lb > 0, whose cross
// products are la * w and lb * w (w the distance across the axis between the sums of the
// lines' end coordinates), as link building takes it for such lines.
bool AxisPairBeyondLinkLimit(int64_t w, int64_t d, int64_t la, int64_t lb, int64_t ta, int64_t tb);

// A reader run's deadline: a point of the monotonic clock, whose 64-bit count does not wrap
// within any budget (a 32-bit clock_t does, after 36 minutes of CPU time).
using PostalDeadlineTime = std::chrono::steady_clock::time_point;

// True once the deadline has passed.
inline bool DeadlinePassed(PostalDeadlineTime deadline) { return std::chrono::steady_clock::now() > deadline; }

// The deadline check of a loop of short steps: reads the clock at the first check and then at
// every 64th, so that the check costs a count rather than a clock read per step, and a passed
// deadline is still seen within 64 steps (microseconds against a budget of seconds).
class DeadlineWatch {
public:
    explicit DeadlineWatch(PostalDeadlineTime deadline) : deadline(deadline) {}
    bool Passed()
    {
        if (passed)
            return true;
        if (--countdown > 0)
            return false;
        countdown = kStride;
        passed = DeadlinePassed(deadline);
        return passed;
    }

private:
    static constexpr int32_t kStride = 64;
    PostalDeadlineTime deadline;
    int32_t countdown = 1;
    bool passed = false;
};

// The L1 gap between two boxes (0 when they overlap): of groups, or of anything else with
// top, bottom, left and right.
template <typename A, typename B>
inline int64_t BoxGap(const A& a, const B& b)
{
    const int64_t across = std::max(int64_t{b.top} - a.bottom, int64_t{a.top} - b.bottom);
    const int64_t along = std::max(int64_t{b.left} - a.right, int64_t{a.left} - b.right);
    return std::max<int64_t>(across, 0) + std::max<int64_t>(along, 0);
}

class BlobGroupCluster {
public:
    explicit BlobGroupCluster(PostalDeadlineTime deadline) : deadline(deadline), watch(deadline) {}
    BlobGroupCluster(const BlobGroupCluster&) = delete;
    BlobGroupCluster& operator=(const BlobGroupCluster&) = delete;
    ~BlobGroupCluster() = default;

    void AddGroup(std::unique_ptr<BlobGroup> group);
    // Moves the other cluster's box, groups and links into this one.
    void Absorb(BlobGroupCluster& other);
    bool IsNear(const BlobGroup& g) const;
    // 0 = not linkable. May refit a group's centre line against the cluster direction.
    int32_t LinkScore(BlobGroup& a, BlobGroup& b) const;
    int32_t FindDirection();
    int32_t BuildLinks();
    // Keeps the order of the links that still score.
    int32_t RescoreLinks(std::vector<BlobGroupLink>& links);
    int32_t MergeLink(const BlobGroupLink& link);
    int32_t MoveGroup(const BlobGroup* group, BlobGroupCluster& target);
    void UpdateBox();
    void DeleteGroups();

    std::list<std::unique_ptr<BlobGroup>> groups;
    std::vector<BlobGroupLink> links;
    PostalDeadlineTime deadline;
    Direction direction;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;

private:
    void Widen(const BlobGroup& g, bool first);

    DeadlineWatch watch;  // the deadline checks of the cluster's own loops
};

using ClusterList = std::list<std::unique_ptr<BlobGroupCluster>>;

// Groups by the cell of their box centre, to find the groups whose boxes lie within an L1
// box gap of another group's box without visiting every group. The cells cover a box given
// at the start; a centre or a search beyond it falls into the border cells, which keeps every
// search complete (a range that misses the border cell misses everything beyond it). Each
// row of cells keeps its groups in one array, cell after cell and in the order of insertion
// within a cell, so that a search reads each row's cells within reach as one run of memory,
// also while groups are still coming in.
class GroupGrid {
public:
    struct Item {
        BlobGroup* group;
        uint32_t tag;  // the caller's number for the group
        int64_t gap;   // Near: the box gap to the searched group
    };
    // A group as the cells hold it: its box, and its centre line, thickness, drift and line
    // length as they were when it was inserted, beside it, so that a search and a first look
    // at a pair read no group.
    struct Held {
        int32_t left, top, right, bottom;
        int32_t x1, y1, x2, y2;
        int32_t thickness, drift;
        BlobGroup* group;
        uint32_t tag;
        int32_t length;  // L1 length of the centre line, in the padding after the tag
    };
    static_assert(sizeof(Held) <= 56, "the length fits in the padding after the tag");
    GroupGrid(int64_t left, int64_t top, int64_t right, int64_t bottom);
    void Insert(BlobGroup* g, uint32_t tag);
    // Appends every group whose box gap to g is at most reach, with that gap, in no set order
    // (g itself included when it was inserted).
    void Near(const BlobGroup& g, int64_t reach, std::vector<Item>& out) const;
    // The same groups handed to visit(group, tag, gap) as they are found, in the same order.
    template <typename Visit>
    void ForEachNear(const BlobGroup& g, int64_t reach, Visit&& visit) const
    {
        ForEachHeldNear(g, reach, [&](const Held& held, int64_t gap) { visit(held.group, held.tag, gap); });
    }
    // The same, each handed to visit(held, gap) as the grid holds it.
    template <typename Visit>
    void ForEachHeldNear(const BlobGroup& g, int64_t reach, Visit&& visit) const;
    // The runs of held groups that ForEachHeldNear reads, each handed to visit(from, to) as
    // the range [from, to), for a caller that tests the box gaps itself: every group within
    // reach lies in one of them, once, beside groups beyond it.
    template <typename VisitRun>
    void ForEachRunNear(const BlobGroup& g, int64_t reach, VisitRun&& visit) const;
    // Groups held, in the cells and beyond: no search hands more to its caller.
    size_t HeldCount() const { return inCells + wide.size(); }
    bool Empty() const { return inCells == 0 && wide.empty(); }

private:
    static constexpr int32_t kCell = 16;
    static constexpr int32_t kMaxHalfExtent = 64;  // larger groups are always candidates
    static constexpr int64_t kMaxCells = 512;       // per side; larger boxes get larger cells
    static int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }
    // The cell of a coordinate, clamped into the grid. Every grid up to kMaxCells * kCell
    // pixels a side has cells of kCell pixels, and a division by that constant costs a shift
    // rather than a division; a search asks for two cells on every row it passes.
    static int64_t CellOf(int64_t offset, int64_t size)
    {
        return size == kCell ? FloorDiv(offset, kCell) : FloorDiv(offset, size);
    }
    int64_t CellColumn(int64_t x) const
    {
        return std::min(std::max<int64_t>(CellOf(x - originX, cellWidth), 0), columns - 1);
    }
    int64_t CellRow(int64_t y) const
    {
        return std::min(std::max<int64_t>(CellOf(y - originY, cellHeight), 0), rows - 1);
    }

    int64_t originX = 0;
    int64_t originY = 0;
    int64_t cellWidth = kCell;
    int64_t cellHeight = kCell;
    int64_t columns = 1;
    int64_t rows = 1;
    // Largest half width and largest half height (W / 2 + 1, H / 2 + 1) of the groups in the
    // cells, kept apart, so that groups that are tall but narrow (or wide but flat) widen a
    // search only along the axis of their long side.
    int64_t marginX = 0;
    int64_t marginY = 0;
    size_t inCells = 0;  // groups in the cells
    // Per row of cells its groups, cell by cell; the groups of the row's column c start at
    // columnStart[row * (columns + 1) + c], and those of the last column end at entry columns.
    std::vector<std::vector<Held>> rowItems;
    std::vector<uint32_t> columnStart;
    std::vector<Held> wide;
};

template <typename Visit>
void GroupGrid::ForEachHeldNear(const BlobGroup& g, int64_t reach, Visit&& visit) const
{
    ForEachRunNear(g, reach, [&](const Held* from, const Held* to) {
        for (; from != to; ++from) {
            const int64_t gap = BoxGap(g, *from);
            if (gap <= reach)
                visit(*from, gap);
        }
    });
}

template <typename VisitRun>
void GroupGrid::ForEachRunNear(const BlobGroup& g, int64_t reach, VisitRun&& visit) const
{
    if (!wide.empty())
        visit(wide.data(), wide.data() + wide.size());
    if (inCells == 0 || reach < 0)
        return;
    // A box within reach of g has its centre within its half width (at most marginX) of its
    // left and right edges and within its half height (at most marginY) of its top and
    // bottom, so the centre lies dx along x and dy along y from g's box with
    // max(0, dx - marginX) + max(0, dy - marginY) <= reach: each row of cells is searched as
    // far along x as its nearest centre leaves room.
    const int64_t y0 = CellRow(int64_t{g.top} - reach - marginY);
    const int64_t y1 = CellRow(int64_t{g.bottom} + reach + marginY);
    for (int64_t y = y0; y <= y1; ++y) {
        int64_t across = reach;
        // Only the rows inside the grid have a known extent; the border rows also hold the
        // centres beyond it, so they are searched as far as the reach goes.
        if (y > 0 && y < rows - 1) {
            const int64_t rowTop = originY + y * cellHeight, rowBottom = rowTop + cellHeight - 1;
            const int64_t dy = std::max<int64_t>({0, rowTop - g.bottom, int64_t{g.top} - rowBottom});
            across = reach - std::max<int64_t>(0, dy - marginY);
            if (across < 0)
                continue;
        }
        const int64_t x0 = CellColumn(int64_t{g.left} - across - marginX);
        const int64_t x1 = CellColumn(int64_t{g.right} + across + marginX);
        const uint32_t* starts = columnStart.data() + static_cast<size_t>(y * (columns + 1));
        const Held* row = rowItems[static_cast<size_t>(y)].data();
        if (starts[x0] < starts[x1 + 1])
            visit(row + starts[x0], row + starts[x1 + 1]);
    }
}



// Places a new group into the clusters near it, linking it to their best partners; 0 or
// ErrorOutOfMemory. Visits every group of every nearby cluster.
int32_t AddGroupToClusters(ClusterList& clusters, std::unique_ptr<BlobGroup> group,
                           PostalDeadlineTime deadline);

// Places groups as AddGroupToClusters does, with the same clusters, links and order. While
// every group's centre line is a point (no start direction), a pair links only when its box
// gap is below 8 thicknesses of the new group, so the partners are found through a grid of
// the groups placed so far; after a group with a line (or once the placer's group orders
// reach kGroupOrderEnd) it falls back to AddGroupToClusters.
class GroupPlacer {
public:
    // The grid of placed groups covers area (left, top, right, bottom), where the groups
    // are expected; groups beyond it are found all the same, only less quickly.
    GroupPlacer(ClusterList& clusters, PostalDeadlineTime deadline, const IntRect& area)
        : clusters(clusters), deadline(deadline), grid(area.left, area.top, area.right, area.bottom)
    {
    }
    int32_t Place(std::unique_ptr<BlobGroup> group);

private:
    struct ClusterEntry {
        ClusterList::iterator at;
        uint64_t order;  // place in the cluster list: clusters only ever join the end
        // The grid tags of the cluster's groups, in the order of its group list: a cluster
        // made here holds only groups placed here, which join the end of its list.
        std::vector<uint32_t> tags;
    };
    struct GroupEntry {
        BlobGroupCluster* cluster;
        uint64_t clusterOrder;  // the cluster's place in the cluster list
        uint64_t order;         // place in its cluster's group list
        int64_t areaPerBlob;    // the group's, which placing does not change
    };

    ClusterList& clusters;
    PostalDeadlineTime deadline;
    bool exhaustive = false;
    uint64_t nextClusterOrder = 0;
    uint64_t nextGroupOrder = 0;
    GroupGrid grid;
    std::unordered_map<const BlobGroupCluster*, ClusterEntry> clusterEntries;
    std::vector<GroupEntry> groupEntries;  // by grid tag
    // Group orders below this fit in the low half of a partner's rank; once they reach it,
    // the placer falls back to AddGroupToClusters.
    static constexpr uint64_t kGroupOrderEnd = uint64_t{1} << 32;
    // Scratch of Place, kept between calls.
    struct Scored {
        uint64_t clusterOrder;
        // The score (at least 1 for a partner that scores) above the group order, so that one
        // comparison orders by score and then by group order.
        uint64_t rank;
        BlobGroup* partner;
        BlobGroupCluster* cluster;
        int32_t Score() const { return static_cast<int32_t>(rank >> 32); }
    };
    std::vector<Scored> scored;
    std::vector<const GroupGrid::Held*> near;  // the groups within reach of the new one
    std::vector<int64_t> nearGaps;             // and their box gaps to it
};

// The links of one cluster while its groups merge: in link order (score, then id), with the
// links of each group at hand, so that a merge step costs the links of the two merged groups
// rather than every link of the cluster. Links wait in a bucket per score, each bucket a heap
// by id (scores are small whole numbers that many links share, so a bucket's heap is far
// smaller than one heap of every link), the few high scores in one heap by score and id;
// links taken out of the queue are only marked, and skipped when they come to the top. Groups
// are numbered once, when the queue is built, so that no step looks a group up by its address.
class LinkQueue {
public:
    // Takes every link of the list (emptied).
    explicit LinkQueue(std::vector<BlobGroupLink>& links);

    bool Empty() const { return heldCount == 0; }
    size_t Size() const { return heldCount; }
    BlobGroupLink Front() const { return LinkOf(FrontId()); }
    void PopFront();
    void Insert(const BlobGroupLink& link);
    // Moves the links that touch a or b into `touched` as links of a (b merged into a), in link
    // order; the link between a and b and a link that joins the same two groups as one already
    // in `touched` are dropped.
    void Redirect(std::vector<BlobGroupLink>& touched, const BlobGroup* a, const BlobGroup* b);

private:
    static constexpr uint32_t kNoGroup = UINT32_MAX;
    static constexpr size_t kBucketCount = 1024;  // scores below it wait in buckets
    // An entry of a bucket; the heap's comparison puts the lowest id first.
    struct Waiting {
        uint32_t id;
        uint32_t generation;  // which insertion of the link this entry stands for
        bool operator<(const Waiting& other) const { return id > other.id; }
    };
    // The links of one score, lowest id first. Entries that arrive in rising id order (the
    // links of the start, numbered as they were made) wait in a run taken from the front;
    // the others (links put back after a merge keep their older ids) in a heap. Taking the
    // lower front of the two gives the bucket's lowest id, and most entries leave the
    // bucket by a step along the run rather than through the heap.
    //
    // Links taken out leave their entries behind, to be dropped when they come to the front;
    // most of those wait in the heap, where each drop costs a sift through it. A bucket
    // counts them, and once they are the most of its entries it drops them all in one pass
    // (`Compact`), which leaves the same held entries and so the same front.
    struct Bucket {
        std::vector<Waiting> run;  // rising ids from `next` on
        size_t next = 0;
        std::vector<Waiting> heap;
        size_t stale = 0;  // entries of links no longer held (as far as counted)

        // Room for one more entry: a bucket that fills starts with room for kFirstRoom and
        // then doubles, rather than growing through every small size, each a move of its
        // entries to new memory.
        static constexpr size_t kFirstRoom = 64;
        static void MakeRoom(std::vector<Waiting>& entries)
        {
            if (entries.size() == entries.capacity())
                entries.reserve(std::max(kFirstRoom, 2 * entries.capacity()));
        }
        bool Empty() const { return next == run.size() && heap.empty(); }
        size_t Size() const { return run.size() - next + heap.size(); }
        bool FrontInRun() const { return next < run.size() && (heap.empty() || run[next].id < heap.front().id); }
        const Waiting& Front() const { return FrontInRun() ? run[next] : heap.front(); }
        void PopFront()
        {
            if (FrontInRun()) {
                ++next;
                return;
            }
            std::pop_heap(heap.begin(), heap.end());
            heap.pop_back();
        }
        void Push(const Waiting& w)
        {
            if (next == run.size()) {
                run.clear();
                next = 0;
            }
            if (run.empty() || w.id > run.back().id) {
                MakeRoom(run);
                run.push_back(w);
                return;
            }
            MakeRoom(heap);
            heap.push_back(w);
            std::push_heap(heap.begin(), heap.end());
        }
        // Keeps the entries for which live(entry) holds: the run in its order, the heap
        // rebuilt.
        template <typename IsLive>
        void Compact(IsLive&& live)
        {
            size_t kept = 0;
            for (size_t at = next; at < run.size(); ++at)
                if (live(run[at]))
                    run[kept++] = run[at];
            run.resize(kept);
            next = 0;
            heap.erase(std::remove_if(heap.begin(), heap.end(), [&](const Waiting& w) { return !live(w); }),
                       heap.end());
            std::make_heap(heap.begin(), heap.end());
            stale = 0;
        }
    };
    struct Entry {
        int32_t score;
        uint32_t id;
        uint32_t generation;  // which insertion of the link this entry stands for
        // The heap's comparison: the greatest entry comes first, so the order is inverted.
        bool operator<(const Entry& other) const
        {
            return score != other.score ? score > other.score : id > other.id;
        }
    };
    // A link as the queue holds it: its groups by number (their addresses are at hand by
    // number) and its score, so that the walks over the links of a group read 24 bytes a
    // link; the id is the slot's place.
    struct Slot {
        uint32_t firstGroup = kNoGroup;   // numbers of the link's groups
        uint32_t secondGroup = kNoGroup;
        int32_t score = 0;
        uint32_t generation = 0;  // insertions of the link so far
        // Set by Redirect to the end (1 first, 2 second) that is the kept group: the other
        // end's list still names the link, so inserting it again before the next Redirect
        // (relistStep still the current step) lists it under that end only.
        uint8_t relistEnd = 0;
        // Whether the link is in the queue (its heldGeneration entry is not 0): a copy in the
        // slot's padding, so that the walks over a group's links, which read the slot of every
        // held link, read one cache line a link instead of the slot's and the held entry's.
        bool held = false;
        uint32_t relistStep = 0;
    };
    static_assert(sizeof(Slot) == 24, "the held flag fits in the slot's padding");
    Slot& SlotOf(uint32_t id) { return slots[id - firstId]; }
    const Slot& SlotOf(uint32_t id) const { return slots[id - firstId]; }
    BlobGroupLink LinkOf(uint32_t id) const
    {
        const Slot& slot = SlotOf(id);
        return BlobGroupLink{const_cast<BlobGroup*>(groupOfNumber[slot.firstGroup]),
                             const_cast<BlobGroup*>(groupOfNumber[slot.secondGroup]), slot.score, id};
    }
    // The group's number; a group not seen before is numbered now. The usual case, a group
    // already numbered by its id, is answered inline; the rest (through the map, or a new
    // number) by GroupNumberElse, given the group's offset in the id range.
    uint32_t GroupNumber(const BlobGroup* g)
    {
        const uint32_t offset = g->id - firstGroupId;
        if (offset < numberById.size()) {
            const uint32_t number = numberById[offset];
            if (number != kNoGroup && groupOfNumber[number] == g)
                return number;
        }
        return GroupNumberElse(g, offset);
    }
    uint32_t GroupNumberElse(const BlobGroup* g, uint32_t offset);
    // Queues a link whose slot holds its group numbers; relistEnd as Insert found it. Built
    // into its callers: the start of a frame queues tens of thousands of links, and a call
    // per link cost about as much as the queueing itself.
    inline __attribute__((always_inline)) void Enqueue(const BlobGroupLink& link, uint8_t relistEnd);
    uint32_t FrontId() const
    {
        return lowest < buckets.size() ? buckets[lowest].Front().id : overflow.front().id;
    }
    bool Held(uint32_t id) const { return SlotOf(id).held; }
    bool Live(uint32_t id, uint32_t generation) const { return heldGeneration[id - firstId] == generation; }
    // The link's entry stays where it waits, counted as stale in its bucket.
    void TakeOut(uint32_t id)
    {
        heldGeneration[id - firstId] = 0;
        --heldCount;
        Slot& slot = SlotOf(id);
        slot.held = false;
        CountStale(slot.score);
    }
    void CountStale(int32_t score)
    {
        if (score >= 0 && static_cast<size_t>(score) < buckets.size())
            ++buckets[static_cast<size_t>(score)].stale;
    }
    // Drops the entries of links no longer held from the front, so that the front is held.
    void Settle();

    // Links keep their ids while they merge, so the ids of the links given at the start
    // number every slot.
    uint32_t firstId = 0;
    std::vector<Slot> slots;
    // By slot: the generation of the link's entry in the queue, 0 when it is out. Apart from
    // the slots, so that skipping a bucket's stale entries reads 4 bytes a link rather than
    // its whole slot.
    std::vector<uint32_t> heldGeneration;
    size_t heldCount = 0;
    std::vector<Bucket> buckets;  // by score, as far as the highest seen
    size_t lowest = kBucketCount;               // every bucket below it is empty
    std::vector<Entry> overflow;                // scores from kBucketCount up
    // Group numbers: by id offset from the smallest id when the ids of the links' groups are
    // dense (they are numbered in one run), else through the map.
    uint32_t firstGroupId = 0;
    std::vector<uint32_t> numberById;
    std::unordered_map<const BlobGroup*, uint32_t> numberByAddress;
    std::vector<const BlobGroup*> groupOfNumber;
    // Ids of the links that touch each group, by group number; ids of links gone since are
    // skipped. Every list is a span of one shared array, so that the lists of a merge step
    // lie in one block of memory rather than one allocation a group: the lists of the start
    // are laid out side by side, and a list that outgrows its span moves to the array's end
    // with twice the room (the list at the end grows where it is).
    struct ListSpan {
        uint32_t start = 0;
        uint32_t size = 0;
        uint32_t capacity = 0;
    };
    std::vector<uint32_t> listPool;
    std::vector<ListSpan> byGroup;
    // Appends to the group's list: in its span while there is room (every list of the start
    // has room for its links), else through ListGrow.
    void ListPush(uint32_t number, uint32_t id)
    {
        ListSpan& list = byGroup[number];
        if (list.size == list.capacity)
            ListGrow(list);
        listPool[size_t{list.start} + list.size++] = id;
    }
    // Moves a full list to room of twice its capacity (at least 4).
    void ListGrow(ListSpan& list);

    // A redirected link by its place in link order, as one word: the score (its sign bit
    // flipped, so that the word orders as the score does) above the id, so that a single
    // comparison orders by score and then by id.
    struct Touching {
        uint64_t key;
        Touching(int32_t score, uint32_t id)
            : key((uint64_t{static_cast<uint32_t>(score) ^ 0x80000000u} << 32) | id)
        {
        }
        uint32_t Id() const { return static_cast<uint32_t>(key); }
        bool operator<(const Touching& other) const { return key < other.key; }
    };
    // Scratch of Redirect, kept between calls so that a merge step allocates nothing.
    std::vector<Touching> scratchKept;
    // Per far end of a redirected link, by group number, valid when `step` equals the call's
    // step: where its earliest link waits in scratchKept, or kBlocked for a far end already in
    // `touched`.
    struct PartnerPick {
        uint32_t step = 0;
        uint32_t at = 0;
    };
    static constexpr uint32_t kBlocked = UINT32_MAX;
    std::vector<PartnerPick> partnerPick;
    uint32_t step = 0;
};

// One cluster per group; 0, ErrorOutOfMemory or ErrorTimeLimit.
int32_t SplitClustersPerGroup(ClusterList& clusters);
void DeleteBlobGroupClusters(ClusterList& clusters);

// The reader's measuring step for one band of a group's cross profile. A non-zero result
// ends the reader with that status; *produced tells that the band gave a result.
class BandStep {
public:
    virtual ~BandStep() = default;
    virtual int32_t OnBand(const Bitmap* bitmap, BlobGroup& group, const Histogram& profile,
                           const HistogramPeak& peak, bool* produced) = 0;
    // Called before the first band of each row; a step that remembers bands forgets them here,
    // since the next row may be another group at the same address.
    virtual void BeginRow() {}
};

// The groups of the front end's first part: the blobs found, grouped, clustered and merged,
// one group per cluster. They depend only on the bitmap, the region and the direction; what a
// reader does next (its row rule, the centre-line fit and the cross profiles) changes only
// each group's line, which Restore puts back as it was when the set was finished.
class BarGroupSet {
public:
    BarGroupSet() = default;
    BarGroupSet(const BarGroupSet&) = delete;
    BarGroupSet& operator=(const BarGroupSet&) = delete;
    ~BarGroupSet() { DeleteBlobGroupClusters(clusters); }

    // Notes every group's line and thickness as they are now.
    void Finish();
    void Restore();

    // A row's cross profile as a reader took it: the centre line its fit started from and the
    // one it gave (the fit reads only the group's blobs and line), and the profile walked
    // along that line. The groups and the bitmap are the same for both readers, so the other
    // reader's fit of a restored row gives the same line and its walk the same bins; it takes
    // them from here.
    struct RowLine {
        int32_t x1, y1, x2, y2, drift;
        bool operator==(const RowLine& o) const
        {
            return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && drift == o.drift;
        }
    };
    // Histogram::ProfileAlong's arguments besides the bitmap.
    struct RowWalk {
        int32_t x, y, acrossX, acrossY, bins, width;
        bool operator==(const RowWalk& o) const
        {
            return x == o.x && y == o.y && acrossX == o.acrossX && acrossY == o.acrossY && bins == o.bins &&
                   width == o.width;
        }
    };
    struct RowProfile {
        RowLine from;    // the line before the fit
        RowLine fitted;  // and after it
        RowWalk walk;
        std::vector<int32_t> bins;  // what the walk gave (rows whose walk failed are not kept)
    };
    // The profile kept for the group, or null.
    const RowProfile* FindRow(const BlobGroup* group) const;
    void KeepRow(const BlobGroup* group, RowProfile row);

    ClusterList clusters;

private:
    struct GroupLine {
        BlobGroup* group;
        int32_t x1, y1, x2, y2, drift, thickness;
    };
    std::vector<GroupLine> lines;
    std::unordered_map<const BlobGroup*, RowProfile> rows;
};

// The whole front end. postNet selects the PostNet peak finder, its length rule (a row at
// least 8 thicknesses long) and its one-result-per-group rule. Returns 0, ErrorOutOfMemory
// or a band step's non-zero status; a passed deadline ends it quietly with 0. With a share,
// the groups kept there for this bitmap are used instead of grouping again, and groups this
// run finishes (the deadline did not cut them short) are kept there for the next reader.
int32_t CollectBarGroups(PostalDeadlineTime deadline, const RecognizerOptions* options,
                         const Bitmap* bitmap, bool postNet, BandStep* step,
                         PostalGroupShare* share = nullptr);

// Deadline of a reader run: 15 seconds from now.
PostalDeadlineTime PostalDeadline();
