// The Aztec reader: built by the dispatch for one image, Read once, destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"

class AztecCandidateList;

class ReaderAztec {
public:
    ReaderAztec();
    virtual ~ReaderAztec();

    // Locates and decodes Aztec symbols (compact, full range, runes) and appends them to
    // engineList; returns 0.
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList);

    // The candidate loop over the located bull's-eyes; returns 0.
    int32_t DecodeCandidates(const RecognizerOptions* options, const Bitmap* bitmap,
                             BarcodeResultList* engineList);

    const RecognizerOptions& Options() const { return options; }

private:
    std::unique_ptr<AztecCandidateList> candidates;
    RecognizerOptions options;  // the run's own copy
};
