// Front end of both postal readers: ink blobs become groups, nearby groups become clusters,
// each cluster finds its row direction and merges its groups along scored links, best first.
// Every group that survives is a candidate row of bars, whose cross profile gives the bands
// the reader then measures.
#pragma once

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
#include "core/image/Bitmap.h"
#include "engine/RecognizerOptions.h"
#include "postal/BlobGroup.h"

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

// A reader run's deadline: a point of the monotonic clock, whose 64-bit count does not wrap
// within any budget (a 32-bit clock_t does, after 36 minutes of CPU time).
using PostalDeadlineTime = std::chrono::steady_clock::time_point;

// True once the deadline has passed.
inline bool DeadlinePassed(PostalDeadlineTime deadline) { return std::chrono::steady_clock::now() > deadline; }

class BlobGroupCluster {
public:
    explicit BlobGroupCluster(PostalDeadlineTime deadline) : deadline(deadline) {}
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
    int32_t RescoreLinks(std::list<BlobGroupLink>& links);
    int32_t MergeLink(const BlobGroupLink& link);
    void RemoveGroup(const BlobGroup* group);
    int32_t MoveGroup(const BlobGroup* group, BlobGroupCluster& target);
    void UpdateBox();
    void DeleteGroups();

    std::list<std::unique_ptr<BlobGroup>> groups;
    std::list<BlobGroupLink> links;
    PostalDeadlineTime deadline;
    Direction direction;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;

private:
    void Widen(const BlobGroup& g, bool first);
};

using ClusterList = std::list<std::unique_ptr<BlobGroupCluster>>;

// Places a new group into the clusters near it, linking it to their best partners; 0 or
// ErrorOutOfMemory.
int32_t AddGroupToClusters(ClusterList& clusters, std::unique_ptr<BlobGroup> group,
                           PostalDeadlineTime deadline);
// The links of one cluster while its groups merge: in link order (score, then id), with the
// links of each group at hand, so that a merge step costs the links of the two merged groups
// rather than every link of the cluster.
class LinkQueue {
public:
    // Takes every link of the list (emptied).
    explicit LinkQueue(std::list<BlobGroupLink>& links);

    bool Empty() const { return ordered.empty(); }
    size_t Size() const { return ordered.size(); }
    const BlobGroupLink& Front() const { return ordered.begin()->second; }
    void PopFront();
    void Insert(const BlobGroupLink& link);
    // Moves the links that touch a or b into `touched` as links of a (b merged into a), in link
    // order; the link between a and b and a link that joins the same two groups as one already
    // in `touched` are dropped.
    void Redirect(std::list<BlobGroupLink>& touched, const BlobGroup* a, const BlobGroup* b);
    // The links in order.
    std::vector<BlobGroupLink> Links() const;

private:
    using Key = std::pair<int32_t, uint32_t>;  // score, id
    std::map<Key, BlobGroupLink> ordered;
    // Keys of the links that touch each group; entries of links gone since are skipped.
    std::unordered_map<const BlobGroup*, std::vector<Key>> byGroup;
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
};

// The whole front end. postNet selects the PostNet peak finder, its length rule (a row at
// least 8 thicknesses long) and its one-result-per-group rule. Returns 0, ErrorOutOfMemory
// or a band step's non-zero status; a passed deadline ends it quietly with 0.
int32_t CollectBarGroups(PostalDeadlineTime deadline, const RecognizerOptions* options,
                         const Bitmap* bitmap, bool postNet, BandStep* step);

// Deadline of a reader run: 15 seconds from now.
PostalDeadlineTime PostalDeadline();
