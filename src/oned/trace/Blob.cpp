// Blob ids and the owning blob list.
#include "oned/trace/Blob.h"

#include <memory>

namespace {
// Shared by every blob kind; requests run one at a time, so it needs no lock.
uint32_t gNextBlobId = 0;
} // namespace

Blob::Blob() : id(gNextBlobId++) {}

void Blob::Simplify(int) {}

int Blob::Kind() const { return 0; }

uint32_t Blob::NextId() { return gNextBlobId; }

BlobList::~BlobList() { Clear(); }

void BlobList::Append(Blob* blob)
{
    std::unique_ptr<Blob> owned(blob);
    nodes_.push_back(blob);
    owned.release();
}

void BlobList::Clear()
{
    for (Blob* blob : nodes_)
        delete blob;
    nodes_.clear();
}

void BlobList::ReleaseNodes() { nodes_.clear(); }
