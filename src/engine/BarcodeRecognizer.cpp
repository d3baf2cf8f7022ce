// BarcodeRecognizer construction, result access and option accessors.
#include "engine/BarcodeRecognizer.h"

#include <iterator>

#include "core/util/StatusCodes.h"

namespace {

// Holds the request options and gives access to the results of the last run. Each getter passes
// its value through one null-checked write, while the setters store into the options that
// RunReaders and the bitmap descriptors read later. Apart from the scan step, a value is stored
// unchecked here, so a bad region only shows up as an error status when recognition runs.
uint8_t AsFlag(int32_t value) { return value != 0 ? 1 : 0; }

int32_t WriteValue(int32_t* out, int32_t value) {
    if (out == nullptr) {
        return ErrorInvalidArgument;
    }
    *out = value;
    return StatusOk;
}

constexpr int32_t kMinScanStep = 1;
constexpr int32_t kMaxScanStep = 10;

}  // namespace

// The pair starts at zero so that a run without SetReserved still hands defined values to the 1D
// reader.
BarcodeRecognizer::BarcodeRecognizer() : reserved{0, 0} {}

int32_t BarcodeRecognizer::GetRecognizedCount() const { return results.CountRecognized(); }

// The index covers the whole list, including unrecognised entries that were kept, so it can go
// beyond GetRecognizedCount. With three entries, index 2 gives the last and 3 gives null. The list
// is walked from the front on each call.
BarcodeResult* BarcodeRecognizer::GetResult(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= results.size()) {
        return nullptr;
    }
    return *std::next(results.begin(), index);
}

void BarcodeRecognizer::SetReserved(int32_t first, int32_t second) {
    reserved[0] = first;
    reserved[1] = second;
}

int32_t BarcodeRecognizer::GetRegion(IntRect* out) const {
    if (out == nullptr) {
        return ErrorInvalidArgument;
    }
    *out = options.region;
    return StatusOk;
}

// After a run that started with mask 0 this returns the default mask, because RunReaders writes it
// into the options.
int32_t BarcodeRecognizer::GetSymbologies(int32_t* out) const {
    return WriteValue(out, options.symbologies);
}

int32_t BarcodeRecognizer::GetPolarity(int32_t* out) const {
    return WriteValue(out, options.polarity);
}

int32_t BarcodeRecognizer::GetMaxResults(int32_t* out) const {
    return WriteValue(out, options.maxResults);
}

int32_t BarcodeRecognizer::GetMinimumSize(int32_t* out) const {
    return WriteValue(out, options.minimumSize);
}

int32_t BarcodeRecognizer::GetDirection(int32_t* out) const {
    return WriteValue(out, options.direction);
}

int32_t BarcodeRecognizer::GetKeepUnrecognized(int32_t* out) const {
    return WriteValue(out, options.keepUnrecognized);
}

int32_t BarcodeRecognizer::GetAppendCheckCharacters(int32_t* out) const {
    return WriteValue(out, options.outputOptions.appendCheckCharacters);
}

int32_t BarcodeRecognizer::GetKeepCodabarStartStop(int32_t* out) const {
    return WriteValue(out, options.outputOptions.keepCodabarStartStop);
}

int32_t BarcodeRecognizer::GetAustraliaPostCustomerInfo(int32_t* out) const {
    return WriteValue(out, options.outputOptions.australiaPostCustomerInfo);
}

// Normalised on reading too, so the caller gets 0 or 1 whatever the options hold.
int32_t BarcodeRecognizer::GetReservedFlag(int32_t* out) const {
    return WriteValue(out, AsFlag(options.reservedFlag));
}

int32_t BarcodeRecognizer::GetScanStep(int32_t* out) const {
    return WriteValue(out, options.scanStep);
}

// Bounds can't be checked until a bitmap is known; RunReaders does that and takes an all-zero
// region as the whole image.
int32_t BarcodeRecognizer::SetRegion(IntRect region) {
    options.region = region;
    return StatusOk;
}

int32_t BarcodeRecognizer::SetSymbologies(int32_t value) {
    options.symbologies = value;
    return StatusOk;
}

int32_t BarcodeRecognizer::SetPolarity(int32_t value) {
    options.polarity = value;
    return StatusOk;
}

// Readers after the first dispatch step run only while fewer results than this are recognised.
int32_t BarcodeRecognizer::SetMaxResults(int32_t value) {
    options.maxResults = value;
    return StatusOk;
}

// Zero or less turns the size filter off.
int32_t BarcodeRecognizer::SetMinimumSize(int32_t value) {
    options.minimumSize = value;
    return StatusOk;
}

int32_t BarcodeRecognizer::SetDirection(int32_t value) {
    options.direction = value;
    return StatusOk;
}

// Any nonzero value becomes 1, so -1 reads back as 1.
int32_t BarcodeRecognizer::SetKeepUnrecognized(int32_t value) {
    options.keepUnrecognized = AsFlag(value);
    return StatusOk;
}

int32_t BarcodeRecognizer::SetAppendCheckCharacters(int32_t value) {
    options.outputOptions.appendCheckCharacters = AsFlag(value);
    return StatusOk;
}

int32_t BarcodeRecognizer::SetKeepCodabarStartStop(int32_t value) {
    options.outputOptions.keepCodabarStartStop = AsFlag(value);
    return StatusOk;
}

// Stored as given, unlike the flags above, so values other than 0 and 1 survive.
int32_t BarcodeRecognizer::SetAustraliaPostCustomerInfo(int32_t value) {
    options.outputOptions.australiaPostCustomerInfo = value;
    return StatusOk;
}

int32_t BarcodeRecognizer::SetReservedFlag(int32_t value) {
    options.reservedFlag = AsFlag(value);
    return StatusOk;
}

int32_t BarcodeRecognizer::SetScanStep(int32_t value) {
    // Both limits are accepted: 1 and 10 pass, 0 and 11 are refused before the store.
    if (value < kMinScanStep || value > kMaxScanStep) {
        return ErrorValueOutOfRange;
    }
    options.scanStep = value;
    return StatusOk;
}
