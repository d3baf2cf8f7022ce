// Connected ink regions as the blob labeller returns them: a half-open bounding box
// [left, right) x [top, bottom) with a serial id, and the list that owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Blob {
public:
    Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;
    // Virtual: the labeller family returns derived blobs through Blob pointers.
    virtual ~Blob() = default;

    // Drops contour detail within the tolerance; a plain blob has none.
    virtual void Simplify(int tolerance);
    // 0 plain blob (1 and 2 are kept for the transition and border variants).
    virtual int Kind() const;

    // The next id a blob will take; the counter is process-wide and never reset.
    static uint32_t NextId();

    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    uint32_t id;
};

// An ordered list of blobs that owns them until ReleaseNodes hands them over.
class BlobList {
public:
    BlobList() = default;
    BlobList(const BlobList&) = delete;
    BlobList& operator=(const BlobList&) = delete;
    virtual ~BlobList();

    // Takes ownership; the blob is deleted if the list cannot grow.
    void Append(Blob* blob);
    // Deletes every blob; the list is empty afterwards.
    void Clear();
    // Forgets the blobs without deleting them; their new owner deletes them.
    void ReleaseNodes();

    size_t Count() const { return nodes_.size(); }
    bool Empty() const { return nodes_.empty(); }
    Blob* At(size_t i) const { return nodes_[i]; }
    std::vector<Blob*>::const_iterator begin() const { return nodes_.begin(); }
    std::vector<Blob*>::const_iterator end() const { return nodes_.end(); }

private:
    std::vector<Blob*> nodes_;
};
