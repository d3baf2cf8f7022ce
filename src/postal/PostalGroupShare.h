// The postal front end shared by the PostNet and the 4-state reader within one recognise call:
// both find, group and merge the same ink blobs of the same bitmap, so the first of them to run
// keeps its groups here and the other starts from them. Owned by the call; nothing outlives it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/image/Bitmap.h"
#include "core/image/IntRect.h"

class BarGroupSet;

class PostalGroupShare {
public:
    PostalGroupShare();
    ~PostalGroupShare();
    PostalGroupShare(const PostalGroupShare&) = delete;
    PostalGroupShare& operator=(const PostalGroupShare&) = delete;

    // The groups kept for this bitmap, region and direction, or null.
    BarGroupSet* Find(const Bitmap* bitmap, const IntRect& region, int32_t direction) const;
    // Keeps a finished set for a later reader of the call (replacing any kept before).
    void Keep(std::unique_ptr<BarGroupSet> set, const Bitmap* bitmap, const IntRect& region,
              int32_t direction);
    // Counts one run of the grouping made by a reader that was handed this share.
    void CountBuild() { ++builds; }
    int32_t Builds() const { return builds; }

private:
    std::unique_ptr<BarGroupSet> kept;
    // What the kept set was built from; a reader handed other input builds its own.
    Bitmap bitmap{};
    IntRect region{};
    int32_t direction = 0;
    int32_t builds = 0;
};
