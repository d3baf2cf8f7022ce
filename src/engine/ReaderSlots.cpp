// The production reader runs: each reader is built just before its run and destroyed right
// after it, also when the run throws (stack objects, or unique_ptr for the DataBar reader).
#include "engine/ReaderSlots.h"

#include <vector>

#include "aztec/ReaderAztec.h"
#include "core/geometry/Geometry.h"
#include "core/util/StatusCodes.h"
#include "databar/BarCode.h"
#include "databar/BarReader.h"
#include "databar/ReadOptions.h"
#include "databar/Rectangle.h"
#include "datamatrix/ReaderDataMatrix.h"
#include "core/result/SymbologyMask.h"
#include "oned/trace/Reader1D.h"
#include "pdf417/ReaderPDF417.h"
#include "postal/ReaderFourState.h"
#include "postal/ReaderPostNet.h"
#include "qr/ReaderQR.h"

namespace {

int32_t Run1D(const RecognizerOptions* options, const Bitmap* bitmap, BarcodeResultList* results,
              const int32_t* reserved, ReaderCallContext* /*context*/) {
    Reader1D reader;
    reader.SetRecogniserValues(reserved[0], reserved[1]);
    return reader.Read(options, bitmap, results);
}

int32_t RunPostNet(const RecognizerOptions* options, const Bitmap* bitmap,
                   BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* context) {
    ReaderPostNet reader;
    return reader.Read(options, bitmap, results, context != nullptr ? &context->postalGroups : nullptr);
}

int32_t RunPDF417(const RecognizerOptions* options, const Bitmap* bitmap,
                  BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* /*context*/) {
    ReaderPDF417 reader;
    return reader.Read(options, bitmap, results);
}

int32_t RunDataMatrix(const RecognizerOptions* options, const Bitmap* bitmap,
                      BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* /*context*/) {
    ReaderDataMatrix reader;
    return reader.Read(options, bitmap, results);
}

int32_t RunAztec(const RecognizerOptions* options, const Bitmap* bitmap, BarcodeResultList* results,
                 const int32_t* /*reserved*/, ReaderCallContext* /*context*/) {
    ReaderAztec reader;
    return reader.Read(options, bitmap, results);
}

int32_t RunQRCode(const RecognizerOptions* options, const Bitmap* bitmap,
                  BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* /*context*/) {
    // The QR reader points its bitmap record at a private copy of the rows while it
    // searches; it gets a record of its own so the engine's stays untouched.
    Bitmap view = *bitmap;
    ReaderQR reader;
    return reader.Read(options, &view, results);
}

int32_t RunFourState(const RecognizerOptions* options, const Bitmap* bitmap,
                     BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* context) {
    ReaderFourState reader;
    return reader.Read(options, bitmap, results, context != nullptr ? &context->postalGroups : nullptr);
}

// Deletes the reader's candidates front to back when the run ends, however it ends.
struct CandidateOwner {
    std::vector<veltro::BarCode*> candidates;
    ~CandidateOwner() {
        for (veltro::BarCode* candidate : candidates) {
            delete candidate;
        }
    }
};

// The DataBar reader sees the whole bitmap: region, polarity and maxResults do not reach
// it. Its candidates are converted (all of them, even past maxResults), then deleted,
// then the reader, then its options.
int32_t RunDataBar(const RecognizerOptions* options, const Bitmap* bitmap,
                   BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* /*context*/) {
    std::unique_ptr<ReadOptions> readOptions(new ReadOptions());
    std::unique_ptr<veltro::BarReader> reader(new veltro::BarReader(bitmap));
    ConfigureDataBarOptions(*readOptions, options->direction);
    CandidateOwner owner;
    owner.candidates = reader->Read(*readOptions);
    for (const veltro::BarCode* candidate : owner.candidates) {
        if (candidate == nullptr) {
            continue;
        }
        std::unique_ptr<BarcodeResult> result =
            MakeDataBarResult(candidate->GetSymbologyName(), candidate->GetText(),
                              candidate->GetConfidence(), candidate->GetRectangle());
        results->push_back(result.get());
        result.release();
    }
    return StatusOk;
}

constexpr ReaderSlots kProductionSlots = {
    Run1D, RunPostNet, RunPDF417, RunDataMatrix, RunAztec, RunQRCode, RunFourState, RunDataBar,
};

const ReaderSlots* activeSlots = &kProductionSlots;

}  // namespace

const ReaderSlots& ProductionReaderSlots() { return kProductionSlots; }

const ReaderSlots& ActiveReaderSlots() { return *activeSlots; }

ScopedReaderSlots::ScopedReaderSlots(const ReaderSlots& slots) : previous(activeSlots) {
    activeSlots = &slots;
}

ScopedReaderSlots::~ScopedReaderSlots() { activeSlots = previous; }

void ConfigureDataBarOptions(ReadOptions& readOptions, int32_t direction) {
    readOptions.readRSS14 = 1;
    readOptions.readRSSExpanded = 1;
    readOptions.readRSSLimited = 1;
    const uint8_t rows = direction == 2 ? 0 : 1;
    const uint8_t columns = direction == 1 ? 0 : 1;
    readOptions.scanRowsForward = rows;
    readOptions.scanRowsBackward = rows;
    readOptions.scanColumnsUpward = columns;
    readOptions.scanColumnsDownward = columns;
}

std::unique_ptr<BarcodeResult> MakeDataBarResult(const std::string& name, const std::string& text,
                                                 int32_t confidence,
                                                 const veltro::Rectangle* rectangle) {
    std::unique_ptr<BarcodeResult> result(new BarcodeResult());
    result->SetName(TextString(name.data(), static_cast<int>(name.size())));
    result->SetType(SymbologyDataBar);
    result->SetData(text.data(), static_cast<int32_t>(text.size()));
    result->SetConfidence(confidence);
    result->SetChecksumVerified(1);
    result->SetCheckCharacterCount(1);
    // The reader hands out only candidates with a rectangle; without one the corners
    // stay at the origin rather than being read through a null pointer.
    if (rectangle != nullptr) {
        const int32_t left = rectangle->x;
        const int32_t top = rectangle->y;
        // Clamped: a rectangle at the edge of the int range would overflow its far side.
        const int32_t right = TruncToInt(static_cast<double>(rectangle->x) + rectangle->width);
        const int32_t bottom = TruncToInt(static_cast<double>(rectangle->y) + rectangle->height);
        result->SetCorners(tagPOINT{left, top}, tagPOINT{right, top}, tagPOINT{right, bottom},
                           tagPOINT{left, bottom});
    }
    return result;
}
