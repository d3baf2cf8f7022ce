// The reader dispatch: region check, default mask, the readers in their fixed order with the
// maxResults gate, the filters of unrecognised and undersized results, and the ranking.
#include <algorithm>

#include "core/geometry/Geometry.h"
#include "core/image/IntRect.h"
#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "engine/ReaderSlots.h"
#include "core/result/SymbologyMask.h"

namespace {

// The readers in the order they run; that order is also the order of preference between
// symbologies, since with maxResults 1 the first recognised result stops the dispatch.
struct DispatchStep {
    int32_t mask;  // the reader runs when the options' mask meets this one
    ReaderSlot ReaderSlots::*run;
};
constexpr DispatchStep kDispatchOrder[] = {
    {kReader1DSymbologyMask, &ReaderSlots::reader1D},
    {SymbologyPostNet, &ReaderSlots::postNet},
    {SymbologyPDF417, &ReaderSlots::pdf417},
    {SymbologyDataMatrix, &ReaderSlots::dataMatrix},
    {SymbologyAztec, &ReaderSlots::aztec},
    {SymbologyQRCode, &ReaderSlots::qrCode},
    {kFourStateSymbologyMask, &ReaderSlots::fourState},
    {SymbologyDataBar, &ReaderSlots::dataBar},
};

bool AllSidesShorterThan(BarcodeResult* result, int32_t minimumSize) {
    const tagPOINT* corners[] = {result->GetCorner1(), result->GetCorner2(), result->GetCorner3(),
                                 result->GetCorner4()};
    const double limit = static_cast<double>(minimumSize);
    for (int i = 0; i < 4; ++i) {
        const tagPOINT& a = *corners[i];
        const tagPOINT& b = *corners[(i + 1) % 4];
        if (!(DistanceEuclidean(a.x, a.y, b.x, b.y) < limit)) {
            return false;
        }
    }
    return true;
}

// Removes every node holding result and deletes it.
void DeleteResult(BarcodeResultList& list, BarcodeResult* result) {
    list.remove(result);
    delete result;
}

}  // namespace

int32_t BarcodeRecognizer::RunReaders(const Bitmap* bitmap) {
    if (bitmap == nullptr) {
        return ErrorInvalidArgument;
    }
    const IntRect& region = options.region;
    if (region.left < 0 || region.top < 0 || region.right > bitmap->width ||
        region.bottom > bitmap->height) {
        return ErrorRegionOutsideImage;
    }
    // An inverted or empty region (other than the all-zero "whole image") is refused here:
    // the readers that check it themselves would end the dispatch half-way.
    if (!IntRectIsZero(region) && (region.left >= region.right || region.top >= region.bottom)) {
        return ErrorInvalidArgument;
    }
    if (options.symbologies == 0) {
        options.symbologies = kDefaultSymbologyMask;  // stays for later calls
    }
    // Whatever a reader or a filter throws (a failed allocation, a standard error, a
    // message text) ends the dispatch with 9014; the reader objects are destroyed on the
    // way out and the results already in the list stay there.
    try {
        const int32_t status = RunReadersInOrder(bitmap);
        if (status != StatusOk) {
            return status;
        }
        if (options.keepUnrecognized == 0) {
            DropUnrecognized();
        }
        if (options.minimumSize > 0) {
            DropUndersized();
        }
        results.RankResults();
    } catch (...) {
        return ErrorInternal;
    }
    return StatusOk;
}

int32_t BarcodeRecognizer::RunReadersInOrder(const Bitmap* bitmap) {
    const ReaderSlots& slots = ActiveReaderSlots();
    ReaderCallContext context;
    bool first = true;
    for (const DispatchStep& step : kDispatchOrder) {
        const bool wanted = (options.symbologies & step.mask) != 0;
        // Every reader after the first runs only while too few results are recognised.
        const bool gateOpen = first || results.CountRecognized() < options.maxResults;
        first = false;
        const ReaderSlot run = slots.*step.run;
        if (!wanted || !gateOpen || run == nullptr) {
            continue;
        }
        const int32_t status = run(&options, bitmap, &results, reserved, &context);
        if (status != StatusOk) {
            return status;
        }
    }
    return StatusOk;
}

void BarcodeRecognizer::DropUnrecognized() {
    for (;;) {
        auto it = std::find_if(results.begin(), results.end(),
                               [](const BarcodeResult* r) { return !r->IsRecognized(); });
        if (it == results.end()) {
            return;
        }
        DeleteResult(results, *it);
    }
}

void BarcodeRecognizer::DropUndersized() {
    auto it = results.begin();
    while (it != results.end()) {
        if (AllSidesShorterThan(*it, options.minimumSize)) {
            DeleteResult(results, *it);
            it = results.begin();
        } else {
            ++it;
        }
    }
}
