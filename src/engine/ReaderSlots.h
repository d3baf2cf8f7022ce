// The reader runs the dispatch calls, one function per slot: each builds its reader, runs
// it over the bitmap into the engine's list and destroys it. The dispatch owns the order
// and the mask and maxResults tests; the slot table only says what each run does, so tests
// can script stand-in readers without touching the order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "postal/PostalGroupShare.h"

struct ReadOptions;
namespace veltro {
struct Rectangle;
}

// What the readers of one dispatch share, built with the dispatch and gone when it returns:
// the postal front end, which the PostNet and the 4-state reader would otherwise both build.
struct ReaderCallContext {
    PostalGroupShare postalGroups;
};

// reserved: the recogniser's two reserved words (handed to the 1D reader). context: the
// dispatch's shared work, or null for a reader run on its own (it then builds its own).
using ReaderSlot = int32_t (*)(const RecognizerOptions* options, const Bitmap* bitmap,
                               BarcodeResultList* results, const int32_t* reserved,
                               ReaderCallContext* context);

// In dispatch order.
struct ReaderSlots {
    ReaderSlot reader1D;
    ReaderSlot postNet;
    ReaderSlot pdf417;
    ReaderSlot dataMatrix;
    ReaderSlot aztec;
    ReaderSlot qrCode;
    ReaderSlot fourState;
    ReaderSlot dataBar;
};

// The real readers.
const ReaderSlots& ProductionReaderSlots();
// The table the dispatch uses now: the production one unless a test replaced it.
const ReaderSlots& ActiveReaderSlots();

// Test seam: replaces the slot table for the lifetime of the object.
class ScopedReaderSlots {
public:
    explicit ScopedReaderSlots(const ReaderSlots& slots);
    ~ScopedReaderSlots();
    ScopedReaderSlots(const ScopedReaderSlots&) = delete;
    ScopedReaderSlots& operator=(const ScopedReaderSlots&) = delete;

private:
    const ReaderSlots* previous;
};

// The GS1 DataBar read directions that follow RecognizerOptions::direction, and the
// three symbologies always on.
void ConfigureDataBarOptions(ReadOptions& readOptions, int32_t direction);
// One DataBar candidate as an engine result: type bit 30, check verified, one check
// character, the corners of its bounding rectangle.
std::unique_ptr<BarcodeResult> MakeDataBarResult(const std::string& name, const std::string& text,
                                                 int32_t confidence,
                                                 const veltro::Rectangle* rectangle);
